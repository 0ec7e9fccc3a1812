// HistoryRig: a call store and a chat store over fake servers, with the call history served by a
// function of the request's query, and the entries its tests answer with.
#pragma once

#include <QJsonArray>
#include <QUrlQuery>

#include "CallRig.h"
#include "chat/ChatFixture.h"
#include "support/Wait.h"

namespace HistoryRigs {

inline const QDateTime base = QDateTime(QDate(2024, 5, 10), QTime(18, 0), QTimeZone::utc());

inline CallHistoryItem entry(const QString &id, const QDateTime &at, const QString &conversationId = QStringLiteral("dm-grace"),
                             bool missed = false, std::optional<qint64> duration = 30)
{
    CallHistoryItem item;
    item.id = id;
    item.conversationId = conversationId;
    item.kind = QStringLiteral("video");
    item.startedByUserId = QStringLiteral("user-grace");
    item.createdAt = at;
    item.missed = missed;
    item.durationSeconds = duration;
    return item;
}

// `count` entries a minute apart, newest first, ids "<prefix><n>".
inline QList<CallHistoryItem> entries(int count, const QString &prefix = QStringLiteral("h"), int from = 0)
{
    QList<CallHistoryItem> list;
    for (int n = from; n < from + count; ++n)
        list.append(entry(prefix + QString::number(n), base.addSecs(-60 * n)));
    return list;
}

inline HTTPReply historyReply(const QList<CallHistoryItem> &items)
{
    QJsonArray array;
    for (const CallHistoryItem &item : items)
        array.append(JSON::write(item));
    return FakeTransport::reply(200, data(array));
}

class HistoryRig {
public:
    explicit HistoryRig(bool enabled = true)
    {
        calls.on(QStringLiteral("GET /messaging/calls/config"), data(QJsonObject {{QStringLiteral("enabled"), enabled}}));
        TestSupport::awaitTask(calls.store->loadConfig());
        Conversation grace = chatConversation(QStringLiteral("dm-grace"), ConversationKind::direct);
        grace.name = QStringLiteral("Grace Hopper");
        grace.otherUserId = QStringLiteral("user-grace");
        Conversation launch = chatConversation(QStringLiteral("grp-launch"));
        launch.name = QStringLiteral("Launch plan");
        chat.startWith({grace, launch});
        // History requests go to `serve`; the rest to the call rig's routes.
        auto routed = calls.transport->handler;
        calls.transport->handler = [this, routed](const HTTPRequest &request) {
            if (keyOf(request) == QLatin1StringView("GET /messaging/calls/history")) {
                queries.append(QUrlQuery(request.url));
                return serve(QUrlQuery(request.url));
            }
            return routed(request);
        };
    }

    // The query of every history request, in order.
    QList<QUrlQuery> queries;
    std::function<HTTPReply(const QUrlQuery &)> serve = [](const QUrlQuery &) { return historyReply({}); };
    CallRig calls;
    ChatHarness chat;
    int shown = 0;
};

} // namespace HistoryRigs

using namespace HistoryRigs;
