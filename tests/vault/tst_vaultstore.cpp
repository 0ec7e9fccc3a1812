// The vault store's lifecycle over a fake server: start, set-up, unlocking with the right and a
// wrong password, locking (also while a load or an unlock is on its way), the master-password
// change; and what locks it by itself: ten idle minutes (hand-moved time), the screen lock heard on
// a private D-Bus bus, the application's end; and the clipboard clearing.
#include <QClipboard>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>

#include "support/TestMain.h"
#include "vault/VaultClipboard.h"
#include "vault/VaultScreenLock.h"
#include "VaultRig.h"

using TestSupport::awaitTask;
using VaultTests::StoreRig;
using namespace std::chrono_literals;
using Phase = VaultStore::Phase;
using FailureKind = VaultCrypto::Failure::Kind;

namespace {

// Runs the task to its end and gives the kind of vault failure it threw, or nullopt when it ended
// well. Other exceptions, such as an APIError, pass through and fail the calling test instead of
// looking like success.
template <typename T>
std::optional<FailureKind> vaultFailureOf(QCoro::Task<T> &&task)
{
    try {
        awaitTask(std::move(task));
    } catch (const VaultCrypto::Failure &failure) {
        return failure.kind;
    }
    return std::nullopt;
}

// Input as the application would deliver it to one of its objects.
void deliver(QEvent &&event)
{
    // The target does nothing with the event; what matters is the way there, since sendEvent runs
    // the application's event filters before the object sees it. The call is synchronous, so the
    // input has been counted, or ignored, before the next advance of the timers.
    QObject target;
    QCoreApplication::sendEvent(&target, &event);
}

void pressKey(int key)
{
    deliver(QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

void click(Qt::MouseButton button)
{
    deliver(QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier));
}

void moveMouse()
{
    deliver(QMouseEvent(QEvent::MouseMove, QPointF(9, 9), QPointF(9, 9), Qt::NoButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace

class TestVaultStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Both key pairs are made before any test's time starts running.
        QVERIFY(!VaultTests::userKeys().keys.publicKey.isEmpty());
        QVERIFY(!VaultTests::strangerKeys().keys.publicKey.isEmpty());
    }

    // A null answer means that no vault exists, which leads to setup; a profile leads to locked.
    // After a failure the phase stays loading, and the error's text is kept in problem().
    void startLeavesTheLoadingPhase_data()
    {
        QTest::addColumn<int>("reply");  // 0: null, 1: a profile, 500: a failure
        QTest::addColumn<Phase>("phase");
        QTest::newRow("no vault yet") << 0 << Phase::setup;
        QTest::newRow("a vault") << 1 << Phase::locked;
        QTest::newRow("a failure") << 500 << Phase::loading;
    }
    void startLeavesTheLoadingPhase()
    {
        QFETCH(int, reply);
        QFETCH(Phase, phase);
        StoreRig rig;
        QCOMPARE(rig->phase(), Phase::loading);
        if (reply == 1)
            rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        if (reply == 500)
            rig.server.other = [](const HTTPRequest &) { return VaultTests::FakeVault::refusal(500, "The vault is resting."); };
        awaitTask(rig->start());
        QCOMPARE(rig->phase(), phase);
        QCOMPARE(rig->profile().has_value(), reply == 1);
        QCOMPARE(rig->problem(), reply == 500 ? std::optional<QString>("The vault is resting.") : std::nullopt);
        QCOMPARE(rig->items(), std::nullopt);
    }

    // Unlocking, changing the password and creating need the profile; before it they do nothing.
    void beforeTheProfileNothingHappens()
    {
        StoreRig rig;
        awaitTask(rig->unlock(VaultTests::rigPassword));
        awaitTask(rig->changePassword(VaultTests::rigPassword, QStringLiteral("a new master password")));
        awaitTask(rig->create(VaultTests::secretNamed("Bank")));
        QCOMPARE(rig->phase(), Phase::loading);
        QVERIFY(rig.transport->requests.isEmpty());
    }

    void setupOpensAnEmptyVault()
    {
        StoreRig rig;
        // The POST is answered with its own body less the verifier, in the shape of a stored
        // profile; for other methods nullopt leaves the answer to the fake's defaults, so start()
        // still finds no vault.
        rig.server.other = [](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.method != "POST")
                return std::nullopt;
            QJsonObject profile = VaultTests::bodyOf(request);
            profile.remove("verifier");
            return VaultTests::FakeVault::reply(profile);
        };
        awaitTask(rig->start());
        QCOMPARE(rig->phase(), Phase::setup);
        // Attached after start(), the spy sees only what setup() does: one change straight from
        // setup to open, without a stop at locked.
        QSignalSpy phases(rig.store.get(), &VaultStore::phaseChanged);
        awaitTask(rig->setup(QStringLiteral("a long master password")));
        QCOMPARE(rig->phase(), Phase::open);
        QCOMPARE(phases.size(), 1);
        QCOMPARE(rig->items(), QList<OpenVaultItem>());
        QCOMPARE(rig.transport->count("/vault/items"), 0);

        const QList<HTTPRequest> posts = rig.requestsTo("POST", "/vault/me");
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = VaultTests::bodyOf(posts.first());
        // QJsonObject::keys() comes sorted, so this compares the whole set of names whatever the
        // order of writing. An additional field, such as the password itself, would fail here.
        QCOMPARE(body.keys(), (QStringList {"encryptedPrivateKey", "iterations", "privateKeyIv", "publicKey", "salt", "verifier"}));
        QCOMPARE(body["iterations"].toInteger(), 1000);
        // What was sent opens with the password, and the verifier is that password's.
        const VaultCrypto::Profile profile = *rig->profile();
        const VaultCrypto::OpenedKey opened = VaultCrypto::openPrivateKeyBytes(profile, QStringLiteral("a long master password"));
        QCOMPARE(body["verifier"].toString(), opened.verifier);
        QCOMPARE(profile.publicKey, body["publicKey"].toString());
    }

    void unlockingWithTheRightAndAWrongPassword()
    {
        StoreRig rig;
        rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        awaitTask(rig->start());
        // The password is checked against the profile already at hand, so a wrong one fails before
        // any request for items and leaves the phase locked.
        QCOMPARE(vaultFailureOf(rig->unlock(QStringLiteral("not the password"))), FailureKind::wrongPassword);
        QCOMPARE(rig->phase(), Phase::locked);
        QCOMPARE(rig.transport->requests.size(), 1);  // only the profile was asked for

        rig.server.items = {VaultTests::itemJson("vit-1", VaultTests::secretNamed("Bank"), VaultTests::userKeys().keys.publicKey)};
        awaitTask(rig->unlock(VaultTests::rigPassword));
        QCOMPARE(rig->phase(), Phase::open);
        QCOMPARE(VaultTests::namesOf(rig->items().value()), QStringList {"Bank"});

        rig->lock();
        QCOMPARE(rig->phase(), Phase::locked);
        QCOMPARE(rig->items(), std::nullopt);
        // Locking drops the items but keeps the profile, so the next unlock() needs no new
        // start().
        QVERIFY(rig->profile());
        // Locking again, in any phase, changes nothing more.
        rig->lock();
        QCOMPARE(rig->phase(), Phase::locked);
    }

    void aDamagedProfileIsABadKey()
    {
        StoreRig rig;
        VaultCrypto::Profile damaged = VaultTests::userKeys().profile();
        // A salt that is not base64 makes the key work impossible, so even the right password
        // fails, and with badKey rather than wrongPassword.
        damaged.salt = QStringLiteral("not base64!");
        rig.server.profile = VaultTests::profileJson(damaged);
        awaitTask(rig->start());
        QCOMPARE(vaultFailureOf(rig->unlock(VaultTests::rigPassword)), FailureKind::badKey);
        QCOMPARE(rig->phase(), Phase::locked);
    }

    // A lock while the items are on their way leaves the vault locked and empty.
    void lockingDuringALoadDropsItsResult()
    {
        StoreRig rig;
        rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        rig.server.items = {VaultTests::itemJson("vit-1", VaultTests::secretNamed("Bank"), VaultTests::userKeys().keys.publicKey)};
        // This share has a recipient key, so it could turn up in ready() if the late answer were
        // used after the lock; without such a share the last check would prove nothing.
        rig.server.pending = {VaultTests::pendingJson("vps-1", "vit-1", VaultTests::strangerKeys().keys.publicKey)};
        awaitTask(rig->start());
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/vault/pending"); };
        auto unlocking = rig->unlock(VaultTests::rigPassword);
        QTRY_COMPARE(rig.transport->held(), 1);
        QCOMPARE(rig->phase(), Phase::open);
        rig->lock();
        rig.transport->release();
        awaitTask(unlocking);
        QCOMPARE(rig->phase(), Phase::locked);
        QCOMPARE(rig->items(), std::nullopt);
        QVERIFY(rig->broken().isEmpty());
        QVERIFY(rig->ready().isEmpty());
    }

    // The screen locked while the master key was being derived: the vault does not open.
    void aLockOvertakingAnUnlockKeepsItShut()
    {
        StoreRig rig;
        rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        awaitTask(rig->start());
        // The pool's only thread is busy until the lock has come, so the key work waits behind it.
        QThreadPool *pool = QThreadPool::globalInstance();
        // The pool is shared by the whole process, so its thread count is remembered here and put
        // back below; otherwise later tests would run with one thread.
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore held;
        pool->start([&held] { held.acquire(); });
        auto unlocking = rig->unlock(VaultTests::rigPassword);
        // The phase is still locked at this moment, so lock() has no phase to change; it must
        // nevertheless make the running unlock void. The semaphore may be released only after it,
        // or the key could be ready first.
        rig->lock();
        held.release();
        awaitTask(unlocking);
        pool->setMaxThreadCount(threads);
        QCOMPARE(rig->phase(), Phase::locked);
        QCOMPARE(rig.transport->count("/vault/items"), 0);
    }

    void changingTheMasterPassword()
    {
        StoreRig rig;
        rig.open();
        const VaultCrypto::Profile before = *rig->profile();
        const QString newPassword = QStringLiteral("a brand new master password");
        rig.server.other = [](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.method == "PUT")
                return VaultTests::FakeVault::reply(QJsonValue::Null);
            return std::nullopt;
        };
        QCOMPARE(vaultFailureOf(rig->changePassword(QStringLiteral("wrong"), newPassword)), FailureKind::wrongPassword);
        QVERIFY(rig.requestsTo("PUT", "/vault/me/password").isEmpty());

        // The server answers null: the profile becomes what was sent.
        awaitTask(rig->changePassword(VaultTests::rigPassword, newPassword));
        const QList<HTTPRequest> puts = rig.requestsTo("PUT", "/vault/me/password");
        QCOMPARE(puts.size(), 1);
        const QJsonObject body = VaultTests::bodyOf(puts.first());
        // There is no publicKey among the fields: the key pair stays and only the wrapping of the
        // private key changes. currentVerifier belongs to the old password and old salt, verifier
        // to the new ones.
        QCOMPARE(body.keys(), (QStringList {"currentVerifier", "encryptedPrivateKey", "iterations", "privateKeyIv", "salt", "verifier"}));
        const QByteArray oldSalt = *VaultCrypto::fromBase64(before.salt);
        QCOMPARE(body["currentVerifier"].toString(), VaultCrypto::masterKey(VaultTests::rigPassword, oldSalt, 1000).verifier);
        QVERIFY(body["salt"].toString() != before.salt);
        QCOMPARE(body["iterations"].toInteger(), before.iterations);

        const VaultCrypto::Profile after = *rig->profile();
        QCOMPARE(after.salt, body["salt"].toString());
        QCOMPARE(after.publicKey, before.publicKey);
        QCOMPARE(VaultCrypto::openPrivateKeyBytes(after, newPassword).verifier, body["verifier"].toString());
        // The private key inside is the same byte for byte, so items made for the unchanged public
        // key can still be opened after the change.
        QCOMPARE(VaultCrypto::openPrivateKeyBytes(after, newPassword).pkcs8,
                 VaultCrypto::openPrivateKeyBytes(before, VaultTests::rigPassword).pkcs8);
        QCOMPARE(rig->phase(), Phase::open);

        // A refused change keeps the profile.
        rig.server.other = [](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.method == "PUT")
                return VaultTests::FakeVault::refusal(403, "Your current master password is not right.");
            return std::nullopt;
        };
        // newPassword is the current one by now, so the local check passes and the 403 from the
        // server is what ends the call; that is why an APIError is expected and not a vault
        // failure.
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(rig->changePassword(newPassword, VaultTests::rigPassword)));
        QCOMPARE(*rig->profile(), after);

