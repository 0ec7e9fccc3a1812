// Message list: a conversation of 10,000 messages (short and long texts, replies, several
// senders, a new day every few dozen messages, some with files and reactions, shown by simple
// stand-ins for those pieces), offscreen with fixed fonts. Prints the time to open the list at its
// newest messages, the per-frame times of scrolling it from the end to the start (each frame
// moves the list, makes and places the rows coming into view, and paints), the time a message
// arriving at the end or an own message sent and confirmed takes, and how much the process grew
// for the open list.
//   cmake --build build --target bench_messages && taskset -c 2 build/benchmarks/bench_messages [pixels per frame]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "ChatBench.h"
#include "chat/MessagesView.h"

namespace {

const int messageCount = 10'000;

using ChatBench::percentile;

Conversation conversation()
{
    Conversation c;
    c.id = QStringLiteral("c1");
    c.kind = ConversationKind::group;
    c.name = QStringLiteral("Launch plan");
    c.memberCount = 6;
    const QStringList names {"Me", "Grace Hopper", "Alan Turing", "Ada Lovelace", "Katherine Johnson", "Edsger Dijkstra"};
    QList<ConversationMember> members;
    for (int i = 0; i < names.size(); ++i)
        members.append({QStringLiteral("user-%1").arg(i), names.at(i), std::nullopt, QStringLiteral("member")});
    c.members = members;
    c.readCursors = QList<MemberRead> {{c.id, QStringLiteral("user-1"), messageCount - 20, std::nullopt},
                                       {c.id, QStringLiteral("user-2"), messageCount - 200, std::nullopt}};
    return c;
}

QList<Message> messages(const Conversation &c)
{
    QRandomGenerator random(7);
    const QString words = QStringLiteral(
        "the launch plan needs a final check of the numbers before Friday and someone should ask the design team "
        "about the new icons while we wait for the review of https://example.com/docs/launch-plan and the notes");
    QDateTime at(QDate(2023, 1, 2), QTime(8, 0), QTimeZone::systemTimeZone());
    QList<Message> list;
    int sender = 1;
    for (int i = 1; i <= messageCount; ++i) {
        Message m;
        m.id = QStringLiteral("m%1").arg(i);
        m.conversationId = c.id;
        m.seq = i;
        if (random.bounded(3) == 0)
            sender = random.bounded(6);
        m.sender = {QStringLiteral("user-%1").arg(sender), c.members->at(sender).name, std::nullopt};
        const int length = random.bounded(10) < 7 ? 8 + random.bounded(60) : 80 + random.bounded(words.size() - 80);
        m.body = words.left(length);
        if (i % 53 == 0)
            m.body += QStringLiteral(" @Grace Hopper");
        if (i % 53 == 0)
            m.mentions = QStringList {QStringLiteral("user-1")};
        if (i % 17 == 0 && i > 1)
            m.replyToMessageId = QStringLiteral("m%1").arg(i - 1 - random.bounded(std::min(i - 1, 30)));
        if (i % 29 == 0)
            m.attachments = {{QStringLiteral("a%1").arg(i), QStringLiteral("report.pdf"), QStringLiteral("application/pdf"), 120'000}};
        if (i % 11 == 0)
            m.reactions = {{QStringLiteral("👍"), 2, {QStringLiteral("user-1"), QStringLiteral("user-2")}}};
        if (i % 31 == 0)
            m.editedAt = at.addSecs(60);
        // A few minutes apart, now and then a pause, a new day every 40 or so.
        at = at.addSecs(i % 40 == 0 ? 86'400 : random.bounded(10) < 7 ? 60 + random.bounded(200) : 400 + random.bounded(3000));
        m.createdAt = at;
        list.append(m);
    }
    return list;
}

// Simple stand-ins for the reaction chips and the file chips, which other parts plug in.
MessageRowParts standIns()
{
    MessageRowParts parts;
    parts.reactions = [](MessageRow &row) {
        QString text;
        for (const Reaction &reaction : row.message().reactions)
            text += reaction.emoji + QLatin1Char(' ') + QString::number(reaction.count) + QStringLiteral("   ");
        auto *chips = new QLabel(text);
        chips->setFixedHeight(24);
        return chips;
    };
    parts.attachments = [](MessageRow &row) {
        auto *files = new QLabel(row.message().attachments.constFirst().fileName);
        files->setFixedSize(260, 50);
        files->setFrameShape(QFrame::StyledPanel);
        return files;
    };
    return parts;
}

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ChatBench::useFixedLook();
    const int step = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 40;

    ChatBench::Chat chat(std::make_shared<ChatBench::Transport>(), QStringLiteral("user-0"));
    ChatStore &store = chat.store;
    const Conversation group = conversation();
    store.add(group.id, messages(group));
    ImageCache images;
    ChatBench::Navigation navigation(&store, &images, group.id);

    // A first list warms up fonts, icons and styles, as an earlier screen would have.
    {
        MessagesView warm(&navigation);
        warm.setConversation(group);
        warm.setMessages(store.messages(group.id).mid(0, 50));
        warm.resize(720, 820);
        warm.show();
        settle();
    }
    settle();

    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    MessagesView view(&navigation);
    view.setRowParts(standIns());
    view.setConversation(group);
    view.setMessages(store.messages(group.id));
    quint64 shown = store.messagesRevision(group.id);
    // As the conversation view hands changes on: with the store's account of what changed.
    const auto follow = [&] {
        view.setMessages(store.messages(group.id), store.messagesChange(group.id, shown));
        shown = store.messagesRevision(group.id);
    };
    view.resize(720, 820);
    view.show();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    settle();
    const long after = residentKiB();
    const int rowsMade = view.liveRowCount();

    // Each frame moves the list by a step and paints: either what the window would repaint
    // (the strip that scrolled into view, and rows that changed), or, forced, the whole view.
    QScrollBar *bar = view.verticalScrollBar();
    int maximumRows = 0;
    const auto scroll = [&](bool whole) {
        QList<double> frames;
        bar->setValue(bar->maximum());
        settle();
        for (int value = bar->maximum();; value = std::max(0, value - step)) {
            timer.restart();
            bar->setValue(value);
            if (whole)
                view.viewport()->repaint();
            QCoreApplication::sendPostedEvents();
            frames.append(double(timer.nsecsElapsed()) / 1e6);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            maximumRows = std::max(maximumRows, view.liveRowCount());
            if (value == 0)
                break;
        }
        std::sort(frames.begin(), frames.end());
        return frames;
    };
    const QList<double> frames = scroll(false);
    const long scrolled = residentKiB();
    const QList<double> whole = scroll(true);

    // Messages arriving at the end while the list shows it: each one is laid out, followed and
    // painted, either what the window would repaint or, forced, the whole view.
    bar->setValue(bar->maximum());
    settle();
    const int buildsBefore = view.fullBuilds();
    int arrived = 0;
    const auto arrive = [&](bool whole) {
        QList<double> times;
        for (int i = 1; i <= 50; ++i) {
            Message m = store.messages(group.id).constLast();
            m.id = QStringLiteral("new-%1").arg(++arrived);
            m.seq += 1;
            m.createdAt = m.createdAt.addSecs(30);
            m.body = QStringLiteral("Arriving message %1").arg(arrived);
            timer.restart();
            store.add(group.id, {m});
            follow();
            QCoreApplication::processEvents();
            if (whole)
                view.viewport()->repaint();
            QCoreApplication::sendPostedEvents();
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        return times;
    };
    const QList<double> arrivals = arrive(false);
    const QList<double> wholeArrivals = arrive(true);

    // The user's own messages: each shows as pending, then the server's copy takes its place.
    QList<double> sends;
    for (int i = 1; i <= 50; ++i) {
        const Message last = store.messages(group.id).constLast();
        Message pending;
        pending.id = QStringLiteral("pending-%1").arg(i);
        pending.conversationId = group.id;
        pending.clientMessageId = QStringLiteral("client-%1").arg(i);
        pending.sender = {QStringLiteral("user-0"), QStringLiteral("Me"), std::nullopt};
        pending.body = QStringLiteral("My message %1").arg(i);
        pending.createdAt = last.createdAt.addSecs(20);
        pending.pending = true;
        Message confirmed = pending;
        confirmed.id = QStringLiteral("own-%1").arg(i);
        confirmed.seq = last.seq + 1;
        confirmed.pending = false;
        for (const Message &change : {pending, confirmed}) {
            timer.restart();
            store.add(group.id, {change});
            follow();
            QCoreApplication::processEvents();
            view.viewport()->repaint();
            sends.append(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(sends.begin(), sends.end());
    const int fullBuilds = view.fullBuilds() - buildsBefore;
    std::printf("opened %d messages at the newest and painted: %.1f ms (%d rows made)\n", messageCount, openMs, rowsMade);
    std::printf("scrolled %d px to the start in %lld frames of %d px (viewport %dx%d): p50 %.2f ms, p99 %.2f ms, "
                "max %.2f ms; at most %d rows made at once\n",
                view.contentHeight(), qlonglong(frames.size()), step, view.viewport()->width(),
                view.viewport()->height(), percentile(frames, 0.5), percentile(frames, 0.99), frames.last(),
                maximumRows);
    std::printf("the same, repainting the whole view every frame: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(whole, 0.5), percentile(whole, 0.99), whole.last());
    std::printf("a message arriving at the end, laid out and painted: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(arrivals, 0.5), percentile(arrivals, 0.99), arrivals.last());
    std::printf("the same, repainting the whole view: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(wholeArrivals, 0.5), percentile(wholeArrivals, 0.99), wholeArrivals.last());
    std::printf("an own message shown pending, then confirmed: p50 %.2f ms, max %.2f ms per change; "
                "%d of the %lld changes built the list from scratch\n",
                percentile(sends, 0.5), sends.last(), fullBuilds, qlonglong(arrivals.size() + wholeArrivals.size() + sends.size()));
    std::printf("resident memory: %.1f MiB before opening, +%.1f MiB open, +%.1f MiB after the scroll\n",
                double(before) / 1024, double(after - before) / 1024, double(scrolled - before) / 1024);
    return 0;
}
