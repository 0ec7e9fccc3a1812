/*
 * Drives the update checker against a fake server, hand-moved timers and scripted alerts, and
 * separately tests how two version strings are ranked. A checker test builds its own rig, sets the
 * server's reply, runs checks and then compares outcomes, recorded alerts, opened URLs, stored
 * settings or sent requests. The rig's settings file outlives a relaunch while the updater object
 * does not, which is how the tests tell a once-per-run rule from a choice that lasts.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "service/Config.h"
#include "settings/Updater.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"

// QTest data columns and QFETCH need the enum known to Qt's metatype system. The macro has to
// stand at global scope, ahead of the first addColumn of this type.
Q_DECLARE_METATYPE(Updates::Outcome::Kind)

namespace {

// Spliced in whole as the value of "mac", so it must stay a complete JSON object.
const QByteArray installer = R"({"url": "https://dl.test/a.dmg", "size": 1200, "sha256": "ab12"})";

// The version goes in unchecked, so a test can pass a malformed one such as 3.0. record("2.1.0",
// false) gives "mac": null in place of the installer object.
QByteArray record(const QString &version, bool withInstaller = true)
{
    return QStringLiteral(R"({"version": "%1", "releasedAt": "2030-01-01", "mac": %2, "windows": null})")
        .arg(version, withInstaller ? QString::fromUtf8(installer) : QStringLiteral("null"))
        .toUtf8();
}

// Alerts answered by the test: each one is recorded, and `whileShown` runs while it is open.
class ScriptedAlerts final : public UpdateAlerts {
public:
    QList<Alert> shown;
    QList<QUrl> opened;
    // In an offer the second button is "Later", so an automatic offer under this default writes
    // updateLater to the settings. A test that wants nothing stored sets first.
    Answer answer = Answer::second;
    std::function<void()> whileShown;

    // Nothing is awaited here, so the alert is answered as soon as the hook returns. The alert is
    // recorded before the hook runs, and the answer is read after it, so a hook can see the one
    // and change the other.
    QCoro::Task<Answer> show(Alert alert) override
    {
        shown << alert;
        if (whileShown)
            whileShown();
        co_return answer;
    }
    void open(const QUrl &url) override { opened << url; }
};

// A checker over a throw-away settings file, a fake server, hand-moved time and scripted alerts;
// the running program is 2.0.0.
struct UpdaterRig {
    // Declared before the settings because their path is built from it, and because members are
    // destroyed in reverse order: the directory goes only after QSettings has finished with its
    // file.
    QTemporaryDir dir;
    QSettings defaults {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    // Declared last so that it is destroyed first, while the settings it was given by raw pointer
    // still exist.
    std::unique_ptr<Updater> updater;

    // Configuration and reply are in place before relaunch() builds the first updater. Unless a
    // test publishes something else, the server offers 2.1.0 to a running 2.0.0.
    UpdaterRig()
    {
        Config::Sources sources;
        sources.environment.insert(QStringLiteral("IVRA_DOWNLOADS_URL"), QStringLiteral("https://dl.test/desktop"));
        sources.environment.insert(QStringLiteral("IVRA_WEBSITE_URL"), QStringLiteral("https://www.test"));
        sources.info = QJsonObject {{"CFBundleName", "IVRA Connect"}, {"CFBundleShortVersionString", "2.0.0"}};
        Config::setSources(sources);
        publish(record(QStringLiteral("2.1.0")));
        relaunch();
    }
    // The sources are set for the whole process, not for one rig, so they would leak into the next
    // test without this. Two rigs alive together would share them.
    ~UpdaterRig() { Config::resetSources(); }

    // Replaces the reply for all later requests, whatever their URL. The body is captured by
    // value, so a temporary can be passed.
    void publish(const QByteArray &body, int status = 200)
    {
        transport->handler = [body, status](const HTTPRequest &) { return FakeTransport::reply(status, body); };
    }
    // A new run of the program over the same settings.
    void relaunch() { updater = std::make_unique<Updater>(&defaults, transport, timers, alerts); }
    // Waits for the check to end, so alerts and settings can be inspected straight after. A test
    // that must act while a check is unfinished calls updater->check() itself.
    Updates::Outcome check(bool manual)
    {
        QCoro::Task<Updates::Outcome> task = updater->check(manual);
        return TestSupport::awaitTask(task);
    }
    int requests() const { return int(transport->requests.size()); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies rows to the slot
// whose name it extends, which then runs once per row.
class TestUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The newer column means that a ranks strictly above b, so equal versions expect false
    // whichever way round they stand.
    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        // 10 beats 9 as a number, whereas comparing text would put "1.10.0" below "1.9.9".
        QTest::newRow("minor by number") << "1.10.0" << "1.9.9" << true;
        QTest::newRow("older") << "1.9.9" << "1.10.0" << false;
        QTest::newRow("leading v") << "2.0.0" << "v1.9.0" << true;
        QTest::newRow("same") << "1.4.0" << "1.4.0" << false;
        QTest::newRow("same with v") << "v1.4.0" << "1.4.0" << false;
        // A missing third number counts as zero, so 1.4 equals 1.4.0.
        QTest::newRow("two numbers equal three") << "1.4" << "1.4.0" << false;
        QTest::newRow("three equal two") << "1.4.0" << "1.4" << false;
        QTest::newRow("release beats its pre-release") << "1.4.0" << "1.4.0-beta.2" << true;
        QTest::newRow("pre-release numbers") << "1.4.0-beta.10" << "1.4.0-beta.9" << true;
        QTest::newRow("pre-release is older") << "1.4.0-beta.1" << "1.4.0" << false;
        QTest::newRow("fourth number ignored") << "1.4.0.1" << "1.4.0" << false;
        QTest::newRow("no numbers count as zero") << "0.0.1" << "garbage" << true;
        // Lower-case letters have higher character codes than capitals, so "beta" ranks above
        // "Beta"; ignoring case would make them equal.
        QTest::newRow("tags case-sensitive") << "1.0.0-beta" << "1.0.0-Beta" << true;
        // If the bare dash counted as a pre-release, 1.0.0 would be newer and this would expect
        // true.
        QTest::newRow("trailing dash has no tag") << "1.0.0" << "1.0.0-" << false;
        // The tag runs past its own hyphen. Cut there, both tags would be "rc" and neither version
        // newer.
        QTest::newRow("tag with hyphens") << "1.0.0-rc-2" << "1.0.0-rc-1" << true;
    }

    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(Updates::isNewer(a, b), newer);
    }

    // The text column depends on the kind: the offered version, the problem's message, or empty
    // when up to date.
    void manualAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Updates::Outcome::Kind>("kind");
        QTest::addColumn<QString>("text");

        const QString notPublished = QStringLiteral("No version of IVRA Connect has been published for download yet.");
        const QString offline =
            QStringLiteral("IVRA Connect couldn't check for updates. Check your connection and try again.");
        const QString unreadable = QStringLiteral("The update information couldn't be read. Try again later.");
        using K = Updates::Outcome::Kind;
        QTest::newRow("newer") << 200 << record("2.1.0") << K::offer << "2.1.0";
        QTest::newRow("same") << 200 << record("2.0.0") << K::upToDate << "";
        // A higher version with no installer for this platform is nothing to offer, so it counts
        // as up to date. The next row treats a missing key like null.
        QTest::newRow("newer without installer") << 200 << record("2.1.0", false) << K::upToDate << "";
        QTest::newRow("no mac key") << 200 << QByteArray(R"({"version": "3.0.0", "releasedAt": "x"})") << K::upToDate
                                    << "";
        QTest::newRow("404") << 404 << QByteArray() << K::problem << notPublished;
        QTest::newRow("403") << 403 << QByteArray() << K::problem << notPublished;
        // The body is a good record with a newer version, which shows that the status decides
        // before the body counts.
        QTest::newRow("500") << 500 << record("2.1.0") << K::problem << offline;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << K::problem << unreadable;
        QTest::newRow("no version") << 200 << QByteArray(R"({"releasedAt": "x"})") << K::problem << unreadable;
        QTest::newRow("no releasedAt") << 200 << QByteArray(R"({"version": "3.0.0"})") << K::problem << unreadable;
        QTest::newRow("installer without url")
            << 200 << QByteArray(R"({"version": "3.0.0", "releasedAt": "x", "mac": {"size": 1, "sha256": "a"}})")
            << K::problem << unreadable;
        QTest::newRow("size not whole")
            << 200 << QByteArray(R"({"version": "3.0.0", "releasedAt": "x", "mac": {"url": "u", "size": 1.5, "sha256": "a"}})")
            << K::problem << unreadable;
        // A broken installer for the other platform spoils the whole record. Without the windows
        // key this would be up to date, like the "no mac key" row.
        QTest::newRow("windows installer broken")
            << 200 << QByteArray(R"({"version": "3.0.0", "releasedAt": "x", "windows": {"url": "u"}})") << K::problem
            << unreadable;
        // The record is held to a stricter form than isNewer(), which accepts a leading v and two
        // numbers. A pre-release tag is still allowed, as the last row shows.
        QTest::newRow("leading v") << 200 << record("v3.0.0") << K::problem << unreadable;
        QTest::newRow("two numbers") << 200 << record("3.0") << K::problem << unreadable;
        QTest::newRow("build suffix") << 200 << record("3.0.0+build") << K::problem << unreadable;
        QTest::newRow("pre-release tag") << 200 << record("3.0.0-rc.1") << K::offer << "3.0.0-rc.1";
    }

    void manualAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Updates::Outcome::Kind, kind);
        QFETCH(QString, text);
        UpdaterRig rig;
        rig.publish(body, status);
        rig.alerts->answer = UpdateAlerts::Answer::first;  // "Download" stores nothing
        const Updates::Outcome outcome = rig.check(true);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.text, text);

        // Each answer is shown; an automatic check shows only an offer.
        QCOMPARE(rig.alerts->shown.size(), 1);
        const UpdateAlerts::Alert &alert = rig.alerts->shown[0];
        switch (kind) {
        case Updates::Outcome::offer:
            QCOMPARE(alert.title, QStringLiteral("IVRA Connect %1 is available").arg(text));
            QCOMPARE(alert.text, QStringLiteral("You have 2.0.0. Download the new version from the IVRA website, "
                                                "then replace the app in your applications."));
            QCOMPARE(alert.buttons, QStringList({QStringLiteral("Download"), QStringLiteral("Later")}));
            break;
        case Updates::Outcome::problem:
            QCOMPARE(alert.title, QStringLiteral("Couldn't check for updates"));
            QCOMPARE(alert.text, text);
            QVERIFY(alert.warning);
            break;
        // Of the kinds used in the rows, only upToDate arrives here.
        default:
            QCOMPARE(alert.title, QStringLiteral("You're up to date"));
            QCOMPARE(alert.text, QStringLiteral("IVRA Connect 2.0.0 is the newest version."));
            break;
        }
        // A manual offer leaves the automatic check of the next run free to offer it.
        rig.relaunch();
        const Updates::Outcome automatic = rig.check(false);
        // Compares whether each check made an offer, not the kinds themselves, because an
        // automatic check doesn't report a failure the way a manual one does.
        QCOMPARE(automatic.kind == Updates::Outcome::offer, kind == Updates::Outcome::offer);
    }

    void noConnectionIsOffline()
    {
        UpdaterRig rig;
        // The return type is spelled out because a body that only throws would be deduced as
        // returning void.
        rig.transport->handler = [](const HTTPRequest &) -> HTTPReply { throw TransportError("unreachable"); };
        QCOMPARE(rig.check(true), Updates::Outcome::problemWith(QStringLiteral(
                                      "IVRA Connect couldn't check for updates. Check your connection and try again.")));
        // The same failure gives an automatic check a default outcome and no alert; the single
        // alert counted below belongs to the manual check.
        QCOMPARE(rig.check(false), Updates::Outcome());
        QCOMPARE(rig.alerts->shown.size(), 1);
    }

    void theRequestSkipsCachesAndCarriesNoAccount()
    {
        UpdaterRig rig;
        rig.check(true);
        // A failed QCOMPARE leaves the slot, so index 0 below is reached only when a request
        // exists.
        QCOMPARE(rig.requests(), 1);
        const HTTPRequest &request = rig.transport->requests[0];
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.url, QUrl(QStringLiteral("https://dl.test/desktop/latest.json")));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        QVERIFY(request.header("Authorization").isEmpty());
        QVERIFY(request.header("x-ivra-org").isEmpty());
        QCOMPARE(request.timeout, std::chrono::milliseconds(20000));
    }

    void startChecksNowAndEverySixHours()
    {
        UpdaterRig rig;
        rig.publish(record(QStringLiteral("2.0.0")));
        rig.updater->start();
        // The second start must add nothing: one request and one pending timer are expected, not
        // two.
        rig.updater->start();
        QVERIFY(QTest::qWaitFor([&] { return rig.requests() == 1; }));
        QCOMPARE(rig.timers->pending(), QList<std::chrono::milliseconds> {std::chrono::hours(6)});

        rig.timers->advance(std::chrono::hours(6) - std::chrono::seconds(1));
        // Gives a request sent too early time to show up; without the wait, the count could pass
        // merely because nothing had run yet.
        QTest::qWait(20);
        QCOMPARE(rig.requests(), 1);
        rig.timers->advance(std::chrono::seconds(1));
        QVERIFY(QTest::qWaitFor([&] { return rig.requests() == 2; }));
        // A third request shows that the timer goes on after its first firing.
        rig.timers->advance(std::chrono::hours(6));
        QVERIFY(QTest::qWaitFor([&] { return rig.requests() == 3; }));
        // Up to date: automatic checks never show anything.
        QVERIFY(rig.alerts->shown.isEmpty());
    }

    void anAutomaticOfferComesOncePerRun()
    {
        UpdaterRig rig;
        rig.alerts->answer = UpdateAlerts::Answer::first;  // "Download"
        QCOMPARE(rig.check(false), Updates::Outcome::offered(QStringLiteral("2.1.0")));
        QCOMPARE(rig.alerts->opened, QList<QUrl> {QUrl(QStringLiteral("https://www.test/download"))});
        QVERIFY(!rig.defaults.contains(QStringLiteral("updateLater")));
        // Same run and same version, so the automatic check stays quiet although nothing was
        // stored.
        QCOMPARE(rig.check(false), Updates::Outcome());
        QCOMPARE(rig.alerts->shown.size(), 1);
        // A manual check offers it every time.
        QCOMPARE(rig.check(true), Updates::Outcome::offered(QStringLiteral("2.1.0")));
        QCOMPARE(rig.check(true), Updates::Outcome::offered(QStringLiteral("2.1.0")));
        // A new run offers it again: "Download" stored nothing.
        rig.relaunch();
        QCOMPARE(rig.check(false), Updates::Outcome::offered(QStringLiteral("2.1.0")));
    }

    void laterKeepsAVersionQuietAcrossRuns()
    {
        UpdaterRig rig;
        rig.alerts->answer = UpdateAlerts::Answer::second;  // "Later"
        QCOMPARE(rig.check(false), Updates::Outcome::offered(QStringLiteral("2.1.0")));
        QCOMPARE(rig.defaults.value(QStringLiteral("updateLater")).toString(), QStringLiteral("2.1.0"));
        QVERIFY(rig.alerts->opened.isEmpty());

        rig.relaunch();
        QCOMPARE(rig.check(false), Updates::Outcome());
        QCOMPARE(rig.check(true), Updates::Outcome::offered(QStringLiteral("2.1.0")));
        // The stored 2.1.0 silences that version alone. 2.2.0 is offered, and answering "Later"
        // again replaces the stored value.
        rig.publish(record(QStringLiteral("2.2.0")));
        QCOMPARE(rig.check(false), Updates::Outcome::offered(QStringLiteral("2.2.0")));
        QCOMPARE(rig.defaults.value(QStringLiteral("updateLater")).toString(), QStringLiteral("2.2.0"));
    }

    void aCheckOutlivesItsChecker()
    {
        UpdaterRig rig;
        QCoro::Task<Updates::Outcome> task = rig.updater->check(true);
        // The updater goes after the check has begun and before it is awaited. The published 2.1.0
        // would otherwise bring up an offer, so a default outcome and no alert show that the check
        // gave up.
        rig.updater.reset();
        // Taken before the rig drops its share, since a weak pointer made from an empty one counts
        // as expired and the last check would prove nothing. That check shows that the finished
        // task keeps no hold on the transport.
        const std::weak_ptr<FakeTransport> transport = rig.transport;
        rig.transport.reset();
        QCOMPARE(TestSupport::awaitTask(task), Updates::Outcome());
        QVERIFY(rig.alerts->shown.isEmpty());
        QVERIFY(transport.expired());
    }

    void anOpenAlertHoldsBackAutomaticChecks()
    {
        UpdaterRig rig;
        std::optional<Updates::Outcome> during;
        // Stays at -1 if the hook never runs, which can't be mistaken for a real count.
        int requestsDuring = -1;
        rig.alerts->whileShown = [&] {
            // A failure here returns from the lambda only, leaving during unset, so the comparison
            // after the manual check fails too.
            QVERIFY(rig.updater->showing());
            // Runs to its end inside the open alert, while the manual check is still waiting for
            // its answer.
            QCoro::Task<Updates::Outcome> task = rig.updater->check(false);
            during = TestSupport::awaitTask(task);
            requestsDuring = rig.requests();
        };
        rig.check(true);
        QCOMPARE(during, Updates::Outcome());
        QCOMPARE(requestsDuring, 1);  // the manual check's own
        QVERIFY(!rig.updater->showing());
    }
};

// The moc output is included after this because a Q_OBJECT class defined in a .cpp file needs it
// there, below the full class definition.
IVRA_TEST(TestUpdater)
#include "tst_updater.moc"
