// MonthGrid: the month view: six painted weeks of day cells under the weekday headings, each day
// with its number, as many event chips as fit, a link to the day when more are on it, and a click
// on the number that starts a new event.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "calendar/EventChip.h"

class CalendarModel;
class QPainter;

class MonthGrid : public QWidget {
    Q_OBJECT

public:
    explicit MonthGrid(CalendarModel *model, QWidget *parent = nullptr);

    // Heights that come from the fonts: the weekday headings and the "N more" link.
    struct Metrics {
        qreal heading = 22;
        qreal link = 14;
        static Metrics fromFonts();
    };
    struct Cell {
        QDateTime day;
        QRectF rect;
        bool outside = false;
        bool today = false;
        QString number;
        QRectF circle;  // the day number's 22 × 22 button
        QList<EventChip> chips;
        int hidden = 0;  // items that did not fit
        QRectF more;     // the "N more" link; empty without hidden items
        QString moreText;
    };
    struct Layout {
        QList<QString> headings;  // Monday to Sunday, abbreviated, in the user's language
        QList<QRectF> headingRects;
        qreal weeksTop = 0;  // below the headings and their divider
        qreal rowHeight = 0;
        int room = 0;   // chip lines that a row leaves room for
        int limit = 1;  // chips shown at most per day
        QList<Cell> cells;  // 42 days from the Monday on or before the first of the month
    };
    // What a click or a key reaches.
    enum class Part { none, number, chip, more };
    struct Target {
        Part part = Part::none;
        int cell = -1;
        int chip = -1;
        friend bool operator==(const Target &, const Target &) = default;
    };

    // The whole grid for a size, computed without painting.
    static Layout layout(const CalendarModel &model, const QSizeF &size, const QPalette &palette,
                         const Metrics &metrics);
    static Target hit(const Layout &layout, const QPointF &point);
    // "New event on <full date>", the tooltip of a day number.
    static QString newEventText(const QDateTime &day, const CalendarMath &math);

    const Layout &currentLayout();
    // The rect of a target in widget coordinates; empty for none.
    QRectF rectOf(const Target &target);
    Target focusTarget() const { return m_focus; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct CellStyle;
    // The weekday headings, the cells' backgrounds and the lines between the cells.
    void paintGrid(QPainter &painter, const Layout &layout, const QRectF &frame) const;
    // A day's number, its event chips and the link to those that do not fit.
    void paintCell(QPainter &painter, const Cell &cell, int index, const CellStyle &style) const;
    // The ring around what the keyboard has reached, while the grid has the focus.
    void paintFocusRing(QPainter &painter);
    void invalidate();
    void activate(const Target &target);
    void setHover(const Target &target);
    void setFocusTarget(const Target &target);
    QList<Target> targets();
    QString describe(const Target &target);

    CalendarModel *const m_model;
    Layout m_layout;
    bool m_dirty = true;
    Target m_hover;
    Target m_pressed;
    Target m_focus;
    bool m_keyboard = false;
};
