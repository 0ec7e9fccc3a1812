// Message-list speed: 1,000 messages arriving one by one into a conversation of 10,000 (new
// messages at the end, edits, late older ones, the server copies of pending placeholders), each
// placed by the conversation's timeline as the store does, against the plain rule (walk, replace
// or append, stable sort of the whole list), whose result it must equal; then a page of older
// messages merged at once, and the rows of the list. Best of several runs.
//   cmake --build build --target bench_chat && build/benchmarks/bench_chat
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "chat/ChatStore.h"
#include "chat/ChatText.h"
#include "chat/ChatTimeline.h"

namespace {

const QDateTime start(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());

Message confirmed(qint64 seq, int sender)
{
    Message m;
    m.id = QStringLiteral("6630a1f2c4b5d6e7f8%1").arg(seq, 8, 10, QLatin1Char('0'));
    m.conversationId = QStringLiteral("6630a1f2c4b5d6e7f8a9b0c1");
    m.seq = seq;
    m.sender = {QStringLiteral("user-%1").arg(sender), QStringLiteral("Colleague %1").arg(sender), std::nullopt};
    m.body = QStringLiteral("Message number %1 about the quarterly numbers").arg(seq);
    m.clientMessageId = QStringLiteral("%1").arg(seq, 24, 16, QLatin1Char('0'));
    // About 40 s apart, with a night every 600 messages.
    m.createdAt = start.addSecs(seq * 20 + (seq / 1200) * 40000);
    return m;
}

// The rule as written: a copy, one walk per message, and a stable sort of the whole list.
QList<Message> plainMerge(const QList<Message> &existing, const QList<Message> &incoming)
{
    QList<Message> work = existing;
    for (const Message &message : incoming) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < work.size(); ++i) {
            const Message &e = work.at(i);
            if (e.id == message.id
                || (e.pending && e.clientMessageId && message.clientMessageId && *e.clientMessageId == *message.clientMessageId)) {
                found = i;
                break;
            }
        }
        if (found >= 0)
            work[found] = message;
        else
            work.append(message);
    }
    const auto key = [](const Message &m) { return m.pending ? std::numeric_limits<qint64>::max() : m.seq; };
    std::stable_sort(work.begin(), work.end(), [&](const Message &a, const Message &b) { return key(a) < key(b); });
    return work;
}

struct Workload {
    QList<Message> base;
    QList<Message> arriving;
};

Workload workload()
{
    QRandomGenerator random(7);
    Workload w;
    // Even sequence numbers: room for late ones in between.
    for (qint64 i = 1; i <= 10000; ++i)
        w.base.append(confirmed(i * 2, int(i / 7 % 5)));
    QList<Message> pending;
    for (int p = 0; p < 3; ++p) {
        Message m = confirmed(0, 0);
        m.clientMessageId = QStringLiteral("feedfacefeedfacefeedfac%1").arg(p);
        m.id = QStringLiteral("pending-") + *m.clientMessageId;
        m.seq = 0;
        m.pending = true;
        pending.append(m);
    }
    w.base += pending;

    qint64 next = 20002;
    for (int i = 0; i < 1000; ++i) {
        const int kind = random.bounded(100);
        if (i % 333 == 0 && i / 333 < 3) {  // the server copy of a placeholder
            Message m = confirmed(next, 0);
            next += 2;
            m.clientMessageId = pending[i / 333].clientMessageId;
            w.arriving.append(m);
        } else if (kind < 70) {  // a new message at the end
            w.arriving.append(confirmed(next, random.bounded(5)));
            next += 2;
        } else if (kind < 90) {  // an edit or a reaction: same id and seq
            Message m = confirmed(2 * (1 + random.bounded(10000)), 1);
            m.body = QStringLiteral("edited");
            w.arriving.append(m);
        } else {  // an older message arriving late
            w.arriving.append(confirmed(2 * random.bounded(10000) + 1, random.bounded(5)));
        }
    }
    return w;
}

template <typename F>
double bestMs(int runs, F &&run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// A timeline of the list, built outside the timing.
ChatTimeline timelineOf(const QList<Message> &list)
{
    ChatTimeline timeline;
    timeline.merge(list);
    return timeline;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Workload w = workload();

    QList<Message> ours;
    QList<Message> plain;
    double oursMs = std::numeric_limits<double>::max();
    for (int run = 0; run < 5; ++run) {
        ChatTimeline timeline = timelineOf(w.base);
        oursMs = std::min(oursMs, bestMs(1, [&] {
            for (const Message &m : w.arriving)
                timeline.merge({m});
        }));
        ours = timeline.messages();
    }
    const double plainMs = bestMs(3, [&] {
        QList<Message> list = w.base;
        for (const Message &m : w.arriving)
            list = plainMerge(list, {m});
        plain = list;
    });
    if (ours != plain) {
        std::fprintf(stderr, "the merged lists differ\n");
        return 1;
    }
    // Step by step too, on a shorter run, and the store's plain rule on the way.
    {
        ChatTimeline a = timelineOf(w.base);
        QList<Message> b = w.base;
        for (const Message &m : w.arriving.mid(0, 200)) {
            a.merge({m});
            b = plainMerge(b, {m});
            if (a.messages() != b || ChatStore::merge(a.messages(), {m}) != b) {
                std::fprintf(stderr, "the merged lists differ after message %s\n", qPrintable(m.id));
                return 1;
            }
        }
    }

    // A page of 50 older messages, all at once.
    QList<Message> page;
    for (qint64 seq = -99; seq <= 0; seq += 2)
        page.append(confirmed(seq, 3));
    QList<Message> paged;
    double pageMs = std::numeric_limits<double>::max();
    for (int run = 0; run < 20; ++run) {
        ChatTimeline timeline = timelineOf(w.base);
        pageMs = std::min(pageMs, bestMs(1, [&] { timeline.merge(page); }));
        paged = timeline.messages();
    }
    if (paged != plainMerge(w.base, page)) {
        std::fprintf(stderr, "the page merged differently\n");
        return 1;
    }

    QList<ChatRow> rows;
    const double rowsMs = bestMs(20, [&] { rows = ChatLayout::rows(ours, QTimeZone::utc()); });

    const double n = double(w.arriving.size());
    std::printf("merge, one message at a time into %lld: %.1f µs per message (%.1f ms for %d)\n",
                qlonglong(w.base.size()), oursMs * 1000.0 / n, oursMs, int(n));
    std::printf("plain rule (walk and full stable sort):   %.1f µs per message (%.1f ms), same result\n",
                plainMs * 1000.0 / n, plainMs);
    std::printf("a page of %lld older messages at once: %.0f µs\n", qlonglong(page.size()), pageMs * 1000.0);
    std::printf("rows of %lld messages: %.2f ms (%.0f ns per message, %lld rows)\n", qlonglong(ours.size()), rowsMs,
                rowsMs * 1e6 / double(ours.size()), qlonglong(rows.size()));
    return 0;
}
