/*
 * Holds the calendar's state and runs its requests as coroutines on the API client. Navigation
 * sets the view kind or cursor, and range() turns the two into the span that reload() fetches.
 * Saving, deleting, answering and opening a link each end in a reload too, so the items come from
 * the server's reply and are not patched locally. A signal follows a state change. A coroutine may
 * outlive the model, so each keeps a QPointer to it and checks that before touching members after
 * a wait.
 */
#include "calendar/CalendarModel.h"

#include <QStringList>

#include "calendar/CalendarText.h"
#include "service/APIClient.h"
#include "service/CalendarRequests.h"
#include "session/SessionStore.h"
#include "service/JSON.h"
#include "service/JSONValue.h"
#include "viewkit/FailureText.h"
#include "viewkit/SuiteFiles.h"

QString CalendarModel::Sheet::id() const
{
    // The two prefixes keep an occurrence's id and an editor's UUID from ever being equal.
    if (const CalendarItem *item = details())
        return QStringLiteral("details-") + item->id();
    return QStringLiteral("editor-") + editor()->id.toString(QUuid::WithoutBraces).toUpper();
}

// A null session gives a null client. Dates, titles and sheets still work then, but the requests
// dereference the client, so none may be started.
CalendarModel::CalendarModel(SessionStore *session, QString me, CalendarMath math, Clock clock, QObject *parent)
    : CalendarModel(session ? session->api() : nullptr, std::move(me), std::move(math), std::move(clock), parent)
{
}

// An empty `clock` tests false and is replaced by the system time. The cursor starts at today's
// local midnight, the same form that save() and show() give it.
CalendarModel::CalendarModel(APIClient *api, QString me, CalendarMath math, Clock clock, QObject *parent)
    : QObject(parent), m_api(api), m_me(std::move(me)), m_math(std::move(math)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
    m_now = m_clock();
    m_cursor = m_math.startOfDay(m_now);
}

QDateTime CalendarModel::currentTime() const
{
    return m_clock();
}

void CalendarModel::setSheet(std::optional<Sheet> sheet)
{
    // Equal values return early, here and in the setters below, so a signal means a real change.
    if (m_sheet == sheet)
        return;
    // Pointers from details() and editor() point into this value, so they must not be used after
    // the sheet is replaced.
    m_sheet = std::move(sheet);
    Q_EMIT sheetChanged();
}

