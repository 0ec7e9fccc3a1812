/*
 * Checks when the app model makes, keeps and drops its chat and call stores as the session moves
 * through its phases. A new pair of user and organization brings new stores and a fresh
 * navigation. The same pair, an unavailable server or a ready session without a context keeps what
 * is there, while signing out or having to choose an organization drops the stores. The fixture
 * supplies the transport, images, keychain and connection, and a shared journal records the order
 * in which stores come and go. Tests usually wait for the ready phase, clear the journal and then
 * cause one change.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "AppModelFixture.h"
#include "session/AppSettings.h"
#include "shell/FirstPaint.h"
#include "support/Images.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

const QString u1 = QStringLiteral("u1");
const QString u2 = QStringLiteral("u2");
const QString o1 = QStringLiteral("o1");
const QString o2 = QStringLiteral("o2");

// Answers any path with the same small PNG and never suspends, so an image load needs no server.
QCoro::Task<QByteArray> photoBytes(QString)
{
    co_return TestSupport::pngOf(QSize(2, 2), Qt::red);
}

} // namespace

class TestAppModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signingInMakesOneChatAndOneCallStore()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        // Attached while the session is still restoring, so it also counts the change that brings
        // the first store.
        QSignalSpy chatChanged(model, &AppModel::chatChanged);
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::restoring);
        // Navigation made while the session is restored is reset by the new session.
        model->navigation()->go(Place {Section::calendar, std::nullopt});

        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(model->chat());
        QVERIFY(model->calls());
        QCOMPARE(chatChanged.count(), 1);
        // The whole journal is compared without clearing it first, so it has to be empty when the
        // test starts. The chat store is made before the call store.
        QCOMPARE(journal(), (QStringList {QStringLiteral("chat.made u1/o1"), QStringLiteral("calls.made u1")}));
        QCOMPARE(model->navigation()->place(), Place {});
        QVERIFY(model->navigation()->backStack().isEmpty());
        QVERIFY(model->navigation()->forwardStack().isEmpty());
        // Both started: the chat loads its list, the calls their setting.
        QTRY_VERIFY(fixture.transport->count(QStringLiteral("/messaging/conversations")) == 1);
        QTRY_VERIFY(fixture.transport->count(QStringLiteral("/messaging/calls/config")) == 1);

        const CallStoreSetup &setup = fixture.callSetup;
        QCOMPARE(setup.heartbeatInterval, 15.0);
        QCOMPARE(setup.ringTimeout, 45.0);
        QCOMPARE(setup.settings, model->settings());
    }

    void reloadingTheSamePairKeepsStoresAndNavigation()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        model->navigation()->go(Place {Section::chat, QStringLiteral("c1")});
        // Kept only to compare addresses. The empty journal at the end rules out a new store that
        // happens to get the same address.
        const ChatStore *chat = model->chat();
        journal().clear();

        QSignalSpy phases(model->session(), &SessionStore::phaseChanged);
        TestSupport::awaitTask(model->session()->reload());
        QVERIFY(phases.count() >= 2);  // through restoring and back
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::ready);
        QCOMPARE(model->chat(), chat);
        QVERIFY(journal().isEmpty());
        QCOMPARE(model->navigation()->place(), (Place {Section::chat, QStringLiteral("c1")}));
        QCOMPARE(model->navigation()->backStack().size(), 1);
    }

    void switchingOrganizationReplacesTheStores()
    {
        Fixture fixture;
        fixture.organizations[u1] = QStringList {o1, o2};
        fixture.storeAccounts({storedAccount(u1, o1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        // The old call store has a call open; its leave request is held.
        const QPointer<CallStore> oldCalls = model->calls();
        oldCalls->join(Fixture::ringingCall(QStringLiteral("k1")), QStringLiteral("Launch"), true);
        // oldCalls is a QPointer, which turns null when the store is deleted; that is how the test
        // sees the end of its life.
        QVERIFY(oldCalls->hasView());
        fixture.transport->hold = [](const HTTPRequest &r) { return r.url.path().endsWith(QLatin1String("/k1/leave")); };
        // Going to apps and back leaves an entry on the forward stack, so the check that the
        // switch empties it has something to prove.
        model->navigation()->go(Place {Section::apps, std::nullopt});
        model->navigation()->back();
        journal().clear();

        TestSupport::awaitTask(model->session()->selectOrganization(o2));
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::ready);
        // The old chat has to be gone before the new one is made; the chat stores of the two
        // organizations do not overlap.
        QCOMPARE(linesOf(QStringLiteral("chat.")),
                 (QStringList {QStringLiteral("chat.gone u1/o1"), QStringLiteral("chat.made u1/o2")}));
        // The old call store leaves its call; the new stores do not wait for that, and the old one
        // lives until its call is left.
        QCOMPARE(linesOf(QStringLiteral("calls.")), QStringList {QStringLiteral("calls.made u1")});
        QTRY_COMPARE(fixture.transport->held(), 1);
        QVERIFY(oldCalls);
        QVERIFY(!oldCalls->hasView());
        QVERIFY(model->calls() != oldCalls.data());
        fixture.transport->release();
        QTRY_VERIFY(!oldCalls);
        QCOMPARE(linesOf(QStringLiteral("calls.gone")), QStringList {QStringLiteral("calls.gone u1")});
        QCOMPARE(fixture.lastConnection->objectName(), o2);
        QCOMPARE(model->navigation()->place(), Place {});
        QVERIFY(model->navigation()->backStack().isEmpty());
        QVERIFY(model->navigation()->forwardStack().isEmpty());
    }

    void anotherAccountEndsTheOldChatBeforeItsRequests()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1), storedAccount(u2)});
        // Every request reaches the journal with the user whose token it carries.
        fixture.transport->handler = [&fixture](const HTTPRequest &request) {
            // Taking the path from section 3 on drops the empty part before the first slash, then
            // api and v1: /api/v1/me becomes me, and the line reads "server me Bearer access-u2".
            journal() << QStringLiteral("server %1 %2")
                             .arg(request.url.path().section(QLatin1Char('/'), 3),
                                  QString::fromUtf8(request.header("Authorization")));
            return fixture.answer(request);
        };
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        journal().clear();

        TestSupport::awaitTask(model->session()->switchAccount(u2));
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::ready);
        const QStringList lines = journal();
        const qsizetype stopped = lines.indexOf(QStringLiteral("chat.gone u1/o1"));
        const qsizetype firstRequest = lines.indexOf(QStringLiteral("server me Bearer access-u2"));
        // Both lines have to be present: indexOf gives -1 for a missing one, and -1 can never be
        // greater than a stopped of 0 or more. On failure the whole journal is printed.
        QVERIFY2(stopped >= 0 && firstRequest > stopped, qPrintable(lines.join(QLatin1String("; "))));
        QCOMPARE(linesOf(QStringLiteral("chat.made")), QStringList {QStringLiteral("chat.made u2/o2")});
    }

    void readyWithoutContextKeepsTheStores()
    {
        Fixture fixture;
        fixture.organizations[u1] = QStringList {o1, o2};
        fixture.storeAccounts({storedAccount(u1, o1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const ChatStore *chat = model->chat();
        // Only the current organization is answered with a JSON null. Other requests still get the
        // fixture's normal answers, so the session reaches ready with no context.
        fixture.transport->handler = [&fixture](const HTTPRequest &request) {
            if (request.url.path().endsWith(QLatin1String("/organizations/current")))
                return FakeTransport::data("null");
            return fixture.answer(request);
        };
        journal().clear();

        TestSupport::awaitTask(model->session()->selectOrganization(o2));
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::ready);
        QVERIFY(!model->session()->context());
        // Being ready is not enough to replace or drop the stores: without a context they stay,
        // even though another organization was selected.
        QCOMPARE(model->chat(), chat);
        QVERIFY(journal().isEmpty());
    }

    void unavailableKeepsTheStores()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const ChatStore *chat = model->chat();
        journal().clear();

        // Set only after the first ready, so that there are stores to keep.
        fixture.unavailable = true;
        TestSupport::awaitTask(model->session()->reload());
        QCOMPARE(model->session()->phase(), SessionStore::Phase::unavailableWith(QStringLiteral("Down for maintenance")));
        QCOMPARE(model->chat(), chat);
        QVERIFY(model->calls());
        QVERIFY(journal().isEmpty());
    }

    void imagesAreForgottenWithTheUserOrOrganization()
    {
        Fixture fixture;
        fixture.organizations[u1] = QStringList {o1, o2};
        fixture.storeAccounts({storedAccount(u1, o1), storedAccount(u2)});
        fixture.images.setFetch(photoBytes);
        AppModel *model = fixture.make();
        SessionStore *session = model->session();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const QString photo = QStringLiteral("/files/photo.png");
        // Loads the photo and tells whether it is in the cache. It runs again before each step
        // that should empty the cache, since otherwise the null check would pass on an image
        // already forgotten.
        const auto cachePhoto = [&fixture, &photo] {
            TestSupport::awaitTask(fixture.images.image(photo));
            return !fixture.images.cached(photo).isNull();
        };

        // The same user and organization again: the images stay.
        QVERIFY(cachePhoto());
        TestSupport::awaitTask(session->reload());
        QVERIFY(!fixture.images.cached(photo).isNull());

        // The user stays and only the organization changes; that alone has to empty the cache.
        TestSupport::awaitTask(session->selectOrganization(o2));
        QCOMPARE(session->context()->organization.id, o2);
        QVERIFY(fixture.images.cached(photo).isNull());

        QVERIFY(cachePhoto());
        TestSupport::awaitTask(session->switchAccount(u2));
        QCOMPARE(session->phase().kind, SessionStore::Phase::ready);
        QVERIFY(fixture.images.cached(photo).isNull());

        QVERIFY(cachePhoto());
        TestSupport::awaitTask(session->signOut());
        QVERIFY(fixture.images.cached(photo).isNull());
    }

    void signingOutEndsTheChatAndKeepsThePlace()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        model->navigation()->go(Place {Section::calendar, std::nullopt});
        // The spies are attached after ready, so they count the sign-out alone.
        QSignalSpy chatChanged(model, &AppModel::chatChanged);
        QSignalSpy callsChanged(model, &AppModel::callsChanged);
        QSignalSpy unread(model, &AppModel::unreadChanged);
        journal().clear();

        TestSupport::awaitTask(model->session()->signOut());
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::signedOut);
        QVERIFY(!model->chat());
        QVERIFY(!model->calls());
        QCOMPARE(chatChanged.count(), 1);
        QCOMPARE(callsChanged.count(), 1);
        QVERIFY(unread.count() >= 1);
        QVERIFY(journal().contains(QStringLiteral("chat.gone u1/o1")));
        // Unlike a switch of organization, signing out leaves the place and the back stack alone.
        QCOMPARE(model->navigation()->place(), (Place {Section::calendar, std::nullopt}));
        QCOMPARE(model->navigation()->backStack().size(), 1);
    }

    void choosingAnOrganizationEndsTheChat()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        // The organization is gone and two others are left to choose from.
        fixture.organizations[u1] = QStringList {QStringLiteral("o3"), QStringLiteral("o4")};
        // The session was in o1, which is no longer offered. With two left it does not pick one
        // itself, so it ends in choosingOrganization and both stores are dropped.
        TestSupport::awaitTask(model->session()->reload());
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::choosingOrganization);
        QVERIFY(!model->chat());
        QVERIFY(!model->calls());
    }

    void theStoresShareTheSessionsConnection()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const QPointer<FakeSessionConnection> connection = fixture.lastConnection;
        QVERIFY(connection);
        QCOMPARE(connection->objectName(), QStringLiteral("o1"));
        // One start, although two stores use the connection.
        QCOMPARE(connection->starts, 1);
        QCOMPARE(fixture.callConnection.data(), static_cast<SessionConnection *>(connection.data()));
        // It gives both stores the session's API client.
        QCOMPARE(&connection->api(), model->session()->api());
        // Each store hears its own events on it.
        connection->setStatus(SessionConnection::Status::connected);
        QCOMPARE(model->chat()->status(), SessionConnection::Status::connected);
        QCOMPARE(connection->emitEvent(RealtimeEvents::callUpdated, Fixture::ringingCall(QStringLiteral("k1"))), 1);
        // The call is k1, but open calls are looked up by c1, so the key is not the call's id.
        QVERIFY(model->calls()->open().contains(QStringLiteral("c1")));
        QCOMPARE(connection->emitEvent(RealtimeEvents::notificationNew), 1);

        // It ends with the stores.
        TestSupport::awaitTask(model->session()->signOut());
        QVERIFY(!connection);
    }

    // The program holds the realtime link back until the main view has painted.
    void aConnectionHeldForTheFirstPaintStartsAfterIt()
    {
        // FirstPaint holds state for the whole process, so the test resets it here and again at
        // the end; otherwise later tests would start as already painted.
        FirstPaint::reset(std::chrono::hours(1));
        Fixture fixture;
        fixture.organizations[u1] = QStringList {o1, o2};
        fixture.storeAccounts({storedAccount(u1, o1)});
        AppModel *model = fixture.make();
        // Has to be set before the session is ready, because the connection is made and started
        // along with the stores.
        model->stores()->setConnectionStart(FirstPaint::after);
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const QPointer<FakeSessionConnection> connection = fixture.lastConnection;
        QVERIFY(connection);
        // The stores work over REST meanwhile.
        QTRY_VERIFY(fixture.transport->count(QStringLiteral("/messaging/conversations")) == 1);
        // The connection exists but has not been started: FirstPaint::after is holding the start
        // back.
        QCOMPARE(connection->starts, 0);
        FirstPaint::painted();
        QTRY_COMPARE(connection->starts, 1);

        // Stores made after the paint connect at once.
        TestSupport::awaitTask(model->session()->selectOrganization(o2));
        QCOMPARE(fixture.lastConnection->objectName(), o2);
        // Checked without a further wait: once the paint has happened, the start of a new
        // connection is no longer held.
        QCOMPARE(fixture.lastConnection->starts, 1);
        FirstPaint::reset();
    }

    void aHeldConnectionThatEndsBeforeThePaintIsNeverStarted()
    {
        FirstPaint::reset(std::chrono::hours(1));
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        model->stores()->setConnectionStart(FirstPaint::after);
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        // The QPointer does not keep the connection alive; it only shows that signing out
        // destroyed it with the start still pending.
        const QPointer<FakeSessionConnection> connection = fixture.lastConnection;
        QVERIFY(connection);
        TestSupport::awaitTask(model->session()->signOut());
        QVERIFY(!connection);
        // Runs the held start of a connection that is gone: it must be skipped.
        FirstPaint::painted();
        // Gives a delayed start a turn of the event loop, so that touching the dead connection
        // would show up here.
        QTest::qWait(10);
        QVERIFY(!model->chat());
        FirstPaint::reset();
    }

    void withoutStoreFactoriesNothingIsMade()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        // With false the model gets no store factories, so reaching ready brings neither stores
        // nor a connection.
        AppModel *model = fixture.make(false);
        // Moves away from the start place, so that the reset checked at the end can be seen.
        model->navigation()->go(Place {Section::apps, std::nullopt});
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(!model->chat());
        QVERIFY(!model->calls());
        QVERIFY(!fixture.lastConnection);
        // The new session still starts from the chat section.
        QCOMPARE(model->navigation()->place(), Place {});
    }

    void underATestHostTheModelStopsAfterTheSession()
    {
        Fixture fixture(true);
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(model->settings());
        QVERIFY(model->session());
        // The API client is set up even though the session is never started.
        QCOMPARE(model->session()->api()->baseURL(), QUrl(QStringLiteral("https://api.test/api/v1")));
        // Nothing signals that a session did not start, so the test waits a while and then checks
        // that it is still restoring.
        QTest::qWait(50);
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::restoring);
        QVERIFY(fixture.transport->requests.isEmpty());
        // An account is stored, but the keychain has not been read.
        QCOMPARE(fixture.keychain->reads, 0);
    }
};

IVRA_TEST(TestAppModel)
#include "tst_appmodel.moc"
