/*
 * Checks how the app delegate answers a quit request, decides whether closing the last window ends
 * the program, and treats the main window at launch and on reopening. Tests that need a delegate
 * build a fixture, take a model from it and put the delegate on top, in that order, so the
 * delegate is destroyed before the things it uses. A quit request is answered with now, later or
 * cancel, and here the callback runs only after a later. What happens asynchronously needs the
 * event loop, which the waits turn.
 */
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "AppModelFixture.h"
#include "shell/AppWindows.h"
#include "shell/AppDelegate.h"
#include "service/PendingWork.h"
#include "session/AppSettings.h"
#include "viewkit/LeaveGuard.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

// Records what the last-window rule says at the moment a window gets its close event.
class CloseProbe : public QObject {
public:
    CloseProbe(AppDelegate *delegate) : m_delegate(delegate) { }
    // Stays empty until a close event has been seen, so a test can tell a missing event from an
    // answer of false.
    std::optional<bool> quitWouldFollow;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Event filters run before the window handles the event, so the rule is read while the
        // window is still open.
        if (event->type() == QEvent::Close)
            quitWouldFollow = m_delegate->quitsWhenLastWindowCloses();
        // Passes the event on. Returning true would swallow it and the window would stay open.
        return false;
    }

private:
    AppDelegate *m_delegate;
};

} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt would otherwise quit the application itself when the last visible window closes, and
    // these tests close windows within one shared process.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void quittingWithoutACallIsImmediate()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        AppDelegate delegate(model);
        bool terminated = false;
        QCOMPARE(delegate.quitRequested([&] { terminated = true; }), AppDelegate::QuitReply::now);

        // Signed in, with a call store but no call and nobody in control: also at once.
        Fixture signedIn;
        signedIn.storeAccounts({storedAccount(QStringLiteral("u1"))});
        AppDelegate signedInDelegate(signedIn.make());
        QVERIFY(signedIn.waitForPhase(SessionStore::Phase::ready));
        QCOMPARE(signedInDelegate.quitRequested([&] { terminated = true; }),
                 AppDelegate::QuitReply::now);
        // A reply of now leaves the ending to the caller: the callback has not run for either
        // request.
        QVERIFY(!terminated);
        QCOMPARE(signedIn.transport->count(QStringLiteral("/leave")), 0);
    }

    // The program ends only once the call is left.
    void quittingInACallLeavesItFirst()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"))});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        model->calls()->join(Fixture::ringingCall(QStringLiteral("k1")), QStringLiteral("Launch"), true);
        // Gives the work started by the join time to run before the hold is set and the journal
        // cleared, so that only the leave is caught below.
        QTest::qWait(10);
        fixture.transport->hold = [](const HTTPRequest &r) { return r.url.path().endsWith(QLatin1String("/k1/leave")); };
        fixture.journalRequests = true;
        journal().clear();

        AppDelegate delegate(model);
        bool terminated = false;
        QCOMPARE(delegate.quitRequested([&] {
            journal() << QStringLiteral("terminate");
            terminated = true;
        }),
                 AppDelegate::QuitReply::later);
        QTRY_COMPARE(fixture.transport->held(), 1);
        QTest::qWait(20);
        QVERIFY(!terminated);  // not before the leave request has returned
        fixture.transport->release();
        QVERIFY(QTest::qWaitFor([&] { return terminated; }));
        QCOMPARE(journal(), (QStringList {QStringLiteral("server POST messaging/calls/k1/leave"),
                                          QStringLiteral("terminate")}));
    }

    // A screen holding unsaved work can keep the program; saves under way finish before it ends.
    void quittingWaitsForWorkAndAsksScreens()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        AppDelegate delegate(model);
        bool terminated = false;
        QWidget screen;
        bool stay = true;
        int asked = 0;
        // The callback returns true to let the user leave. Both variables are captured by
        // reference, so changing stay later changes the answer.
        new LeaveGuard(&screen, [&] {
            ++asked;
            return !stay;
        });
        QCOMPARE(delegate.quitRequested([&] { terminated = true; }), AppDelegate::QuitReply::cancel);
        QCOMPARE(asked, 1);

        stay = false;
        // On the heap so that the test can choose when the hold ends: the quit waits while the
        // object lives and goes on after it is destroyed.
        auto pending = std::make_unique<PendingWork::Hold>();
        QCOMPARE(delegate.quitRequested([&] { terminated = true; }), AppDelegate::QuitReply::later);
        QTest::qWait(30);
        // The cancelled request sets the same flag, so this also shows that its callback has not
        // run.
        QVERIFY(!terminated);
        pending.reset();
        QVERIFY(QTest::qWaitFor([&] { return terminated; }));
    }

    // The main window stays open, and the section stays, while a screen keeps the user.
    void closingAndNavigatingAskScreens()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        bool stay = true;
        auto *window = new MainWindow({});
        // Closing must not delete the window, as it is deleted by hand below.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *screen = new QWidget(window);
        new LeaveGuard(screen, [&] { return !stay; });
        window->show();
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        stay = false;
        QVERIFY(window->close());
        delete window;

        int checks = 0;
        // Refuses the first move and allows the later ones: the first go makes checks 1, and 1 > 1
        // is false; the second go makes it 2 and back makes it 3.
        model->navigation()->setLeaveCheck([&](const Place &) { return ++checks > 1; });
        const Place before = model->navigation()->place();
        model->navigation()->go(Place {Section::calendar, std::nullopt});
        QCOMPARE(model->navigation()->place(), before);
        model->navigation()->go(Place {Section::calendar, std::nullopt});
        QCOMPARE(model->navigation()->place().section, Section::calendar);
        model->navigation()->back();
        QCOMPARE(model->navigation()->place(), before);
        QCOMPARE(checks, 3);
    }

    void lastWindowRule()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        AppDelegate delegate(model);
        QVERIFY(!delegate.quitsWhenLastWindowCloses());
        // Changed after the delegate was made, so the rule has to follow the current setting.
        model->settings()->setKeepRunningWhenClosed(false);
        QVERIFY(delegate.quitsWhenLastWindowCloses());
    }

    void startingInTheBackgroundClosesTheMainWindowOneTurnLater()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        model->settings()->setStartInBackground(true);
        // Even with "keep running" off, closing for the background start does not quit.
        model->settings()->setKeepRunningWhenClosed(false);
        AppDelegate delegate(model);
        // On the heap because WA_DeleteOnClose deletes it; the pointer must not be used once the
        // wait below has ended.
        auto *window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("main"));
        window->show();
        CloseProbe probe(&delegate);
        window->installEventFilter(&probe);

        delegate.launched();
        // Still there right after launched() returns: the close comes from a later turn of the
        // event loop.
        QCOMPARE(findMainWindow(), window);
        QVERIFY(QTest::qWaitFor([] { return findMainWindow() == nullptr; }));
        // False, and not empty, means that the close event came and the exception for the
        // background start was in force. The next check shows that the exception ends afterwards.
        QCOMPARE(probe.quitWouldFollow, std::optional<bool>(false));
        QVERIFY(delegate.quitsWhenLastWindowCloses());
    }

    void startingInTheForegroundKeepsTheWindow()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        model->settings()->setAppearance(AppSettings::Appearance::dark);
        // Starts from the default palette, so that a dark one left by earlier code cannot satisfy
        // the check below.
        QApplication::setPalette(QPalette());
        AppDelegate delegate(model);
        QWidget window;
        window.setObjectName(QStringLiteral("main"));
        window.show();
        delegate.launched();
        QTest::qWait(20);
        QVERIFY(window.isVisible());
        // The appearance setting was applied.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
        model->settings()->setAppearance(AppSettings::Appearance::light);
    }

    void reopening()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        AppDelegate delegate(model);
        int opened = 0;
        model->windows()->openMainWindow = [&opened] { ++opened; };
        delegate.reopened(true);
        QCOMPARE(opened, 0);
        delegate.reopened(false);
        QCOMPARE(opened, 1);
    }
};

IVRA_TEST(TestAppDelegate)
#include "tst_appdelegate.moc"
