/*
 * Builds the requests of the messaging API as plain values: a method, a path, a query and a JSON
 * body, with nothing sent from here. Longer paths grow out of shorter ones: memberPath builds on
 * conversationPart, which builds on conversationPath. An id that goes into a path passes through
 * APIClient::segment first, whereas names, texts and search words travel in the body or the query.
 * Nothing is kept between calls, so they may come in any order.
 */
#include "service/MessagingRequests.h"

namespace {

const QString conversationsPath = QStringLiteral("/messaging/conversations");
const QString channelsPath = QStringLiteral("/messaging/channels");
const QString statusPath = QStringLiteral("/messaging/status");

// Gives leave and joinChannel an empty object to post; a default-made JSONValue would be null
// instead.
JSONValue emptyMessagingBody()
{
    return JSONValue::Object {};
}

// `rest` is appended as it stands, so an id must not be handed in unencoded. Conversation "c1"
// with "leave" gives "/messaging/conversations/c1/leave".
QString conversationPart(const QString &conversationId, const QString &rest)
{
    return MessagingRequests::conversationPath(conversationId) + u'/' + rest;
}

QString memberPath(const QString &conversationId, const QString &userId)
{
    // The literal ends in a slash, so the encoded user id follows directly: "c1" and "u2" give
    // "/messaging/conversations/c1/members/u2".
    return conversationPart(conversationId, QStringLiteral("members/")) + APIClient::segment(userId);
}

// A message is addressed by its own id alone, so edit, deleteMessage and react need no
// conversation id.
QString messagePath(const QString &messageId)
{
    return QStringLiteral("/messaging/messages/") + APIClient::segment(messageId);
}

} // namespace

QString MessagingRequests::conversationPath(const QString &conversationId)
{
    return conversationsPath + u'/' + APIClient::segment(conversationId);
}

QString MessagingRequests::attachmentDownload(const QString &attachmentId)
{
    // Names the same attachment as deleteAttachment, but counted from the server's root and so
    // with "/api/v1" in front. A change of the path must be made in both.
    return QStringLiteral("/api/v1/messaging/attachments/") + APIClient::segment(attachmentId);
}

// The limit is fixed and no cursor is sent, so a caller cannot ask for a further page through this
// request.
Endpoint MessagingRequests::conversations()
{
    return {Endpoint::Method::get, conversationsPath, {{QStringLiteral("limit"), QStringLiteral("100")}}, {}};
}

Endpoint MessagingRequests::conversation(const QString &conversationId)
{
    return {Endpoint::Method::get, conversationPath(conversationId), {}, {}};
}

Endpoint MessagingRequests::openDirect(const QString &userId)
{
    return {Endpoint::Method::post, conversationsPath + QStringLiteral("/direct"), {},
            JSONValue::Object {{QStringLiteral("userId"), userId}}};
}

// The name and the ids go out as given: nothing is trimmed, and empty or repeated ids are not
// filtered out here.
Endpoint MessagingRequests::createGroup(const QString &name, const QStringList &memberIds)
{
    const JSONValue::Object body {{QStringLiteral("name"), name}, {QStringLiteral("memberIds"), JSONValue::strings(memberIds)}};
    return {Endpoint::Method::post, conversationsPath + QStringLiteral("/group"), {}, body};
}

Endpoint MessagingRequests::createChannel(const NewChannel &channel)
{
    // The flag becomes a text, and since isPrivate starts as false, an untouched NewChannel asks
    // for a public channel. The topic is sent even when it is empty, unlike in rename, where it
    // can be left out.
    const JSONValue::Object body {
        {QStringLiteral("name"), channel.name},
        {QStringLiteral("topic"), channel.topic},
        {QStringLiteral("visibility"), channel.isPrivate ? QStringLiteral("private") : QStringLiteral("public")},
        {QStringLiteral("memberIds"), JSONValue::strings(channel.memberIds)},
    };
    return {Endpoint::Method::post, channelsPath, {}, body};
}

Endpoint MessagingRequests::rename(const QString &conversationId, const QString &name, const std::optional<QString> &topic)
{
    JSONValue::Object body {{QStringLiteral("name"), name}};
    // No topic and an empty topic differ: nullopt leaves the key out, so the request says nothing
    // about the topic, while an empty text is sent as "topic": "".
    if (topic)
        body.insert(QStringLiteral("topic"), *topic);
    return {Endpoint::Method::patch, conversationPath(conversationId), {}, body};
}

QString MessagingRequests::photoPath(const QString &conversationId)
{
    return conversationPart(conversationId, QStringLiteral("photo"));
}

Endpoint MessagingRequests::removePhoto(const QString &conversationId)
{
    return {Endpoint::Method::del, photoPath(conversationId), {}, {}};
}

