/*
 * Carries one call from joining its channel to leaving it and keeps the list of remote
 * participants the call window shows. `connect` creates the engine, sets it up, starts the join
 * and suspends on `m_joinWaiter` until success, failure or `leave` settles it. Engine callbacks
 * arrive on other threads, so each one queues its work to the GUI thread, where all shared state
 * is changed without locks. Those handlers update the order, account, video and audio tables, and
 * `changed` rebuilds the participant list from them. Most calls do nothing without an engine,
 * which exists only between `connect` and `leave`.
 */
#include "calls/ProviderMedia.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QtGlobal>
#include <utility>

#include "calls/SystemDevices.h"
#include "calls/VideoView.h"
#include "service/APIError.h"

Q_LOGGING_CATEGORY(lcProviderMedia, "app.media.provider")

namespace {

MediaDeviceType deviceType(MediaDevice::Kind kind)
{
    switch (kind) {
    case MediaDevice::Kind::microphone:
        return MediaDeviceType::audioRecording;
    case MediaDevice::Kind::speaker:
        return MediaDeviceType::audioPlayout;
    case MediaDevice::Kind::camera:
        return MediaDeviceType::videoCapture;
    }
    // Reached only by a value outside the enumerators; the switch has no default so that the
    // compiler can warn when a new kind is added.
    return MediaDeviceType::audioRecording;
}

// An operation that failed where nothing waits for its outcome.
void warnIfFailed(MediaResult result, const char *operation)
{
    if (!result)
        qCWarning(lcProviderMedia, "%s failed (%d)", operation, int(result.error()));
}

APIError callClosed()
{
    return APIError(0, QStringLiteral("CLIENT"), QStringLiteral("The call closed."));
}

} // namespace

