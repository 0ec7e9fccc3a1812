// CallStore: starting and answering calls, connecting the open call's media, and leaving.
#include "calls/CallStore.h"

#include "service/APIClient.h"
#include "service/CallRequests.h"

// Brings a call from the user's choice to live media and out again. start() and join() open the
// window's state; connect() then gets the server's admission, wires a fresh media object, connects
// it and passes it to goLive(), while leave() closes here first and tells the server afterwards.
// The store may be destroyed or the window may change during a request, so the tasks hold a
// QPointer to the store and their own reference to the media, and connect() compares the call id
// again before going live.
QCoro::Task<> CallStore::start(QString conversationId, QString title, QString kind)
{
    if (m_view)
        co_return;
    QPointer<CallStore> self(this);
    const Call call = co_await ::call<Call>(m_api, CallRequests::start(conversationId, kind));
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
    // The server may answer with a call that someone else started and that still rings; starting
    // then amounts to answering, so this side connects at once. A ringing call of this user's own
    // gets the ringback tone instead.
    if (call.status == CallStatus::ringing && call.startedByUserId != m_me)
        co_await connect();
}

void CallStore::join(const Call &call, const QString &title, bool camera)
{
    if (m_view)
        return;
    openView(call, title, camera);
    // Dropped, not awaited: a QCoro task starts at once and runs on without its handle, so join()
    // returns while the media is still connecting.
    connectInTask();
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
    // One attempt at a time, and none once media is there. A call that failed is not tried again,
    // so repeated calls of connect() cannot loop through join and failure.
    if (m_connecting || m_media || m_failed == id)
        co_return;
    m_connecting = true;
    const std::shared_ptr<CallMedia> media(m_makeMedia());
    QPointer<CallStore> self(this);

    const std::optional<CallJoin> join = co_await admit(id, media);
    if (!self)
        co_return;
    if (!join) {
        m_connecting = false;
        co_return;
    }
    // Wired before connecting, so no early callback is missed; refresh() ignores changes until
    // goLive() has set m_media.
    wire(*media, id);
    const std::optional<QList<MediaPermission>> missing = co_await connectMedia(id, media, *join);
    // A value, even an empty list, means that the media connected and must be left if nobody takes
    // it over. Without a value connectMedia() has left it already.
    if (!self) {
        if (missing)
            media->leave();
        co_return;
    }
    if (missing && m_view && m_view->call.id == id)
        goLive(media, *join, *missing);
    else if (missing)
        media->leave();
    m_connecting = false;
}

QCoro::Task<std::optional<CallJoin>> CallStore::admit(QString id, std::shared_ptr<CallMedia> media)
{
    QPointer<CallStore> self(this);
    std::optional<CallJoin> join;
    try {
        join = co_await ::call<CallJoin>(m_api, CallRequests::join(id));
    } catch (const std::exception &error) {
        media->leave();
        if (self) {
            m_failed = id;
            if (m_view) {
                m_view->liveAt.reset();
                setProblem(error, connectFailed);
            }
        }
        co_return std::nullopt;
    }
    if (self && (!m_view || m_view->call.id != id)) {
        // The window moved on while the server let this user in: leave there again, so that the
        // call does not count a participant who is not here.
        leaveOnServer(id);
        co_return std::nullopt;
    }
    co_return join;
}

void CallStore::wire(CallMedia &media, const QString &id)
{
    // The media can outlive the store, since waiting tasks share it; the QPointer turns late
    // callbacks into nothing.
    QPointer<CallStore> self(this);
    media.onChange = [self] {
        if (self)
            self->refresh();
    };
    media.onTokenWillExpire = [self, id] {
        if (self)
            self->renew(id);
    };
    media.onShareEnded = [self] {
        if (self)
            self->stopShare();
    };
}

QCoro::Task<std::optional<QList<MediaPermission>>> CallStore::connectMedia(QString id, std::shared_ptr<CallMedia> media,
                                                                           CallJoin join)
{
    QPointer<CallStore> self(this);
    // start() asks for the camera whatever the kind, so the kind decides here.
    const bool camera = join.call.kind == QLatin1StringView("video") && m_view && m_view->withCamera;
    std::optional<QString> failure;
    try {
        co_return co_await media->connect(join, camera);
    } catch (const std::exception &error) {
        const auto *apiError = dynamic_cast<const APIError *>(&error);
        failure = apiError ? apiError->message : connectFailed;
    }
    // The cleanup stands outside the handler because C++ allows no co_await inside a catch block;
    // hence the text saved in `failure`.
    media->leave();
    if (!self)
        co_return std::nullopt;
    m_failed = id;
    try {
        co_await ::call<JSONValue>(m_api, CallRequests::leave(id));
    } catch (const std::exception &error) {
        qInfo("leaving a call that failed to connect: %s", error.what());
    }
    if (self && m_view) {
        m_view->problem = *failure;
        m_view->liveAt.reset();
        publishView();
    }
    co_return std::nullopt;
}

void CallStore::goLive(std::shared_ptr<CallMedia> media, const CallJoin &join, const QList<MediaPermission> &missing)
{
    const QString id = m_view->call.id;
    m_media = std::move(media);
    m_mediaJoin = join;
    update(join.call);
    // update() may have closed or replaced the view, so it is checked again before the writes
    // below.
    if (!m_view || m_view->call.id != id)
        return;
    m_view->liveAt = now();
    m_sounds->connected();
    if (!missing.isEmpty()) {
        m_view->permission = missing.first();
        m_view->problem = permissionProblem(missing.first());
    }
    // Matches the media's start without camera, so that the first toggleCamera() turns it on.
    if (!m_view->withCamera)
        m_view->cameraOff = true;
    publishView();
}

QCoro::Task<> CallStore::leaveOnServer(QString callId)
{
    try {
        co_await ::call<JSONValue>(m_api, CallRequests::leave(callId));
    } catch (const std::exception &error) {
        qInfo("leaving a call on the server failed: %s", error.what());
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
    // Any screen on view lowers the camera streams: two remote cameras alone give false, and a
    // remote screen with video or a share from here gives true.
    bool low = m_view->sharing.has_value();
    for (const RemoteParticipant &participant : std::as_const(remote))
        low = low || (participant.isScreen() && participant.hasVideo);
    m_media->useLowCameraStreams(low);
    m_view->remote = remote;
    publishView();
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
        const std::optional<Call> reply = co_await ::call<std::optional<Call>>(m_api, CallRequests::leave(call.id));
        if (self && reply)
            update(*reply);
    } catch (const std::exception &error) {
        // The call is closed here already.
        qInfo("leaving a call on the server failed: %s", error.what());
    }
}