Endpoint MessagingRequests::leave(const QString &conversationId)
{
    return {Endpoint::Method::post, conversationPart(conversationId, QStringLiteral("leave")), {}, emptyMessagingBody()};
}

// The path is the same as in conversation and rename, so the method alone tells a removal from a
// read or a change.
Endpoint MessagingRequests::remove(const QString &conversationId)
{
    return {Endpoint::Method::del, conversationPath(conversationId), {}, {}};
}

Endpoint MessagingRequests::addMembers(const QString &conversationId, const QStringList &userIds)
{
    return {Endpoint::Method::post, conversationPart(conversationId, QStringLiteral("members")), {},
            JSONValue::Object {{QStringLiteral("userIds"), JSONValue::strings(userIds)}}};
}

Endpoint MessagingRequests::setRole(const QString &conversationId, const QString &userId, const QString &role)
{
    return {Endpoint::Method::patch, memberPath(conversationId, userId), {},
            JSONValue::Object {{QStringLiteral("role"), role}}};
}

Endpoint MessagingRequests::removeMember(const QString &conversationId, const QString &userId)
{
    return {Endpoint::Method::del, memberPath(conversationId, userId), {}, {}};
}

Endpoint MessagingRequests::channels()
{
    return {Endpoint::Method::get, channelsPath, {}, {}};
}

Endpoint MessagingRequests::joinChannel(const QString &channelId)
{
    // The id follows the channels path here, not the conversations path that conversationPart
    // would give.
    return {Endpoint::Method::post, channelsPath + u'/' + APIClient::segment(channelId) + QStringLiteral("/join"), {},
            emptyMessagingBody()};
}

Endpoint MessagingRequests::messages(const QString &conversationId, const MessagesPage &page)
{
    // The limit is always sent; `before` and `after` are tested separately, each for being present
    // and not for its value, so a seq of 0 is sent too. A page with before = 120 and the default
    // limit asks for limit=50 and before=120.
    APIClient::Query query {{QStringLiteral("limit"), QString::number(page.limit)}};
    if (page.before)
        query.insert(QStringLiteral("before"), QString::number(*page.before));
    if (page.after)
        query.insert(QStringLiteral("after"), QString::number(*page.after));
    return {Endpoint::Method::get, conversationPart(conversationId, QStringLiteral("messages")), query, {}};
}

// `fields` becomes the body unchanged, so the caller must already have built the complete object.
Endpoint MessagingRequests::send(const QString &conversationId, const JSONValue &fields)
{
    return {Endpoint::Method::post, conversationPart(conversationId, QStringLiteral("messages")), {}, fields};
}

Endpoint MessagingRequests::edit(const QString &messageId, const QString &body)
{
    return {Endpoint::Method::patch, messagePath(messageId), {}, JSONValue::Object {{QStringLiteral("body"), body}}};
}

Endpoint MessagingRequests::deleteMessage(const QString &messageId)
{
    return {Endpoint::Method::del, messagePath(messageId), {}, {}};
}

Endpoint MessagingRequests::react(const QString &messageId, const QString &emoji)
{
    return {Endpoint::Method::post, messagePath(messageId) + QStringLiteral("/reactions"), {},
            JSONValue::Object {{QStringLiteral("emoji"), emoji}}};
}

Endpoint MessagingRequests::read(const QString &conversationId, qint64 seq)
{
    return {Endpoint::Method::post, conversationPart(conversationId, QStringLiteral("read")), {},
            JSONValue::Object {{QStringLiteral("seq"), seq}}};
}

QString MessagingRequests::attachmentsPath(const QString &conversationId)
{
    return conversationPart(conversationId, QStringLiteral("attachments"));
}

// Goes with attachmentsPath: the file's bytes take up the body, which leaves the query to carry
// the name.
APIClient::Query MessagingRequests::uploadQuery(const QString &name)
{
    return {{QStringLiteral("name"), name}};
}

Endpoint MessagingRequests::deleteAttachment(const QString &attachmentId)
{
    return {Endpoint::Method::del, QStringLiteral("/messaging/attachments/") + APIClient::segment(attachmentId), {}, {}};
}

// The text goes out as typed, blanks included and even when empty; a caller that wants it trimmed
// must do that first.
Endpoint MessagingRequests::search(const QString &query)
{
    return {Endpoint::Method::get, QStringLiteral("/messaging/search"), {{QStringLiteral("q"), query}}, {}};
}

Endpoint MessagingRequests::myStatus()
{
    return {Endpoint::Method::get, statusPath, {}, {}};
}

// The choice is not checked here. It should be a `value` from StatusChoices::offered, such as
// "on_leave", not the label shown for it.
Endpoint MessagingRequests::setStatus(const QString &choice)
{
    return {Endpoint::Method::put, statusPath, {}, JSONValue::Object {{QStringLiteral("choice"), choice}}};
}
