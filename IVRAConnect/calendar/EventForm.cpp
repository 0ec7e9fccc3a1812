/*
 * Builds the small widgets a form is put together from, either painted with QPainter or set up
 * from stock Qt widgets. Card paints a rounded panel and hands out its column layout for callers
 * to fill, while Swatch paints a checkable button from its checked and focus state. The free
 * functions return widgets owned by the parent passed in, and growingText() relies on fitLines()
 * to keep its height in step with the text. The two painted widgets look up their colours from the
 * palette at paint time and store none.
 */
#include "calendar/EventForm.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "calendar/CalendarColors.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace EventForm {

namespace {
constexpr int swatchSide = 18;
constexpr int swatchPadding = 2;
} // namespace

Card::Card(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(12, 10, 12, 10);
    m_column->setSpacing(8);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::isDark(palette());
    QPainterPath card;
    // Half a pixel in, the 1 px border lies wholly inside the widget instead of being cut at its
    // edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(card, dark ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 200));
    painter.setPen(QPen(Theme::separator(palette()), 1));
    painter.drawPath(card);
}

Swatch::Swatch(std::optional<QString> option, QWidget *parent) : QAbstractButton(parent), m_option(std::move(option))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A swatch without an option, or with one that has no name, gets the general label. Its object
    // name then ends in "none" only in the first case.
    const QString name = m_option ? CalendarColors::names().value(*m_option) : QString();
    const QString label = name.isEmpty() ? QStringLiteral("Calendar colour") : name;
    setToolTip(label);
    setAccessibleName(label);
    setObjectName(QStringLiteral("colour-") + m_option.value_or(QStringLiteral("none")));
    setFixedSize(sizeHint());
}

QSize Swatch::sizeHint() const
{
    // 18 plus 2 on both sides gives 22; the padding is the room for the ring.
    const int side = swatchSide + 2 * swatchPadding;
    return {side, side};
}

void Swatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = CalendarColors::color(m_option, palette());
    const QRectF bounds(rect());
    const QRectF circle = bounds.adjusted(swatchPadding, swatchPadding, -swatchPadding, -swatchPadding);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(circle);
    if (isChecked()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 1.5));
        // An inset of half the 1.5 px pen keeps the ring inside the widget. It covers the outer
        // 1.5 px, which leaves half a pixel free before the circle starts at 2.
        painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
        const qreal side = 10;
        const QRectF mark(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        Icons::icon(QStringLiteral("checkmark"), Qt::white).paint(&painter, mark.toAlignedRect());
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5, Qt::DotLine));
        painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

QWidget *row(const QString &title, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The label is added even for an empty title, so that the control still starts at 96 + 8 = 104
    // px like those of other rows.
    auto *label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(labelWidth);
    line->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    control->setParent(row);
    line->addWidget(control, 1);
    if (!title.isEmpty()) {
        label->setBuddy(control);
        // A name the caller has already given the control wins over the title.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
    }
    return row;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(label, Shade::secondary);
    return label;
}

void fitLines(QPlainTextEdit *edit, int least, int most)
{
    // The document layout of a QPlainTextEdit reports its height in lines, not pixels, so this
    // compares lines with lines. With least 2 and most 6, a text of 9 lines gives 6.
    const qreal lines = qBound<qreal>(least, edit->document()->documentLayout()->documentSize().height(), most);
    const QMargins frame = edit->contentsMargins();
    edit->setFixedHeight(int(lines * edit->fontMetrics().lineSpacing()) + 2 * int(edit->document()->documentMargin())
                         + frame.top() + frame.bottom());
}

QPlainTextEdit *growingText(const QString &placeholder, int least, int most, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setTabChangesFocus(true);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the box as context object the connection ends with it; the limits are copied because
    // the lambda outlives this call.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, least, most] { fitLines(edit, least, most); });
    // No textChanged has arrived yet, so the first height is set by hand.
    fitLines(edit, least, most);
    return edit;
}

} // namespace EventForm
