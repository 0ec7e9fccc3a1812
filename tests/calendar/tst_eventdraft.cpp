// The event draft's rules without the form: start, end, all day and call; repetition; reminders
// and people; whether it saves; the wall-clock values of the date fields.
#include <QTest>

#include "CalendarRig.h"
#include "calendar/EventDraft.h"
#include "support/TestMain.h"

namespace {

// Builds a titled draft over the two given instants. Zone and locale are pinned to Berlin and
// en_GB, so the expected values do not shift with the machine's settings.
EventDraft draftAt(const QDateTime &start, const QDateTime &end, bool allDay = false)
{
    CalendarDraft fields;
    fields.title = QStringLiteral("Review");
    fields.start = start;
    fields.end = end;
    fields.allDay = allDay;
    return EventDraft(fields, CalendarMath(berlin, QLocale(QStringLiteral("en_GB"))));
}

} // namespace

class TestEventDraft : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one edit and the three fields expected after it. The "allDay" and "call" rows
    // carry an invalid date because their setters take a flag instead.
    void timeRules_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("allDayAfter");
        // start 14:00, end 15:00 unless the row says otherwise
        QTest::newRow("start past the end moves it an hour on")
            << false << "start" << local(5, 20, 16, 30) << local(5, 20, 16, 30) << local(5, 20, 17, 30) << false;
        // Touching counts as past: a start of 15:00 on an end of 15:00 would leave no length, so
        // the end goes to 16:00.
        QTest::newRow("start onto the end") << false << "start" << local(5, 20, 15) << local(5, 20, 15) << local(5, 20, 16) << false;
        QTest::newRow("earlier start keeps the end") << false << "start" << local(5, 20, 9) << local(5, 20, 9) << local(5, 20, 15) << false;
        // Only a start edit carries the other field along. Here the end of 13:00 stands although
        // the start is still 14:00.
        QTest::newRow("an end before the start stays as chosen")
            << false << "end" << local(5, 20, 13) << local(5, 20, 14) << local(5, 20, 13) << false;
        QTest::newRow("all day: start past the last day")
            << true << "start" << local(5, 23, 14) << local(5, 23, 14) << local(5, 23, 15) << true;
        QTest::newRow("all day: start within the days") << true << "start" << local(5, 20, 9) << local(5, 20, 9) << local(5, 20, 15) << true;
        QTest::newRow("turning all day on") << false << "allDay" << QDateTime() << local(5, 20, 14) << local(5, 20, 15) << true;
        QTest::newRow("a call is never all day") << true << "call" << QDateTime() << local(5, 20, 14) << local(5, 20, 15) << false;
    }
    void timeRules()
    {
        QFETCH(bool, allDay);
        QFETCH(QString, edit);
        QFETCH(QDateTime, value);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, allDayAfter);
        EventDraft draft = draftAt(local(5, 20, 14), local(5, 20, 15), allDay);
        // The last branch takes every other name as the call, so a row with a new edit needs its
        // own branch here.
        if (edit == u"start")
            draft.setStart(value);
        else if (edit == u"end")
            draft.setEnd(value);
        else if (edit == u"allDay")
            draft.setAllDay(true);
        else
            draft.setCall(true);
        QCOMPARE(draft.fields().start, start);
        QCOMPARE(draft.fields().end, end);
        QCOMPARE(draft.fields().allDay, allDayAfter);
    }

    void repetition()
    {
        EventDraft draft = draftAt(local(5, 20, 14), local(5, 20, 15));
        draft.setFrequency(QStringLiteral("weekly"));
        // The first repetition ends three months after the start's day, at its local midnight.
        QCOMPARE(draft.fields().until, std::optional<QDateTime>(local(8, 20)));
        // A chosen day is stored as its local midnight, so 30 June becomes local(6, 30) in the
        // check further down.
        draft.setUntil(QDate(2024, 6, 30));
        // Toggling adds a missing day and takes out a present one: 3 goes in, 5 goes in, 3 goes
        // out, which leaves {5}.
        draft.toggleWeekday(3);
        draft.toggleWeekday(5);
        draft.toggleWeekday(3);
        QCOMPARE(draft.fields().weekdays, QList<int> {5});
        draft.setFrequency(std::nullopt);
        QVERIFY(!draft.fields().frequency);
        // Its end stays for a later change of mind.
        draft.setFrequency(QStringLiteral("daily"));
        // A refilled default would be 20 August, so 30 June shows that the chosen end outlived the
        // time without a frequency.
        QCOMPARE(draft.fields().until, std::optional<QDateTime>(local(6, 30)));
        QCOMPARE(draft.body().value("recurrence").toObject().value("frequency").toString(), QStringLiteral("daily"));
    }

    void remindersAndPeople()
    {
        EventDraft draft = draftAt(local(5, 20, 14), local(5, 20, 15));
        // The minutes come unsorted and with 10 twice. The second 10 is ignored rather than
        // toggled off, and the list ends up ascending.
        for (const int minutes : {30, 10, 60, 10})
            draft.addReminder(minutes);
        draft.removeReminder(60);
        QCOMPARE(draft.fields().reminders, (QList<int> {10, 30}));
        draft.invite(QStringLiteral("u-bob"));
        draft.invite(QStringLiteral("u-eve"));
        draft.invite(QStringLiteral("u-bob"));
        draft.uninvite(QStringLiteral("u-eve"));
        QCOMPARE(draft.fields().attendeeUserIds, QStringList {QStringLiteral("u-bob")});
    }

    void savesWithATitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("saves");
        QTest::newRow("text") << "Review" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << " \t " << false;
        // U+00A0 and U+3000 count as blank too, so a check for plain spaces and tabs would not be
        // enough.
        QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0\u3000") << false;
        // QString::trimmed would strip the line break and leave nothing, so the rule cannot rest
        // on it.
        QTest::newRow("a line break is text") << "\n" << true;
    }
    void savesWithATitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, saves);
        EventDraft draft = draftAt(local(5, 20, 14), local(5, 20, 15));
        draft.setTitle(title);
        QCOMPARE(draft.canSave(), saves);
        // The title goes as typed.
        QCOMPARE(draft.body().value("title").toString(), title);
    }

    // A wall value holds the local clock's digits marked as UTC. 14:30 in Berlin is 12:30 UTC in
    // summer, yet its wall value reads 14:30 UTC. The winter row has an offset of one hour instead
    // of two, so a fixed offset would fail one of the rows.
    void wallClockOfTheFields_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDateTime>("wall");
        QTest::newRow("summer") << local(5, 20, 14, 30) << QDateTime(QDate(2024, 5, 20), QTime(14, 30), QTimeZone::utc());
        QTest::newRow("winter") << QDateTime(QDate(2024, 12, 2), QTime(8, 5), berlin)
                                << QDateTime(QDate(2024, 12, 2), QTime(8, 5), QTimeZone::utc());
    }
    void wallClockOfTheFields()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QDateTime, wall);
        const EventDraft draft = draftAt(local(5, 20, 14), local(5, 20, 15));
        QCOMPARE(draft.toWall(instant), wall);
        QCOMPARE(draft.fromWall(wall), instant);
    }
};

// The moc include below has to follow the class, because a Q_OBJECT class defined in a source file
// needs its generated code compiled in the same unit.
IVRA_TEST(TestEventDraft)
#include "tst_eventdraft.moc"
