// Events per second from the stand-in server through the realtime connection into decoded
// Message records, beside the npm socket.io-client in Node on the same server and events. Rounds
// alternate between the two clients; each also reports the CPU time its process spent per event.
//   cmake --build build --target bench_realtime && build/benchmarks/bench_realtime [events] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <ctime>

#include "service/ChatRecords.h"
#include "service/JSON.h"
#include "service/Realtime.h"
#include "service/RealtimeEvents.h"
#include "support/DevServer.h"
#include "support/ServerHooks.h"

namespace {

// Starts a server and two clients, then prints each client's median rate and CPU cost and the
// ratios between them. ourRound has the server emit a batch and runs the event loop until the
// handler set up in main has counted that many decoded messages. referenceRound drives a Node
// process through its pipes, one line each way. Both clients are connected before the first round,
// and a round ends before the other client's begins, so their batches do not overlap.
const QString ada = QStringLiteral("user-ada");
const QString demo = QStringLiteral("org-demo");

// A message as chat rooms see them: a sender, two reactions, an attachment, a reply and mentions.
const QByteArray benchMessage =
    R"({"id":"6650a1f0c2e4b7a1d3f90001","conversationId":"6650a1f0c2e4b7a1d3f80001","seq":4711,)"
    R"("sender":{"id":"user-grace","name":"Grace Hopper","avatarUrl":"https://cdn.example.com/a/grace.png"},)"
    R"("body":"Here is the draft for Thursday's review — comments welcome before noon, please. @Ada can you check the figures?",)"
    R"("clientMessageId":"0a1b2c3d4e5f60718293a4b5","replyToMessageId":"6650a1f0c2e4b7a1d3f90000","editedAt":null,)"
    R"("deleted":false,"reactions":[{"emoji":"👍","count":2,"userIds":["user-ada","user-alan"]},)"
    R"({"emoji":"🎉","count":1,"userIds":["user-alan"]}],)"
    R"("attachments":[{"id":"att-1","fileName":"review-draft.pdf","contentType":"application/pdf","size":482133}],)"
    R"("mentions":["user-ada"],"mentionsEveryone":false,"createdAt":"2024-05-01T08:30:05.250Z"})";

struct Round {
    double rate = 0;  // events per second
    double cpu = 0;   // CPU seconds of the client's process
};

// Takes its own copy, so sorting leaves the caller's list in round order. With an even count it
// picks the upper middle value instead of averaging: of 4 values, index 2, the third smallest.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// This clock adds up all threads of this process, but not other processes, so Node's work stays
// out of our figure.
double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The ticket comes in by value, so the coroutine frame holds its own copy. The lambda in main only
// calls this and is no coroutine itself, so the task does not depend on the lambda's captures
// staying alive.
QCoro::Task<QString> fixedTicket(QString ticket)
{
    co_return ticket;
}

// The server emits `events` messages to us; the time until the last one is decoded.
Round ourRound(const ServerHooks &hooks, const qint64 &decoded, int events)
{
    // The counter is never reset between rounds, so a round is measured by the difference: with
    // 20,000 events the second one runs from 20,000 to 40,000.
    const qint64 before = decoded;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    hooks.emitToUser(ada, QStringLiteral("message:new"), {QJsonDocument::fromJson(benchMessage).object()}, events);
    // decoded is a reference to main's counter, which the handler raises while events are
    // processed here; a copy would never change and the loop would run into the time limit.
    while (decoded - before < events) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (clock.elapsed() > 120000)
            qFatal("bench_realtime: events were lost");
    }
    // For example, 20,000 events in 0.5 s give a rate of 40,000. The CPU figure is the total for
    // the round; main divides it by the events.
    return {events / (double(clock.nsecsElapsed()) / 1e9), processCpuSeconds() - cpuBefore};
}