        rig->lock();
        QCOMPARE(vaultFailureOf(rig->unlock(VaultTests::rigPassword)), FailureKind::wrongPassword);
        awaitTask(rig->unlock(newPassword));
        QCOMPARE(rig->phase(), Phase::open);
    }

    // Ticks every 15 s; more than 600 s since the last counted input locks. Exactly 600 does not.
    void tenIdleMinutesLock()
    {
        StoreRig rig;
        rig.open();
        // 600 s are 40 ticks. The last finds exactly 600 idle seconds, which is not more than 600,
        // so the lock comes with the tick at 615 s.
        rig.timers.advance(600s);
        QCOMPARE(rig->phase(), Phase::open);
        rig.timers.advance(15s);
        QCOMPARE(rig->phase(), Phase::locked);

        // Unlocking starts the idle count anew; counted from the beginning, the next tick at 630 s
        // would already lock.
        awaitTask(rig->unlock(VaultTests::rigPassword));  // at 615 s
        rig.timers.advance(285s);                         // 900 s
        pressKey(Qt::Key_A);
        rig.timers.advance(100s);
        // Neither moving the mouse, a modifier alone nor a middle click counts.
        moveMouse();
        pressKey(Qt::Key_Shift);
        click(Qt::MiddleButton);
        rig.timers.advance(500s);  // 1500 s: exactly 600 s after the key press
        QCOMPARE(rig->phase(), Phase::open);
        // This is the tick at 1515 s. Had one of the three inputs at 1000 s counted, only 515 s
        // would have passed since then and the vault would still be open.
        rig.timers.advance(15s);
        QCOMPARE(rig->phase(), Phase::locked);
    }

    void clicksAndTheWheelCount_data()
    {
        QTest::addColumn<int>("input");
        QTest::newRow("left click") << 0;
        QTest::newRow("right click") << 1;
        QTest::newRow("wheel") << 2;
    }
    void clicksAndTheWheelCount()
    {
        QFETCH(int, input);
        StoreRig rig;
        rig.open();
        // The input comes at 300 s. Without it the vault would lock at 615 s, so being open at 900
        // s proves that it counted; 915 s is then the first tick more than 600 s after it.
        rig.timers.advance(300s);
        if (input == 0)
            click(Qt::LeftButton);
        if (input == 1)
            click(Qt::RightButton);
        if (input == 2)
            deliver(QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                Qt::NoScrollPhase, false));
        rig.timers.advance(600s);
        QCOMPARE(rig->phase(), Phase::open);
        rig.timers.advance(15s);
        QCOMPARE(rig->phase(), Phase::locked);
    }

    void idleTimeChangesNoOtherPhase()
    {
        // 2000 s is far beyond the idle limit, but only an open vault locks. A jump from setup to
        // locked would ask for a master password that has not been chosen yet.
        StoreRig rig;
        rig.timers.advance(2000s);
        QCOMPARE(rig->phase(), Phase::loading);
        awaitTask(rig->start());
        rig.timers.advance(2000s);
        QCOMPARE(rig->phase(), Phase::setup);
        rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        awaitTask(rig->start());
        rig.timers.advance(2000s);
        QCOMPARE(rig->phase(), Phase::locked);
    }

    void quittingLocks()
    {
        StoreRig rig;
        rig.open();
        // The signal is emitted by hand, without ending the test program. The direct connection
        // runs it before invokeMethod returns, so the phase can be checked at once.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(rig->phase(), Phase::locked);
        QCOMPARE(rig->items(), std::nullopt);
        QVERIFY(rig->profile());
    }

    void screenLocksAreHeardOnTheBus()
    {
        QProcess bus;
        // --nofork keeps the daemon as this child process, so kill() reaches it; --print-address=1
        // writes the address to standard output, where the next lines read it.
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        const auto stopBus = qScopeGuard([&bus] {
            bus.kill();
            bus.waitForFinished();
        });
        QDBusConnection listener = QDBusConnection::connectToBus(address, QStringLiteral("vault-listener"));
        QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("vault-desktop"));
        // Locals go in reverse order of declaration, also when a check ends the test early: the
        // rig with its store first, then the connections are closed, and the daemon is killed
        // last.
        const auto disconnect = qScopeGuard([] {
            QDBusConnection::disconnectFromBus(QStringLiteral("vault-listener"));
            QDBusConnection::disconnectFromBus(QStringLiteral("vault-desktop"));
        });
        QVERIFY(listener.isConnected() && desktop.isConnected());
        // The sending connection takes login1's name, so that a subscription limited to that
        // sender accepts its Lock signals. It takes no screen saver's name, yet the ActiveChanged
        // signals below must be heard.
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.login1")));

        // The private bus stands in for both the session and the system bus.
        VaultStore::Options options;
        options.sessionBus = listener;
        options.systemBus = listener;
        options.loginSession = QStringLiteral("2");
        StoreRig rig(options);
        const auto send = [&desktop](const QString &path, const QString &interface, const QString &name, const QVariantList &arguments) {
            QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
            signal.setArguments(arguments);
            QVERIFY(desktop.send(signal));
        };
        const auto screenSaver = [&send](bool active) {
            send("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {active});
        };

        rig.open();
        // false tells that the screen saver ended, and _33 is the path of session 3 while the
        // store belongs to session 2; neither may lock.
        screenSaver(false);
        send("/org/freedesktop/login1/session/_33", "org.freedesktop.login1.Session", "Lock", {});
        QTest::qWait(200);
        QCOMPARE(rig->phase(), Phase::open);
        screenSaver(true);
        QTRY_COMPARE(rig->phase(), Phase::locked);
        QCOMPARE(rig->items(), std::nullopt);

        awaitTask(rig->unlock(VaultTests::rigPassword));
        send("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {true});
        QTRY_COMPARE(rig->phase(), Phase::locked);

        awaitTask(rig->unlock(VaultTests::rigPassword));
        send(VaultScreenLock::sessionPath("2"), "org.freedesktop.login1.Session", "Lock", {});
        QTRY_COMPARE(rig->phase(), Phase::locked);

        // Closed: it locks once more, and then nothing locks it by itself.
        awaitTask(rig->unlock(VaultTests::rigPassword));
        rig->close();
        QCOMPARE(rig->phase(), Phase::locked);
        // A closed store can still be unlocked by hand. The screen saver, the quit signal and 2000
        // idle seconds, each of which locks a store that is not closed, must then leave it open.
        awaitTask(rig->unlock(VaultTests::rigPassword));
        screenSaver(true);
        QTest::qWait(200);
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        rig.timers.advance(2000s);
        QCOMPARE(rig->phase(), Phase::open);
    }

    void loginSessionPaths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        // A leading digit is escaped as an underscore and its hexadecimal code: 2 is 0x32 and
        // becomes _32.
        QTest::newRow("digits") << "2" << "/org/freedesktop/login1/session/_32";
        QTest::newRow("letters first") << "c12" << "/org/freedesktop/login1/session/c12";
        // The hyphen is 0x2d and the underscore 0x5f, so both are escaped; the underscore has to
        // be, as it marks an escape. The 1 is not in first place and stays plain.
        QTest::newRow("marks") << "a-b_1" << "/org/freedesktop/login1/session/a_2db_5f1";
        // A D-Bus path may not have an empty element, so an empty id becomes a single underscore.
        QTest::newRow("empty") << "" << "/org/freedesktop/login1/session/_";
    }
    void loginSessionPaths()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QCOMPARE(VaultScreenLock::sessionPath(id), path);
    }

    // A copy is cleared 30 s later unless the clipboard changed; the store may be gone by then.
    void copiesAreClearedAfterThirtySeconds()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        auto rig = std::make_unique<StoreRig>();
        // The timers belong to the rig and not to the store, so the reference stays good after
        // store.reset() as long as the rig lives.
        ManualTimers &timers = rig->timers;
        rig->store->copy(QStringLiteral("s3cret"));
        QCOMPARE(clipboard->text(), QString("s3cret"));
        QVERIFY(clipboard->mimeData()->hasFormat(VaultClipboard::secretFormat));
        timers.advance(29s);
        QCOMPARE(clipboard->text(), QString("s3cret"));
        rig->store.reset();
        timers.advance(1s);
        QCOMPARE(clipboard->text(), QString());

        // Something else copied meanwhile stays; so does a later copy of the vault's own.
        StoreRig second;
        second->copy(QStringLiteral("first"));
        second.timers.advance(10s);
        // The text equals the store's own copy, so a comparison of texts would clear it; what
        // counts is that the clipboard was set again since the copy.
        clipboard->setText(QStringLiteral("first"));
        second.timers.advance(20s);
        QCOMPARE(clipboard->text(), QString("first"));
        second->copy(QStringLiteral("one"));
        second.timers.advance(10s);
        second->copy(QStringLiteral("two"));
        // The first copy's 30 s are over here, but "two" is only 20 s old and stays; its own 30 s
        // end 10 s later.
        second.timers.advance(20s);
        QCOMPARE(clipboard->text(), QString("two"));
        second.timers.advance(10s);
        QCOMPARE(clipboard->text(), QString());
    }
};

IVRA_TEST(TestVaultStore)
#include "tst_vaultstore.moc"
