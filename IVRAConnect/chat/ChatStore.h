// ChatStore: the chat of one signed-in user in one organization: conversations, the messages of
// each, unread counts, typing, read positions, presence, the own status and the notification
// count, fed by REST and by its own subscriptions on the session's realtime connection.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "chat/ChatBell.h"
#include "chat/ChatNotice.h"
#include "chat/ChatPresence.h"
#include "chat/ChatTimeline.h"
#include "service/APIClient.h"
#include "session/SessionConnection.h"
#include "service/AccountRecords.h"
#include "service/CallRecords.h"
#include "service/ChatEvents.h"
#include "service/ChatRecords.h"
#include "service/ControlEvent.h"
#include "service/Endpoint.h"
#include "service/Timers.h"
#include "service/IdleTracker.h"
#include "service/MessagingRequests.h"
#include "service/Presence.h"

class ChatStore : public QObject {
    Q_OBJECT

public:
    using Status = Realtime::Status;

    // What tests replace; empty members get the real thing.
    struct Environment {
        std::shared_ptr<Timers> timers;
        std::shared_ptr<IdleSource> idleSource;
        std::function<QDateTime()> now;
    };

    // `connection` is the session's and outlives the store: the store sends its REST requests
    // through the connection's API client and hears its realtime events on it, and neither
    // starts nor stops it.
    ChatStore(SessionConnection &connection, User me, QString organizationId, Environment environment = {},
              QObject *parent = nullptr);
    ~ChatStore();

    // Loads the list, presence, own status and notification count, subscribes to the chat's
    // realtime events and starts the loops; returns at once.
    void start();
    // Ends the subscriptions, the loops and the typing expiries; a late task reports no notice
    // and no unread total for a session that is gone. The data stays.
    void stop();

    // Published state.
    Status status() const { return m_status; }
    bool everConnected() const { return m_everConnected; }
    const std::optional<QList<Conversation>> &conversations() const { return m_conversations; }
    const std::optional<QString> &conversationsError() const { return m_conversationsError; }
    // Conversations with a list of messages, and the paging state of those where a page said.
    QHash<QString, QList<Message>> messages() const;
    QList<Message> messages(const QString &conversationId) const;
    // Whether a list of messages is held for the conversation (from a page, an event or a send).
    bool holdsMessages(const QString &conversationId) const;
    QHash<QString, bool> hasOlder() const;
    // The count of the conversation's list changes, and what changed from that count to now;
    // nothing when that is not known (then compare the lists).
    quint64 messagesRevision(const QString &conversationId) const;
    std::optional<MessagesChange> messagesChange(const QString &conversationId, quint64 sinceRevision) const;
    const QHash<QString, QStringList> &typing() const { return m_typing; }
    const QHash<QString, QHash<QString, MemberRead>> &memberReads() const { return m_memberReads; }
    const QHash<QString, Conversation> &details() const { return m_details; }
    const QHash<QString, PresenceState> &presence() const { return m_presence.states(); }
    const std::optional<MyStatus> &myStatus() const { return m_presence.myStatus(); }
    qint64 bellCount() const { return m_bell.count(); }
    bool idle() const { return m_presence.idle(); }

    // The store's time, which the chat screens' delays use too.
    const std::shared_ptr<Timers> &timers() const { return m_timers; }
    QDateTime now() const { return m_now(); }
    const User &me() const { return m_me; }
    const QString &organizationId() const { return m_organizationId; }
    // Conversations opened and not closed as often; joined again after every connect.
    QSet<QString> open() const;

    // Set by the views and the application model; no side effects of their own.
    std::optional<QString> viewing() const { return m_viewing; }
    void setViewing(std::optional<QString> conversationId) { m_viewing = std::move(conversationId); }
    bool appActive() const { return m_appActive; }
    void setAppActive(bool active) { m_appActive = active; }

    // The conversation list.
    QCoro::Task<> refreshConversations();
    void upsert(const Conversation &conversation);
    // Keeps a conversation's full record, as a screen got it back from the server, in details.
    void setDetails(const Conversation &conversation);

    // Realtime events, reconnect and catch-up.
    void reconnected();
    // Fetches what came after the unbroken run of confirmed messages, page by page to the end;
    // throws the request's failure.
    QCoro::Task<> catchUp(QString conversationId);
    // Catches up, trying again a few times after a growing pause; when every try failed, the
    // conversation gets a problem text, which a later catch-up that succeeds clears.
    void retryCatchUp(const QString &conversationId);
    std::optional<QString> catchUpProblem(const QString &conversationId) const;
    void apply(const Activity &activity);
    void apply(const TypingEvent &event);
    void apply(const ReadUpdate &update);
    ChatNotice notice(const Conversation &conversation, const Activity &activity) const;

