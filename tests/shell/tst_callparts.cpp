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

CallStore::Ringing ringingOf(const QString &id, const QString &caller)
{
    Call call = Fixture::ringingCall(id);
    return CallStore::Ringing {call, QStringLiteral("Launch"), std::nullopt, caller, true};
}

struct PanelSignedIn {
    PanelSignedIn()
    {
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"), QStringLiteral("o1"))});
        model = fixture.make();
        model->windows()->openCallWindow = [this] { ++opened; };
        panel = installIncomingCallPanel(model);
        ready = fixture.waitForPhase(SessionStore::Phase::ready);
        calls = model->calls();
    }

    Fixture fixture;
    AppModel *model = nullptr;
    IncomingCallPanel *panel = nullptr;
    bool ready = false;
    QPointer<CallStore> calls;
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
        Call call = Fixture::ringingCall(QStringLiteral("k1"));
        QVERIFY(s.fixture.ring(call));
        QWidget *window = s.panel->panel();
        QVERIFY(window && window->isVisible());
        QCOMPARE(heading(s.panel), QStringLiteral("Bo in Launch"));
        window->move(window->pos() + QPoint(-50, 60));
        const QPoint moved = window->pos();

        s.model->windows()->showIncomingCall(ringingOf(QStringLiteral("k1"), QStringLiteral("Cy")));
        QCOMPARE(s.panel->panel(), window);
        QCOMPARE(window->pos(), moved);
        QCOMPARE(heading(s.panel), QStringLiteral("Cy in Launch"));

        call.status = QStringLiteral("ended");
        s.calls->update(call);
        QVERIFY(!s.panel->panel());
        QVERIFY(!window->isVisible());
    }

    // Decline and Answer reach the store of the session; Answer brings the call window too.
    void theButtonsDeclineOrAnswer()
    {
        PanelSignedIn s;
        QVERIFY(s.ready && s.calls);
        QVERIFY(s.fixture.ring(Fixture::ringingCall(QStringLiteral("k1"))));
        s.panel->view()->findChild<QPushButton *>(QStringLiteral("decline"))->click();
        QTRY_COMPARE(s.fixture.transport->count("/messaging/calls/k1/decline"), 1);
        QVERIFY(!s.calls->ringing());

        QVERIFY(s.fixture.ring(Fixture::ringingCall(QStringLiteral("k2"))));
        s.panel->view()->findChild<QPushButton *>(QStringLiteral("answerVideo"))->click();
        QCOMPARE(s.opened, 1);
        QCOMPARE(s.calls->viewCallId(), std::optional<QString>("k2"));
        QCOMPARE(s.calls->view()->title, QStringLiteral("Launch"));
        QVERIFY(s.calls->view()->withCamera);
    }

    void signingOutHidesThePanel()
    {
        PanelSignedIn s;
        QVERIFY(s.ready && s.calls);
        QVERIFY(s.fixture.ring(Fixture::ringingCall(QStringLiteral("k1"))));
        QPointer<QWidget> window = s.panel->panel();
        QVERIFY(window);
        s.model->session()->signOut();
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
        const QPoint below(shown.view->width() / 2, shown.view->overlay()->y() + 10);
        QWidget *hit = shown.view->childAt(below);
        QVERIFY(hit != shown.view->overlay() && hit != pill);
    }
};

IVRA_TEST(TestCallParts)
#include "tst_callparts.moc"
