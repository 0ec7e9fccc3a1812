// The cost of starting the program: its launch with a stored session until the main view is
// painted, against a bare Qt window's launch until its first paint (startup_bare_window), both
// on a private Xvfb display, interleaved. For each it reports the median wall time, the CPU time
// of the child (all its threads) and its peak resident size at that moment, and the shared
// libraries it has loaded; then the ratios of the program to the bare window.
//   cmake --build build --target bench_startup && build/benchmarks/bench_startup [rounds [program]]
// (default: 10 rounds of the program of this build; another build's program to compare with it).
// The stored session is a sign-in of Ada at a fresh stand-in server, kept in a keyring of its own
// on a private session bus (scripts/with-keyring.sh), so that no keychain of the user is touched.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "service/AccountRecords.h"
#include "service/Config.h"
#include "service/JSON.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "support/DevServer.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

namespace {

struct Sample {
    double wall = 0;  // ms from the launch to the line
    double cpu = 0;   // ms of user and system time of the child until then
    double peak = 0;  // MiB, VmHWM
    int libraries = 0;
};

// CPU time of the child so far, in nanoseconds to the scheduler's own count: the sum over its
// threads of the first field of their schedstat (the clock ticks of /proc/<pid>/stat are 10 ms).
double cpuMilliseconds(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double nanoseconds = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly))
            nanoseconds += file.readAll().split(' ').value(0).toDouble();
    }
    return nanoseconds / 1e6;
}

double peakMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

int sharedLibraries(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> paths;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so"))
            paths.insert(line.mid(slash));
    }
    return int(paths.size());
}

// Starts the program and measures it when its standard error shows `line`.
Sample measure(const QString &program, const QProcessEnvironment &environment, const QByteArray &line)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardOutputFile(QProcess::nullDevice());
    // waitForReadyRead() waits on the read channel, which would be the discarded output.
    child.setReadChannel(QProcess::StandardError);
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    child.start(program, {});
    if (!child.waitForStarted(10000))
        qFatal("bench_startup: cannot start %s", qPrintable(program));
    Sample sample;
    while (!log.contains(line)) {
        if (!child.waitForReadyRead(30000)) {
            log += child.readAllStandardError();
            // A copy of the program that is running already takes the launch over, and this one ends.
            if (child.state() == QProcess::NotRunning)
                qFatal("bench_startup: %s ended (exit code %d) before it showed \"%s\"; is another copy running?\n%s",
                       qPrintable(program), child.exitCode(), line.constData(), log.constData());
            qFatal("bench_startup: %s never showed \"%s\":\n%s", qPrintable(program), line.constData(), log.constData());
        }
        log += child.readAllStandardError();
    }
    sample.wall = double(clock.nsecsElapsed()) / 1e6;
    sample.cpu = cpuMilliseconds(child.processId());
    sample.peak = peakMiB(child.processId());
    sample.libraries = sharedLibraries(child.processId());
    child.kill();
    child.waitForFinished(5000);
    return sample;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QByteArray request(QNetworkAccessManager &network, const QUrl &url, const QByteArray &body, const QString &token)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = body.isNull() ? network.get(request) : network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        qFatal("bench_startup: %s failed: %s", qPrintable(url.path()), qPrintable(reply->errorString()));
    const QJsonValue data = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1StringView("data"));
    return data.isArray() ? QJsonDocument(data.toArray()).toJson() : QJsonDocument(data.toObject()).toJson();
}

// Signs Ada in at the server and stores her session, in her first organization, as the program
// stores it.
void storeSession(const DevServer &server)
{
    QNetworkAccessManager network;
    const QString api = server.apiUrl().toString();
    const auto signedIn = JSON::decode<AuthResult>(
        request(network, QUrl(api + QStringLiteral("/auth/login")),
                R"({"email":"ada@example.com","password":"demo-pass-1"})", {}));
    if (!signedIn.tokens)
        qFatal("bench_startup: no session for Ada");
    const auto organizations = JSON::decode<QList<Organization>>(
        request(network, QUrl(api + QStringLiteral("/organizations")), QByteArray(), signedIn.tokens->accessToken));
    if (organizations.isEmpty())
        qFatal("bench_startup: Ada belongs to no organization");
    VaultState state;
    state.activeUserId = signedIn.user.id;
    state.accounts = {StoredAccount {signedIn.user, *signedIn.tokens, organizations.first().id}};
    SecretServiceKeychain keychain;
    auto written = keychain.write(Config::bundleID(), AccountVault::account, AccountVault::label, JSON::encode(state));
    if (const KeychainStore::Status status = TestSupport::awaitTask(written); status != KeychainStore::Status::success)
        qFatal("bench_startup: the keychain refused the session (%s)", KeychainStore::name(status));
}