    // Presence, own status and idleness.
    QHash<QString, QString> directPeers() const;
    QStringList peopleOnScreen() const;
    QCoro::Task<> refreshPresence();
    void askStatus(const QStringList &userIds);
    QCoro::Task<> loadMyStatus();
    // Throws the request's failure and then changes nothing.
    QCoro::Task<> setStatus(QString choice);
    void statusChanged(const StatusUpdate &update);
    void checkIdle();

    // Unread counts, read marks, the notification count.
    qint64 totalUnread() const;
    void markRead(const QString &conversationId, qint64 seq);
    void refreshBell();
    void refreshBellSoon();

    // Message lists: ascending by seq, pending messages last, each in the order it entered. The
    // rule on plain lists; the store keeps each conversation in a ChatTimeline, which follows it.
    static QList<Message> merge(QList<Message> existing, const QList<Message> &incoming);
    void add(const QString &conversationId, const QList<Message> &incoming);
    // 24 lower-case hexadecimal digits from 12 secure random bytes.
    static QString newClientMessageId();

    // Sending and changing messages: over the connection while connected, else over REST.
    QCoro::Task<> send(QString conversationId, QString body, std::optional<Message> retry = std::nullopt,
                       std::optional<QString> replyTo = std::nullopt, QList<Attachment> attachments = {},
                       QStringList mentions = {});
    void discard(const Message &message);
    QCoro::Task<> edit(Message message, QString body);
    QCoro::Task<> remove(Message message);
    QCoro::Task<> react(Message message, QString emoji);
    void setTyping(const QString &conversationId, bool isTyping);
    void removeUpload(const QString &attachmentId);

    // Opening, paging, closing and forgetting conversations.
    QCoro::Task<> openConversation(QString conversationId);
    QCoro::Task<> loadOlder(QString conversationId);
    void closeConversation(const QString &conversationId);
    void forget(const QString &conversationId);

    // The chat screens' server operations (ChatStoreConversations.cpp). Each throws the request's
    // failure; a conversation the server returns is in the store before the operation ends.
    // The people directory, "q" as typed (none when empty), and the message search.
    QCoro::Task<QList<DirectoryPerson>> searchDirectory(QString query);
    QCoro::Task<QList<Message>> searchMessages(QString query);
    // A conversation's full record as the server has it; the store keeps nothing of it.
    QCoro::Task<Conversation> fetchConversation(QString conversationId);
    // Starting conversations: each puts the new one first in the list.
    QCoro::Task<Conversation> openDirect(QString userId);
    QCoro::Task<Conversation> createGroup(QString name, QStringList memberIds);
    QCoro::Task<Conversation> createChannel(MessagingRequests::NewChannel channel);
    // The organization's public channels, and joining one of them.
    QCoro::Task<QList<Conversation>> browseChannels();
    QCoro::Task<Conversation> joinChannel(QString channelId);
    // Changes of a group or channel; the record returned replaces the details and the list's.
    QCoro::Task<> rename(QString conversationId, QString name, std::optional<QString> topic);
    QCoro::Task<> setPhoto(QString conversationId, QByteArray bytes, QByteArray contentType);
    QCoro::Task<> removePhoto(QString conversationId);
    QCoro::Task<> addMembers(QString conversationId, QStringList userIds);
    QCoro::Task<> setMemberRole(QString conversationId, QString userId, QString role);
    // Removes the member, then reads the conversation again (the removal's reply does not say it).
    QCoro::Task<> removeMember(QString conversationId, QString userId);
    // Leaving and deleting; the conversation is then forgotten.
    QCoro::Task<> leaveConversation(QString conversationId);
    QCoro::Task<> deleteConversation(QString conversationId);
    // A file attached to the message being written, uploaded under `name`.
    QCoro::Task<Attachment> uploadAttachment(QString conversationId, QString name, QByteArray data,
                                             QString contentType);
    // An attachment's bytes, read with the user's authorization; and where they are served.
    QCoro::Task<QByteArray> downloadAttachment(QString attachmentId);
    QString attachmentURL(const QString &attachmentId) const;

    // The notification list of the bell (ChatStoreConversations.cpp): the page after `after`,
    // marking one notification (or, without an id, all) read, after which the bell counts again,
    // and the list's page on the web.
    QCoro::Task<std::pair<QList<NotificationItem>, PageMeta>> notifications(int limit, std::optional<QString> after,
                                                                            bool unreadOnly);
    QCoro::Task<> markNotificationsRead(std::optional<QString> notificationId);
    QUrl notificationsPage() const;

