// CallStore: starting, answering and declining calls, connecting the open call's media, renewing
// its tokens, the heartbeat and leaving.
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

QCoro::Task<> CallStore::start(QString conversationId, QString title, QString kind)
{
    if (m_view)
        co_return;
    QPointer<CallStore> self(this);
    const Call call = co_await ::call<Call>(*m_api, CallRequests::start(conversationId, kind));
    if (!self)
        co_return;
    if (m_view) {
        // Another call was opened meanwhile; this one is only recorded.
        update(call);
        co_return;
    }
    openView(call, title, true);
    if (call.status == CallStatus::ringing && call.startedByUserId == m_me)
        m_ringbackStop = m_sounds->ringback();
    update(call);
    if (call.status == CallStatus::ringing && call.startedByUserId != m_me)
        co_await connect();
}

void CallStore::join(const Call &call, const QString &title, bool camera)
{
    if (m_view)
        return;
    openView(call, title, camera);
    connectInTask();
}

QCoro::Task<> CallStore::decline()
{
    if (!m_ringing)
        co_return;
    const QString callId = m_ringing->call.id;
    stopRinging();
    m_sounds->ended();
    QPointer<CallStore> self(this);
    try {
        const std::optional<Call> call = co_await ::call<std::optional<Call>>(*m_api, CallRequests::decline(callId));
        if (self && call)
            update(*call);
    } catch (const std::exception &) {
        // The ringing has stopped here already.
    }
}

QCoro::Task<> CallStore::decline(QString callId)
{
    if (m_ringing && m_ringing->call.id == callId) {
        co_await decline();
        co_return;
    }
    QPointer<CallStore> self(this);
    try {
        const std::optional<Call> call = co_await ::call<std::optional<Call>>(*m_api, CallRequests::decline(callId));
        if (self && call)
            update(*call);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> CallStore::connectInTask()
{
    co_await connect();
}

QCoro::Task<> CallStore::connect()
{
    if (!m_view)
        co_return;
    const QString id = m_view->call.id;
    if (m_connecting || m_media || m_failed == id)
        co_return;
    m_connecting = true;
    const std::shared_ptr<CallMedia> media(m_makeMedia());
    QPointer<CallStore> self(this);

    CallJoin join;
    try {
        join = co_await ::call<CallJoin>(*m_api, CallRequests::join(id));
    } catch (const std::exception &error) {
        media->leave();
        if (!self)
            co_return;
        m_failed = id;
        if (m_view) {
            m_view->liveAt.reset();
            setProblem(error, connectFailed);
        }
        m_connecting = false;
        co_return;
    }
    if (!self)
        co_return;
    if (!m_view || m_view->call.id != id) {
        // The window moved on while the server let this user in: leave there again, so that the
        // call does not count a participant who is not here.
        m_connecting = false;
        leaveOnServer(id);
        co_return;
    }

    media->onChange = [self] {
        if (self)
            self->refresh();
    };
    media->onTokenWillExpire = [self, id] {
        if (self)
            self->renew(id);
    };
    media->onShareEnded = [self] {
        if (self)
            self->stopShare();
    };
    const bool camera = join.call.kind == QLatin1StringView("video") && m_view->withCamera;

    QList<MediaPermission> missing;
    std::optional<QString> failure;
    try {
        missing = co_await media->connect(join, camera);
    } catch (const std::exception &error) {
        const auto *apiError = dynamic_cast<const APIError *>(&error);
        failure = apiError ? apiError->message : connectFailed;
    }
    if (failure) {
        media->leave();
        if (!self)
            co_return;
        m_failed = id;
        try {
            co_await ::call<JSONValue>(*m_api, CallRequests::leave(id));
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
        if (m_view) {
            m_view->problem = *failure;
            m_view->liveAt.reset();
            publishView();
        }
        m_connecting = false;
        co_return;
    }
    if (!self) {
        media->leave();
        co_return;
    }
    if (!m_view || m_view->call.id != id) {
        media->leave();
        m_connecting = false;
        co_return;
    }

    m_media = media;
    m_mediaJoin = join;
    update(join.call);
    if (m_view && m_view->call.id == id) {
        m_view->liveAt = now();
        m_sounds->connected();
        if (!missing.isEmpty()) {
            m_view->permission = missing.first();
            m_view->problem = permissionProblem(missing.first());
        }
        if (!m_view->withCamera)
            m_view->cameraOff = true;
        publishView();
    }
    m_connecting = false;
}

QCoro::Task<> CallStore::leaveOnServer(QString callId)
{
    try {
        co_await ::call<JSONValue>(*m_api, CallRequests::leave(callId));
    } catch (const std::exception &) {
    }
}

void CallStore::refresh()
{
    if (!m_media || !m_view)
        return;
    QList<RemoteParticipant> remote;
    for (const RemoteParticipant &participant : m_media->participants())
        if (!m_mediaJoin || participant.account != m_mediaJoin->screenUid)
            remote << participant;
    bool low = m_view->sharing.has_value();
    for (const RemoteParticipant &participant : std::as_const(remote))
        low = low || (participant.isScreen() && participant.hasVideo);
    m_media->useLowCameraStreams(low);
    m_view->remote = remote;
    publishView();
}

QCoro::Task<> CallStore::renew(QString callId)
{
    QPointer<CallStore> self(this);
    try {
        const CallJoin join = co_await ::call<CallJoin>(*m_api, CallRequests::join(callId));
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
        const Call call = co_await ::call<Call>(*m_api, CallRequests::heartbeat(callId));
        if (!self)
            co_return;
        update(call);
        if (call.status == CallStatus::active && m_media && !call.connectedUserIds.contains(m_me)) {
            const CallJoin join = co_await ::call<CallJoin>(*m_api, CallRequests::join(callId));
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

QCoro::Task<> CallStore::leave()
{
    if (!m_view)
        co_return;
    const Call call = m_view->call;
    close();
    m_sounds->ended();
    QPointer<CallStore> self(this);
    try {
        const std::optional<Call> reply = co_await ::call<std::optional<Call>>(*m_api, CallRequests::leave(call.id));
        if (self && reply)
            update(*reply);
    } catch (const std::exception &) {
        // The call is closed here already.
    }
}
