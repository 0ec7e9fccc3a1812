// MessagingRequests: the messaging endpoints (conversations, members, messages, read marks,
// attachments, channels, the own status and the message search), each written once. Ids go into
// paths as one encoded segment.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "service/Endpoint.h"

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
// Where an attachment's bytes are served to its readers, from the server's root:
// "/api/v1/messaging/attachments/<id>".
QString attachmentDownload(const QString &attachmentId);

// GET /messaging/conversations?limit=100.
Endpoint conversations();
// GET /messaging/conversations/<id>: the full record, members included.
Endpoint conversation(const QString &conversationId);
// POST /messaging/conversations/direct {"userId"}: the direct conversation, made when missing.
Endpoint openDirect(const QString &userId);
// POST /messaging/conversations/group {"name", "memberIds"}.
Endpoint createGroup(const QString &name, const QStringList &memberIds);
// POST /messaging/channels {"name", "topic", "visibility": "private" or "public", "memberIds"}.
Endpoint createChannel(const NewChannel &channel);
// PATCH /messaging/conversations/<id> {"name"} and, when given, "topic".
Endpoint rename(const QString &conversationId, const QString &name, const std::optional<QString> &topic);
// Where a conversation's picture is put (PUT, the picture as the body).
QString photoPath(const QString &conversationId);
// DELETE /messaging/conversations/<id>/photo.
Endpoint removePhoto(const QString &conversationId);
// POST /messaging/conversations/<id>/leave {}.
Endpoint leave(const QString &conversationId);
// DELETE /messaging/conversations/<id>.
Endpoint remove(const QString &conversationId);

// POST /messaging/conversations/<id>/members {"userIds"}.
Endpoint addMembers(const QString &conversationId, const QStringList &userIds);
// PATCH /messaging/conversations/<id>/members/<userId> {"role"}.
Endpoint setRole(const QString &conversationId, const QString &userId, const QString &role);
// DELETE /messaging/conversations/<id>/members/<userId>; the reply does not carry the conversation.
Endpoint removeMember(const QString &conversationId, const QString &userId);

// GET /messaging/channels: the organization's public channels.
Endpoint channels();
// POST /messaging/channels/<id>/join {}.
Endpoint joinChannel(const QString &channelId);

// GET /messaging/conversations/<id>/messages?limit and "before" or "after" when given; read with
// APIClient::page.
Endpoint messages(const QString &conversationId, const MessagesPage &page);
// POST /messaging/conversations/<id>/messages with the fields of a new message.
Endpoint send(const QString &conversationId, const JSONValue &fields);
// PATCH /messaging/messages/<id> {"body"}.
Endpoint edit(const QString &messageId, const QString &body);
// DELETE /messaging/messages/<id>.
Endpoint deleteMessage(const QString &messageId);
// POST /messaging/messages/<id>/reactions {"emoji"}.
Endpoint react(const QString &messageId, const QString &emoji);
// POST /messaging/conversations/<id>/read {"seq"}.
Endpoint read(const QString &conversationId, qint64 seq);

// Where a file is attached (POST, the bytes as the body, the query of `uploadQuery`).
QString attachmentsPath(const QString &conversationId);
// {"name"}: the query of a new attachment.
APIClient::Query uploadQuery(const QString &name);
// DELETE /messaging/attachments/<id>.
Endpoint deleteAttachment(const QString &attachmentId);

// GET /messaging/search?q; null data is no messages.
Endpoint search(const QString &query);

// GET /messaging/status.
Endpoint myStatus();
// PUT /messaging/status {"choice"}.
Endpoint setStatus(const QString &choice);

} // namespace MessagingRequests
