// CallStore: the incoming side: which calls ring for this user, the ringing with its notice and
// tone, and declining.
#include "calls/CallStore.h"

#include "service/APIClient.h"
#include "service/CallRequests.h"
#include "service/MessagingRequests.h"
#include "service/ChatRecords.h"

// An invited user who has joined or declined no longer counts, and neither does the user who
// started the call.
bool CallStore::ringsMe(const Call &call) const
{
    return call.status == CallStatus::ringing && call.startedByUserId != m_me && call.invitedUserIds.contains(m_me)
        && !call.declinedUserIds.contains(m_me) && !call.connectedUserIds.contains(m_me);
}

void CallStore::updateIncoming(const Call &call)
{
    // m_ringingId is set as soon as ring() starts and m_ringing only once the details are loaded,
    // so both are checked to catch a call in either phase.
    const bool concernsRinging = (m_ringing && m_ringing->call.id == call.id) || m_ringingId == call.id;
    if (concernsRinging) {
        if (call.status == CallStatus::ended || call.connectedUserIds.contains(m_me) || call.declinedUserIds.contains(m_me))
            stopRinging();
        return;
    }
    // A new call stays silent while a call view is open, while another call rings, or if its id is
    // already in m_rung, so repeated updates do not start the ringing again.
    if (!m_view && !m_ringingId && !m_rung.contains(call.id) && ringsMe(call))
        ring(call);
}

void CallStore::ring(const Call &call)
{
    const QString id = call.id;
    m_rung.insert(id);
    m_ringingId = id;
    // m_ringTimeout is in seconds, so 30 gives 30000 ms. The handler zeroes m_ringWait first, so
    // that stopRinging() does not cancel a timer that has already fired.
    m_ringWait = m_timers->after(std::chrono::milliseconds(qint64(m_ringTimeout * 1000)), [this, id] {
        m_ringWait = 0;
        if (m_ringingId == id)
            stopRinging();
    });
    // Until the ringtone starts, stopping only has to cancel the timer; ringDetails() later puts a
    // fuller action in its place.
    m_ringStop = [this] {
        if (m_ringWait)
            m_timers->cancel(std::exchange(m_ringWait, 0));
    };
    ringDetails(call);
}

QCoro::Task<> CallStore::ringDetails(Call call)
{
    QPointer<CallStore> self(this);
    std::optional<Conversation> conversation;
    try {
        conversation = co_await ::call<std::optional<Conversation>>(m_api, MessagingRequests::conversation(call.conversationId));
    } catch (const std::exception &) {
        conversation.reset();
    }
    // During the await the store may have been destroyed, or the ringing stopped or passed to
    // another call. `self` has to be tested first, because m_ringingId belongs to the store.
    if (!self || m_ringingId != call.id)
        co_return;
    // The `call` argument dates from before the await, so the decision to go on ringing rests on
    // the current entry in m_open.
    const auto entry = m_open.constFind(call.conversationId);
    if (!conversation || entry == m_open.cend() || entry->id != call.id || entry->status == CallStatus::ended
        || !ringsMe(*entry)) {
        stopRinging();
        co_return;
    }
    const Call latest = *entry;
    const StopAction ringtone = m_sounds->ringtone();
    // This replaces the action set in ring(), so it has to cancel the timer as well as silence the
    // tone.
    m_ringStop = [this, ringtone] {
        if (m_ringWait)
            m_timers->cancel(std::exchange(m_ringWait, 0));
        if (ringtone)
            ringtone();
    };
    QString caller = QStringLiteral("Someone");
    for (const ConversationMember &member : conversation->members.value_or(QList<ConversationMember>())) {
        if (member.userId == latest.startedByUserId) {
            caller = member.name;
            break;
        }
    }
    m_ringing = Ringing {latest, conversation->name, conversation->avatarUrl, caller,
                         conversation->kind != ConversationKind::direct};
    Q_EMIT ringingChanged();
}

void CallStore::stopRinging()
{
    // The exchange empties m_ringStop before the action runs, so a second stop finds nothing to
    // do. The signal below goes out only if a notice was showing.
    if (const StopAction stop = std::exchange(m_ringStop, {}))
        stop();
    m_ringingId.reset();
    if (m_ringing) {
        m_ringing.reset();
        Q_EMIT ringingChanged();
    }
}

QCoro::Task<> CallStore::decline()
{
    if (!m_ringing)
        co_return;
    // The id is copied first because stopRinging() resets m_ringing.
    const QString callId = m_ringing->call.id;
    stopRinging();
    m_sounds->ended();
    co_await sendDecline(callId);
}

QCoro::Task<> CallStore::decline(QString callId)
{
    if (m_ringing && m_ringing->call.id == callId) {
        co_await decline();
        co_return;
    }
    co_await sendDecline(callId);
}

QCoro::Task<> CallStore::sendDecline(QString callId)
{
    QPointer<CallStore> self(this);
    try {
        // `self` guards the update after the await. A failed request is only logged and does not
        // bring the ringing back.
        const std::optional<Call> call = co_await ::call<std::optional<Call>>(m_api, CallRequests::decline(callId));
        if (self && call)
            update(*call);
    } catch (const std::exception &error) {
        qInfo("declining a call failed: %s", error.what());
    }
}
