/*
 * Checks how a calendar link travels from the navigation to the calendar section of the main view.
 * A link is set directly or parsed from a path, waits in the navigation until a calendar with
 * content takes it, and is then cleared. The request for the event at the fake transport is the
 * proof that it was followed.
 */
#include <QSignalSpy>
#include <QTest>

#include "ShownMainView.h"
#include "calendar/CalendarScreen.h"
#include "shell/CalendarParts.h"
#include "shell/MainView.h"
#include "support/TestMain.h"

namespace {

MainViewParts calendarParts()
{
    MainViewParts parts;
    installCalendarParts(parts);
    return parts;
}

// A main view with a signed-in user and only the calendar parts installed. It starts in the chat
// section, so screen() is null until the calendar is visited.
struct CalendarShown : AppFixture::ShownMainView {
    CalendarShown() : ShownMainView(calendarParts(), AppFixture::storedAccount(QStringLiteral("u1"), QStringLiteral("o1"))) { }
    CalendarScreen *screen() const { return view->findChild<CalendarScreen *>(); }
    // Each event has its own path, so the count for one link is not mixed up with another's.
    int asked(const QString &eventId) const { return fixture.transport->count(QStringLiteral("/calendar/events/") + eventId); }
};

} // namespace

class TestCalendarParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkWaitingForTheSectionIsTakenOnce()
    {
        CalendarShown shown;
        const QDateTime at(QDate(2024, 5, 20), QTime(8, 0), Qt::UTC);
        shown.model->navigation()->setCalendarLink(AppNavigation::CalendarLink {QStringLiteral("e1"), at});
        QVERIFY(!shown.screen());

        shown.model->navigation()->go(Place {Section::calendar, std::nullopt});
        QVERIFY(shown.screen());
        QVERIFY(shown.screen()->content());
        // Taking the link empties it, which keeps a later visit to the section from following it
        // again.
        QVERIFY(!shown.model->navigation()->calendarLink());
        QTRY_COMPARE(shown.asked(QStringLiteral("e1")), 1);
        // The retrying comparison passes at the first request; the extra wait gives a second one
        // time to appear before the count is checked again.
        QTest::qWait(20);
        QCOMPARE(shown.asked(QStringLiteral("e1")), 1);
    }

    void followingACalendarLinkShowsTheCalendar()
    {
        CalendarShown shown;
        QCOMPARE(shown.model->navigation()->place().section, Section::chat);
        shown.model->navigation()->follow(QStringLiteral("/suite/calendar?event=e2&at=2024-05-20T08:00:00.000Z"));
        QCOMPARE(shown.model->navigation()->place().section, Section::calendar);
        // Guarded pointers: had the next link rebuilt the calendar, they would become null and the
        // comparisons at the end would fail.
        QPointer<CalendarScreen> screen = shown.screen();
        QVERIFY(screen);
        QVERIFY(!shown.model->navigation()->calendarLink());
        QTRY_COMPARE(shown.asked(QStringLiteral("e2")), 1);

        // With the calendar on screen, the next link goes to the same calendar.
        QPointer<CalendarContent> content = screen->content();
        shown.model->navigation()->follow(QStringLiteral("/suite/calendar?event=e3"));
        QVERIFY(!shown.model->navigation()->calendarLink());
        QTRY_COMPARE(shown.asked(QStringLiteral("e3")), 1);
        QCOMPARE(shown.screen(), screen.data());
        QCOMPARE(screen->content(), content.data());
    }

    // Nobody to show it to: the link waits, and no request goes out.
    void linkWaitsWithoutAUser()
    {
        AppFixture::Fixture fixture;
        AppModel *model = fixture.make();
        // No account was stored, so the session settles in the signed-out phase.
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::signedOut));
        ImageCache cache;
        MainView view(model, calendarParts(), &cache);
        view.show();
        model->navigation()->setCalendarLink(AppNavigation::CalendarLink {QStringLiteral("e4"), std::nullopt});
        model->navigation()->go(Place {Section::calendar, std::nullopt});
        auto *screen = view.findChild<CalendarScreen *>();
        QVERIFY(screen);
        // The section is shown but has no content, and so nothing that could take the link.
        QVERIFY(!screen->content());
        QTest::qWait(20);
        QVERIFY(model->navigation()->calendarLink());
        QCOMPARE(fixture.transport->count(QStringLiteral("/calendar/events/e4")), 0);
    }
};

IVRA_TEST(TestCalendarParts)
#include "tst_calendarparts.moc"
