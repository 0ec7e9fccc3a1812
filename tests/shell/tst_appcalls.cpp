/*
 * Checks how the application reacts to calls: the panel for a ringing call, the call window, and
 * joining a scheduled call. CallsSignedIn replaces the window controller's hooks with counters and
 * lists, so no real windows are needed. The tests change the call store, or the answers of the
 * fake transport, and then compare what the hooks have noted. Closing the call window is delayed,
 * so those checks depend on waiting in the right order.
 */
#include <QTest>

#include "AppModelFixture.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

// The answer to a request that starts a call. Its id k5 differs from the k7 of the running call,
// so the id in view tells whether a call was started or joined.
const QByteArray startedCall = R"({"id":"k5","conversationId":"c1","kind":"video","status":"ringing",)"
                               R"("startedByUserId":"u1","invitedUserIds":["u2"],"declinedUserIds":[],)"
                               R"("connectedUserIds":[],"createdAt":"2024-05-01T09:00:00Z"})";

// A signed-in model whose window hooks record what they are asked.
struct CallsSignedIn {
    CallsSignedIn()
    {
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"), QStringLiteral("o1"))});
        model = fixture.make();
        // The hooks are set before waiting for the ready phase, because the first ringing value is
        // handed on as soon as the calls are there. Set afterwards, they would miss it.
        WindowController *windows = model->windows();
        windows->showIncomingCall = [this](const CallStore::Ringing &r) { shown << r.call.id; };
        windows->hideIncomingCall = [this] { ++hidden; };
        windows->openCallWindow = [this] { ++opened; };
        windows->closeCallWindow = [this] { ++closed; };
        windows->showAlert = [this](const QString &text, const QString &info) { alerts << text + " / " + info; };
        // Kept for the tests to check first; a QVERIFY here would merely leave the constructor and
        // let the test go on.
        ready = fixture.waitForPhase(SessionStore::Phase::ready);
        calls = model->calls();
    }

    Fixture fixture;
    AppModel *model = nullptr;
    bool ready = false;
    // Turns null when the store is deleted, as at sign-out, instead of dangling.
    QPointer<CallStore> calls;
    QStringList shown;
    int hidden = 0;
    int opened = 0;
    int closed = 0;
    QStringList alerts;
};

} // namespace

