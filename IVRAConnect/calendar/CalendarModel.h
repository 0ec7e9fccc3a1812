// CalendarModel: the calendar section's store: the view kind, the date the view is built around,
// the occurrences of the visible range, the open sheet, the people who can be invited, and every
// calendar request: loading a range, saving, deleting and answering events, opening an event from
// a link and exporting one as an iCalendar file. The server expands series; the model never does.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include "calendar/CalendarMath.h"
#include "service/APIError.h"
#include "service/CalendarRecords.h"

class APIClient;
class SessionStore;
class QWidget;

class CalendarModel : public QObject {
    Q_OBJECT

public:
    // One opening of the event editor.
    struct Editing {
        QUuid id;
        CalendarDraft draft;
        std::optional<CalendarEvent> event;  // none: saving creates an event
        QString label;  // "New event", "Edit event", "Edit series", "Duplicate event"

        friend bool operator==(const Editing &, const Editing &) = default;
    };
    // The sheet over the calendar: the details of one occurrence, or the editor.
    struct Sheet {
        std::variant<CalendarItem, Editing> value;

        const CalendarItem *details() const { return std::get_if<CalendarItem>(&value); }
        const Editing *editor() const { return std::get_if<Editing>(&value); }
        // "details-<item id>" or "editor-<UUID in upper case>": a new id presents a new sheet.
        QString id() const;
        friend bool operator==(const Sheet &, const Sheet &) = default;
    };
    using Clock = std::function<QDateTime()>;

    // Nothing is loaded until the screen asks. `clock` defaults to the system time.
    CalendarModel(APIClient *api, QString me, CalendarMath math = CalendarMath(), Clock clock = {},
                  QObject *parent = nullptr);
    // The model of the session's client.
    CalendarModel(SessionStore *session, QString me, CalendarMath math = CalendarMath(), Clock clock = {},
                  QObject *parent = nullptr);

    const QString &me() const { return m_me; }
    const CalendarMath &math() const { return m_math; }

    CalendarViewKind view() const { return m_view; }
    const QDateTime &cursor() const { return m_cursor; }
    const QList<CalendarItem> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<Sheet> &sheet() const { return m_sheet; }
    void setSheet(std::optional<Sheet> sheet);
    const std::optional<QList<CalendarPerson>> &people() const { return m_people; }
    const std::optional<QString> &peopleError() const { return m_peopleError; }
    const QDateTime &now() const { return m_now; }
    // The screen's clock tick.
    void setNow(const QDateTime &now);
    // The clock's time now (the model's `now` may lag it by one tick).
    QDateTime currentTime() const;

    // The item of a details sheet; setting none closes any sheet, an item shows its details.
    std::optional<CalendarItem> open() const;
    void setOpen(const std::optional<CalendarItem> &item);
    // The visible range, from inclusive, to exclusive.
    std::pair<QDateTime, QDateTime> range() const;
    // The header text of the visible range.
    QString title() const;

    // Loads the visible range into `items`; only the newest of overlapping loads applies.
    QCoro::Task<> reload();
    // Sets the kind and/or the cursor, then starts a reload without waiting for it.
    void go(std::optional<CalendarViewKind> kind, std::optional<QDateTime> to = std::nullopt);
    // Steps the cursor by whole periods of the view.
    void move(int step);
    // Opens the editor on a new event on `day`, at `hour` or a sensible hour.
    void create(const QDateTime &day, std::optional<int> hour = std::nullopt);
    // Opens the editor on a new event today when today is in view, else on the cursor's day.
    void newEvent();
    void edit(const CalendarEvent &event);
    void duplicate(const CalendarEvent &event);
    // Loads `people` once; a failure leaves them unset so the next call tries again.
    QCoro::Task<> loadPeople();
    // Creates (no event) or updates the event; none on success, else the error for the editor.
    QCoro::Task<std::optional<APIError>> save(CalendarDraft draft, std::optional<CalendarEvent> event);
    // Deletes the stored event (for a series, all of it); the failure text, none on success.
    QCoro::Task<std::optional<QString>> remove(CalendarEvent event);
    // Answers an invitation for the whole event; the failure text, none on success.
    QCoro::Task<std::optional<QString>> respond(CalendarEvent event, QString response);
    // Opens an event from a link; silent when it cannot be had.
    QCoro::Task<> show(QString eventId, std::optional<QDateTime> at);
    // Asks where to save "<title>.ics" and downloads the event's iCalendar file there.
    QCoro::Task<> saveICS(CalendarEvent event, QWidget *parent = nullptr);

    // The proposed file name of an exported event.
    static QString icsName(const CalendarEvent &event);

Q_SIGNALS:
    void viewChanged();
    void cursorChanged();
    void itemsChanged();
    void loadingChanged();
    void errorChanged();
    void sheetChanged();
    void peopleChanged();
    void peopleErrorChanged();
    void nowChanged();

private:
    void openEditor(CalendarDraft draft, std::optional<CalendarEvent> event, QString label);
    void setError(std::optional<QString> error);
    void setLoading(bool loading);

    APIClient *const m_api;
    const QString m_me;
    const CalendarMath m_math;
    const Clock m_clock;

    CalendarViewKind m_view = CalendarViewKind::month;
    QDateTime m_cursor;
    QList<CalendarItem> m_items;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<Sheet> m_sheet;
    std::optional<QList<CalendarPerson>> m_people;
    std::optional<QString> m_peopleError;
    QDateTime m_now;
    quint64 m_loadToken = 0;
};
