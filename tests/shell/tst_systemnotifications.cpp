/*
 * Runs DBusNotifications against a fake notification service on a dbus-daemon started for this
 * test alone. Calls travel from the code under test through the daemon to the fake, which records
 * them; signals go back the same way, so checks on either side have to wait for delivery. The
 * daemon, the fake and its records are shared by all the tests: ids grow with the number of
 * notices recorded, so the first test's expected numbers depend on it running before any other
 * notice is sent.
 */
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include "shell/SystemNotifications.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

namespace {

// Serves both as the bus name the fake registers and as the interface name of the signals it
// sends.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// A notification service on a private bus, recording what it is asked.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // What one Notify call carried, without the application name, the icon and the timeout, which
    // no test looks at.
    struct Shown {
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;
    QList<uint> closed;
    // Listing "body-markup" is what makes escaped text the expected body in the notice test.
    QStringList capabilities {QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("body-markup")};

public Q_SLOTS:
    uint Notify(const QString &, uint replaces, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        shown.append({replaces, summary, body, actions, hints});
        // The notice is already appended, so the first new one gets 1 + 40 = 41 and the second 42.
        // A replacement keeps the id it names, yet still counts towards later ids.
        return replaces != 0 ? replaces : uint(shown.size() + 40);
    }
    QStringList GetCapabilities() { return capabilities; }
    void CloseNotification(uint id) { closed.append(id); }
};

class TestSystemNotifications : public QObject {
    Q_OBJECT

    QProcess m_bus;
    FakeNotificationService m_service;
    // Empty until initTestCase has read the daemon's address, as there is nothing to connect to
    // before that.
    std::optional<QDBusConnection> m_serviceBus;
    QList<QList<QVariant>> m_launcher;

    // Plays the user pressing an action: the signal is broadcast from the service's connection,
    // with no addressee, so ids the receiver does not know reach it too.
    void invoke(uint id, const QString &action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
        signal << id << action;
        m_serviceBus->send(signal);
    }

public Q_SLOTS:
    // Taking the whole message keeps the arguments as they came, whatever their types.
    void launcherUpdated(const QDBusMessage &message) { m_launcher.append(message.arguments()); }

private Q_SLOTS:
    void initTestCase()
    {
        // The address goes to standard output, where readLine picks it up. Without forking, the
        // daemon stays the process m_bus holds, so killing m_bus ends it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // The process's session bus is this private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // A named connection of its own makes the fake a separate peer on the bus, apart from the
        // process's shared session connection.
        m_serviceBus = QDBusConnection::connectToBus(address, QStringLiteral("fake-service"));
        QVERIFY(m_serviceBus->isConnected());
        QVERIFY(m_serviceBus->registerService(service));
        QVERIFY(m_serviceBus->registerObject(path, &m_service, QDBusConnection::ExportAllSlots));
        // The empty service name accepts the update from any sender, since the sending connection
        // has no name known here.
        QVERIFY(m_serviceBus->connect(QString(), QStringLiteral("/com/canonical/unity/launcherentry/ivra_connect"),
                                      QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                                      this, SLOT(launcherUpdated(QDBusMessage))));
    }

    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void noticesGoToTheServiceAndActionsComeBack()
    {
        DBusNotifications notifications;
        // Whether the body is escaped depends on this answer, so the first notice waits for it.
        QTest::qWait(50);  // the capabilities answer
        QSignalSpy responses(&notifications, &SystemNotifications::responded);

        NotificationRequest chat {"a1", "#general", QString("Grace <3"), "Tea & cake", "c1", "", QString("c1"),
                                  std::nullopt, true};
        notifications.add(chat, true);
        QTRY_COMPARE(m_service.shown.size(), 1);
        const FakeNotificationService::Shown shown = m_service.shown.last();
        QCOMPARE(shown.summary, QString("#general"));
        // Sender and text are joined with a colon and both are escaped: "Grace <3" and "Tea &
        // cake" give "Grace &lt;3: Tea &amp; cake".
        QCOMPARE(shown.body, QString("Grace &lt;3: Tea &amp; cake"));
        // Actions are a flat list of pairs, each key followed by its label.
        QCOMPARE(shown.actions, (QStringList {"default", "Open"}));
        QCOMPARE(shown.hints.value("desktop-entry").toString(), QString("ivra-connect"));
        QVERIFY(shown.hints.contains("sound-name"));

        NotificationRequest call {"call", "Grace Hopper", std::nullopt, "Incoming voice call", "", "call",
                                  std::nullopt, QString("call-1"), false};
        // The second argument decides the sound: true gave the chat a "sound-name" hint, false
        // gives "suppress-sound".
        notifications.add(call, false);
        QTRY_COMPARE(m_service.shown.size(), 2);
        QCOMPARE(m_service.shown.last().actions, (QStringList {"default", "Open", "answer", "Answer", "decline", "Decline"}));
        QCOMPARE(m_service.shown.last().hints.value("suppress-sound").toBool(), true);
        // The service's reply carries the notice's id. It has to be back before the repeat, or
        // there would be no id to replace.
        QTest::qWait(50);
        // A second call notice replaces the first.
        notifications.add(call, false);
        QTRY_COMPARE(m_service.shown.size(), 3);
        const uint callId = m_service.shown.last().replaces;
        QVERIFY(callId != 0);

        // 41 is the chat's id, the first one the fake gave out. The response carries the chat's
        // "c1", while the call's carries "call-1" in the second place.
        invoke(41, "default");
        QTRY_COMPARE(responses.size(), 1);
        QCOMPARE(responses[0][0].value<NotificationResponse>(), (NotificationResponse {QString("c1"), std::nullopt, "default"}));
        invoke(callId, "answer");
        QTRY_COMPARE(responses.size(), 2);
        QCOMPARE(responses[1][0].value<NotificationResponse>(), (NotificationResponse {std::nullopt, QString("call-1"), "answer"}));
        invoke(999, "default");  // another program's notification
        // Nothing should arrive, so there is no condition to wait for; the pause gives a wrong
        // response time to show up.
        QTest::qWait(50);
        QCOMPARE(responses.size(), 2);

        // Removal goes by the request's own key, which has to be turned into the id the service
        // knows.
        notifications.remove("call");
        QTRY_COMPARE(m_service.closed, QList<uint> {callId});
    }

