/*
 * Builds a titled box: a semibold headline above a rounded, bordered panel whose inner layout,
 * m_content, takes the content.
 */
#include "sheets/SheetGroupBox.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "viewkit/Theme.h"

namespace {

class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::separator(palette()), 1));
        painter.setBrush(Theme::quaternaryFill(palette()));
        // The half-pixel inset keeps the one-pixel border wholly inside the widget, where its edge
        // would otherwise be cut.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

} // namespace

SheetGroupBox::SheetGroupBox(const QString &title, int spacing, int padding, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_title = new QLabel(title, this);
    m_title->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    column->addWidget(m_title);
    auto *panel = new Panel(this);
    // Constructing the layout on the panel installs it there, so widgets added to m_content become
    // the panel's children.
    m_content = new QVBoxLayout(panel);
    // The panel's own inset plus the padding asked for.
    m_content->setContentsMargins(padding + 6, padding + 6, padding + 6, padding + 6);
    m_content->setSpacing(spacing);
    column->addWidget(panel);
}
