// GstMediaEngine: the engine's settings (audio, video, preview, mutes, views), the frames for the
// views, and what runs now as the settings ask.
#include "calls/gst/GstMediaEngine.h"

#include <QMetaObject>

#include "calls/VideoView.h"
#include "calls/gst/GstPeer.h"

using namespace MediaPipeline;

GstMediaEngine::GstMediaEngine(const MediaEngineConfig &config, MediaEngineDelegate *delegate, QObject *parent)
    : QObject(parent), m_config(config), m_delegate(delegate)
{
    // GStreamer has to be initialised before a pipeline is built.
    initGStreamer();
    m_testSources = qEnvironmentVariable("IVRA_MEDIA_TEST_SOURCES") == QLatin1StringView("1");
    // Blank entries are dropped and spaces trimmed: "a, ,b" gives "a" and "b".
    for (const QString &address : qEnvironmentVariable("IVRA_MEDIA_ICE_ADDRESSES").split(QLatin1Char(','))) {
        if (!address.trimmed().isEmpty())
            m_iceAddresses << address.trimmed();
    }
    m_windowWatch.setInterval(500);
    connect(&m_windowWatch, &QTimer::timeout, this, &GstMediaEngine::watchWindow);
    m_cameraCapture = std::make_unique<Capture>(this, VideoSourceType::camera);
    // Without a video type the capture has no preview branch, and onPipelineError does not report
    // its failures.
    m_microphoneCapture = std::make_unique<Capture>(this, std::nullopt);
    m_screenCapture = std::make_unique<Capture>(this, VideoSourceType::screen);
    {
        std::lock_guard lock(m_speakerMutex);
        m_speakerSink = speakerSink();
    }
}

GstMediaEngine::~GstMediaEngine()
{
    // Every pipeline stops before the members go; what the streaming threads posted is dropped
    // with this object.
    m_closing = true;
    // Each drop ends in a refresh, which m_closing has turned into a no-op; otherwise it could
    // start a source again during the teardown.
    dropConnection(Kind::screen, false);
    dropConnection(Kind::main, false);
    m_screenCapture->stop();
    m_cameraCapture->stop();
    m_microphoneCapture->stop();
}

MediaEngineFactory GstMediaEngine::factory()
{
    return [](const MediaEngineConfig &config, MediaEngineDelegate *delegate) -> std::unique_ptr<MediaEngine> {
        return std::make_unique<GstMediaEngine>(config, delegate);
    };
}

// Streaming threads read the tap without a lock, so it must be set before a source runs.
void GstMediaEngine::setFrameTap(FrameTap tap)
{
    m_tap = std::move(tap);
}

