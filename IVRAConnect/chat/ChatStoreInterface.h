// ChatStoreInterface: what the application model needs of the chat store of a signed-in session.
// The model's tests put a recording fake in its place.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "service/ChatRecords.h"
#include "service/Presence.h"

class APIClient;
class SessionConnection;
struct User;

// One unseen chat activity, as the chat store reports it.
struct ChatNotice {
    QString conversationId;
    QString title;
    std::optional<QString> subtitle;
    QString body;

    friend bool operator==(const ChatNotice &, const ChatNotice &) = default;
};

class ChatStoreInterface {
public:
    virtual ~ChatStoreInterface() = default;

    // Starts loading and the realtime connection; returns at once.
    virtual void start() = 0;
    // Ends the realtime connection and the loops; the data stays.
    virtual void stop() = 0;
    virtual void setAppActive(bool active) = 0;
    // The conversation on screen, if any.
    virtual std::optional<QString> viewing() const = 0;
    // The loaded messages of a conversation: by sequence number, pending ones last.
    virtual QList<Message> messages(const QString &conversationId) const = 0;
    // Marks the conversation read up to `seq` and tells the server.
    virtual void markRead(const QString &conversationId, qint64 seq) = 0;
    // The sum of the conversations' unread counts.
    virtual qint64 totalUnread() const = 0;
    virtual APIClient &api() const = 0;
    // Puts the conversation first in the list.
    virtual void upsert(const Conversation &conversation) = 0;
    // The unread count of the notification bell.
    virtual qint64 bellCount() const = 0;
    // The user's own status, once the server told it.
    virtual const std::optional<MyStatus> &myStatus() const = 0;
    // Sets the user's own status to one of the offered choices; throws the request's failure.
    virtual QCoro::Task<> setStatus(QString choice) = 0;

    // Set by the application model; the store calls them on the GUI thread.
    std::function<void(const ChatNotice &)> notify = [](const ChatNotice &) {};
    std::function<void(qint64)> unreadChanged = [](qint64) {};
    std::function<void()> onBellCount = [] {};
    std::function<void()> onMyStatus = [] {};
};

// Makes the chat store of a user in an organization over the session's connection (none: REST
// alone); it starts nothing yet.
using ChatStoreFactory = std::function<std::shared_ptr<ChatStoreInterface>(
    APIClient &api, const User &me, const QString &organizationId, SessionConnection *connection)>;
