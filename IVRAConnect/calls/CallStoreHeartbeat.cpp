// CallStore: keeping the open call: the heartbeat, renewing the media's tokens, and closing the
// call when the server no longer has this user in it.
#include "calls/CallStore.h"

#include "service/APIClient.h"
#include "service/CallRequests.h"

namespace {

// The statuses with which the server says the call is gone or no longer open to this user.
bool refusesCall(const std::exception &error)
{
    const auto *apiError = dynamic_cast<const APIError *>(&error);
    return apiError && (apiError->status == 403 || apiError->status == 404 || apiError->status == 409);
}

} // namespace

QCoro::Task<> CallStore::renew(QString callId)
{
    QPointer<CallStore> self(this);
    try {
        const CallJoin join = co_await ::call<CallJoin>(m_api, CallRequests::join(callId));
        if (!self || !m_media || !m_view || m_view->call.id != callId)
            co_return;
        m_mediaJoin = join;
        m_media->renew(join);
    } catch (const std::exception &error) {
        // Only the call that was renewed closes; a refusal that comes late leaves a newer call be.
        if (self && refusesCall(error) && m_view && m_view->call.id == callId)
            close();
    }
}

void CallStore::beat(const QString &callId)
{
    stopHeartbeat();
    m_heartbeat = ++m_heartbeatLoops;
    const quint64 loop = m_heartbeat;
    m_heartbeatWait = m_timers->after(std::chrono::milliseconds(qint64(m_heartbeatInterval * 1000)),
                                      [this, loop, callId] {
                                          m_heartbeatWait = 0;
                                          heartbeatCycle(loop, callId);
                                      });
}

void CallStore::stopHeartbeat()
{
    m_heartbeat = 0;
    if (m_heartbeatWait)
        m_timers->cancel(std::exchange(m_heartbeatWait, 0));
}

QCoro::Task<> CallStore::heartbeatCycle(quint64 loop, QString callId)
{
    QPointer<CallStore> self(this);
    co_await heartbeatOnce(callId);
    // The next wait starts once this exchange is over, and only while the loop still runs.
    if (!self || m_heartbeat != loop)
        co_return;
    m_heartbeatWait = m_timers->after(std::chrono::milliseconds(qint64(m_heartbeatInterval * 1000)),
                                      [this, loop, callId] {
                                          m_heartbeatWait = 0;
                                          heartbeatCycle(loop, callId);
                                      });
}

QCoro::Task<> CallStore::heartbeatOnce(QString callId)
{
    QPointer<CallStore> self(this);
    try {
        const Call call = co_await ::call<Call>(m_api, CallRequests::heartbeat(callId));
        if (!self)
            co_return;
        update(call);
        if (call.status == CallStatus::active && m_media && !call.connectedUserIds.contains(m_me)) {
            const CallJoin join = co_await ::call<CallJoin>(m_api, CallRequests::join(callId));
            if (!self)
                co_return;
            update(join.call);
        }
    } catch (const std::exception &error) {
        // The view is read now, not when the request went out.
        if (self && refusesCall(error) && m_view && m_view->call.id == callId)
            close();
    }
}
