#include "writer/WriterListParts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "viewkit/Buttons.h"
#include "viewkit/Theme.h"

namespace {

// The rounded panel under a box's title, a shade off the window in both schemes.
class WriterGroupPanel : public QWidget {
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
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
};

} // namespace

WriterGroupBox::WriterGroupBox(const QString &title, int spacing, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    column->addWidget(heading);
    auto *panel = new WriterGroupPanel(this);
    m_content = new QVBoxLayout(panel);
    // The panel's own inset plus the 6 points of padding.
    m_content->setContentsMargins(14, 14, 14, 14);
    m_content->setSpacing(spacing);
    column->addWidget(panel);
}

WriterTitleLink::WriterTitleLink(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFont(Theme::font(Theme::TextStyle::body, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList WriterTitleLink::lines(int width) const
{
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (shown.size() == 1) {
            // The second line takes the rest, cut with "…" when it does not fit.
            shown.append(fontMetrics().elidedText(text().mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        shown.append(text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

int WriterTitleLink::heightForWidth(int width) const
{
    return int(qMax<qsizetype>(1, lines(width).size())) * fontMetrics().lineSpacing();
}

QSize WriterTitleLink::sizeHint() const
{
    const int width = qMin(fontMetrics().horizontalAdvance(text()) + 2, 360);
    return { width, heightForWidth(width) };
}

QSize WriterTitleLink::minimumSizeHint() const
{
    return { 60, fontMetrics().lineSpacing() };
}

void WriterTitleLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont face = font();
    face.setUnderline(underMouse() || hasFocus());
    painter.setFont(face);
    QColor ink = palette().color(QPalette::Link);
    if (isDown())
        ink = ink.darker(130);
    painter.setPen(ink);
    const int step = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString &line : lines(width())) {
        painter.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
}

void WriterTitleLink::enterEvent(QEnterEvent *event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void WriterTitleLink::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

void WriterTitleLink::keyPressEvent(QKeyEvent *event)
{
    if (pressesButton(event))
        animateClick();
    else
        QAbstractButton::keyPressEvent(event);
}