// The access check starts as `captureAvailable`; `setAccessCheck` has to replace it before
// `connect`, which is where it is read.
ProviderMedia::ProviderMedia(MediaEngineFactory factory, QUrl relay, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_relay(std::move(relay)), m_access(&captureAvailable)
{
}

// Both waiters are failed so that a coroutine suspended in `connect` or `startShare` ends with an
// error instead of waiting forever. `std::exchange` empties the member before `fail` runs, so code
// resumed by it can't meet the old waiter again.
ProviderMedia::~ProviderMedia()
{
    // The engine goes first: destroying it stops every callback into this object and the share
    // connections' delegates.
    if (auto waiter = std::exchange(m_joinWaiter, nullptr))
        waiter->fail(callClosed());
    if (auto waiter = std::exchange(m_shareWaiter, nullptr))
        waiter->fail(callClosed());
    m_engine.reset();
}

bool ProviderMedia::captureAvailable(MediaDevice::Kind kind)
{
    // With the test sources no real device is needed, so the device list isn't consulted.
    if (qEnvironmentVariable("IVRA_MEDIA_TEST_SOURCES") == QLatin1StringView("1"))
        return true;
    return SystemDevices::instance().any(kind);
}

// Completes without suspending; it is a coroutine only to fit callers that await an answer.
QCoro::Task<bool> ProviderMedia::access(MediaDevice::Kind kind)
{
    co_return captureAvailable(kind);
}

// Linux asks nobody for capture access, so there is no pending answer that could grant a track
// later in the call: what is not allowed when joining stays unpublished.
bool ProviderMedia::allowed(MediaDevice::Kind kind) const
{
    // An empty check counts as a refusal, and calling an empty `std::function` would throw.
    return m_access && m_access(kind);
}

// Returns the permissions that were missing; a refused microphone or camera doesn't fail the call,
// it only leaves that track unpublished. Throws an `APIError` when there is no engine, when the
// join is refused or fails, or when the call is left meanwhile.
QCoro::Task<QList<MediaPermission>> ProviderMedia::connect(CallJoin join, bool camera)
{
    QList<MediaPermission> missing;
    const bool microphoneAllowed = allowed(MediaDevice::Kind::microphone);
    if (!microphoneAllowed)
        missing.append(MediaPermission::microphone);
    // A camera nobody asked for is neither checked nor reported as missing.
    const bool cameraAllowed = camera && allowed(MediaDevice::Kind::camera);
    if (camera && !cameraAllowed)
        missing.append(MediaPermission::camera);

    MediaEngineConfig config;
    config.appId = join.appId;
    config.channelProfile = ChannelProfile::communication;
    config.relay = m_relay;
    m_engine = m_factory ? m_factory(config, this) : nullptr;
    if (!m_engine)
        throw APIError(0, QStringLiteral("CLIENT"), QStringLiteral("Couldn't connect to the call."));

    m_engine->enableAudio();
    m_engine->enableVideo();
    if (cameraAllowed) {
        m_engine->setDualStreamMode(DualStreamMode::automatic);
        m_engine->startPreview();
    } else {
        // Only the local capture is switched off; video as such stays enabled because remote
        // pictures are still subscribed to below.
        m_engine->enableLocalVideo(false);
    }
    // Remembered for the whole call: `setCameraOff` does nothing when the call was joined without
    // a camera.
    m_cameraOn = cameraAllowed;
    // Kept so that `userInfoUpdated` can recognise this user's own share among the remote streams.
    m_screenAccount = join.screenUid;

    ChannelMediaOptions options;
    options.publishMicrophoneTrack = microphoneAllowed;
    options.publishCameraTrack = cameraAllowed;
    options.publishScreenTrack = false;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = ClientRole::broadcaster;
    options.channelProfile = ChannelProfile::communication;

    auto waiter = std::make_shared<PendingResult<quint64>>();
    // Recorded before the join starts, because `joinSucceeded` accepts a success only for the
    // waiter stored here.
    m_joinWaiter = waiter;
    const MediaResult result = m_engine->joinChannel(join.token, join.channel, join.uid, options,
                                             [this, waiter](const QString &, quint64 uid) {
                                                 handOver([this, waiter, uid] { joinSucceeded(waiter, uid); });
                                             });
    if (!result) {
        // The join never started, so no callback will settle this waiter; it is dropped only if it
        // is still the current one.
        if (m_joinWaiter == waiter)
            m_joinWaiter.reset();
        throw APIError(0, QStringLiteral("CLIENT"),
                       QStringLiteral("Couldn't connect to the call (%1).").arg(int(result.error())));
    }

    // The object can be destroyed while the coroutine is suspended, so `this` must not be touched
    // after the await until `self` has been checked.
    QPointer<ProviderMedia> self(this);
    co_await *waiter;
    // Left (or gone) between the join and this resumption.
    if (!self || !self->m_engine)
        throw callClosed();
    applyPreferredDevices();
    co_return missing;
}

void ProviderMedia::joinSucceeded(const std::shared_ptr<PendingResult<quint64>> &waiter, quint64 uid)
{
    // Ignores a success that comes too late: after `leave` or a failed connection the member is
    // empty, and after a new `connect` it holds another waiter. Either way this one was already
    // settled.
    if (m_joinWaiter != waiter)
        return;
    m_joinWaiter.reset();
    waiter->succeed(uid);
}

// Preferences are stored as display names, so each is looked up among the devices present now and
// the first match is selected. A name that matches nothing leaves the engine's own choice in
// place.
void ProviderMedia::applyPreferredDevices()
{
    const std::pair<MediaDevice::Kind, const std::optional<QString> *> kinds[] = {
        {MediaDevice::Kind::microphone, &preferred.microphone},
        {MediaDevice::Kind::speaker, &preferred.speaker},
        {MediaDevice::Kind::camera, &preferred.camera},
    };
    for (const auto &[kind, name] : kinds) {
        if (!*name)
            continue;
        for (const MediaDevice &device : devices(kind)) {
            if (device.name == **name) {
                selectDevice(device);
                break;
            }
        }
    }
}

void ProviderMedia::setMuted(bool muted)
{
    if (m_engine)
        m_engine->muteLocalAudioStream(muted);
}

void ProviderMedia::setCameraOff(bool off)
{
    if (!m_engine || !m_cameraOn)
        return;
    // Stops both the sending and the capture, so the camera itself is released while off; turning
    // it on again reverses both.
    m_engine->muteLocalVideoStream(off);
    m_engine->enableLocalVideo(!off);
}

// May be called at any stage, also while still joining or a second time. The share has to stop
// before the engine is reset, because `stopShare` needs the engine to leave its connection.
void ProviderMedia::leave()
{
    if (auto waiter = std::exchange(m_joinWaiter, nullptr))
        waiter->fail(callClosed());
    // A share still joining fails too; its join-success, should it come, finds no waiter.
    if (auto waiter = std::exchange(m_shareWaiter, nullptr))
        waiter->fail(callClosed());
    stopShare();
    if (m_engine) {
        m_engine->stopPreview();
        m_engine->leaveChannel();
        m_engine.reset();
    }
    m_participants.clear();
}

// Binds the view to one stream. The own camera is shown mirrored and filling the view, a shared
// screen is fitted so that nothing is cut off, and a remote stream follows its `fit` flag.
void ProviderMedia::render(const VideoTarget &target, VideoView *view)
{
    if (!m_engine)
        return;
    VideoCanvas canvas;
    canvas.view = view;
    if (std::holds_alternative<VideoTarget::LocalCamera>(target.value)) {
        canvas.uid = 0;
        canvas.renderMode = RenderMode::fill;
        canvas.mirrorMode = MirrorMode::enabled;
        m_engine->setupLocalVideo(canvas);
    } else if (std::holds_alternative<VideoTarget::LocalScreen>(target.value)) {
        canvas.uid = 0;
        canvas.sourceType = VideoSourceType::screen;
        canvas.renderMode = RenderMode::fit;
        m_engine->setupLocalVideo(canvas);
    } else {
        const auto &remote = std::get<VideoTarget::Remote>(target.value);
        canvas.uid = remote.uid;
        canvas.renderMode = remote.fit ? RenderMode::fit : RenderMode::fill;
        warnIfFailed(m_engine->setupRemoteVideo(canvas), "setupRemoteVideo");
    }
}

QList<MediaDevice> ProviderMedia::devices(MediaDevice::Kind kind) const
{
    QList<MediaDevice> result;
    if (!m_engine)
        return result;
    for (const DeviceInfo &info : m_engine->enumerateDevices(deviceType(kind))) {
        // An entry without an id can't be selected and one without a name can't be shown or
        // matched to a preference.
        if (info.deviceId.isEmpty() || info.deviceName.isEmpty())
            continue;
        result.append(MediaDevice {kind, info.deviceId, info.deviceName});
    }
    return result;
}

void ProviderMedia::selectDevice(const MediaDevice &device)
{
    if (m_engine)
        warnIfFailed(m_engine->setDevice(deviceType(device.kind), device.id), "setDevice");
}

std::optional<QString> ProviderMedia::currentDeviceId(MediaDevice::Kind kind) const
{
    if (!m_engine)
        return std::nullopt;
    const std::optional<DeviceInfo> info = m_engine->getDeviceInfo(deviceType(kind));
    if (!info || info->deviceId.isEmpty())
        return std::nullopt;
    return info->deviceId;
}

// Reaches only the participants listed at this moment, and leaves screens out so that shared text
// stays sharp. Someone whose video starts later isn't covered until the next call.
void ProviderMedia::useLowCameraStreams(bool low)
{
    if (!m_engine)
        return;
    for (const RemoteParticipant &participant : std::as_const(m_participants)) {
        if (!participant.isScreen() && participant.hasVideo)
            m_engine->setRemoteVideoStream(participant.uid, low ? StreamType::low : StreamType::high);
    }
}

QSize ProviderMedia::videoSize(quint64 uid) const
{
    // An unknown stream gives 0 by 0, not the -1 by -1 of a default `QSize`.
    return m_sizes.value(uid, QSize(0, 0));
}

// The engine's callbacks, on its threads: copy, hand over, then work.

void ProviderMedia::didJoinedOfUid(quint64 uid)
{
    handOver([this, uid] {
        // A repeated join report must not list the same user twice. The order of joining is the
        // order of the participants; who leaves and returns goes to the end.
        if (!m_order.contains(uid))
            m_order.append(uid);
        changed();
    });
}

void ProviderMedia::didOfflineOfUid(quint64 uid, OfflineReason)
{
    handOver([this, uid] {
        m_order.removeAll(uid);
        m_video.remove(uid);
        m_audio.remove(uid);
        changed();
    });
}

void ProviderMedia::didUserInfoUpdated(quint64 uid, const QString &userAccount)
{
    // The reference is valid only during the callback, so the queued work takes its own copy.
    handOver([this, uid, account = QString(userAccount)] { userInfoUpdated(uid, account); });
}

// An empty account forgets the stored one, and `changed` then asks the engine instead.
void ProviderMedia::userInfoUpdated(quint64 uid, const QString &account)
{
    if (account.isEmpty())
        m_accounts.remove(uid);
    else
        m_accounts.insert(uid, account);
    // This user's own share stream is never received.
    if (!account.isEmpty() && m_screenAccount && account == *m_screenAccount && m_engine) {
        m_engine->muteRemoteVideoStream(uid, true);
        m_engine->muteRemoteAudioStream(uid, true);
    }
    changed();
}

void ProviderMedia::applyState(QSet<quint64> &set, quint64 uid, RemoteStreamState state)
{
    switch (state) {
    case RemoteStreamState::starting:
    case RemoteStreamState::decoding:
        set.insert(uid);
        break;
    case RemoteStreamState::stopped:
    case RemoteStreamState::failed:
        set.remove(uid);
        break;
    // A frozen stream keeps its previous state, so a short stall doesn't make the picture vanish
    // from the participant list.
    case RemoteStreamState::frozen:
        break;
    }
}

void ProviderMedia::remoteVideoStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason)
{
    handOver([this, uid, state] {
        applyState(m_video, uid, state);
        changed();
    });
}

