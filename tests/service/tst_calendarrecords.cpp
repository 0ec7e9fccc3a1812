/*
 * Checks how calendar records travel between JSON text and C++ values, and how item ids and view
 * names are formed. The decoding cases start from one event object, change or remove keys,
 * serialise it and hand the bytes to JSON::decode; the result is compared by field or encoded and
 * decoded again. Qt Test calls a function ending in _data first and then runs its namesake once
 * per row. Each case builds its own values, so none depends on another having run.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include "service/CalendarRecords.h"
#include "support/TestMain.h"

namespace {

// Holds the required keys and none of the three optional ones, so a case can use it as it is or
// edit the returned copy. The start has milliseconds and the end has none, so both forms must be
// readable.
QJsonObject eventObject()
{
    return QJsonDocument::fromJson(R"({"id":"e1","title":"Standup","description":"","location":"",)"
                                   R"("meetingUrl":"","reminders":[10,0],"start":"2024-05-01T09:00:00.000Z",)"
                                   R"("end":"2024-05-01T09:15:00Z","allDay":false,"timeZone":"Europe/Berlin",)"
                                   R"("organizer":{"userId":"u1","name":"Ada"},)"
                                   R"("attendees":[{"userId":"u2","name":"Bo","response":"maybe_later"}],)"
                                   R"("myResponse":"accepted","isOrganizer":true,"guestEmails":[]})")
        .object();
}

// Only DecodeError counts as a refusal; any other exception escapes to the test instead of being
// taken for false.
template <typename T>
bool decodes(const QJsonObject &object)
{
    try {
        JSON::decode<T>(QJsonDocument(object).toJson());
        return true;
    } catch (const DecodeError &) {
        return false;
    }
}

}

class TestCalendarRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Colour, rule and call may be absent or null; written again, they are left out.
    void optionalEventKeys_data()
    {
        QTest::addColumn<bool>("asNull");
        QTest::newRow("absent") << false;
        QTest::newRow("null") << true;
    }
    void optionalEventKeys()
    {
        QFETCH(bool, asNull);
        QJsonObject object = eventObject();
        if (asNull) {
            for (const char *key : {"color", "recurrence", "callConversationId"})
                object.insert(QLatin1StringView(key), QJsonValue::Null);
        }
        const auto event = JSON::decode<CalendarEvent>(QJsonDocument(object).toJson());
        QVERIFY(!event.color && !event.recurrence && !event.callConversationId);
        QCOMPARE(event.attendees.first().response, QStringLiteral("maybe_later"));  // kept as it came
        // The event names Europe/Berlin as its zone, yet start stays the 09:00 UTC instant of the
        // text; the zone does not shift it.
        QCOMPARE(event.start, QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        const QJsonObject written = QJsonDocument::fromJson(JSON::encode(event)).object();
        // Looks for the key itself, since a null written for an unset value would still count as
        // contained.
        for (const char *key : {"color", "recurrence", "callConversationId"})
            QVERIFY(!written.contains(QLatin1StringView(key)));
        QCOMPARE(JSON::decode<CalendarEvent>(JSON::encode(event)), event);
    }

    // A missing required key fails the event and the whole range with it.
    void missingKeyFailsTheRange()
    {
        QJsonObject broken = eventObject();
        broken.remove(QStringLiteral("guestEmails"));
        QVERIFY(!decodes<CalendarEvent>(broken));
        const QJsonObject occurrence {{"eventId", "e1"}, {"start", "2024-05-01T09:00:00Z"}, {"end", "2024-05-01T09:15:00Z"}};
        // A sound range has to decode first; without this line the refusal below would also pass
        // if no range could be read at all.
        QVERIFY(decodes<CalendarRange>({{"events", QJsonArray {eventObject()}}, {"occurrences", QJsonArray {occurrence}}}));
        // The first event is sound and the second is not: the bad one must not be dropped quietly
        // and the rest returned.
        QVERIFY(!decodes<CalendarRange>({{"events", QJsonArray {eventObject(), broken}}, {"occurrences", QJsonArray {}}}));
        // A rule whose until is empty still reads; the text stays.
        QJsonObject ruled = eventObject();
        ruled.insert("recurrence", QJsonObject {{"frequency", "weekly"}, {"interval", 1}, {"weekdays", QJsonArray {1, 3}}, {"until", ""}});
        const auto event = JSON::decode<CalendarEvent>(QJsonDocument(ruled).toJson());
        QCOMPARE(event.recurrence->until, QString());
        QCOMPARE(event.recurrence->weekdays, (QList<int> {1, 3}));
    }

    // The body writes all fourteen keys, colour and rule as null when absent.
    void inputWritesEveryKey()
    {
        CalendarEventInput input;
        input.title = QStringLiteral("Review");
        input.start = QStringLiteral("2024-05-01T09:00:00.000Z");
        input.end = QStringLiteral("2024-05-01T10:00:00.000Z");
        QJsonObject written = input.toJson();
        // QJsonObject counts members that are null, so the unset colour and rule are among the 14.
        QCOMPARE(written.size(), 14);
        // For a key that is not there value() gives Undefined, for which isNull() is false, so
        // this also proves that both keys are present.
        QVERIFY(written.value("color").isNull() && written.value("recurrence").isNull());
        QCOMPARE(written.value("start").toString(), input.start);
        input.color = QStringLiteral("teal");
        // The braces fill frequency, interval, weekdays and until in that order. The weekdays are
        // empty here, and their key is still expected below.
        input.recurrence = CalendarRecurrence {QStringLiteral("daily"), 2, {}, QStringLiteral("2024-06-01T00:00:00Z")};
        written = input.toJson();
        QCOMPARE(written.value("color").toString(), QStringLiteral("teal"));
        // keys() returns the names sorted, so the expected list is alphabetical and not in member
        // order.
        QCOMPARE(written.value("recurrence").toObject().keys(),
                 (QStringList {"frequency", "interval", "until", "weekdays"}));
    }

    // An id joins the event id, a hyphen and the start in seconds since the epoch: 09:00 UTC on 1
    // May 2024 is 1714554000, and the next day adds 86400.
    void itemIds_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("id");
        QTest::newRow("whole second") << QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()) << "e1-1714554000.0";
        QTest::newRow("next day") << QDateTime(QDate(2024, 5, 2), QTime(9, 0), QTimeZone::utc()) << "e1-1714640400.0";
        // 250 milliseconds become .25 without a trailing zero, while a whole second keeps its .0.
        QTest::newRow("fraction") << QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0, 250), QTimeZone::utc())
                                  << "e1-1714554000.25";
        QTest::newRow("epoch") << QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()) << "e1-0.0";
    }
    void itemIds()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, id);
        CalendarItem item;
        item.event.id = QStringLiteral("e1");
        item.start = start;
        QCOMPARE(item.id(), id);
    }

    void viewKinds()
    {
        QCOMPARE(toWire(CalendarViewKind::day), QStringLiteral("day"));
        QCOMPARE(fromWire<CalendarViewKind>(u"month"), CalendarViewKind::month);
        // An unknown name gives no value rather than a fallback kind, so a caller has to check the
        // result.
        QCOMPARE(fromWire<CalendarViewKind>(u"year"), std::nullopt);
        // Pins the order of the name table: week is at index 1, and the enum value comes first in
        // its pair.
        QCOMPARE(WireNames<CalendarViewKind>::names[1].first, CalendarViewKind::week);
    }
};

IVRA_TEST(TestCalendarRecords)
#include "tst_calendarrecords.moc"