void report(QTextStream &out, const char *name, const QList<Sample> &samples)
{
    QList<double> wall, cpu, peak;
    for (const Sample &sample : samples) {
        wall << sample.wall;
        cpu << sample.cpu;
        peak << sample.peak;
    }
    out << QStringLiteral("%1  wall %2 ms  cpu %3 ms  peak RSS %4 MiB  %5 shared libraries\n")
               .arg(QLatin1StringView(name), -12)
               .arg(median(wall), 7, 'f', 1)
               .arg(median(cpu), 7, 'f', 1)
               .arg(median(peak), 6, 'f', 1)
               .arg(samples.isEmpty() ? 0 : samples.last().libraries);
}

QList<double> field(const QList<Sample> &samples, double Sample::*member)
{
    QList<double> values;
    for (const Sample &sample : samples)
        values << sample.*member;
    return values;
}

} // namespace

int main(int argc, char *argv[])
{
    // A private session bus with a keyring of its own, in a folder of its own.
    if (qEnvironmentVariable("IVRA_BENCH_KEYRING") != QLatin1StringView("1")) {
        QTemporaryDir keyring;
        qputenv("IVRA_BENCH_KEYRING", "1");
        qputenv("IVRA_DEV_KEYRING_DIR", keyring.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QStringList arguments {QStringLiteral(IVRA_SCRIPTS_DIR "/with-keyring.sh"), QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return QProcess::execute(QStringLiteral("bash"), arguments);
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("IVRA"));
    QCoreApplication::setApplicationName(QStringLiteral("IVRA Connect"));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(IVRA_CONNECT_EXE);
    QTextStream out(stdout);

    TestSupport::XvfbDisplay display(QSize(1600, 1000));
    if (!display.started())
        qFatal("bench_startup: Xvfb did not start");
    DevServer server;
    if (!server.start())
        qFatal("bench_startup: the stand-in server did not start:\n%s", qPrintable(server.output()));
    storeSession(server);

    // Each launch starts with fresh settings and caches; the keyring holds the session.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.insert(QLatin1String(name), home.filePath(QLatin1String(name)));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.mainview.debug=true"));
    environment.insert(QStringLiteral("IVRA_API_URL"), server.apiUrl().toString());
    environment.insert(QStringLiteral("IVRA_REALTIME_URL"), server.rootUrl().toString());
    environment.insert(QStringLiteral("IVRA_WEBSITE_URL"), server.rootUrl().toString());
    environment.insert(QStringLiteral("IVRA_DOWNLOADS_URL"), server.rootUrl().toString() + QStringLiteral("/downloads/desktop"));

    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_bare_window");
    QList<Sample> bareSamples;
    QList<Sample> programSamples;
    // One of each first, unmeasured, so that both find the libraries in the page cache.
    measure(bare, environment, "painted");
    measure(program, environment, "main view painted");
    for (int round = 0; round < rounds; ++round) {
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        bareSamples << measure(bare, environment, "painted");
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        programSamples << measure(program, environment, "main view painted");
    }

    out << "medians of " << rounds << " interleaved launches\n";
    report(out, "bare window", bareSamples);
    report(out, "program", programSamples);
    const auto ratio = [&](double Sample::*member) {
        return median(field(programSamples, member)) / std::max(median(field(bareSamples, member)), 1e-9);
    };
    out << QStringLiteral("program / bare window: wall %1x  cpu %2x  peak RSS %3x\n")
               .arg(ratio(&Sample::wall), 0, 'f', 2)
               .arg(ratio(&Sample::cpu), 0, 'f', 2)
               .arg(ratio(&Sample::peak), 0, 'f', 2);
    return 0;
}
