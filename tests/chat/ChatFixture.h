// A chat store for tests: REST answered by a route table over the fake transport, the realtime
// connection replaced by a scripted one, time moved by hand, a fixed clock and idle source.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "chat/ChatStore.h"
#include "service/JSON.h"
#include "support/FakeIdleSource.h"
#include "support/FakeSessionConnection.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"

// The signed-in user of the test stores, and the colleague most chat tests talk to.
inline const QString ada = QStringLiteral("user-ada");
inline const QString grace = QStringLiteral("user-grace");

// Records and their JSON.
User chatUser(const QString &id, const QString &name);
Conversation chatConversation(const QString &id, ConversationKind kind = ConversationKind::group, qint64 unread = 0,
                              qint64 lastSeq = 0, qint64 lastReadSeq = 0);
ConversationMember chatMember(const QString &userId, const QString &name);
Message chatMessage(const QString &id, qint64 seq, const QString &sender = QStringLiteral("user-grace"),
                    const QString &conversationId = QStringLiteral("c1"));
Message chatPending(const QString &clientMessageId, const QString &conversationId = QStringLiteral("c1"));
// Messages written compactly: "a:5" (id a, seq 5), "a:5@x" (client message id x), a trailing "'"
// for a changed body; "p@x" a pending placeholder, "f@x" a failed one.
Message chatToken(const QString &text);
QList<Message> chatTokens(const QString &text);
QString chatDescribe(const QList<Message> &list);
QByteArray chatData(const QJsonValue &data);
QByteArray chatPage(const QList<Message> &messages, std::optional<bool> hasMore);
template <typename T>
QJsonValue chatJson(const T &value)
{
    return JSON::write(value);
}
QJsonObject chatObject(const JSONValue &value);

class ChatHarness {
public:
    explicit ChatHarness(bool withRealtime = true);
    ~ChatHarness();

    using Route = std::function<HTTPReply(const HTTPRequest &)>;
    // Answers "<METHOD> <path below /api/v1>" with the route; others get {"data": null}.
    void on(const QString &request, Route route);
    void on(const QString &request, const QByteArray &dataJson);
    void fail(const QString &request, int status);
    // The requests that reached the transport as "<METHOD> <path>?<query>".
    QStringList sentRequests() const;
    int countOf(const QString &request) const;
    QJsonObject bodyOf(const QString &request) const;  // of the last such request

    // Starts the store and the connection with a list of conversations and connects when asked;
    // waits for the list.
    void startWith(const QList<Conversation> &conversations, bool connect = true);
    void connect() { link->setStatus(Realtime::Status::connected); }
    void disconnect() { link->setStatus(Realtime::Status::disconnected); }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<FakeIdleSource> idle = std::make_shared<FakeIdleSource>();
    // The session's connection: the scripted one, or without realtime one that has no link.
    std::unique_ptr<SessionConnection> connection;
    // The scripted connection; none without realtime.
    FakeSessionConnection *link = nullptr;
    QDateTime now;
    User me;
    std::unique_ptr<ChatStore> store;
    QList<ChatNotice> notices;
    QList<qint64> totals;

private:
    QHash<QString, Route> m_routes;
};
