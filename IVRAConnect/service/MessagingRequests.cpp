#include "service/MessagingRequests.h"

namespace {

JSONValue emptyObject()
{
    return JSONValue::Object {};
}

QString membersPath(const QString &conversationId)
{
    return MessagingRequests::conversationPath(conversationId) + QStringLiteral("/members");
}

QString messagePath(const QString &messageId)
{
    return QStringLiteral("/messaging/messages/") + APIClient::segment(messageId);
}

} // namespace

QString MessagingRequests::conversationPath(const QString &conversationId)
{
    return QStringLiteral("/messaging/conversations/") + APIClient::segment(conversationId);
}

QString MessagingRequests::attachmentDownload(const QString &attachmentId)
{
    return QStringLiteral("/api/v1/messaging/attachments/") + APIClient::segment(attachmentId);
}

QCoro::Task<QList<Conversation>> MessagingRequests::conversations(APIClient &api)
{
    return api.get<QList<Conversation>>(QStringLiteral("/messaging/conversations"),
                                        {{QStringLiteral("limit"), QStringLiteral("100")}});
}

QCoro::Task<Conversation> MessagingRequests::conversation(APIClient &api, const QString &conversationId)
{
    return api.get<Conversation>(conversationPath(conversationId));
}

QCoro::Task<Conversation> MessagingRequests::openDirect(APIClient &api, const QString &userId)
{
    return api.post<Conversation>(QStringLiteral("/messaging/conversations/direct"),
                                  JSONValue::Object {{QStringLiteral("userId"), userId}});
}

QCoro::Task<Conversation> MessagingRequests::createGroup(APIClient &api, const QString &name,
                                                         const QStringList &memberIds)
{
    return api.post<Conversation>(QStringLiteral("/messaging/conversations/group"),
                                  JSONValue::Object {{QStringLiteral("name"), name},
                                                     {QStringLiteral("memberIds"), JSONValue::strings(memberIds)}});
}

QCoro::Task<Conversation> MessagingRequests::createChannel(APIClient &api, const NewChannel &channel)
{
    const QString visibility = channel.isPrivate ? QStringLiteral("private") : QStringLiteral("public");
    return api.post<Conversation>(QStringLiteral("/messaging/channels"),
                                  JSONValue::Object {{QStringLiteral("name"), channel.name},
                                                     {QStringLiteral("topic"), channel.topic},
                                                     {QStringLiteral("visibility"), visibility},
                                                     {QStringLiteral("memberIds"), JSONValue::strings(channel.memberIds)}});
}

QCoro::Task<Conversation> MessagingRequests::rename(APIClient &api, const QString &conversationId, const QString &name,
                                                    const std::optional<QString> &topic)
{
    JSONValue::Object body {{QStringLiteral("name"), name}};
    if (topic)
        body.insert(QStringLiteral("topic"), *topic);
    return api.patch<Conversation>(conversationPath(conversationId), body);
}

QCoro::Task<Conversation> MessagingRequests::setPhoto(APIClient &api, const QString &conversationId,
                                                      const QByteArray &bytes, const QByteArray &contentType)
{
    return api.upload<Conversation>(conversationPath(conversationId) + QStringLiteral("/photo"), bytes, contentType, {},
                                    QByteArrayLiteral("PUT"));
}

QCoro::Task<Conversation> MessagingRequests::removePhoto(APIClient &api, const QString &conversationId)
{
    return api.del<Conversation>(conversationPath(conversationId) + QStringLiteral("/photo"));
}

QCoro::Task<JSONValue> MessagingRequests::leave(APIClient &api, const QString &conversationId)
{
    return api.post<JSONValue>(conversationPath(conversationId) + QStringLiteral("/leave"), emptyObject());
}

QCoro::Task<JSONValue> MessagingRequests::remove(APIClient &api, const QString &conversationId)
{
    return api.del<JSONValue>(conversationPath(conversationId));
}

QCoro::Task<Conversation> MessagingRequests::addMembers(APIClient &api, const QString &conversationId,
                                                        const QStringList &userIds)
{
    return api.post<Conversation>(membersPath(conversationId),
                                  JSONValue::Object {{QStringLiteral("userIds"), JSONValue::strings(userIds)}});
}

