#include "chat/ChatPresence.h"

#include <QSet>
#include <algorithm>

ChatPresence::ChatPresence(QString me, std::shared_ptr<IdleSource> idleSource)
    : m_me(std::move(me)), m_idleSource(std::move(idleSource))
{
}

QHash<QString, QString> ChatPresence::directPeers(const std::optional<QList<Conversation>> &conversations,
                                                  const QHash<QString, Conversation> &details) const
{
    QHash<QString, QString> peers;
    if (conversations)
        for (const Conversation &conversation : *conversations)
            if (conversation.kind == ConversationKind::direct && conversation.otherUserId)
                peers.insert(conversation.id, *conversation.otherUserId);
    for (const Conversation &conversation : details) {
        if (conversation.kind != ConversationKind::direct)
            continue;
        if (conversation.otherUserId) {
            peers.insert(conversation.id, *conversation.otherUserId);
            continue;
        }
        for (const ConversationMember &member : conversation.members.value_or(QList<ConversationMember> {})) {
            if (member.userId != m_me) {
                peers.insert(conversation.id, member.userId);
                break;
            }
        }
    }
    return peers;
}

QStringList ChatPresence::peopleOnScreen(const std::optional<QList<Conversation>> &conversations,
                                         const QHash<QString, Conversation> &details) const
{
    QSet<QString> ids;
    for (const QString &id : directPeers(conversations, details))
        ids.insert(id);
    for (const Conversation &conversation : details)
        for (const ConversationMember &member : conversation.members.value_or(QList<ConversationMember> {}))
            if (member.userId != m_me)
                ids.insert(member.userId);
    QStringList sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted.mid(0, questionLimit);
}

QStringList ChatPresence::unknown(const QStringList &userIds) const
{
    QStringList unknown;
    for (const QString &id : userIds)
        if (!m_states.contains(id))
            unknown.append(id);
    return unknown.mid(0, questionLimit);
}

bool ChatPresence::takeAnswer(const JSONValue &answer)
{
    const auto *object = answer.get<JSONValue::Object>();
    if (!object)
        return false;
    QHash<QString, QString> texts;
    for (auto it = object->cbegin(); it != object->cend(); ++it)
        if (const auto *text = it.value().get<QString>())
            texts.insert(it.key(), *text);
    const QHash<QString, PresenceState> states = StatusChoices::decode(texts);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        m_states.insert(it.key(), it.value());
    return !states.isEmpty();
}

bool ChatPresence::takeUpdate(const StatusUpdate &update)
{
    m_states.insert(update.userId, update.state);
    if (update.userId != m_me || !m_myStatus)
        return false;
    m_myStatus = MyStatus {m_myStatus->choice, update.state};
    return true;
}

void ChatPresence::setMyStatus(std::optional<MyStatus> status)
{
    m_myStatus = std::move(status);
}

void ChatPresence::statusSet(const MyStatus &status)
{
    m_myStatus = status;
    m_states.insert(m_me, status.state);
}

bool ChatPresence::checkIdle()
{
    return m_idleTracker.check(*m_idleSource);
}
