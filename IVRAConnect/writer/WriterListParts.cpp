/*
 * Draws a title as a clickable link that wraps to at most two lines. The height, the hint and the
 * painting all take their lines from lines(), so the space asked for matches what is drawn.
 * Pressing and the clicked signal come from QAbstractButton.
 */
#include "writer/WriterListParts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "viewkit/Buttons.h"
#include "viewkit/ClampedLines.h"
#include "viewkit/Theme.h"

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
    return ClampedLines::of(text(), font(), width, 2);
}

int WriterTitleLink::heightForWidth(int width) const
{
    // An empty title has no lines but still takes the height of one.
    return int(qMax<qsizetype>(1, lines(width).size())) * fontMetrics().lineSpacing();
}

QSize WriterTitleLink::sizeHint() const
{
    // A title 300 wide asks for 302; from 358 on the hint stays at 360 and the text wraps.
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
    // The underline also marks keyboard focus, as no focus frame is drawn.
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
    // The underline depends on the pointer, so entering and leaving must repaint.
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
