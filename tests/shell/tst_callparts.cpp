// The call screens as the program wires them to the application model: the incoming-call panel
// and the call pill over the main window.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "AppModelFixture.h"
#include "ShownMainView.h"
#include "calls/CallPill.h"
#include "calls/IncomingCallPanel.h"
#include "shell/CallParts.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

// A video call in a group, so the heading names both caller and conversation: "Bo" gives "Bo in
// Launch".
CallStoreInterface::Ringing ringingFrom(const QString &id, const QString &caller)
{
    Call call;
    call.id = id;
    call.kind = QStringLiteral("video");
    return CallStoreInterface::Ringing {call, QStringLiteral("Launch"), std::nullopt, caller, true};
}

// The panel is installed before the session is ready, so it has to pick up the call store when
// that appears. The tests check `calls` along with `ready`, because lock() gives null when no
// store is alive.
struct PanelSignedIn {
    PanelSignedIn()
    {
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"), QStringLiteral("o1"))});
        model = fixture.make();
        // Captures this, so the struct has to stay where it was built and must not be copied or
        // moved.
        model->openCallWindow = [this] { ++opened; };
        panel = installIncomingCallPanel(model);
        ready = fixture.waitForPhase(SessionStore::Phase::ready);
        calls = fixture.lastCalls.lock();
    }

    Fixture fixture;
    AppModel *model = nullptr;
    IncomingCallPanel *panel = nullptr;
    bool ready = false;
    // Shared ownership: as long as this is set, the fake store stays alive even after the session
    // has dropped it.
    std::shared_ptr<FakeCallStore> calls;
    int opened = 0;
};

QString heading(const IncomingCallPanel *panel)
{
    return panel->view()->findChild<QLabel *>(QStringLiteral("callHeading"))->text();
}

} // namespace

class TestCallParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Shown while a call rings, refilled in place while it changes, gone when it stops.
    void thePanelFollowsTheRingingCall()
    {
        PanelSignedIn s;
        QVERIFY(s.ready && s.calls);
        QVERIFY(!s.panel->panel());
        s.calls->setRinging(ringingFrom(QStringLiteral("k1"), QStringLiteral("Bo")));
        QWidget *window = s.panel->panel();
        QVERIFY(window && window->isVisible());
        QCOMPARE(heading(s.panel), QStringLiteral("Bo in Launch"));
        window->move(window->pos() + QPoint(-50, 60));
        // Read back after the move, so the comparison holds even if the platform placed the window
        // a little differently.
        const QPoint moved = window->pos();

        s.calls->setRinging(ringingFrom(QStringLiteral("k1"), QStringLiteral("Cy")));
        // The same call with new details keeps window and position, so a panel that the user has
        // dragged does not jump back.
        QCOMPARE(s.panel->panel(), window);
        QCOMPARE(window->pos(), moved);
        QCOMPARE(heading(s.panel), QStringLiteral("Cy in Launch"));

        s.calls->setRinging(std::nullopt);
        QVERIFY(!s.panel->panel());
        // Still read through the plain pointer, so the window may only be hidden at this point and
        // deleted in a later turn.
        QVERIFY(!window->isVisible());
    }

    // Answer reaches the model's call window and the store of the session.
    void answerOpensTheCallWindowAndJoins()
    {
        PanelSignedIn s;
        QVERIFY(s.ready && s.calls);
        s.calls->setRinging(ringingFrom(QStringLiteral("k1"), QStringLiteral("Bo")));
        // The journal also holds earlier entries; clearing it lets the exact comparison below see
        // the answer alone.
        journal().clear();
        s.panel->view()->findChild<QPushButton *>(QStringLiteral("answerVideo"))->click();
        QCOMPARE(s.opened, 1);
        QCOMPARE(journal(), QStringList {"calls.join k1 Launch camera"});
        // The test never clears the ringing call, so the panel keeps its buttons after the answer
        // and Decline can be tried as well.
        s.panel->view()->findChild<QPushButton *>(QStringLiteral("decline"))->click();
        QCOMPARE(journal().last(), QStringLiteral("calls.decline k1"));
    }

    void signingOutHidesThePanel()
    {
        PanelSignedIn s;
        QVERIFY(s.ready && s.calls);
        s.calls->setRinging(ringingFrom(QStringLiteral("k1"), QStringLiteral("Bo")));
        QPointer<QWidget> window = s.panel->panel();
        QVERIFY(window);
        // Gives up the test's share first; otherwise it would keep the store alive past the
        // sign-out.
        s.calls.reset();
        s.model->session()->signOut();
        // The sign-out is not awaited, so this waits until the model has let go of the store.
        QTRY_VERIFY(!s.model->calls());
        QVERIFY(!s.panel->panel());
        QTRY_VERIFY(!window);
    }

    // Without a call the pill leaves the overlay empty: nothing over the content takes a click.
    void thePillTakesNoRoomWithoutACall()
    {
        MainViewParts parts;
        installCallPill(parts);
        ShownMainView shown(std::move(parts));
        auto *pill = shown.view->overlay()->findChild<CallPill *>();
        QVERIFY(pill);
        QVERIFY(!pill->button()->isVisible());
        QVERIFY(shown.view->overlay()->geometry().isEmpty());
        // Ten pixels below the overlay's top edge, in the middle, where a click would land on the
        // overlay if it took up any height.
        const QPoint below(shown.view->width() / 2, shown.view->overlay()->y() + 10);
        QWidget *hit = shown.view->childAt(below);
        QVERIFY(hit != shown.view->overlay() && hit != pill);
    }
};

IVRA_TEST(TestCallParts)
#include "tst_callparts.moc"
