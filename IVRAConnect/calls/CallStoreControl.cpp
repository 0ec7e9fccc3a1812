// CallStore: the controls of an open call (microphone, camera, guests, screen sharing) and remote
// control of a shared display, as host and as controller.
#include "calls/CallStore.h"

#include <QCoroTask>

#include "calls/RemoteInput.h"
#include "service/APIClient.h"
#include "service/CallRequests.h"

// Carries out the controls of the open call and remote control of a shared display, for the side
// that shares and the side that controls. Most requests return a call record that goes to
// update(), and most failures are shown through setProblem(). Granting control follows an order:
// startShare() records the display in m_shareDisplay, allowControl() needs it to name a
// controller, and controlInput() then accepts events from that user alone. Events in both
// directions must pass passes(), which turns down invalid ones and Escape.
bool CallStore::passes(const ControlEvent &event)
{
    if (!ControlRules::isValid(event))
        return false;
    // A remote Escape is never injected: Escape here belongs to the local user.
    if (const auto *key = std::get_if<ControlEvent::Key>(&event.value))
        return key->code != QLatin1StringView("Escape") && key->key != QLatin1StringView("Escape");
    return true;
}

void CallStore::toggleMute()
{
    // Before the media is live a press is dropped, so the view never shows a mute that the media
    // was not told of.
    if (!m_media || !m_view)
        return;
    m_view->muted = !m_view->muted;
    m_media->setMuted(m_view->muted);
    publishView();
}

void CallStore::toggleCamera()
{
    if (!m_media || !m_view || m_view->call.kind != QLatin1StringView("video"))
        return;
    m_view->cameraOff = !m_view->cameraOff;
    m_media->setCameraOff(m_view->cameraOff);
    publishView();
}

QCoro::Task<> CallStore::decideGuest(QString guestId, bool admit)
{
    if (!m_view)
        co_return;
    QPointer<CallStore> self(this);
    Endpoint decision = CallRequests::decideGuest(m_view->call.id, guestId, admit);
    try {
        const Call call = co_await ::call<Call>(m_api, std::move(decision));
        if (self)
            update(call);
    } catch (const std::exception &error) {
        if (self)
            setProblem(error, QString());
    }
}

QCoro::Task<int> CallStore::inviteGuests(QStringList emails)
{
    if (!m_view)
        co_return 0;
    // Unlike decideGuest(), this lets the request's error through to the caller; the 0 above means
    // that nothing was sent.
    const CallRequests::Invited reply =
        co_await ::call<CallRequests::Invited>(m_api, CallRequests::inviteGuests(m_view->call.id, emails));
    co_return int(reply.invited);
}

QCoro::Task<> CallStore::startShare(ShareSource source)
{
    if (!m_media || !m_mediaJoin || !m_view)
        co_return;
    const QString callId = m_view->call.id;
    // A share shown, or one still starting on this media, keeps a second one out.
    if (m_view->sharing || m_shareStarting == m_media.get())
        co_return;
    const std::shared_ptr<CallMedia> media = m_media;
    // Used only for comparison. The local reference keeps the media alive, so no newer media can
    // get the same address while this start is pending.
    m_shareStarting = media.get();
    QPointer<CallStore> self(this);
    try {
        co_await media->startShare(source, *m_mediaJoin);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (m_shareStarting == media.get())
            m_shareStarting = nullptr;
        setProblem(error, shareFailed);
        co_return;
    }
    if (!self) {
        media->stopShare();
        co_return;
    }
    // A newer call's media may have begun a share of its own meanwhile; its mark must stay.
    if (m_shareStarting == media.get())
        m_shareStarting = nullptr;
    if (m_media != media) {
        // The call closed or changed while the share came up.
        media->stopShare();
        co_return;
    }
    if (m_view)
        m_view->sharing = source;
    // Counts the new share towards the low camera streams and publishes the view.
    refresh();
    // Only a display can be controlled. For any other source m_shareDisplay stays empty, so
    // allowControl() does nothing and the server gets no notice.
    if (!source.isDisplay())
        co_return;
    m_shareDisplay = source.id;
    co_await shareNotice(callId, true);
}

QCoro::Task<> CallStore::stopShare()
{
    if (!m_media || !m_view || !m_view->sharing)
        co_return;
    const QString callId = m_view->call.id;
    m_media->stopShare();
    m_view->sharing.reset();
    refresh();
    if (!m_shareDisplay)
        co_return;
    // Cleared before the notice goes out, so that an approval still pending in allowControl()
    // finds no display and grants nothing.
    m_shareDisplay.reset();
    endControl();
    co_await shareNotice(callId, false);
}