void GstMediaEngine::post(std::function<void()> work)
{
    // The call is queued even when made on the engine's own thread, so the work runs after the
    // current call has returned.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Keeps just the newest frame for each uid and source, with at most one delivery waiting. If three
// camera frames arrive before the GUI thread gets its turn, the first two are replaced and the
// third is drawn, so a busy GUI does not pile up images.
void GstMediaEngine::frameDecoded(quint64 uid, VideoSourceType source, QImage frame)
{
    std::lock_guard lock(m_frameMutex);
    m_pendingFrames[{uid, source}] = std::move(frame);
    if (!m_framesPosted) {
        m_framesPosted = true;
        post([this] { deliverFrames(); });
    }
}

void GstMediaEngine::deliverFrames()
{
    std::map<std::pair<quint64, VideoSourceType>, QImage> frames;
    {
        std::lock_guard lock(m_frameMutex);
        // Swapping keeps the lock short, and the views are drawn without it. The flag is cleared
        // under the same lock, so a frame that arrives during the drawing posts a new delivery.
        frames.swap(m_pendingFrames);
        m_framesPosted = false;
    }
    for (const auto &[key, frame] : frames) {
        Canvas canvas;
        if (key.first != 0)
            canvas = m_remoteCanvases.value(key.first);
        else if (const auto found = m_localCanvases.find(key.second); found != m_localCanvases.end())
            canvas = found->second;
        // The view pointer turns null when the widget is destroyed; the frame is then dropped.
        if (!canvas.view)
            continue;
        canvas.view->setMode(canvas.renderMode == RenderMode::fit ? VideoView::Mode::fit : VideoView::Mode::fill);
        canvas.view->setMirrored(canvas.mirrorMode == MirrorMode::enabled);
        canvas.view->setFrame(frame);
    }
}

void GstMediaEngine::previewSizeChanged(VideoSourceType source, QSize size)
{
    m_delegate->videoSizeChanged(source, 0, size);
}

void GstMediaEngine::onPipelineError(std::optional<VideoSourceType> source, quint64 serial)
{
    // Serial 0 stands for a local source, while other serials lead to a peer.
    if (serial == 0) {
        // A local video source failed: a window that went away, a camera unplugged.
        if (!source)
            return;
        const bool window = *source == VideoSourceType::screen && m_screenWindow;
        m_delegate->localVideoStateChanged(LocalVideoState::failed,
                                           window ? LocalVideoReason::windowClosed : LocalVideoReason::captureFailure,
                                           *source);
        return;
    }
    // The peer is looked up by serial because it may have gone since the error was posted. A
    // failed receiver is reported to its own connection's delegate; a failed sender is not
    // reported here.
    if (Peer *peer = peerBySerial(serial); peer && !peer->sending) {
        Connection *connection = connectionOf(peer->kind);
        if (connection && connection->delegate)
            connection->delegate->remoteVideoStateChanged(peer->uid, RemoteStreamState::failed,
                                                          RemoteStreamReason::internal);
    }
}

// Like the other switches, this just records the wish; refresh compares the wishes with what runs
// and makes the difference.
void GstMediaEngine::enableAudio()
{
    m_audioEnabled = true;
    refresh();
}

void GstMediaEngine::enableVideo()
{
    m_videoEnabled = true;
    refresh();
}

void GstMediaEngine::enableLocalVideo(bool enabled)
{
    m_localVideo = enabled;
    refresh();
}

void GstMediaEngine::startPreview()
{
    m_preview = true;
    refresh();
}

void GstMediaEngine::stopPreview()
{
    m_preview = false;
    refresh();
}

// Applies the mode to the main connection's present senders, not to the screen share's. No source
// or track opens or closes, so no refresh is needed.
void GstMediaEngine::setDualStreamMode(DualStreamMode mode)
{
    m_dualStreamMode = mode;
    if (m_main) {
        for (auto &[uid, peer] : m_main->senders)
            applyStream(peer.get());
    }
}

// Muting closes the senders' audio tracks but leaves the microphone running, so unmuting does not
// have to open the device again.
void GstMediaEngine::muteLocalAudioStream(bool mute)
{
    m_audioMuted = mute;
    refresh();
}

void GstMediaEngine::muteLocalVideoStream(bool mute)
{
    m_videoMuted = mute;
    refresh();
}

// The choice is recorded even outside a channel; inside one, sendWants follows for that member on
// the main connection.
void GstMediaEngine::muteRemoteAudioStream(quint64 uid, bool mute)
{
    if (mute)
        m_mutedAudio.insert(uid);
    else
        m_mutedAudio.remove(uid);
    if (m_main)
        sendWants(m_main.get(), uid);
}

void GstMediaEngine::muteRemoteVideoStream(quint64 uid, bool mute)
{
    if (mute)
        m_mutedVideo.insert(uid);
    else
        m_mutedVideo.remove(uid);
    if (m_main)
        sendWants(m_main.get(), uid);
}

void GstMediaEngine::setRemoteVideoStream(quint64 uid, StreamType streamType)
{
    if (streamType == StreamType::low)
        m_lowStreams.insert(uid);
    else
        m_lowStreams.remove(uid);
    if (m_main)
        sendWants(m_main.get(), uid);
}

void GstMediaEngine::setupLocalVideo(const VideoCanvas &canvas)
{
    m_localCanvases[canvas.sourceType] = {canvas.view, canvas.renderMode, canvas.mirrorMode};
    // Whether a view is set decides if the preview valve opens, hence the refresh.
    refresh();
}

MediaResult GstMediaEngine::setupRemoteVideo(const VideoCanvas &canvas)
{
    // Uid 0 means the local side in the frame table, so it cannot name a member. No refresh
    // follows, as deliverFrames looks the canvas up for each frame.
    if (canvas.uid == 0)
        return MediaError::invalidArgument;
    m_remoteCanvases.insert(canvas.uid, {canvas.view, canvas.renderMode, canvas.mirrorMode});
    return {};
}

void GstMediaEngine::refresh()
{
    if (m_closing)
        return;
    // Sources go first, because a sender's track opens only if its source is already running.
    refreshSources();
    for (Connection *connection : {m_main.get(), m_screen.get()}) {
        if (connection)
            refreshSenders(connection);
    }
}

void GstMediaEngine::refreshSources()
{
    // The camera needs both video switches, then either a preview or a channel that publishes it.
    // A preview alone therefore runs it before joining, while the microphone always needs the main
    // connection.
    const bool camera = m_videoEnabled && m_localVideo && (m_preview || (m_main && m_main->publishCamera));
    const bool microphone = m_audioEnabled && m_main && m_main->publishMicrophone;
    if (camera && !m_cameraCapture->running()) {
        // A failure is posted, not reported here, so the delegate is not called from inside the
        // setter that led to the refresh. The camera stays stopped, so the next refresh that wants
        // it tries again.
        if (!m_cameraCapture->start(cameraSource()))
            post([this] {
                m_delegate->localVideoStateChanged(LocalVideoState::failed, LocalVideoReason::captureFailure,
                                                   VideoSourceType::camera);
            });
    } else if (!camera) {
        m_cameraCapture->stop();
    }
    if (microphone && !m_microphoneCapture->running())
        m_microphoneCapture->start(microphoneSource());
    else if (!microphone)
        m_microphoneCapture->stop();
    const auto previewing = [this](VideoSourceType source) {
        const auto found = m_localCanvases.find(source);
        return found != m_localCanvases.end() && found->second.view != nullptr;
    };
    // This comes after the starts, since a new pipeline begins with its valve closed and
    // setPreview does nothing without a pipeline.
    m_cameraCapture->setPreview(previewing(VideoSourceType::camera));
    m_screenCapture->setPreview(previewing(VideoSourceType::screen));
}

void GstMediaEngine::refreshSenders(Connection *connection)
{
    for (auto &[uid, peer] : connection->senders) {
        bool video = false;
        bool audio = false;
        if (connection->kind == Kind::main) {
            // All four conditions must hold: a running, published and unmuted camera still sends
            // nothing to a member that does not want video.
            video = m_cameraCapture->running() && connection->publishCamera && !m_videoMuted && peer->wantVideo;
            audio = m_microphoneCapture->running() && connection->publishMicrophone && !m_audioMuted && peer->wantAudio;
        } else {
            video = m_screenCapture->running() && connection->publishScreen && peer->wantVideo;
        }
        // The flag is atomic because onSample reads it on the source's streaming thread; from its
        // next check on, the track gets buffers or is skipped.
        peer->video->open = video;
        if (peer->audio)
            peer->audio->open = audio;
        sendMedia(connection, uid, peer.get(), video, audio);
    }
}
