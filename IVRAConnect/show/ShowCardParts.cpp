/*
 * Draws and sizes the parts a card is built from. The panel only paints its background; the button
 * stacks its widgets in one column, takes its sizes from that layout and paints nothing but a
 * focus ring. The clamped label cuts its text into lines through one function, lines, which serves
 * both the height it asks for and the painting, so the two agree for the same width.
 */
#include "show/ShowCardParts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "viewkit/Buttons.h"
#include "viewkit/ClampedLines.h"

ShowCardPanel::ShowCardPanel(QWidget *parent) : QWidget(parent) { }

void ShowCardPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(QPalette::WindowText);
    QColor fill = ink;
    fill.setAlphaF(0.03);
    ink.setAlphaF(0.08);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(fill);
    // The pen is centred on the path, so half a pixel of inset keeps the 1-pixel outline inside
    // the widget and on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

ShowCardButton::ShowCardButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
}

void ShowCardButton::add(QWidget *widget)
{
    // Mouse events pass through the child to the button; otherwise a child that handles them could
    // keep a click from reaching it.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(widget);
}

bool ShowCardButton::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

int ShowCardButton::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

QSize ShowCardButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize ShowCardButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void ShowCardButton::keyPressEvent(QKeyEvent *event)
{
    if (pressesButton(event))
        animateClick();
    else
        QAbstractButton::keyPressEvent(event);
}

void ShowCardButton::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    // The keyboard's place: a ring around the cover and title.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = palette().color(QPalette::Active, QPalette::Highlight);
    ring.setAlphaF(0.6);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

ShowClampedLabel::ShowClampedLabel(const QString &text, int lines, QWidget *parent)
    : QWidget(parent), m_text(text), m_lines(qMax(1, lines))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

QStringList ShowClampedLabel::lines(int width) const
{
    return ClampedLines::of(m_text, font(), width, m_lines);
}

int ShowClampedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    // An empty result still counts as one line, so the label keeps its place in the column.
    return qMax<qsizetype>(1, lines(width).size()) * metrics.lineSpacing();
}

QSize ShowClampedLabel::sizeHint() const
{
    // The width of the whole text on one line with a pixel to spare, capped at 320: a text 100
    // wide asks for 101, one 500 wide asks for 320 and the height of the lines it is cut into
    // there.
    const int width = QFontMetrics(font()).horizontalAdvance(m_text) + 1;
    return {qMin(width, 320), heightForWidth(qMin(width, 320))};
}

QSize ShowClampedLabel::minimumSizeHint() const
{
    return {40, QFontMetrics(font()).lineSpacing()};
}

void ShowClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString &line : lines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}