QCoro::Task<> CallStore::shareNotice(QString callId, bool controllable)
{
    QPointer<CallStore> self(this);
    try {
        const std::optional<Call> call =
            co_await ::call<std::optional<Call>>(m_api, CallRequests::shareNotice(callId, controllable));
        if (self && call)
            update(*call);
    } catch (const std::exception &error) {
        // The local share state stands either way.
        qInfo("telling the server about a screen share failed: %s", error.what());
    }
}

void CallStore::controlInput(const ControlDelivery &delivery)
{
    // Input that arrives late, from a former controller or for an earlier call, is dropped without
    // an answer.
    if (!m_controlledBy || *m_controlledBy != delivery.fromUserId)
        return;
    if (!m_view || m_view->call.id != delivery.callId)
        return;
    if (!passes(delivery.event) || !m_host)
        return;
    m_host->input(delivery.event);
}

void CallStore::sendControl(const ControlEvent &event)
{
    // The connection may be gone before the store. Input is then dropped, not kept for later.
    if (!m_view || !passes(event) || !m_connection)
        return;
    const JSONValue payload = JSONValue::Object {{QStringLiteral("callId"), m_view->call.id},
                                                 {QStringLiteral("event"), JSONValue::fromJson(QJsonValue(event.toJson()))}};
    m_connection->signal(QStringLiteral("control:input"), payload);
}

QCoro::Task<> CallStore::controlRequest(ControlRequest request)
{
    if (!m_view)
        co_return;
    QPointer<CallStore> self(this);
    try {
        const Call call = co_await ::call<Call>(m_api, request(m_view->call.id));
        if (self)
            update(call);
    } catch (const std::exception &error) {
        if (self)
            setProblem(error, QString());
    }
}

QCoro::Task<> CallStore::requestControl()
{
    co_await controlRequest(&CallRequests::requestControl);
}

QCoro::Task<> CallStore::denyControl(QString userId)
{
    // Hands on the inner task without being a coroutine itself; the lambda owns its copy of userId
    // for as long as the request needs it.
    return controlRequest([userId](const QString &callId) { return CallRequests::denyControl(callId, userId); });
}

QCoro::Task<> CallStore::releaseControl()
{
    if (!m_view)
        co_return;
    // Control ends here at once, whatever the server answers.
    endControl();
    co_await controlRequest(&CallRequests::releaseControl);
}

QCoro::Task<> CallStore::allowControl(QString userId)
{
    if (!m_host || !m_shareDisplay)
        co_return;
    const quint32 display = *m_shareDisplay;
    if (!m_view)
        co_return;
    const QString callId = m_view->call.id;
    // Settled before the server hears of an approval, so that nobody is granted control that this
    // computer does not permit. requestAccess() is tried only when trusted() says no.
    if (!m_host->trusted() && !m_host->requestAccess()) {
        m_view->permission = MediaPermission::accessibility;
        m_view->problem = accessibilityProblem;
        publishView();
        co_return;
    }
    QPointer<CallStore> self(this);
    Call call;
    try {
        call = co_await ::call<Call>(m_api, CallRequests::approveControl(callId, userId));
    } catch (const std::exception &error) {
        if (self)
            setProblem(error, QString());
        co_return;
    }
    // The share may have stopped or moved while the server answered. With display 1 approved and
    // display 2 now shared, 1 differs from 2 and control is not taken up; an empty m_shareDisplay
    // differs as well.
    if (!self || m_shareDisplay != display || !m_view || m_view->call.id != callId)
        co_return;
    // An earlier controller goes first, so that one user at most has control and the host is not
    // started on top of a running session.
    endControl();
    m_controlledBy = userId;
    Q_EMIT controlledByChanged();
    // The people are empty until loaded, so the controller's name may not be known yet.
    const auto person = m_view->people.constFind(userId);
    const QString name = person != m_view->people.cend() ? person->name : QStringLiteral("Someone");
    m_host->start(display, name, [self] {
        // Later, not inside the host's own call: releasing stops the host.
        if (self)
            QMetaObject::invokeMethod(
                self, [self] { if (self) self->releaseControl(); }, Qt::QueuedConnection);
    });
    update(call);
}