Round referenceRound(QProcess &node)
{
    node.write("round\n");
    // A wake-up may bring only part of a line, so this waits until a whole one is buffered. The
    // limit of 120 s applies to each wait, not to the round.
    while (!node.canReadLine())
        if (!node.waitForReadyRead(120000))
            qFatal("bench_realtime: the reference client failed");
    const QJsonObject line = QJsonDocument::fromJson(node.readLine()).object();
    return {line.value(QLatin1StringView("rate")).toDouble(), line.value(QLatin1StringView("cpu")).toDouble()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("app.info=false"));
    const QStringList args = app.arguments();
    const int events = args.size() > 1 ? args.at(1).toInt() : 20000;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 7;
    QTextStream out(stdout);

    DevServer server;
    if (!server.start())
        qFatal("bench_realtime: the stand-in server did not start:\n%s", qPrintable(server.output()));
    const ServerHooks hooks(server);

    // Ours: the whole path, SocketIOClient and Realtime into Message records.
    qint64 decoded = 0;
    QString lastId;
    Realtime::Handlers handlers;
    // The count goes up only after the record is read, so decoding falls inside the measured time.
    // The captured locals are declared before realtime and therefore outlive it.
    handlers.onEvent = [&decoded, &lastId](const QString &event, const QJsonArray &items) {
        if (event != RealtimeEvents::messageNew.name || items.isEmpty())
            return;
        const Message message = JSON::read<Message>(items.first());
        ++decoded;
        lastId = message.id;
    };
    const QString ticket = hooks.ticket(ada, demo);
    Realtime realtime(server.rootUrl(), demo, [ticket] { return fixedTicket(ticket); }, handlers);
    realtime.start();
    QElapsedTimer waited;
    waited.start();
    while (realtime.status() != Realtime::Status::connected && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (realtime.status() != Realtime::Status::connected)
        qFatal("bench_realtime: no connection");

    // The reference: socket.io-client in Node, connected as another user.
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("IVRA_BENCH_MESSAGE"), QString::fromUtf8(benchMessage));
    node.setProcessEnvironment(environment);
    // Node's error output goes straight to ours, which leaves its standard output for the lines
    // parsed here.
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral(IVRA_NODE), {QStringLiteral(IVRA_BENCH_DIR "/realtime_reference.mjs"),
                                           QStringLiteral(IVRA_DEVSERVER_DIR), server.rootUrl().toString(),
                                           QString::number(events)});
    while (!node.canReadLine())
        if (!node.waitForReadyRead(20000))
            qFatal("bench_realtime: the reference client did not connect");
    // The first line only signals that Node is ready. It must be consumed, or referenceRound would
    // take it for the first result.
    node.readLine();

    // A warm-up round each, then alternating rounds.
    ourRound(hooks, decoded, events);
    referenceRound(node);
    QList<double> ourRates, ourCpu, referenceRates, referenceCpu;
    for (int round = 0; round < rounds; ++round) {
        const Round ours = ourRound(hooks, decoded, events);
        const Round reference = referenceRound(node);
        ourRates.append(ours.rate);
        // Seconds per round become microseconds per event: 0.2 s over 20,000 events is 10.
        ourCpu.append(ours.cpu / events * 1e6);
        referenceRates.append(reference.rate);
        referenceCpu.append(reference.cpu / events * 1e6);
    }
    if (lastId != QStringLiteral("6650a1f0c2e4b7a1d3f90001"))
        qFatal("bench_realtime: wrong message decoded");
    node.closeWriteChannel();
    node.waitForFinished(10000);
    realtime.stop();

    // Each median is taken on its own, so a client's rate and CPU figure may come from different
    // rounds.
    const double rate = median(ourRates), referenceRate = median(referenceRates);
    const double cpu = median(ourCpu), referenceCpuMedian = median(referenceCpu);
    out << "realtime \"message:new\" events, " << events << " per round, median of " << rounds << " rounds\n";
    out << "                              events/s   client CPU us/event\n";
    out << QStringLiteral("  ours (Realtime -> Message)  %1   %2\n").arg(qRound64(rate), 8).arg(cpu, 8, 'f', 2);
    out << QStringLiteral("  socket.io-client (Node)     %1   %2\n")
               .arg(qRound64(referenceRate), 8)
               .arg(referenceCpuMedian, 8, 'f', 2);
    // Above 1 is better for us in the first ratio, below 1 in the second.
    out << QStringLiteral("  ratio ours / reference: %1 x the events per second, %2 x the CPU per event\n")
               .arg(rate / referenceRate, 0, 'f', 2)
               .arg(cpu / referenceCpuMedian, 0, 'f', 2);
    return 0;
}
