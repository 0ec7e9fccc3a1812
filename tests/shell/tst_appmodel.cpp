#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "AppModelFixture.h"
#include "session/AppSettings.h"
#include "support/Images.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

const QString u1 = QStringLiteral("u1");
const QString u2 = QStringLiteral("u2");
const QString o1 = QStringLiteral("o1");
const QString o2 = QStringLiteral("o2");

// The journal lines that start with `prefix`.
QStringList linesOf(const QString &prefix)
{
    QStringList lines;
    for (const QString &line : journal())
        if (line.startsWith(prefix))
            lines << line;
    return lines;
}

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
        QSignalSpy chatChanged(model, &AppModel::chatChanged);
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::restoring);
        // Navigation made while the session is restored is reset by the new session.
        model->go(Place {Section::calendar, std::nullopt});

        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(model->chat());
        QVERIFY(model->calls());
        QCOMPARE(chatChanged.count(), 1);
        QCOMPARE(journal(), (QStringList {QStringLiteral("chat.start u1/o1"), QStringLiteral("calls.made u1"),
                                          QStringLiteral("calls.loadConfig")}));
        QCOMPARE(model->place(), Place {});
        QVERIFY(model->backStack().isEmpty());
        QVERIFY(model->forwardStack().isEmpty());

        const std::shared_ptr<FakeCallStore> calls = fixture.lastCalls.lock();
        QCOMPARE(calls->setup.heartbeatInterval, 15.0);
        QCOMPARE(calls->setup.ringTimeout, 45.0);
        QCOMPARE(calls->setup.settings, model->settings());
        QCOMPARE(calls->setup.api, model->session()->api());
    }

    void reloadingTheSamePairKeepsStoresAndNavigation()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        model->go(Place {Section::chat, QStringLiteral("c1")});
        const ChatStoreInterface *chat = model->chat().get();
        journal().clear();

        QSignalSpy phases(model->session(), &SessionStore::phaseChanged);
        TestSupport::awaitTask(model->session()->reload());
        QVERIFY(phases.count() >= 2);  // through restoring and back
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::ready);
        QCOMPARE(model->chat().get(), chat);
        QVERIFY(journal().isEmpty());
        QCOMPARE(model->place(), (Place {Section::chat, QStringLiteral("c1")}));
        QCOMPARE(model->backStack().size(), 1);
    }

    void switchingOrganizationReplacesTheStores()
    {
        Fixture fixture;
        fixture.organizations[u1] = QStringList {o1, o2};
        fixture.storeAccounts({storedAccount(u1, o1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const auto leaveRequest = std::make_shared<FakeTransport>();
        {
            const std::shared_ptr<FakeCallStore> oldCalls = fixture.lastCalls.lock();
            oldCalls->viewed = QStringLiteral("k1");
            oldCalls->controller = QStringLiteral("Bo");
            oldCalls->leaving = leaveRequest;
        }
        model->go(Place {Section::apps, std::nullopt});
        model->back();
        journal().clear();

        TestSupport::awaitTask(model->session()->selectOrganization(o2));
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::ready);
        QCOMPARE(linesOf(QStringLiteral("chat.")),
                 (QStringList {QStringLiteral("chat.stop u1/o1"), QStringLiteral("chat.gone u1/o1"),
                               QStringLiteral("chat.start u1/o2")}));
        // The old call store ends remote control, then leaves its call; the new stores do not
        // wait for that, and the old one lives until its call is left.
        QCOMPARE(linesOf(QStringLiteral("calls.")),
                 (QStringList {QStringLiteral("calls.endControl"), QStringLiteral("calls.leave"),
                               QStringLiteral("calls.made u1"), QStringLiteral("calls.loadConfig")}));
        journal().clear();
        leaveRequest->release();
        QVERIFY(QTest::qWaitFor([] { return journal().size() == 2; }));
        QCOMPARE(journal(), (QStringList {QStringLiteral("calls.left"), QStringLiteral("calls.gone u1")}));
        QCOMPARE(fixture.lastChat.lock()->owner, QStringLiteral("u1/o2"));
        QCOMPARE(model->place(), Place {});
        QVERIFY(model->backStack().isEmpty());
        QVERIFY(model->forwardStack().isEmpty());
    }

    void anotherAccountEndsTheOldChatBeforeItsRequests()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1), storedAccount(u2)});
        // Every request reaches the journal with the user whose token it carries.
        fixture.transport->handler = [&fixture](const HTTPRequest &request) {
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
        const qsizetype stopped = lines.indexOf(QStringLiteral("chat.stop u1/o1"));
        const qsizetype firstRequest = lines.indexOf(QStringLiteral("server me Bearer access-u2"));
        QVERIFY2(stopped >= 0 && firstRequest > stopped, qPrintable(lines.join(QLatin1String("; "))));
        QCOMPARE(fixture.lastChat.lock()->owner, QStringLiteral("u2/o2"));
        QCOMPARE(linesOf(QStringLiteral("chat.start")), QStringList {QStringLiteral("chat.start u2/o2")});
    }

    void readyWithoutContextKeepsTheStores()
    {
        Fixture fixture;
        fixture.organizations[u1] = QStringList {o1, o2};
        fixture.storeAccounts({storedAccount(u1, o1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const ChatStoreInterface *chat = model->chat().get();
        fixture.transport->handler = [&fixture](const HTTPRequest &request) {
            if (request.url.path().endsWith(QLatin1String("/organizations/current")))
                return FakeTransport::data("null");
            return fixture.answer(request);
        };
        journal().clear();

        TestSupport::awaitTask(model->session()->selectOrganization(o2));
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::ready);
        QVERIFY(!model->session()->context());
        QCOMPARE(model->chat().get(), chat);
        QVERIFY(journal().isEmpty());
    }

    void unavailableKeepsTheStores()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        const ChatStoreInterface *chat = model->chat().get();
        journal().clear();

        fixture.unavailable = true;
        TestSupport::awaitTask(model->session()->reload());
        QCOMPARE(model->session()->phase(), SessionStore::Phase::unavailableWith(QStringLiteral("Down for maintenance")));
        QCOMPARE(model->chat().get(), chat);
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
        const auto cachePhoto = [&fixture, &photo] {
            TestSupport::awaitTask(fixture.images.image(photo));
            return !fixture.images.cached(photo).isNull();
        };

        // The same user and organization again: the images stay.
        QVERIFY(cachePhoto());
        TestSupport::awaitTask(session->reload());
        QVERIFY(!fixture.images.cached(photo).isNull());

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
        model->go(Place {Section::calendar, std::nullopt});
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
        QVERIFY(journal().contains(QStringLiteral("chat.stop u1/o1")));
        QCOMPARE(model->place(), (Place {Section::calendar, std::nullopt}));
        QCOMPARE(model->backStack().size(), 1);
    }

    void choosingAnOrganizationEndsTheChat()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        // The organization is gone and two others are left to choose from.
        fixture.organizations[u1] = QStringList {QStringLiteral("o3"), QStringLiteral("o4")};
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
        QCOMPARE(fixture.lastChat.lock()->connection, connection.data());
        QCOMPARE(fixture.lastCalls.lock()->setup.connection, connection.data());
        QCOMPARE(connection->starts, 1);

        // It ends with the stores.
        TestSupport::awaitTask(model->session()->signOut());
        QVERIFY(!connection);
    }

    void withoutStoreFactoriesNothingIsMade()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make(false);
        model->go(Place {Section::apps, std::nullopt});
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(!model->chat());
        QVERIFY(!model->calls());
        // The new session still starts from the chat section.
        QCOMPARE(model->place(), Place {});
    }

    void underATestHostTheModelStopsAfterTheSession()
    {
        Fixture fixture(true);
        fixture.storeAccounts({storedAccount(u1)});
        AppModel *model = fixture.make();
        QVERIFY(model->settings());
        QVERIFY(model->session());
        QCOMPARE(model->session()->api()->baseURL(), QUrl(QStringLiteral("https://api.test/api/v1")));
        QTest::qWait(50);
        QCOMPARE(model->session()->phase().kind, SessionStore::Phase::restoring);
        QVERIFY(fixture.transport->requests.isEmpty());
        QCOMPARE(fixture.keychain->reads, 0);
    }
};

IVRA_TEST(TestAppModel)
#include "tst_appmodel.moc"