void CalendarModel::setNow(const QDateTime &now)
{
    if (m_now == now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
}

void CalendarModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void CalendarModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

std::optional<CalendarItem> CalendarModel::open() const
{
    if (m_sheet) {
        if (const CalendarItem *item = m_sheet->details())
            return *item;
    }
    return std::nullopt;
}

void CalendarModel::setOpen(const std::optional<CalendarItem> &item)
{
    setSheet(item ? std::optional<Sheet>(Sheet {*item}) : std::nullopt);
}

// Derives the span from cursor and view. A month is always 42 days, since 31 days that begin on a
// Sunday need six Monday-based rows. For May 2024, whose first is a Wednesday, it runs from Monday
// 29 April up to, but not including, 10 June.
std::pair<QDateTime, QDateTime> CalendarModel::range() const
{
    QDateTime from;
    int days = 1;
    switch (m_view) {
    case CalendarViewKind::day: from = m_math.startOfDay(m_cursor); break;
    case CalendarViewKind::week:
        from = m_math.startOfWeek(m_cursor);
        days = 7;
        break;
    case CalendarViewKind::month:
        from = m_math.startOfWeek(m_math.firstOfMonth(m_cursor));
        days = 42;
        break;
    }
    // Whole calendar days, so a range across a daylight-saving change keeps its days.
    const QDate first = from.toTimeZone(m_math.zone()).date();
    return {from, first.addDays(days).startOfDay(m_math.zone())};
}

QString CalendarModel::title() const
{
    switch (m_view) {
    case CalendarViewKind::day: return CalendarText::date(m_cursor, QStringLiteral("EEEEdMMMMy"), m_math);
    case CalendarViewKind::week: {
        const auto [from, to] = range();
        // The range's end is exclusive, so the last day shown is one earlier: a week from 29 April
        // to 6 May reads as ending on 5 May.
        const QDateTime last = to.toTimeZone(m_math.zone()).date().addDays(-1).startOfDay(m_math.zone());
        return CalendarText::interval(from, last, QStringLiteral("dMMMy"), m_math);
    }
    case CalendarViewKind::month: return CalendarText::date(m_cursor, QStringLiteral("MMMMy"), m_math);
    }
    return {};
}

QCoro::Task<> CalendarModel::reload()
{
    const QPointer<CalendarModel> self(this);
    // Each load takes a new number and a reply counts only while its number is the latest. If load
    // 1 answers after load 2 has begun, it leaves items, error and the loading flag to load 2.
    const quint64 token = ++m_loadToken;
    const auto [from, to] = range();
    setLoading(true);
    try {
        const CalendarRange reply = co_await call<CalendarRange>(*m_api, CalendarRequests::range(from, to));
        if (!self || token != m_loadToken)
            co_return;
        // Items are replaced only on success; a failed load keeps the old ones and sets the error
        // beside them.
        m_items = m_math.items(reply);
        Q_EMIT itemsChanged();
        setError(std::nullopt);
    } catch (const RequestCancelled &) {
        // A cancelled load that is still the newest falls through to clear the loading flag, but
        // reports no error.
        if (!self || token != m_loadToken)
            co_return;
    } catch (const std::exception &failure) {
        if (!self || token != m_loadToken)
            co_return;
        setError(failureText(failure));
    }
    setLoading(false);
}

void CalendarModel::go(std::optional<CalendarViewKind> kind, std::optional<QDateTime> to)
{
    if (kind && *kind != m_view) {
        m_view = *kind;
        Q_EMIT viewChanged();
    }
    if (to && *to != m_cursor) {
        m_cursor = *to;
        Q_EMIT cursorChanged();
    }
    // Runs even when neither value changed, so going to the present place refreshes it. The task
    // is dropped, which is fine because reload() handles its own failures.
    reload();
}

void CalendarModel::move(int step)
{
    // Calendar days in the local zone, so a step across a daylight-saving change keeps the time.
    const QDateTime local = m_cursor.toTimeZone(m_math.zone());
    switch (m_view) {
    case CalendarViewKind::day: go(std::nullopt, local.addDays(step)); break;
    case CalendarViewKind::week: go(std::nullopt, local.addDays(qint64(step) * 7)); break;
    case CalendarViewKind::month:
        // Steps from the first of the month, because adding a month to 31 January would be cut to
        // the end of February. The cursor therefore lands on a first.
        go(std::nullopt, m_math.firstOfMonth(m_cursor).toTimeZone(m_math.zone()).addMonths(step));
        break;
    }
}

void CalendarModel::openEditor(CalendarDraft draft, std::optional<CalendarEvent> event, QString label)
{
    // A fresh UUID for each opening makes the sheet's id new, even when the same event is edited
    // twice.
    setSheet(Sheet {Editing {QUuid::createUuid(), std::move(draft), std::move(event), std::move(label)}});
}

void CalendarModel::create(const QDateTime &day, std::optional<int> hour)
{
    // Without a given hour, another day starts at 9 and today at the next full hour, held to 23 so
    // that it stays on the day: 14:20 gives 15:00, 23:10 gives 23:00.
    int startHour = 9;
    if (hour) {
        startHour = *hour;
    } else {
        const QDateTime current = currentTime().toTimeZone(m_math.zone());
        if (day.toTimeZone(m_math.zone()).date() == current.date())
            startHour = std::min(current.time().hour() + 1, 23);
    }
    CalendarDraft draft;
    draft.reminders = {0, 15};
    draft.start = m_math.at(day, startHour, 0);
    draft.end = draft.start.addSecs(3600);
    openEditor(std::move(draft), std::nullopt, QStringLiteral("New event"));
}

void CalendarModel::newEvent()
{
    const QDateTime today = m_math.startOfDay(m_now);
    const auto [from, to] = range();
    // The end is exclusive, so a today equal to `to` counts as out of view.
    create(from <= today && today < to ? today : m_cursor);
}

void CalendarModel::edit(const CalendarEvent &event)
{
    // The organizer, not the current user, is the one left out of the attendees here. Passing the
    // event along is what makes save() update it.
    openEditor(m_math.draft(event, event.organizer.userId), event,
               event.recurrence ? QStringLiteral("Edit series") : QStringLiteral("Edit event"));
}

void CalendarModel::duplicate(const CalendarEvent &event)
{
    // No event is passed on, so saving creates a new one and leaves the source alone.
    openEditor(m_math.draft(event, m_me), std::nullopt, QStringLiteral("Duplicate event"));
}

QCoro::Task<> CalendarModel::loadPeople()
{
    // An empty list counts as loaded; only an unset one sends the request.
    if (m_people)
        co_return;
    const QPointer<CalendarModel> self(this);
    try {
        QList<CalendarPerson> people = co_await call<QList<CalendarPerson>>(*m_api, CalendarRequests::people());
        if (!self)
            co_return;
        m_people = std::move(people);
        Q_EMIT peopleChanged();
        // A success after a failure takes the old failure's text away.
        if (m_peopleError) {
            m_peopleError.reset();
            Q_EMIT peopleErrorChanged();
        }
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_peopleError = failureText(failure);
        Q_EMIT peopleErrorChanged();
    }
}

// The draft and event are taken by value, so they live in the coroutine while it waits, even if
// the editor is gone. Errors come back as a value: an APIError unchanged, other failures wrapped
// with status 0 and code CLIENT.
QCoro::Task<std::optional<APIError>> CalendarModel::save(CalendarDraft draft, std::optional<CalendarEvent> event)
{
    const QPointer<CalendarModel> self(this);
    JSONValue body;
    try {
        body = JSONValue::fromJson(m_math.input(draft).toJson());
    } catch (const std::exception &) {
        co_return APIError(0, QStringLiteral("CLIENT"), APIError::genericMessage);
    }
    CalendarEvent saved;
    try {
        if (event)
            saved = co_await call<CalendarEvent>(*m_api, CalendarRequests::update(event->id, body));
        else
            saved = co_await call<CalendarEvent>(*m_api, CalendarRequests::create(body));
    } catch (const APIError &error) {
        co_return error;
    } catch (const std::exception &failure) {
        co_return APIError(0, QStringLiteral("CLIENT"), failureText(failure));
    }
    if (!self)
        co_return std::nullopt;
    setSheet(std::nullopt);
    // An all-day start is a UTC date. Taken as an instant, 5 May 00:00 UTC would fall on 4 May in
    // New York, so it is first turned into the local day.
    const QDateTime day = m_math.startOfDay(saved.allDay ? m_math.utcDate(saved.start) : saved.start);
    if (day != m_cursor) {
        m_cursor = day;
        Q_EMIT cursorChanged();
    }
    co_await reload();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CalendarModel::remove(CalendarEvent event)
{
    const QPointer<CalendarModel> self(this);
    try {
        co_await call<JSONValue>(*m_api, CalendarRequests::remove(event.id));
    } catch (const std::exception &failure) {
        co_return failureText(failure);
    }
    if (!self)
        co_return std::nullopt;
    // Closes whatever sheet is open, an editor included.
    setOpen(std::nullopt);
    co_await reload();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CalendarModel::respond(CalendarEvent event, QString response)
{
    const QPointer<CalendarModel> self(this);
    CalendarEvent answered;
    try {
        answered = co_await call<CalendarEvent>(*m_api, CalendarRequests::respond(event.id, response));
    } catch (const std::exception &failure) {
        co_return failureText(failure);
    }
    if (!self)
        co_return std::nullopt;
    // The user may have opened something else during the wait, so the sheet is refreshed only if
    // it still shows this event. It keeps the occurrence's own start and end, because the reply
    // describes the whole event.
    if (const std::optional<CalendarItem> item = open(); item && item->event.id == event.id)
        setOpen(CalendarItem {answered, item->start, item->end});
    co_await reload();
    co_return std::nullopt;
}

QCoro::Task<> CalendarModel::show(QString eventId, std::optional<QDateTime> at)
{
    const QPointer<CalendarModel> self(this);
    std::optional<CalendarEvent> event;
    try {
        event = co_await call<std::optional<CalendarEvent>>(*m_api, CalendarRequests::event(eventId));
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const std::exception &failure) {
        // A link to an event that cannot be read shows nothing; the calendar stays as it was.
        qWarning("could not show the linked event: %s", failure.what());
        co_return;
    }
    if (!self || !event)
        co_return;
    // A link may name one occurrence of a series. Its end is that start plus the event's length:
    // for an event of 90 minutes, a link at 10:00 ends at 11:30.
    QDateTime start = at.value_or(event->start);
    QDateTime end = start.addMSecs(event->start.msecsTo(event->end));
    // Both ends are converted only after the length has been added, while they are still UTC
    // dates.
    if (event->allDay) {
        start = m_math.utcDate(start);
        end = m_math.utcDate(end);
    }
    const QDateTime day = m_math.startOfDay(start);
    if (day != m_cursor) {
        m_cursor = day;
        Q_EMIT cursorChanged();
    }
    // Loads the range around the event before the sheet opens over it. A failed load is kept as
    // the error and does not stop the sheet.
    co_await reload();
    if (!self)
        co_return;
    setOpen(CalendarItem {*event, start, end});
}

QString CalendarModel::icsName(const CalendarEvent &event)
{
    QString title = event.title.isEmpty() ? QStringLiteral("event") : event.title;
    // Neither separator may turn the name into a path; cleanName takes "/" and control characters.
    title.replace(QLatin1Char('\\'), QLatin1Char('-'));
    // The extension is added before cleaning, so the whole name is checked. A title of a\b gives
    // a-b.ics.
    return SuiteFiles::cleanName(title + QStringLiteral(".ics"));
}

QCoro::Task<> CalendarModel::saveICS(CalendarEvent event, QWidget *parent)
{
    const QPointer<CalendarModel> self(this);
    const QString path = CalendarRequests::ics(event.id);
    try {
        co_await SuiteFiles::save(*m_api, path, icsName(event), parent);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        // A failed export shares the error text with loading, so the next successful reload clears
        // it.
        if (self)
            setError(failureText(failure));
    }
}
