// Two people of the demo organization plan a weekly series through their calendar models against
// the stand-in server: the organizer invites a colleague, who sees and accepts it; the organizer
// renames it and then deletes the whole series.
#include <QTest>

#include "calendar/CalendarModel.h"
#include "service/APIClient.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/SessionStore.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

const QTimeZone berlinZone("Europe/Berlin");

// A Monday well away from the seeded week.
QDateTime day(int offset, int hour = 0)
{
    return QDateTime(QDate(2027, 3, 1).addDays(offset), QTime(hour, 0), berlinZone);
}

struct Planner {
    Planner(const DevServer &server, const QString &email, const QString &password)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport),
          vault(QStringLiteral("com.example.calendar-planner"), std::make_shared<MemoryKeychain>()), session(&api, &vault)
    {
        awaitTask(session.signIn(email, password));
        if (session.phase().kind == SessionStore::Phase::choosingOrganization)
            awaitTask(session.selectOrganization(QStringLiteral("org-demo")));
        model = std::make_unique<CalendarModel>(&api, session.user()->id, CalendarMath(berlinZone, QLocale(QStringLiteral("en_GB"))));
    }
    ~Planner()
    {
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, 5000))
            qWarning("requests still running as the test ends");
    }

    // The week of `at`, loaded; the items of the event titled `title`.
    QList<CalendarItem> week(const QDateTime &at, const QString &title)
    {
        model->go(CalendarViewKind::week, at);
        awaitTask(model->reload());
        QList<CalendarItem> found;
        for (const CalendarItem &item : model->items())
            if (item.event.title == title)
                found.append(item);
        return found;
    }

    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    AccountVault vault;
    SessionStore session;
    std::unique_ptr<CalendarModel> model;
};

} // namespace

class TestCalendarEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(server.start(), qPrintable(server.output())); }
    void cleanupTestCase() { server.stop(); }

    void aWeeklySeriesFromInvitationToDeletion()
    {
        Planner ada(server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        Planner grace(server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));

        // Ada plans Mondays and Wednesdays at 10:00 for three weeks and invites Grace.
        awaitTask(ada.model->loadPeople());
        QVERIFY(ada.model->people());
        QVERIFY(std::any_of(ada.model->people()->cbegin(), ada.model->people()->cend(),
                            [](const CalendarPerson &person) { return person.userId == QLatin1String("user-grace"); }));
        ada.model->create(day(0), 10);
        CalendarDraft draft = ada.model->sheet()->editor()->draft;
        draft.title = QStringLiteral("Roadmap review");
        draft.frequency = QStringLiteral("weekly");
        draft.weekdays = {1, 3};
        draft.until = day(16);
        draft.attendeeUserIds = {QStringLiteral("user-grace")};
        QCOMPARE(awaitTask(ada.model->save(draft, std::nullopt)), std::nullopt);
        QVERIFY(!ada.model->sheet());

        const QList<CalendarItem> planned = ada.week(day(7), QStringLiteral("Roadmap review"));
        QCOMPARE(planned.size(), 2);
        QCOMPARE(planned[0].start, day(7, 10));
        QCOMPARE(planned[1].start, day(9, 10));
        QVERIFY(planned[0].event.isOrganizer);
        // The series ends with its last Wednesday.
        QCOMPARE(ada.week(day(21), QStringLiteral("Roadmap review")).size(), 0);

        // Grace sees the invitation unanswered and accepts the series.
        QList<CalendarItem> invited = grace.week(day(7), QStringLiteral("Roadmap review"));
        QCOMPARE(invited.size(), 2);
        QCOMPARE(invited[0].event.myResponse, QStringLiteral("needs_action"));
        QVERIFY(!invited[0].event.isOrganizer);
        grace.model->setOpen(invited[1]);
        QCOMPARE(awaitTask(grace.model->respond(invited[1].event, QStringLiteral("accepted"))), std::nullopt);
        QCOMPARE(grace.model->open()->event.myResponse, QStringLiteral("accepted"));
        QCOMPARE(grace.model->open()->start, day(9, 10));
        // Only the organizer may change or delete it.
        QVERIFY(awaitTask(grace.model->remove(invited[0].event)).has_value());
        QVERIFY(awaitTask(grace.model->save(grace.model->math().draft(invited[0].event, QStringLiteral("user-ada")),
                                            invited[0].event))
                    .has_value());

        // Ada sees the answer and renames the series.
        CalendarEvent series = ada.week(day(7), QStringLiteral("Roadmap review")).first().event;
        // The organizer heads the attendees; editing leaves her out of the invited.
        QCOMPARE(series.attendees.size(), 2);
        QCOMPARE(series.attendees.first().userId, QStringLiteral("user-ada"));
        QCOMPARE(series.attendees.last().userId, QStringLiteral("user-grace"));
        QCOMPARE(series.attendees.last().response, QStringLiteral("accepted"));
        ada.model->edit(series);
        QCOMPARE(ada.model->sheet()->editor()->label, QStringLiteral("Edit series"));
        CalendarDraft renamed = ada.model->sheet()->editor()->draft;
        QCOMPARE(renamed.attendeeUserIds, QStringList {QStringLiteral("user-grace")});
        renamed.title = QStringLiteral("Roadmap check-in");
        QCOMPARE(awaitTask(ada.model->save(renamed, series)), std::nullopt);
        QCOMPARE(grace.week(day(14), QStringLiteral("Roadmap check-in")).size(), 2);
        QCOMPARE(grace.week(day(14), QStringLiteral("Roadmap check-in")).first().event.myResponse, QStringLiteral("accepted"));

        // Deleting from one occurrence removes the whole series for both.
        const QList<CalendarItem> renamedItems = ada.week(day(14), QStringLiteral("Roadmap check-in"));
        ada.model->setOpen(renamedItems.last());
        QCOMPARE(awaitTask(ada.model->remove(renamedItems.last().event)), std::nullopt);
        QVERIFY(!ada.model->sheet());
        QCOMPARE(ada.week(day(0), QStringLiteral("Roadmap check-in")).size(), 0);
        QCOMPARE(grace.week(day(7), QStringLiteral("Roadmap check-in")).size(), 0);
    }

private:
    DevServer server;
};

IVRA_TEST(TestCalendarEndToEnd)
#include "tst_calendarendtoend.moc"
