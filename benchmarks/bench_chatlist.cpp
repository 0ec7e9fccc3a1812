// Chat list scrolling: the conversation list over 1,000 conversations (directs with presence,
// groups, channels, unread badges, some photos), offscreen with fixed fonts, scrolled from top to
// bottom a frame at a time; each frame moves the list, lays it out and paints it. Prints the time
// to build the list, the per-frame times, and the time the list takes to follow new activity.
//   cmake --build build --target bench_chatlist && build/benchmarks/bench_chatlist [pixels per frame]
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>

#include "ChatBench.h"
#include "chat/ChatList.h"
#include "service/JSON.h"
#include "support/Images.h"

namespace {

const int conversationCount = 1000;

using ChatBench::percentile;

QList<Conversation> conversations()
{
    QRandomGenerator random(11);
    const QStringList first {"Grace", "Alan", "Ada", "Katherine", "Edsger", "Barbara", "Linus", "Margaret"};
    const QStringList last {"Hopper", "Turing", "Lovelace", "Johnson", "Dijkstra", "Liskov", "Torvalds", "Hamilton"};
    const QDateTime now = QDateTime::currentDateTime();
    QList<Conversation> list;
    for (int i = 0; i < conversationCount; ++i) {
        Conversation c;
        c.id = QStringLiteral("conv-%1").arg(i, 4, 10, QLatin1Char('0'));
        const int kind = i % 3;
        c.kind = kind == 0 ? ConversationKind::direct : kind == 1 ? ConversationKind::group : ConversationKind::channel;
        c.name = first.at(random.bounded(first.size())) + QLatin1Char(' ') + last.at(random.bounded(last.size()));
        if (c.kind == ConversationKind::direct)
            c.otherUserId = QStringLiteral("user-%1").arg(i);
        else if (c.kind == ConversationKind::channel)
            c.name = c.name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        if (c.kind == ConversationKind::channel && i % 7 == 0)
            c.visibility = QStringLiteral("private");
        if (i % 10 == 4)
            c.avatarUrl = QStringLiteral("/files/avatar-%1").arg(i % 40);
        if (i % 5 != 3) {
            c.lastMessageAt = now.addSecs(-qint64(i) * 1800 - random.bounded(900));
            c.lastMessagePreview = QStringLiteral("A message about the launch plan and the numbers for week %1, "
                                                  "with a few more words than fit")
                                       .left(20 + random.bounded(60));
        }
        c.unreadCount = i % 4 == 0 ? random.bounded(1, 140) : 0;
        c.memberCount = 2 + random.bounded(30);
        c.lastSeq = 200;
        c.lastReadSeq = 200 - c.unreadCount;
        list.append(c);
    }
    return list;
}

QCoro::Task<QByteArray> fetchPhoto(QString)
{
    co_return TestSupport::pngOf(QSize(96, 96), QColor(90, 140, 200));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ChatBench::useFixedLook();
    const int step = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 12;

    const QByteArray body = JSON::serialize(QJsonObject {{QStringLiteral("data"), JSON::write(conversations())}});
    ChatBench::Chat chat(std::make_shared<ChatBench::Transport>(QStringLiteral("/messaging/conversations"), body),
                         QStringLiteral("user-me"));
    ChatStore &store = chat.store;
    store.start();
    while (!store.conversations() && !store.conversationsError())
        QCoreApplication::processEvents();
    if (!store.conversations()) {
        std::fprintf(stderr, "the conversations did not load: %s\n", qPrintable(*store.conversationsError()));
        return 1;
    }
    // Presence for the direct conversations: a third each online, away, offline.
    for (int i = 0; i < conversationCount; i += 3)
        store.statusChanged({QStringLiteral("user-%1").arg(i), PresenceState(i / 3 % 3)});

    ImageCache images(fetchPhoto);
    ChatBench::Navigation navigation(&store, &images, QStringLiteral("conv-0042"));
    QElapsedTimer timer;
    timer.start();
    ChatList list(&navigation);
    list.resize(300, 860);
    list.show();
    QCoreApplication::processEvents();
    list.repaint();
    const double buildMs = double(timer.nsecsElapsed()) / 1e6;

    // The photos arrive before the timing starts, as after a while on screen.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();

    QListView *view = list.listView();
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    QList<double> frames;
    for (int value = 0; value <= bar->maximum(); value += step) {
        timer.restart();
        bar->setValue(value);
        QCoreApplication::sendPostedEvents();
        view->viewport()->repaint();
        frames.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(frames.begin(), frames.end());

    // New activity in a conversation far down: it moves to the top and the list follows.
    QList<double> updates;
    for (int i = 0; i < 50; ++i) {
        Conversation moved = store.conversations()->at(500 + i);
        moved.lastMessagePreview = QStringLiteral("Just now %1").arg(i);
        moved.lastMessageAt = QDateTime::currentDateTime();
        timer.restart();
        store.upsert(moved);
        QCoreApplication::sendPostedEvents();
        view->viewport()->repaint();
        updates.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(updates.begin(), updates.end());
    std::printf("list of %d conversations built and painted: %.1f ms\n", conversationCount, buildMs);
    std::printf("scrolled %d px in %lld frames of %d px (viewport %dx%d): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                bar->maximum(), qlonglong(frames.size()), step, view->viewport()->width(), view->viewport()->height(),
                percentile(frames, 0.5), percentile(frames, 0.99), frames.last());
    std::printf("a conversation moving to the top, the list following and painting: p50 %.2f ms, max %.2f ms\n",
                percentile(updates, 0.5), updates.last());
    store.stop();
    return 0;
}
