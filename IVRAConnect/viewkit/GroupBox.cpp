/*
 * Stacks a headline over a panel that paints its own rounded background; callers add widgets to
 * the panel's layout rather than to the outer column, so the painted frame surrounds them.
 */
#include "viewkit/GroupBox.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "viewkit/Theme.h"

namespace {

// The rounded panel under the title, a shade off the window in both schemes.
class GroupPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(Theme::isDark(palette()) ? 0.05 : 0.03);
        painter.setPen(QPen(Theme::separator(palette()), 1));
        painter.setBrush(fill);
        // The 1 px pen is centred on its path, so moving the path in by half a pixel keeps the
        // outline sharp and inside the widget: a panel 100 px wide is stroked along 0.5 and 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
};

} // namespace

GroupBox::GroupBox(const QString &title, int spacing, int padding, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    column->addWidget(m_title);
    auto *panel = new GroupPanel(this);
    m_content = new QVBoxLayout(panel);
    // The panel's own inset plus the padding asked for.
    m_content->setContentsMargins(padding + 8, padding + 8, padding + 8, padding + 8);
    m_content->setSpacing(spacing);
    column->addWidget(panel);
}