    void theLauncherCount()
    {
        DBusNotifications notifications;
        m_launcher.clear();
        // The launcher takes a number, so 250 is sent and the text "99+" only makes the count
        // visible. No text hides it.
        notifications.setBadge(QString("99+"), 250);
        notifications.setBadge(std::nullopt, 0);
        QTRY_COMPARE(m_launcher.size(), 2);
        QCOMPARE(m_launcher[0][0].toString(), QString("application://ivra-connect.desktop"));
        // The map arrives still packed as a D-Bus argument and has to be unpacked before its
        // entries can be read.
        const QVariantMap first = qdbus_cast<QVariantMap>(m_launcher[0][1]);
        QCOMPARE(first.value("count").toLongLong(), 250);
        QCOMPARE(first.value("count-visible").toBool(), true);
        QCOMPARE(qdbus_cast<QVariantMap>(m_launcher[1][1]).value("count-visible").toBool(), false);
    }

    void withoutAServiceTheFailureIsLogged()
    {
        // With the name given up, the notice's call finds no service and fails. The name is taken
        // again at the end for whatever test follows.
        QVERIFY(m_serviceBus->unregisterService(service));
        LogCapture log;
        DBusNotifications notifications;
        notifications.add(NotificationRequest {"a2", "t", std::nullopt, "b", "c1", "", QString("c1"), std::nullopt, false},
                          true);
        QTRY_COMPARE(log.texts(QtWarningMsg).size(), 1);
        QVERIFY(log.texts(QtWarningMsg)[0].startsWith("notification not shown: "));
        notifications.add(NotificationRequest {"call", "t", std::nullopt, "b", "", "call", std::nullopt, QString("x"), false},
                          false);
        // The second notice fails as well, but the count stays at 1: one object warns once, not
        // for each notice.
        QTest::qWait(100);
        QCOMPARE(log.texts(QtWarningMsg).size(), 1);
        QVERIFY(m_serviceBus->registerService(service));
    }

    void plainBodiesWhereMarkupIsNotRead()
    {
        // bodyText is static and is told whether markup is read, so this test needs no service or
        // bus.
        const NotificationRequest request {"x", "t", std::nullopt, "a < b", "", "", std::nullopt, std::nullopt, false};
        QCOMPARE(DBusNotifications::bodyText(request, false), QString("a < b"));
        QCOMPARE(DBusNotifications::bodyText(request, true), QString("a &lt; b"));
    }
};

IVRA_TEST(TestSystemNotifications)
#include "tst_systemnotifications.moc"