QCoro::Task<Conversation> MessagingRequests::setRole(APIClient &api, const QString &conversationId,
                                                     const QString &userId, const QString &role)
{
    return api.patch<Conversation>(membersPath(conversationId) + QLatin1Char('/') + APIClient::segment(userId),
                                   JSONValue::Object {{QStringLiteral("role"), role}});
}

QCoro::Task<JSONValue> MessagingRequests::removeMember(APIClient &api, const QString &conversationId,
                                                       const QString &userId)
{
    return api.del<JSONValue>(membersPath(conversationId) + QLatin1Char('/') + APIClient::segment(userId));
}

QCoro::Task<QList<Conversation>> MessagingRequests::channels(APIClient &api)
{
    return api.get<QList<Conversation>>(QStringLiteral("/messaging/channels"));
}

QCoro::Task<Conversation> MessagingRequests::joinChannel(APIClient &api, const QString &channelId)
{
    return api.post<Conversation>(QStringLiteral("/messaging/channels/") + APIClient::segment(channelId)
                                      + QStringLiteral("/join"),
                                  emptyObject());
}

QCoro::Task<std::pair<QList<Message>, PageMeta>> MessagingRequests::messages(APIClient &api,
                                                                             const QString &conversationId,
                                                                             const MessagesPage &page)
{
    APIClient::Query query {{QStringLiteral("limit"), QString::number(page.limit)}};
    if (page.before)
        query.insert(QStringLiteral("before"), QString::number(*page.before));
    if (page.after)
        query.insert(QStringLiteral("after"), QString::number(*page.after));
    return api.page<QList<Message>>(conversationPath(conversationId) + QStringLiteral("/messages"), query);
}

QCoro::Task<Message> MessagingRequests::send(APIClient &api, const QString &conversationId, const JSONValue &fields)
{
    return api.post<Message>(conversationPath(conversationId) + QStringLiteral("/messages"), fields);
}

QCoro::Task<Message> MessagingRequests::edit(APIClient &api, const QString &messageId, const QString &body)
{
    return api.patch<Message>(messagePath(messageId), JSONValue::Object {{QStringLiteral("body"), body}});
}

QCoro::Task<Message> MessagingRequests::deleteMessage(APIClient &api, const QString &messageId)
{
    return api.del<Message>(messagePath(messageId));
}

QCoro::Task<Message> MessagingRequests::react(APIClient &api, const QString &messageId, const QString &emoji)
{
    return api.post<Message>(messagePath(messageId) + QStringLiteral("/reactions"),
                             JSONValue::Object {{QStringLiteral("emoji"), emoji}});
}

QCoro::Task<JSONValue> MessagingRequests::read(APIClient &api, const QString &conversationId, qint64 seq)
{
    return api.post<JSONValue>(conversationPath(conversationId) + QStringLiteral("/read"),
                               JSONValue::Object {{QStringLiteral("seq"), seq}});
}

QCoro::Task<Attachment> MessagingRequests::upload(APIClient &api, const QString &conversationId, const QString &name,
                                                  const QByteArray &data, const QString &contentType)
{
    return api.upload<Attachment>(conversationPath(conversationId) + QStringLiteral("/attachments"), data,
                                  contentType.toUtf8(), {{QStringLiteral("name"), name}}, QByteArrayLiteral("POST"));
}

QCoro::Task<JSONValue> MessagingRequests::deleteAttachment(APIClient &api, const QString &attachmentId)
{
    return api.del<JSONValue>(QStringLiteral("/messaging/attachments/") + APIClient::segment(attachmentId));
}

QCoro::Task<std::optional<QList<Message>>> MessagingRequests::search(APIClient &api, const QString &query)
{
    return api.get<std::optional<QList<Message>>>(QStringLiteral("/messaging/search"), {{QStringLiteral("q"), query}});
}

QCoro::Task<std::optional<MyStatus>> MessagingRequests::myStatus(APIClient &api)
{
    return api.get<std::optional<MyStatus>>(QStringLiteral("/messaging/status"));
}

QCoro::Task<MyStatus> MessagingRequests::setStatus(APIClient &api, const QString &choice)
{
    return api.put<MyStatus>(QStringLiteral("/messaging/status"), JSONValue::Object {{QStringLiteral("choice"), choice}});
}
