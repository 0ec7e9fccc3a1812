#include <QTest>

#include "AppModelFixture.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

CallStoreInterface::Ringing ringingOf(const QString &id)
{
    Call call;
    call.id = id;
    call.kind = QStringLiteral("audio");
    return CallStoreInterface::Ringing {call, QStringLiteral("Launch"), std::nullopt, QStringLiteral("Bo"), false};
}

// A signed-in model whose call hooks record what they are asked.
struct CallsSignedIn {
    CallsSignedIn()
    {
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"), QStringLiteral("o1"))});
        model = fixture.make();
        model->showIncomingCall = [this](const CallStoreInterface::Ringing &r) { shown << r.call.id; };
        model->hideIncomingCall = [this] { ++hidden; };
        model->openCallWindow = [this] { ++opened; };
        model->closeCallWindow = [this] { ++closed; };
        model->showAlert = [this](const QString &text, const QString &info) { alerts << text + " / " + info; };
        ready = fixture.waitForPhase(SessionStore::Phase::ready);
        calls = fixture.lastCalls.lock();
    }

    Fixture fixture;
    AppModel *model = nullptr;
    bool ready = false;
    std::shared_ptr<FakeCallStore> calls;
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
        s.calls->setRinging(ringingOf(QStringLiteral("k1")));
        s.calls->setRinging(ringingOf(QStringLiteral("k1")));  // repeated: dropped
        QCOMPARE(s.shown, QStringList {"k1"});
        s.fixture.notifications->removed.clear();
        s.calls->setRinging(std::nullopt);
        QCOMPARE(s.hidden, 2);
        QCOMPARE(s.fixture.notifications->removed, QStringList {"call"});
        QVERIFY(!s.model->attentionRequested());
    }

    void theCallWindowFollowsTheView()
    {
        CallsSignedIn s;
        QVERIFY(s.ready);
        s.calls->setView(QStringLiteral("k1"));
        s.calls->setView(QStringLiteral("k1"));
        QTRY_COMPARE(s.opened, 1);
        s.calls->setView(std::nullopt);
        QTest::qWait(AppModel::callWindowCloseDelay / 2);
        s.calls->setView(QStringLiteral("k2"));  // back within the delay: the window stays
        QTest::qWait(AppModel::callWindowCloseDelay);
        QCOMPARE(s.closed, 0);
        QCOMPARE(s.opened, 2);
        s.calls->setView(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(s.closed, 1, 3000);
    }

    void signingOutHidesThePanel()
    {
        CallsSignedIn s;
        QVERIFY(s.ready);
        s.calls->setRinging(ringingOf(QStringLiteral("k1")));
        const int hidden = s.hidden;
        const std::weak_ptr<FakeCallStore> old = s.calls;
        s.calls.reset();
        s.model->session()->signOut();
        QTRY_VERIFY(!s.model->calls());
        QCOMPARE(s.hidden, hidden + 1);
    }

    void joiningAScheduledCall_data()
    {
        QTest::addColumn<QByteArray>("running");
        QTest::addColumn<bool>("startFails");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none running") << QByteArray("null") << false
                                      << QStringList {"calls.start c1 Standup video"};
        QTest::newRow("refused") << QByteArray("null") << true
                                 << QStringList {"calls.start c1 Standup video",
                                                 "alert Couldn't join the call / Not allowed here."};
        QTest::newRow("running")
            << QByteArray(R"({"id":"k7","conversationId":"c1","kind":"video","status":"active",)"
                          R"("startedByUserId":"u2","invitedUserIds":[],"declinedUserIds":[],)"
                          R"("connectedUserIds":["u2"],"createdAt":"2024-05-01T09:00:00Z"})")
            << false << QStringList {"calls.update k7", "calls.join k7 Standup camera"};
    }
    void joiningAScheduledCall()
    {
        QFETCH(QByteArray, running);
        QFETCH(bool, startFails);
        QFETCH(QStringList, expected);
        CallsSignedIn s;
        QVERIFY(s.ready);
        auto answer = s.fixture.transport->handler;
        s.fixture.transport->handler = [answer, running](const HTTPRequest &request) {
            if (request.url.path().endsWith(QLatin1String("/messaging/conversations/c1/call")))
                return FakeTransport::data(running);
            return answer(request);
        };
        if (startFails)
            s.calls->startFailure = APIError(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Not allowed here."));
        journal().clear();
        const int opened = s.opened;
        s.model->joinScheduledCall(QStringLiteral("c1"), QStringLiteral("Standup"));
        QTRY_VERIFY(!journal().isEmpty());
        QTest::qWait(20);
        QStringList seen = journal();
        for (const QString &alert : std::as_const(s.alerts))
            seen << QStringLiteral("alert ") + alert;
        QCOMPARE(seen, expected);
        QCOMPARE(s.opened, opened + (startFails ? 0 : 1));

        // With a call window in use, it is only brought forward.
        journal().clear();
        s.calls->viewed = QStringLiteral("k9");
        s.model->joinScheduledCall(QStringLiteral("c1"), QStringLiteral("Standup"));
        QTest::qWait(10);
        QVERIFY(journal().isEmpty());
    }
};

IVRA_TEST(TestAppCalls)
#include "tst_appcalls.moc"