class TestAppCalls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePanelFollowsTheRingingCall()
    {
        CallsSignedIn s;
        QVERIFY(s.ready);
        // The first value (nothing rings) is handed on at once.
        QCOMPARE(s.hidden, 1);
        Call call = Fixture::ringingCall(QStringLiteral("k1"));
        QVERIFY(s.fixture.ring(call));
        Q_EMIT s.calls->ringingChanged();  // the same value again: dropped
        QCOMPARE(s.shown, QStringList {"k1"});
        // Emptied, so that the comparison below sees just what the end of the call removes.
        s.fixture.notifications->removed.clear();
        // A call that is no longer ringing takes the panel down. That is the second hide, after
        // the one for the first value.
        call.status = QStringLiteral("ended");
        s.calls->update(call);
        QCOMPARE(s.hidden, 2);
        QCOMPARE(s.fixture.notifications->removed, QStringList {"call"});
        QVERIFY(!s.model->windows()->attentionRequested());
    }

    void theCallWindowFollowsTheView()
    {
        CallsSignedIn s;
        QVERIFY(s.ready);
        s.calls->join(Fixture::ringingCall(QStringLiteral("k1")), QStringLiteral("Launch"), true);
        // The same view announced again must not open a second time, so the count stays at 1.
        Q_EMIT s.calls->viewChanged();
        QTRY_COMPARE(s.opened, 1);
        TestSupport::awaitTask(s.calls->leave());
        QTest::qWait(WindowController::callWindowCloseDelay / 2);
        // Back within the delay: the window stays.
        s.calls->join(Fixture::ringingCall(QStringLiteral("k2")), QStringLiteral("Launch"), true);
        // Together with the half delay before, one and a half delays have passed since leaving. A
        // close still pending from that moment would have run by now.
        QTest::qWait(WindowController::callWindowCloseDelay);
        QCOMPARE(s.closed, 0);
        QCOMPARE(s.opened, 2);
        TestSupport::awaitTask(s.calls->leave());
        QTRY_COMPARE_WITH_TIMEOUT(s.closed, 1, 3000);
    }

    void signingOutHidesThePanel()
    {
        CallsSignedIn s;
        QVERIFY(s.ready);
        QVERIFY(s.fixture.ring(Fixture::ringingCall(QStringLiteral("k1"))));
        // Taken after the call rings, so that the difference counts sign-out alone.
        const int hidden = s.hidden;
        s.model->session()->signOut();
        QTRY_VERIFY(!s.model->calls());
        QCOMPARE(s.hidden, hidden + 1);
    }

    // running is the server's answer about a call already going on in the conversation, "null" for
    // none. If there is one, it is joined and nothing is started.
    void joiningAScheduledCall_data()
    {
        QTest::addColumn<QByteArray>("running");
        QTest::addColumn<int>("startStatus");  // of the request that starts a call
        QTest::addColumn<QString>("shownCall");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("none running") << QByteArray("null") << 200 << "k5" << QStringList();
        QTest::newRow("refused") << QByteArray("null") << 403 << ""
                                 << QStringList {"Couldn't join the call / Not allowed here."};
        QTest::newRow("running")
            << QByteArray(R"({"id":"k7","conversationId":"c1","kind":"video","status":"active",)"
                          R"("startedByUserId":"u2","invitedUserIds":[],"declinedUserIds":[],)"
                          R"("connectedUserIds":["u2"],"createdAt":"2024-05-01T09:00:00Z"})")
            << 200 << "k7" << QStringList();
    }
    void joiningAScheduledCall()
    {
        QFETCH(QByteArray, running);
        QFETCH(int, startStatus);
        QFETCH(QString, shownCall);
        QFETCH(QStringList, alerts);
        CallsSignedIn s;
        QVERIFY(s.ready);
        // The old handler is copied into the new one, which answers two paths itself and passes
        // the rest on. "/c1/calls" does not end in "/c1/call", so the order of the two checks
        // doesn't matter.
        auto answer = s.fixture.transport->handler;
        s.fixture.transport->handler = [answer, running, startStatus](const HTTPRequest &request) {
            const QString path = request.url.path();
            if (path.endsWith(QLatin1String("/messaging/conversations/c1/call")))
                return FakeTransport::data(running);
            if (path.endsWith(QLatin1String("/messaging/conversations/c1/calls")))
                return startStatus == 200
                    ? FakeTransport::data(startedCall)
                    : FakeTransport::reply(startStatus, R"({"error":{"code":"FORBIDDEN","message":"Not allowed here."}})");
            return answer(request);
        };
        const int opened = s.opened;
        s.model->windows()->joinScheduledCall(QStringLiteral("c1"), QStringLiteral("Standup"));
        // Either outcome ends the wait, so the refused row doesn't run into the timeout. The short
        // wait after it would let a surplus alert or window show up.
        QTRY_VERIFY(s.calls->hasView() || !s.alerts.isEmpty());
        QTest::qWait(20);
        QCOMPARE(s.alerts, alerts);
        QCOMPARE(s.calls->viewCallId().value_or(QString()), shownCall);
        QCOMPARE(s.opened, opened + (shownCall.isEmpty() ? 0 : 1));
        if (shownCall.isEmpty())
            return;
        QCOMPARE(s.calls->view()->title, QStringLiteral("Standup"));
        QVERIFY(s.calls->view()->withCamera);
        // A start request is expected just for the row without a running call, and its body asks
        // for video.
        if (running == "null") {
            const auto started = std::find_if(s.fixture.transport->requests.cbegin(), s.fixture.transport->requests.cend(),
                                              [](const HTTPRequest &r) { return r.url.path().endsWith("/c1/calls"); });
            QVERIFY(started != s.fixture.transport->requests.cend());
            QCOMPARE(started->body, std::optional<QByteArray>(R"({"kind":"video"})"));
        }

        // With a call window in use, it is only brought forward.
        const qsizetype requests = s.fixture.transport->requests.size();
        s.model->windows()->joinScheduledCall(QStringLiteral("c1"), QStringLiteral("Standup"));
        QTest::qWait(10);
        // An unchanged number of requests shows that the second join neither asks for a running
        // call nor starts one. It does run the open hook once more, hence 2 above the count at the
        // start.
        QCOMPARE(s.fixture.transport->requests.size(), requests);
        QCOMPARE(s.opened, opened + 2);
    }
};

IVRA_TEST(TestAppCalls)
#include "tst_appcalls.moc"