    static constexpr double requestTimeout = 10.0;  // seconds, for every acknowledged request

Q_SIGNALS:
    void connectionStatusChanged(Realtime::Status status);
    void conversationsChanged();
    void conversationsErrorChanged();
    // Each change of a conversation's list; messagesChange says what it did.
    void messagesChanged(const QString &conversationId);
    void catchUpProblemChanged(const QString &conversationId);
    void hasOlderChanged(const QString &conversationId);
    void typingChanged(const QString &conversationId);
    void memberReadsChanged(const QString &conversationId);
    void detailsChanged(const QString &conversationId);
    void presenceChanged();
    void myStatusChanged();
    void bellCountChanged(qint64 count);
    // The sum of the unread counts may have changed.
    void totalUnreadChanged(qint64 total);
    // Unseen activity worth a notification; only while started.
    void noticed(const ChatNotice &notice);

private:
    // Subscribes to the chat's events and the connection's status.
    void subscribe();
    bool connected() const;
    void setConnectionStatus(Status status);
    void setConversations(QList<Conversation> conversations);
    // The conversation's timeline, made when missing; the caller announces its change.
    ChatTimeline &timelineFor(const QString &conversationId);
    void setHasOlder(const QString &conversationId, bool value);
    void setMyStatus(std::optional<MyStatus> status);
    void removeTyping(const QString &conversationId, const QString &userId);
    void upsertQuietly(const Conversation &conversation);
    // A record a change returned: into the details, then first in the list.
    void keepChanged(const Conversation &conversation);
    void received(const Message &message);
    void storeMemberRead(const MemberRead &read);
    Message placeholder(const QString &conversationId, const QString &body, const QString &clientMessageId,
                        const std::optional<QString> &replyTo, const QList<Attachment> &attachments,
                        const QStringList &mentions) const;

    // Tasks started and left to run; none of them throws.
    QCoro::Task<> startPresenceThenStatus(quint64 generation);
    QCoro::Task<> askPresence(QStringList userIds);
    QCoro::Task<> noticeAfterRefresh(Activity activity);
    // Asks for the conversation's live events while connected; a refusal changes nothing. What
    // is posted from then on comes as events, so loading after it misses nothing.
    QCoro::Task<> joinLive(QString conversationId);
    QCoro::Task<> joinAndCatchUp(QString conversationId);
    QCoro::Task<> catchUpAttempt(QString conversationId, quint64 generation, int attempt);
    void setCatchUpProblem(const QString &conversationId, const std::optional<QString> &problem);
    QCoro::Task<> loadNewest(QString conversationId);
    qint64 unbrokenSeq(const QString &conversationId) const;
    // Ends the change of the conversation's list and tells of it.
    void announceMessages(const QString &conversationId);
    QCoro::Task<> fetchBell();
    QCoro::Task<> postRead(QString conversationId, qint64 seq);
    QCoro::Task<> deleteUpload(QString attachmentId);
    void callNotify(const ChatNotice &notice);

    // A delayed call of the store's own; stop() ends every one still pending.
    Timers::Id later(std::chrono::milliseconds delay, std::function<void()> callback);
    void cancelTimer(Timers::Id id);

    // The presence and idle loops; a pass of an older generation (before a stop) does nothing.
    bool loopAlive(quint64 generation) const;
    void idlePass(quint64 generation);
    QCoro::Task<> presencePass(quint64 generation);

    // A realtime request or its REST form, chosen once; both give the server's copy of the message.
    QCoro::Task<Message> changeMessage(QString event, JSONValue payload, Endpoint rest);
    QCoro::Task<Message> requestMessage(QString event, JSONValue payload);

    APIClient &m_api;
    const User m_me;
    const QString m_organizationId;
    std::shared_ptr<Timers> m_timers;
    std::function<QDateTime()> m_now;

    Status m_status = Status::connecting;
    bool m_everConnected = false;
    std::optional<QList<Conversation>> m_conversations;
    std::optional<QString> m_conversationsError;
    QHash<QString, ChatTimeline> m_timelines;
    quint64 m_messagesRevision = 0;  // the last revision given to a list; one count for all
    QHash<QString, quint64> m_catchUpGenerations;  // a newer catch-up ends the retries of an older one
    QHash<QString, QString> m_catchUpProblems;
    QHash<QString, QStringList> m_typing;
    QHash<QString, QHash<QString, MemberRead>> m_memberReads;
    QHash<QString, Conversation> m_details;
    ChatPresence m_presence;
    ChatBell m_bell;
    std::optional<QString> m_viewing;
    bool m_appActive = true;

    QPointer<SessionConnection> m_realtime;
    std::vector<SessionConnection::Subscription> m_subscriptions;
    QList<QMetaObject::Connection> m_connectionSignals;
    QHash<QString, int> m_open;  // conversation id -> how many views opened it
    QHash<QString, Timers::Id> m_typingTimers;
    QSet<Timers::Id> m_pendingTimers;
    bool m_running = false;
    quint64 m_loopGeneration = 0;
};
