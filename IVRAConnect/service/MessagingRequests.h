// MessagingRequests: each request of the chat (conversations, members, messages, read marks,
// attachments, channels, own status and the message search): its method, path and body written
// once, with the record its reply carries. Ids go into paths as one encoded segment.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "service/APIClient.h"
#include "service/ChatRecords.h"
#include "service/Presence.h"

namespace MessagingRequests {

// What a new channel is made with.
struct NewChannel {
    QString name;
    QString topic;
    bool isPrivate = false;
    QStringList memberIds;
};

// Which page of a conversation's messages.
struct MessagesPage {
    std::optional<qint64> before;  // older than this seq
    std::optional<qint64> after;   // newer than this seq
    int limit = 50;
};

// "/messaging/conversations/<id>".
QString conversationPath(const QString &conversationId);
// The path from the REST host's root that serves an attachment's bytes to its readers.
QString attachmentDownload(const QString &attachmentId);

// GET "/messaging/conversations", the first 100.
QCoro::Task<QList<Conversation>> conversations(APIClient &api);
// GET "/messaging/conversations/<id>": the full record, members included.
QCoro::Task<Conversation> conversation(APIClient &api, const QString &conversationId);
// POST "/messaging/conversations/direct" {"userId"}: the direct conversation, made when missing.
QCoro::Task<Conversation> openDirect(APIClient &api, const QString &userId);
// POST "/messaging/conversations/group" {"name", "memberIds"}.
QCoro::Task<Conversation> createGroup(APIClient &api, const QString &name, const QStringList &memberIds);
// POST "/messaging/channels" {"name", "topic", "visibility", "memberIds"}.
QCoro::Task<Conversation> createChannel(APIClient &api, const NewChannel &channel);
// PATCH "/messaging/conversations/<id>" {"name"} and, when given, "topic".
QCoro::Task<Conversation> rename(APIClient &api, const QString &conversationId, const QString &name,
                                 const std::optional<QString> &topic);
// PUT ".../photo" with the picture's bytes; DELETE ".../photo".
QCoro::Task<Conversation> setPhoto(APIClient &api, const QString &conversationId, const QByteArray &bytes,
                                   const QByteArray &contentType);
QCoro::Task<Conversation> removePhoto(APIClient &api, const QString &conversationId);
// POST ".../leave" {}; DELETE "/messaging/conversations/<id>".
QCoro::Task<JSONValue> leave(APIClient &api, const QString &conversationId);
QCoro::Task<JSONValue> remove(APIClient &api, const QString &conversationId);

// POST ".../members" {"userIds"}.
QCoro::Task<Conversation> addMembers(APIClient &api, const QString &conversationId, const QStringList &userIds);
// PATCH ".../members/<userId>" {"role"}.
QCoro::Task<Conversation> setRole(APIClient &api, const QString &conversationId, const QString &userId,
                                  const QString &role);
// DELETE ".../members/<userId>"; the reply does not carry the conversation.
QCoro::Task<JSONValue> removeMember(APIClient &api, const QString &conversationId, const QString &userId);

// GET "/messaging/channels": the organization's public channels.
QCoro::Task<QList<Conversation>> channels(APIClient &api);
// POST "/messaging/channels/<id>/join" {}.
QCoro::Task<Conversation> joinChannel(APIClient &api, const QString &channelId);

// GET ".../messages" with "limit" and "before" or "after".
QCoro::Task<std::pair<QList<Message>, PageMeta>> messages(APIClient &api, const QString &conversationId,
                                                          const MessagesPage &page);
// POST ".../messages" with the fields of a new message.
QCoro::Task<Message> send(APIClient &api, const QString &conversationId, const JSONValue &fields);
// PATCH "/messaging/messages/<id>" {"body"}; DELETE it; POST ".../reactions" {"emoji"}.
QCoro::Task<Message> edit(APIClient &api, const QString &messageId, const QString &body);
QCoro::Task<Message> deleteMessage(APIClient &api, const QString &messageId);
QCoro::Task<Message> react(APIClient &api, const QString &messageId, const QString &emoji);
// POST ".../read" {"seq"}.
QCoro::Task<JSONValue> read(APIClient &api, const QString &conversationId, qint64 seq);

// POST ".../attachments" with the file's bytes, its name in the query.
QCoro::Task<Attachment> upload(APIClient &api, const QString &conversationId, const QString &name,
                               const QByteArray &data, const QString &contentType);
// DELETE "/messaging/attachments/<id>".
QCoro::Task<JSONValue> deleteAttachment(APIClient &api, const QString &attachmentId);

// GET "/messaging/search" {"q"}; null data is no messages.
QCoro::Task<std::optional<QList<Message>>> search(APIClient &api, const QString &query);

// GET and PUT "/messaging/status".
QCoro::Task<std::optional<MyStatus>> myStatus(APIClient &api);
QCoro::Task<MyStatus> setStatus(APIClient &api, const QString &choice);

} // namespace MessagingRequests
