// Uploads a file as a new document through APIClient to the stand-in server on loopback and
// downloads it again to another file: the throughput of each and the client's memory, as the
// resident size before and the peak during each (the peak is reset before each step). The
// upload is read from the disk as it goes out and the download written as it comes in, so the
// peak should not grow with the file's size: run it with two sizes to see.
//   cmake --build build --target bench_documents && build/benchmarks/bench_documents [MB ...]  (default: 20 200)
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

#include "service/APIClient.h"
#include "service/DocumentRecords.h"
#include "service/URLSessionTransport.h"
#include "support/DevServer.h"
#include "support/Wait.h"

namespace {

constexpr qint64 megabyte = 1024 * 1024;

// A field of /proc/self/status in kB, such as "VmRSS" or "VmHWM".
qint64 statusKB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Lets VmHWM start again from the present resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qWarning("cannot reset the peak resident size; the peaks are since the start");
}

// Writes `size` bytes of a pattern that differs from megabyte to megabyte; their digest.
QByteArray makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(megabyte, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 31 + done / megabyte) & 0xff);
        const QByteArray piece = block.left(std::min<qint64>(block.size(), size - done));
        hash.addData(piece);
        file.write(piece);
    }
    return hash.result();
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

struct Step {
    double seconds = 0;
    qint64 rssBeforeKB = 0;
    qint64 peakKB = 0;
    int progressCalls = 0;
};

template <typename Run>
Step measure(Run run)
{
    Step step;
    resetPeak();
    step.rssBeforeKB = statusKB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    run(step);
    step.seconds = double(clock.nsecsElapsed()) / 1e9;
    step.peakKB = statusKB("VmHWM");
    return step;
}

QString line(const char *what, qint64 size, const Step &step)
{
    return QStringLiteral("%1 %2 MB: %3 s, %4 MB/s; resident %5 MB before, peak %6 MB (+%7 MB); %8 progress reports")
        .arg(QLatin1StringView(what))
        .arg(size / megabyte, 4)
        .arg(step.seconds, 6, 'f', 2)
        .arg(double(size) / megabyte / step.seconds, 7, 'f', 1)
        .arg(double(step.rssBeforeKB) / 1024, 6, 'f', 1)
        .arg(double(step.peakKB) / 1024, 6, 'f', 1)
        .arg(double(step.peakKB - step.rssBeforeKB) / 1024, 5, 'f', 1)
        .arg(step.progressCalls);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<qint64> sizes;
    for (const QString &argument : app.arguments().mid(1))
        sizes.append(argument.toLongLong() * megabyte);
    if (sizes.isEmpty())
        sizes = {20 * megabyte, 200 * megabyte};
    QTextStream out(stdout);

    // The stand-in takes 10 MB by default, as the client says; the benchmark's files are larger.
    const qint64 largest = *std::max_element(sizes.cbegin(), sizes.cend());
    DevServer server;
    if (!server.start({QStringLiteral("--document-upload-limit=%1").arg(largest)}))
        qFatal("the stand-in server did not start:\n%s", qPrintable(server.output()));
    APIClient api(server.apiUrl(), std::make_shared<URLSessionTransport>());
    const JSONValue credentials = JSONValue::Object {{QStringLiteral("email"), QStringLiteral("ada@example.com")},
                                                     {QStringLiteral("password"), QStringLiteral("demo-pass-1")}};
    const AuthResult signedIn = TestSupport::awaitTask(api.postWithoutSession<AuthResult>(QStringLiteral("/auth/login"), credentials));
    api.use(signedIn.tokens, QStringLiteral("org-demo"));

    QTemporaryDir dir;
    bool intact = true;
    for (const qint64 size : std::as_const(sizes)) {
        const QString source = dir.filePath(QStringLiteral("upload.bin"));
        const QString target = dir.filePath(QStringLiteral("download.bin"));
        const QByteArray digest = makeFile(source, size);

        std::optional<DocFile> stored;
        const Step upload = measure([&](Step &step) {
            const APIClient::Query query {{QStringLiteral("name"), QStringLiteral("bench.bin")},
                                          {QStringLiteral("visibility"), QStringLiteral("private")}};
            stored = TestSupport::awaitTask(api.uploadFile<DocFile>(
                QStringLiteral("/documents/files"), source, "application/octet-stream", query, "POST",
                [&step](qint64, qint64) { ++step.progressCalls; }));
        });
        const Step download = measure([&](Step &step) {
            TestSupport::awaitTask(api.download(api.url(QStringLiteral("/api/v1/documents/files/%1/download")
                                                            .arg(APIClient::segment(stored->id))),
                                                target, [&step](qint64, qint64) { ++step.progressCalls; }));
        });
        const bool same = QFile(target).size() == size && digestOf(target) == digest;
        intact = intact && same;
        out << line("upload  ", size, upload) << '\n'
            << line("download", size, download) << (same ? "" : "  THE BYTES DIFFER") << '\n';
        out.flush();

        TestSupport::awaitTask(api.del<JSONValue>(QStringLiteral("/documents/files/%1").arg(APIClient::segment(stored->id))));
        QFile::remove(source);
        QFile::remove(target);
    }
    return intact ? 0 : 1;
}
