// The sheet that schedules a call: the proposed start and title, the request body, and how the
// server's answer shows.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <ctime>

#include "CallRig.h"
#include "calls/ScheduleCall.h"
#include "support/PlainSpaces.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Format.h"

namespace {

// Pins the local time zone and the locale for one test.
struct PinnedPlace {
    // The old zone is read in the initializer, before the body overwrites the variable. The C
    // library keeps its own copy of the zone, and tzset() makes it read TZ again.
    explicit PinnedPlace(const QByteArray &zone = "Europe/Berlin") : m_zone(qgetenv("TZ"))
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        qputenv("TZ", zone);
        tzset();
    }
    // The locale goes back to C, not to whatever was set before. The zone goes back to its earlier
    // value.
    ~PinnedPlace()
    {
        QLocale::setDefault(QLocale::c());
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. Only the first is unset again.
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }
    // The value of TZ before the pin; null if there was none.
    QByteArray m_zone;
};

QDateTime local(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::LocalTime);
}

// A visible sheet for the conversation c1 with a fixed clock and faked server calls. Tests set the
// answers first, then operate the widgets and look at what was sent.
struct ScheduleRig {
    explicit ScheduleRig(QString name = QStringLiteral("Launch"))
    {
        Conversation conversation = chatConversation(name);
        // The clock is passed in, so the proposal doesn't depend on when the test runs: 14:37:12
        // leads to a start at 15:00.
        sheet = std::make_unique<ScheduleCall>(conversation, calls.store.get(), nullptr,
                                               [] { return local(QDate(2026, 12, 15), QTime(14, 37, 12)); });
        // A child of a hidden window reports isVisible() as false, so the checks on the form and
        // the error labels need the sheet shown.
        sheet->show();
    }
    // The one member, u-cy, is not among those the server gives for this conversation, so the sent
    // ids tell which of the two lists was used.
    static Conversation chatConversation(const QString &name)
    {
        Conversation conversation;
        conversation.id = QStringLiteral("c1");
        conversation.kind = ConversationKind::group;
        conversation.name = name;
        conversation.members = QList<ConversationMember> {{QStringLiteral("u-cy"), QStringLiteral("Cy"), std::nullopt,
                                                           QStringLiteral("member")}};
        return conversation;
    }
    // Finds a widget by type and object name. The result is null if either doesn't match, and the
    // tests use it without a check, so a renamed widget in the sheet ends in a crash here.
    template <typename T>
    T *part(const char *name) const
    {
        return sheet->findChild<T *>(QLatin1StringView(name));
    }
    QJsonObject sent() const { return calls.bodyOf(QStringLiteral("POST /calendar/events")); }
    // The start in the answer is free to differ from the one that was sent; confirmation() relies
    // on that.
    void answer(const QString &start)
    {
        calls.on(QStringLiteral("POST /calendar/events"),
                 data(QJsonObject {{QStringLiteral("id"), QStringLiteral("ev1")}, {QStringLiteral("start"), start}}));
    }

    // The order of these members matters. The zone is pinned before anything else is built, and
    // the sheet, which has a plain pointer to the store in calls, is destroyed first.
    PinnedPlace place;
    CallRig calls;
    std::unique_ptr<ScheduleCall> sheet;
};

} // namespace