void ProviderMedia::remoteAudioStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason)
{
    handOver([this, uid, state] {
        applyState(m_audio, uid, state);
        changed();
    });
}

void ProviderMedia::videoSizeChanged(VideoSourceType, quint64 uid, QSize size)
{
    handOver([this, uid, size] {
        const auto known = m_sizes.constFind(uid);
        // The same size again changes nothing, so listeners aren't woken for it.
        if (known != m_sizes.constEnd() && *known == size)
            return;
        m_sizes.insert(uid, size);
        changed();
    });
}

void ProviderMedia::tokenPrivilegeWillExpire(const QString &)
{
    handOver([this] { onTokenWillExpire(); });
}

void ProviderMedia::connectionChanged(ConnectionState state, ConnectionReason)
{
    handOver([this, state] {
        // Matters only while a join is waiting; once joined, the waiter is gone and a failed
        // connection has no effect here.
        if (state != ConnectionState::failed)
            return;
        if (auto waiter = std::exchange(m_joinWaiter, nullptr))
            waiter->fail(APIError(0, QStringLiteral("CLIENT"), QStringLiteral("Couldn't connect to the call.")));
    });
}

void ProviderMedia::localVideoStateChanged(LocalVideoState state, LocalVideoReason, VideoSourceType sourceType)
{
    handOver([this, state, sourceType] {
        // `m_screen` is set only while a share is running, so a failure reported after `stopShare`
        // has cleared it isn't announced as an ended share.
        if (sourceType == VideoSourceType::screen && state == LocalVideoState::failed && m_screen)
            onShareEnded();
    });
}

// Rebuilds the whole list from the tables and notifies, so every handler that alters a table has
// to end with it.
void ProviderMedia::changed()
{
    QList<RemoteParticipant> list;
    for (quint64 uid : std::as_const(m_order)) {
        std::optional<QString> account;
        if (const auto known = m_accounts.constFind(uid); known != m_accounts.constEnd())
            account = *known;
        else if (m_engine)
            account = m_engine->getUserInfoByUid(uid);
        // A user whose account isn't known yet is left out but stays in `m_order`: uid 7 may join
        // unnamed, be skipped, and appear in its old place once `didUserInfoUpdated` brings the
        // account.
        if (!account || account->isEmpty())
            continue;
        list.append(RemoteParticipant {uid, *account, m_video.contains(uid), m_audio.contains(uid)});
    }
    m_participants = list;
    onChange();
}
