// The call store's operations for the calls screens: the history, conversations and scheduling.
#include "calls/CallStore.h"
#include "service/CallRequests.h"
#include "service/MessagingRequests.h"

QCoro::Task<QList<CallHistoryItem>> CallStore::history(int limit, std::optional<QDateTime> before)
{
    const auto items = co_await call<std::optional<QList<CallHistoryItem>>>(m_api, CallRequests::history(limit, before));
    // A reply that holds no list becomes an empty list, so the caller has one case to handle.
    // Nothing is caught here, so an exception from the request reaches whoever awaits the history.
    co_return items.value_or(QList<CallHistoryItem>());
}

QCoro::Task<Conversation> CallStore::conversation(QString conversationId)
{
    co_return co_await call<Conversation>(m_api, MessagingRequests::conversation(conversationId));
}

QCoro::Task<std::optional<Call>> CallStore::running(QString conversationId)
{
    co_return co_await call<std::optional<Call>>(m_api, CallRequests::running(conversationId));
}

QCoro::Task<QDateTime> CallStore::schedule(Conversation conversation, QString title, QDateTime start, int minutes,
                                           QStringList guests)
{
    // Both locals are taken before the first co_await, so the code after it no longer reads the
    // store, which may be gone by then. `api` is only a reference, so the client itself has to
    // outlive the coroutine.
    APIClient &api = m_api;
    const QString me = m_me;
    // The server's member list is the fresher one; without it, the record's own stands in.
    QList<ConversationMember> members = conversation.members.value_or(QList<ConversationMember>());
    try {
        const Conversation fetched = co_await ::call<Conversation>(api, MessagingRequests::conversation(conversation.id));
        // A reply without a member list keeps the stored one, while an empty list in the reply
        // replaces it.
        if (fetched.members)
            members = *fetched.members;
    } catch (const std::exception &error) {
        qInfo("scheduling with the conversation's stored members: %s", error.what());
    }
    CallRequests::Scheduled call {title, start, minutes, {}, guests};
    // Without a user nobody is left out.
    for (const ConversationMember &member : std::as_const(members))
        if (me.isEmpty() || member.userId != me)
            call.attendeeUserIds.append(member.userId);
    // The leading `::` is needed because the local variable `call` hides the function template of
    // that name.
    const CallRequests::ScheduledEvent event = co_await ::call<CallRequests::ScheduledEvent>(api, CallRequests::schedule(call));
    co_return event.start;
}
