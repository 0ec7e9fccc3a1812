// The calendar's records: events with their people and repetition rule, the occurrences that the
// server expands for a range, the body that creates or updates an event, the editor's working copy,
// the item that the grids show, and the kinds of view. The client never expands a rule itself.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

#include "service/JSON.h"

// Answers travel as "accepted", "tentative", "declined" and "needs_action"; any other text is kept
// as it came.
struct CalendarPerson {
    QString userId;
    QString name;

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &CalendarPerson::userId),
        JSON::required("name", &CalendarPerson::name));
    friend bool operator==(const CalendarPerson &, const CalendarPerson &) = default;
};

struct CalendarAttendee {
    QString userId;
    QString name;
    QString response;

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &CalendarAttendee::userId),
        JSON::required("name", &CalendarAttendee::name),
        JSON::required("response", &CalendarAttendee::response));
    friend bool operator==(const CalendarAttendee &, const CalendarAttendee &) = default;
};

// The rule of a series. `until` stays the text that came (it may be empty).
struct CalendarRecurrence {
    QString frequency;  // "daily", "weekly", "monthly"
    qint64 interval = 1;
    QList<int> weekdays;  // 0 = Sunday … 6 = Saturday
    QString until;

    static constexpr auto fields = JSON::fields(
        JSON::required("frequency", &CalendarRecurrence::frequency),
        JSON::required("interval", &CalendarRecurrence::interval),
        JSON::required("weekdays", &CalendarRecurrence::weekdays),
        JSON::required("until", &CalendarRecurrence::until));
    friend bool operator==(const CalendarRecurrence &, const CalendarRecurrence &) = default;
};

// An all-day event's start and end are read by their date in UTC; the end is exclusive.
struct CalendarEvent {
    QString id;
    QString title;
    QString description;
    QString location;
    QString meetingUrl;
    QList<int> reminders;  // minutes before the start
    std::optional<QString> color;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString timeZone;
    std::optional<CalendarRecurrence> recurrence;
    CalendarPerson organizer;
    QList<CalendarAttendee> attendees;
    QString myResponse;
    bool isOrganizer = false;
    std::optional<QString> callConversationId;
    QStringList guestEmails;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &CalendarEvent::id),
        JSON::required("title", &CalendarEvent::title),
        JSON::required("description", &CalendarEvent::description),
        JSON::required("location", &CalendarEvent::location),
        JSON::required("meetingUrl", &CalendarEvent::meetingUrl),
        JSON::required("reminders", &CalendarEvent::reminders),
        JSON::optional("color", &CalendarEvent::color),
        JSON::required("start", &CalendarEvent::start),
        JSON::required("end", &CalendarEvent::end),
        JSON::required("allDay", &CalendarEvent::allDay),
        JSON::required("timeZone", &CalendarEvent::timeZone),
        JSON::optional("recurrence", &CalendarEvent::recurrence),
        JSON::required("organizer", &CalendarEvent::organizer),
        JSON::required("attendees", &CalendarEvent::attendees),
        JSON::required("myResponse", &CalendarEvent::myResponse),
        JSON::required("isOrganizer", &CalendarEvent::isOrganizer),
        JSON::optional("callConversationId", &CalendarEvent::callConversationId),
        JSON::required("guestEmails", &CalendarEvent::guestEmails));
    friend bool operator==(const CalendarEvent &, const CalendarEvent &) = default;
};

// One appearance of an event in a requested range, as the server expanded it.
struct CalendarOccurrence {
    QString eventId;
    QDateTime start;
    QDateTime end;

    static constexpr auto fields = JSON::fields(
        JSON::required("eventId", &CalendarOccurrence::eventId),
        JSON::required("start", &CalendarOccurrence::start),
        JSON::required("end", &CalendarOccurrence::end));
    friend bool operator==(const CalendarOccurrence &, const CalendarOccurrence &) = default;
};

struct CalendarRange {
    QList<CalendarEvent> events;
    QList<CalendarOccurrence> occurrences;  // in the server's order

    static constexpr auto fields = JSON::fields(
        JSON::required("events", &CalendarRange::events),
        JSON::required("occurrences", &CalendarRange::occurrences));
    friend bool operator==(const CalendarRange &, const CalendarRange &) = default;
};

// The body that creates or updates an event: every key is written, "color" and "recurrence" as
// null when absent; start and end are ready-made texts.
struct CalendarEventInput {
    QString title;
    QString description;
    QString location;
    QString meetingUrl;
    bool call = false;
    QStringList guestEmails;
    QList<int> reminders;
    std::optional<QString> color;
    bool allDay = false;
    QString timeZone;
    QString start;
    QString end;
    QStringList attendeeUserIds;
    std::optional<CalendarRecurrence> recurrence;

    QJsonObject toJson() const;
    friend bool operator==(const CalendarEventInput &, const CalendarEventInput &) = default;
};

// The event editor's working copy. Dates are local; for an all-day draft only their dates count and
// `end` is the last day. A draft that does not repeat has no frequency, interval 1, no weekdays
// and no until.
struct CalendarDraft {
    QString title;
    QString description;
    QString location;
    QString meetingUrl;
    QList<int> reminders;
    std::optional<QString> color;
    bool allDay = false;
    QDateTime start;
    QDateTime end;
    QStringList attendeeUserIds;
    bool call = false;
    QString guests;
    std::optional<QString> frequency;
    qint64 interval = 1;
    QList<int> weekdays;
    std::optional<QDateTime> until;

    friend bool operator==(const CalendarDraft &, const CalendarDraft &) = default;
};

// One appearance of an event as the grids show it; an all-day one runs from the local midnight of
// its first day to that of the day after its last.
struct CalendarItem {
    CalendarEvent event;
    QDateTime start;
    QDateTime end;

    // The event's id, "-", and the start in seconds since 1970 as the shortest text that reads
    // back to the same number, always with a fraction ("…-1714554000.0").
    QString id() const;
    friend bool operator==(const CalendarItem &, const CalendarItem &) = default;
};

enum class CalendarViewKind { day, week, month };

template <>
struct WireNames<CalendarViewKind> {
    static constexpr std::array names {std::pair {CalendarViewKind::day, "day"},
                                       std::pair {CalendarViewKind::week, "week"},
                                       std::pair {CalendarViewKind::month, "month"}};
};