// Each test builds its own rig or pin, so no widget state or request count carries over to the
// next.
class TestScheduleCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The proposal is the next full hour strictly after now: 14:00 sharp moves on to 15:00, and
    // 23:10 passes into the next day.
    void nextHour_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("proposed");
        const QDate day(2026, 12, 15);
        QTest::newRow("14:37") << local(day, QTime(14, 37)) << local(day, QTime(15, 0));
        QTest::newRow("14:00 sharp") << local(day, QTime(14, 0)) << local(day, QTime(15, 0));
        QTest::newRow("23:10") << local(day, QTime(23, 10)) << local(day.addDays(1), QTime(0, 0));
        // The clock skips from 02:00 to 03:00 that night: an hour after 01:00 is 03:00.
        QTest::newRow("spring gap") << local(QDate(2026, 3, 29), QTime(1, 30)) << local(QDate(2026, 3, 29), QTime(3, 0));
    }
    void nextHour()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, proposed);
        PinnedPlace place;
        QCOMPARE(ScheduleCall::nextHour(now), proposed);
    }

    void proposal()
    {
        ScheduleRig rig;
        QCOMPARE(rig.part<QLineEdit>("title")->text(), QStringLiteral("Call: Launch"));
        const QDateTime start = local(QDate(2026, 12, 15), QTime(15, 0));
        QCOMPARE(rig.part<QDateTimeEdit>("start")->dateTime(), start);
        // Written as the program writes dates and times elsewhere, with the year in full.
        QCOMPARE(rig.part<QDateTimeEdit>("start")->text(),
                 plainSpaces(Format::skeleton(start, "yMMMd") + u' ' + Format::skeleton(start, "jmm")));
        // The data of an entry is its length in minutes, apart from the label shown.
        QCOMPARE(rig.part<QComboBox>("length")->currentData().toInt(), 30);
        QStringList labels;
        for (int index = 0; index < rig.part<QComboBox>("length")->count(); ++index)
            labels << rig.part<QComboBox>("length")->itemText(index);
        // The order matters to body(), which picks its length by index.
        QCOMPARE(labels, QStringList({"15 minutes", "30 minutes", "45 minutes", "1 hour", "1 hour 30 minutes", "2 hours"}));

        // A long name is cut so that the whole title has 200 characters.
        const QString title = ScheduleCall::proposedTitle(QString(300, QLatin1Char('n')));
        // The prefix "Call: " takes 6 of the 200 characters, which leaves 194 for the name.
        QCOMPARE(title.size(), 200);
        QVERIFY(title.startsWith(QStringLiteral("Call: nnn")));
    }

    void scheduleEnabled()
    {
        ScheduleRig rig;
        auto *schedule = rig.part<QPushButton>("schedule");
        QVERIFY(schedule->isEnabled());
        rig.part<QLineEdit>("title")->setText(QStringLiteral(" \t "));
        QVERIFY(!schedule->isEnabled());
        // click() does nothing on a disabled button. The short wait lets the event loop run, so a
        // request sent by mistake would have time to be counted.
        schedule->click();
        QTest::qWait(20);
        QCOMPARE(rig.calls.count(QStringLiteral("POST /calendar/events")), 0);
    }

    // The seven keys: the trimmed title, start and end in UTC, the zone, the call flag, the
    // members of the fetched conversation without the user (repeats kept), the guests split.
    void body()
    {
        ScheduleRig rig;
        rig.answer(QStringLiteral("2026-12-15T14:00:00.000Z"));
        rig.part<QLineEdit>("title")->setText(QStringLiteral("  Call: Launch\t"));
        // Index 4 is 1 hour 30 minutes. Berlin is at UTC+1 in December, so the start at 15:00 is
        // sent as 14:00Z and the end, 16:30, as 15:30Z.
        rig.part<QComboBox>("length")->setCurrentIndex(4);
        // Covers both kinds of separator, a comma with a space and a Windows line break; neither
        // may leave blanks or an empty entry in the list.
        rig.part<QPlainTextEdit>("guests")->setPlainText(QStringLiteral("a@x.io, b@y.io\r\nc@z.io"));
        rig.part<QPushButton>("schedule")->click();
        // One save at a time.
        rig.part<QPushButton>("schedule")->click();
        // The answer arrives through the event loop, so the check is repeated until the page
        // shows. The counts are only meaningful after that.
        QTRY_VERIFY(rig.part<QWidget>("confirmed")->isVisible());
        QCOMPARE(rig.calls.count(QStringLiteral("POST /calendar/events")), 1);
        QCOMPARE(rig.calls.count(QStringLiteral("GET /messaging/conversations/c1")), 1);
        const QJsonObject expected {
            {"title", "Call: Launch"},
            {"start", "2026-12-15T14:00:00.000Z"},
            {"end", "2026-12-15T15:30:00.000Z"},
            {"timeZone", "Europe/Berlin"},
            {"call", true},
            {"attendeeUserIds", QJsonArray {bo, bo}},
            {"guestEmails", QJsonArray {"a@x.io", "b@y.io", "c@z.io"}},
        };
        QCOMPARE(rig.sent(), expected);
    }

    // Without the server's members the sheet's own stand in.
    void attendees()
    {
        ScheduleRig failedFetch;
        // Failing to fetch the members must not stop the save: the request still goes out, with
        // u-cy from the sheet's own conversation.
        failedFetch.calls.fail(QStringLiteral("GET /messaging/conversations/c1"), 500);
        failedFetch.answer(QStringLiteral("2026-12-15T14:00:00.000Z"));
        failedFetch.part<QPushButton>("schedule")->click();
        QTRY_VERIFY(failedFetch.part<QWidget>("confirmed")->isVisible());
        QCOMPARE(failedFetch.sent().value("attendeeUserIds").toArray(), QJsonArray({"u-cy"}));
        QCOMPARE(failedFetch.sent().value("guestEmails").toArray(), QJsonArray());
    }

    // The confirmation shows the start that the server stored, not the one picked.
    void confirmation()
    {
        ScheduleRig rig;
        // 09:00Z is 10:00 in Berlin, a day after the proposed start of Dec 15, 15:00. A text made
        // from the picked start would therefore not match.
        rig.answer(QStringLiteral("2026-12-16T09:00:00.000Z"));
        rig.part<QPushButton>("schedule")->click();
        QTRY_VERIFY(rig.part<QWidget>("confirmed")->isVisible());
        QVERIFY(!rig.part<QWidget>("form")->isVisible());
        QCOMPARE(rig.part<QLabel>("confirmation")->text(),
                 QStringLiteral("Scheduled for Dec 16, 2026, 10:00\u202FAM. Everyone here is invited and it is in the calendar."));
        QVERIFY(rig.part<QPushButton>("done")->isDefault());
        // The key goes to the sheet, not to the button. It closes only because the button is the
        // default one, which QDialog clicks on Return.
        QTest::keyClick(rig.sheet.get(), Qt::Key_Return);
        QVERIFY(!rig.sheet->isVisible());
        QCOMPARE(rig.sheet->result(), int(QDialog::Accepted));
    }

    // A field error shows under the title alone; any other error in the general line. The input
    // stays for another try.
    void errors()
    {
        ScheduleRig rig;
        // The path "title" in the details ties the message to the field. The general message,
        // "Check the form.", must then stay hidden.
        rig.calls.routes.insert(QStringLiteral("POST /calendar/events"), [] {
            return FakeTransport::reply(400, R"({"error":{"code":"VALIDATION_ERROR","message":"Check the form.",)"
                                             R"("details":[{"path":"title","message":"Give the event a title."}]}})");
        });
        rig.part<QPushButton>("schedule")->click();
        QTRY_VERIFY(rig.part<QLabel>("titleError")->isVisible());
        QCOMPARE(rig.part<QLabel>("titleError")->text(), QStringLiteral("Give the event a title."));
        QVERIFY(!rig.part<ErrorText>("error")->isVisible());
        // The button is off while a save runs and has to come back after a failure, or the second
        // try below would do nothing.
        QVERIFY(rig.part<QPushButton>("schedule")->isEnabled());

        rig.calls.fail(QStringLiteral("POST /calendar/events"), 409);
        rig.part<QPushButton>("schedule")->click();
        QTRY_VERIFY(rig.part<ErrorText>("error")->isVisible());
        QCOMPARE(rig.part<ErrorText>("error")->text(), QStringLiteral("Refused by the server."));
        // The error of the first try must be cleared by the second, or both would show at once.
        QVERIFY(!rig.part<QLabel>("titleError")->isVisible());
        QCOMPARE(rig.part<QLineEdit>("title")->text(), QStringLiteral("Call: Launch"));
        QVERIFY(rig.part<QWidget>("form")->isVisible());
        QVERIFY(rig.part<QPushButton>("schedule")->isEnabled());
    }
};

IVRA_TEST(TestScheduleCall)
#include "tst_schedulecall.moc"
