// EventChip: how one occurrence is drawn in every grid: its colour, the style of the user's
// answer, the call mark, the "Join" badge and the start time with the title. A chip is a painting
// unit, not a widget: the grids prepare their chips once per change and only paint them per frame.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include "calendar/CalendarMath.h"
#include "service/CalendarRecords.h"

class QFontMetricsF;
class QPainter;

// The colours that the chips and both grids share, read from the widget palette so that they
// follow the light and dark appearance.
namespace CalendarPaint {
QColor faded(QColor color, qreal alpha);
QColor primary(const QPalette &palette);
QColor accent(const QPalette &palette);
// The thin line between days and weeks: the primary colour at 10 %.
QColor gridLine(const QPalette &palette);
} // namespace CalendarPaint

struct EventChip {
    // The look of an answer: going is solid, maybe is striped, no reply is outlined, declined is
    // struck through.
    struct Style {
        QColor fill;     // invalid: no fill
        QColor stripes;  // invalid: no stripes
        QColor border;   // invalid: no border
        bool dashed = false;
        QColor text;
        bool struck = false;
    };
    // The style of `response` for an event drawn in `color`.
    static Style style(const QString &response, const QColor &color, const QPalette &palette);

    // Height of a one-line chip.
    static constexpr qreal lineHeight = 17;

    // A chip of `item` as it stands at `now`; `tall` chips fill a frame of their own and wrap
    // their text, the others keep to one line.
    EventChip(CalendarItem item, const QDateTime &now, bool tall, const QPalette &palette, const CalendarMath &math);

    // Places the chip and lays out its text for that rect.
    void place(const QRectF &rect);
    void paint(QPainter &painter, bool hovered) const;

    // The lines of text as laid out by place().
    QStringList lines() const;

    // The tooltip: the title as it is.
    QString tooltip() const { return item.event.title; }
    // Title, dates, answer and ", video call" when the event has a call.
    QString accessibleText(const CalendarMath &math) const;

    // The fonts of the text and of the call mark and badge.
    static QFont textFont();
    static QFont smallFont(bool bold = false);

    CalendarItem item;
    bool tall = false;
    QColor color;       // the event's colour in this palette
    Style look;
    bool call = false;  // a call conversation or a meeting link
    bool join = false;  // the "Join" badge shows
    QString text;       // "<short time> <title>", or the title of an all-day item
    QRectF rect;

private:
    QString shownText(const QFontMetricsF &metrics, qreal width, int fit) const;

    QRectF m_badge;
    QPointF m_textAt;
    QRectF m_textClip;
    QList<QStaticText> m_lines;
    qreal m_lineSpacing = 0;
    qreal m_strike = 0;  // from a line's top to its strike-out line
    QFont m_font;
    QFont m_badgeFont;
    QPixmap m_mark;
    QColor m_accent;
    QColor m_hover;
    QPen m_border;
    QPainterPath m_shape;  // only for clipping the stripes
    QRectF m_markRect;
};
