#include "calls/GstMediaEngine.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QAudioDevice>
#include <QCameraDevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMetaObject>
#include <atomic>
#include <vector>

#include "calls/VideoView.h"
#include "calls/X11Displays.h"
#include "calls/X11Windows.h"

Q_LOGGING_CATEGORY(lcMedia, "app.media")

namespace {

// Payload types of the two codecs in every offer.
constexpr int videoPayload = 96;
constexpr int audioPayload = 97;
// Bits per second of the camera's stream, its low stream and a screen share.
constexpr int cameraBitrate = 1'000'000;
constexpr int lowBitrate = 150'000;
constexpr int screenBitrate = 2'000'000;
// Milliseconds the receiving side holds packets to put them in order.
constexpr int jitterLatency = 50;

void initGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// A text as a quoted value of a pipeline description.
QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1StringView("\\\\")).replace(QLatin1Char('"'), QLatin1StringView("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

GstElement *parse(const QString &description)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        qCWarning(lcMedia) << "pipeline:" << error->message;
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return nullptr;
    }
    // A single element comes back on its own.
    if (pipeline && !GST_IS_PIPELINE(pipeline)) {
        GstElement *wrapper = gst_pipeline_new(nullptr);
        gst_bin_add(GST_BIN(wrapper), pipeline);
        pipeline = wrapper;
    }
    return pipeline;
}

GstElement *byName(GstElement *pipeline, const char *name)
{
    // The bin keeps its children alive; the reference taken here is not needed.
    GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), name);
    if (element)
        gst_object_unref(element);
    return element;
}

bool hasProperty(gpointer object, const char *name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// The frame of a sample as an image that keeps the sample until the image is gone.
QImage imageOf(GstSample *sample)
{
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    struct Mapped {
        GstSample *sample;
        GstMapInfo map;
    };
    auto *mapped = new Mapped {gst_sample_ref(sample), {}};
    if (!gst_buffer_map(buffer, &mapped->map, GST_MAP_READ)) {
        gst_sample_unref(mapped->sample);
        delete mapped;
        return {};
    }
    int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    qsizetype offset = qsizetype(GST_VIDEO_INFO_PLANE_OFFSET(&info, 0));
    if (const GstVideoMeta *meta = gst_buffer_get_video_meta(buffer)) {
        stride = meta->stride[0];
        offset = qsizetype(meta->offset[0]);
    }
    return QImage(
        mapped->map.data + offset, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), stride,
        QImage::Format_RGBX8888,
        [](void *data) {
            auto *mapped = static_cast<Mapped *>(data);
            gst_buffer_unmap(gst_sample_get_buffer(mapped->sample), &mapped->map);
            gst_sample_unref(mapped->sample);
            delete mapped;
        },
        mapped);
}

}

namespace {

struct BusTag {
    GstMediaEngine *engine;
    int sourceType;
    quint64 serial;
};

void watchBus(GstMediaEngine *engine, GstElement *pipeline, int sourceType, quint64 serial)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                const auto *tag = static_cast<const BusTag *>(data);
                GError *error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                const QString text = QString::fromUtf8(error ? error->message : "");
                if (error)
                    g_error_free(error);
                qCWarning(lcMedia) << "media error:" << GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) << text;
                GstMediaEngine *engine = tag->engine;
                const int type = tag->sourceType;
                const quint64 serial = tag->serial;
                engine->post([engine, type, serial] { engine->onPipelineError(type, serial); });
            }
            // Nothing reads the bus otherwise: every message ends here.
            return GST_BUS_DROP;
        },
        new BusTag {engine, sourceType, serial}, [](gpointer data) { delete static_cast<BusTag *>(data); });
    gst_object_unref(bus);
}

void unwatchBus(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

}

// One track of a sender: the source pushes its raw buffers into `appsrc` while `open`.
struct Track {
    GstElement *appsrc = nullptr;
    std::atomic<bool> open {false};
};

// A local source: the microphone, the camera or the screen. Its raw buffers go to every open
// track of the senders; a video source also draws into the local view while previewing.
struct GstMediaEngine::Capture {
    GstMediaEngine *engine = nullptr;
    int sourceType = -1;  // 0 camera, 2 screen, -1 audio
    GstElement *pipeline = nullptr;
    GstElement *previewValve = nullptr;
    std::mutex mutex;
    std::vector<std::shared_ptr<Track>> tracks;
    QSize previewSize;  // the preview's streaming thread only

    Capture(GstMediaEngine *owner, int type) : engine(owner), sourceType(type) { }
    ~Capture() { stop(); }

    bool running() const { return pipeline != nullptr; }

    bool start(const QString &source)
    {
        stop();
        QString description = source
            + QStringLiteral(" ! tee name=t t. ! queue leaky=downstream max-size-buffers=2 max-size-bytes=0 "
                             "max-size-time=0 ! appsink name=out sync=false max-buffers=2 drop=true");
        if (sourceType >= 0)
            description += QStringLiteral(
                " t. ! queue leaky=downstream max-size-buffers=1 max-size-bytes=0 max-size-time=0 ! valve name=preview "
                "drop=true drop-mode=forward-sticky-events ! videoconvert ! video/x-raw,format=RGBx ! appsink name=view "
                "sync=false async=false max-buffers=1 drop=true");
        pipeline = parse(description);
        if (!pipeline)
            return false;
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &Capture::onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(byName(pipeline, "out")), &callbacks, this, nullptr);
        if (sourceType >= 0) {
            previewValve = byName(pipeline, "preview");
            GstAppSinkCallbacks view {};
            view.new_sample = &Capture::onPreview;
            gst_app_sink_set_callbacks(GST_APP_SINK(byName(pipeline, "view")), &view, this, nullptr);
        }
        watchBus(engine, pipeline, sourceType, 0);
        if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            stop();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (!pipeline)
            return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        unwatchBus(pipeline);
        gst_object_unref(pipeline);
        pipeline = nullptr;
        previewValve = nullptr;
    }

    void setPreview(bool on)
    {
        if (previewValve)
            g_object_set(previewValve, "drop", gboolean(!on), nullptr);
    }

    void add(const std::shared_ptr<Track> &track)
    {
        std::lock_guard lock(mutex);
        tracks.push_back(track);
    }

    void remove(const std::shared_ptr<Track> &track)
    {
        std::lock_guard lock(mutex);
        std::erase(tracks, track);
    }

    static GstFlowReturn onSample(GstAppSink *sink, gpointer data)
    {
        auto *capture = static_cast<Capture *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_FLUSHING;
        GstCaps *caps = gst_sample_get_caps(sample);
        GstBuffer *buffer = nullptr;
        const FrameTap &tap = capture->engine->frameTap();
        GstVideoInfo info;
        if (capture->sourceType >= 0 && tap.sent && gst_video_info_from_caps(&info, caps)) {
            // The tap may mark the frame: a copy of its own.
            buffer = gst_buffer_copy_deep(gst_sample_get_buffer(sample));
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
                tap.sent(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                         GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
                gst_buffer_unmap(buffer, &map);
            }
        } else {
            buffer = gst_buffer_copy(gst_sample_get_buffer(sample));
        }
        // Each sender's pipeline stamps the buffer with its own running time.
        GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
        GstSample *out = gst_sample_new(buffer, caps, nullptr, nullptr);
        {
            std::lock_guard lock(capture->mutex);
            for (const std::shared_ptr<Track> &track : capture->tracks) {
                if (track->open)
                    gst_app_src_push_sample(GST_APP_SRC(track->appsrc), out);
            }
        }
        gst_sample_unref(out);
        gst_buffer_unref(buffer);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    static GstFlowReturn onPreview(GstAppSink *sink, gpointer data)
    {
        auto *capture = static_cast<Capture *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_FLUSHING;
        const QImage image = imageOf(sample);
        gst_sample_unref(sample);
        if (image.isNull())
            return GST_FLOW_OK;
        if (image.size() != capture->previewSize) {
            capture->previewSize = image.size();
            GstMediaEngine *engine = capture->engine;
            const int type = capture->sourceType;
            const QSize size = image.size();
            engine->post([engine, type, size] { engine->previewSizeChanged(type, size); });
        }
        capture->engine->frameDecoded(0, capture->sourceType, image);
        return GST_FLOW_OK;
    }
};

// One peer connection to one member: either sending this connection's tracks to it or receiving
// its tracks.
struct GstMediaEngine::Peer {
    GstMediaEngine *engine = nullptr;
    quint64 serial = 0;
    Kind kind = Kind::main;
    quint64 uid = 0;
    bool sending = false;
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;

    // Sending.
    GstElement *encoder = nullptr;
    GstElement *scale = nullptr;
    std::shared_ptr<Track> video;
    std::shared_ptr<Track> audio;
    bool offered = false;
    bool wantVideo = true;
    bool wantAudio = true;
    bool low = false;
    int toldVideo = -1;
    int toldAudio = -1;

    // Receiving.
    QByteArray speaker;
    std::atomic<int> videoState {0};
    std::atomic<int> audioState {0};
    QSize size;  // the video's streaming thread only

    static void onIncomingPad(GstElement *webrtc, GstPad *pad, gpointer data);
    static GstFlowReturn onRemoteFrame(GstAppSink *sink, gpointer data);
};

struct GstMediaEngine::Connection {
    Kind kind = Kind::main;
    quint64 serial = 0;
    MediaEngineDelegate *delegate = nullptr;
    QString channel;
    QString account;
    QString token;
    bool publishMicrophone = false;
    bool publishCamera = false;
    bool publishScreen = false;
    bool subscribeAudio = true;
    bool subscribeVideo = true;
    JoinSuccess joinSuccess;
    MediaRelay *relay = nullptr;
    quint64 uid = 0;
    QHash<quint64, MediaRelay::Member> members;
    // What each member sends, as it last said.
    QHash<quint64, std::pair<bool, bool>> remoteMedia;
    std::map<quint64, std::unique_ptr<Peer>> senders;
    std::map<quint64, std::unique_ptr<Peer>> receivers;

    void apply(const ChannelMediaOptions &options)
    {
        if (options.publishMicrophoneTrack)
            publishMicrophone = *options.publishMicrophoneTrack;
        if (options.publishCameraTrack)
            publishCamera = *options.publishCameraTrack;
        if (options.publishScreenTrack)
            publishScreen = *options.publishScreenTrack;
        if (options.autoSubscribeAudio)
            subscribeAudio = *options.autoSubscribeAudio;
        if (options.autoSubscribeVideo)
            subscribeVideo = *options.autoSubscribeVideo;
    }
    bool subscribes() const { return subscribeAudio || subscribeVideo; }
};


GstMediaEngine::GstMediaEngine(const MediaEngineConfig &config, MediaEngineDelegate *delegate, QObject *parent)
    : QObject(parent), m_config(config), m_delegate(delegate)
{
    initGStreamer();
    m_testSources = qEnvironmentVariable("IVRA_MEDIA_TEST_SOURCES") == QLatin1StringView("1");
    for (const QString &address : qEnvironmentVariable("IVRA_MEDIA_ICE_ADDRESSES").split(QLatin1Char(','))) {
        if (!address.trimmed().isEmpty())
            m_iceAddresses << address.trimmed();
    }
    m_windowWatch.setInterval(500);
    connect(&m_windowWatch, &QTimer::timeout, this, [this] {
        if (X11Windows::size(x11(), m_windowId))
            return;
        // The shared window went away: its capture is over.
        m_windowWatch.stop();
        m_screenCapture->stop();
        refresh();
        m_delegate->localVideoStateChanged(3, 12, 2);
    });
    m_cameraCapture = std::make_unique<Capture>(this, 0);
    m_microphoneCapture = std::make_unique<Capture>(this, -1);
    m_screenCapture = std::make_unique<Capture>(this, 2);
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

void GstMediaEngine::setFrameTap(FrameTap tap)
{
    m_tap = std::move(tap);
}

void GstMediaEngine::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void GstMediaEngine::frameDecoded(quint64 uid, int sourceType, QImage frame)
{
    std::lock_guard lock(m_frameMutex);
    m_pendingFrames[{uid, sourceType}] = std::move(frame);
    if (!m_framesPosted) {
        m_framesPosted = true;
        post([this] { deliverFrames(); });
    }
}

void GstMediaEngine::deliverFrames()
{
    std::map<std::pair<quint64, int>, QImage> frames;
    {
        std::lock_guard lock(m_frameMutex);
        frames.swap(m_pendingFrames);
        m_framesPosted = false;
    }
    for (const auto &[key, frame] : frames) {
        const Canvas canvas = key.first == 0 ? m_localCanvases.value(key.second) : m_remoteCanvases.value(key.first);
        if (!canvas.view)
            continue;
        canvas.view->setMode(canvas.renderMode == 2 ? VideoView::Mode::fit : VideoView::Mode::fill);
        canvas.view->setMirrored(canvas.mirrorMode == 1);
        canvas.view->setFrame(frame);
    }
}

void GstMediaEngine::previewSizeChanged(int sourceType, QSize size)
{
    m_delegate->videoSizeChanged(sourceType, 0, size);
}

void GstMediaEngine::onPipelineError(int sourceType, quint64 serial)
{
    if (serial == 0 && sourceType >= 0) {
        // A local video source failed: a window that went away, a camera unplugged.
        const bool window = sourceType == 2 && m_screenWindow;
        m_delegate->localVideoStateChanged(3, window ? 12 : 4, sourceType);
        return;
    }
    if (Peer *peer = peerBySerial(serial); peer && !peer->sending) {
        Connection *connection = connectionOf(peer->kind);
        if (connection && connection->delegate)
            connection->delegate->remoteVideoStateChanged(peer->uid, 4, 0);
    }
}

// Audio and video.

int GstMediaEngine::enableAudio()
{
    m_audioEnabled = true;
    refresh();
    return 0;
}

int GstMediaEngine::enableVideo()
{
    m_videoEnabled = true;
    refresh();
    return 0;
}

int GstMediaEngine::enableLocalVideo(bool enabled)
{
    m_localVideo = enabled;
    refresh();
    return 0;
}

int GstMediaEngine::startPreview()
{
    m_preview = true;
    refresh();
    return 0;
}

int GstMediaEngine::stopPreview()
{
    m_preview = false;
    refresh();
    return 0;
}

int GstMediaEngine::setDualStreamMode(int mode)
{
    m_dualStreamMode = mode;
    if (m_main) {
        for (auto &[uid, peer] : m_main->senders)
            applyStream(peer.get());
    }
    return 0;
}

int GstMediaEngine::muteLocalAudioStream(bool mute)
{
    m_audioMuted = mute;
    refresh();
    return 0;
}

int GstMediaEngine::muteLocalVideoStream(bool mute)
{
    m_videoMuted = mute;
    refresh();
    return 0;
}

int GstMediaEngine::muteRemoteAudioStream(quint64 uid, bool mute)
{
    if (mute)
        m_mutedAudio.insert(uid);
    else
        m_mutedAudio.remove(uid);
    if (m_main)
        sendWants(m_main.get(), uid);
    return 0;
}

int GstMediaEngine::muteRemoteVideoStream(quint64 uid, bool mute)
{
    if (mute)
        m_mutedVideo.insert(uid);
    else
        m_mutedVideo.remove(uid);
    if (m_main)
        sendWants(m_main.get(), uid);
    return 0;
}

int GstMediaEngine::setRemoteVideoStream(quint64 uid, int streamType)
{
    if (streamType != 0 && streamType != 1)
        return -2;
    if (streamType == 1)
        m_lowStreams.insert(uid);
    else
        m_lowStreams.remove(uid);
    if (m_main)
        sendWants(m_main.get(), uid);
    return 0;
}

int GstMediaEngine::setupLocalVideo(const VideoCanvas &canvas)
{
    if (canvas.sourceType != 0 && canvas.sourceType != 2)
        return -2;
    m_localCanvases.insert(canvas.sourceType, {canvas.view, canvas.renderMode, canvas.mirrorMode});
    refresh();
    return 0;
}

int GstMediaEngine::setupRemoteVideo(const VideoCanvas &canvas)
{
    if (canvas.uid == 0)
        return -2;
    m_remoteCanvases.insert(canvas.uid, {canvas.view, canvas.renderMode, canvas.mirrorMode});
    return 0;
}

// Devices.

QList<DeviceInfo> GstMediaEngine::enumerateDevices(int deviceType)
{
    QList<DeviceInfo> devices;
    switch (deviceType) {
    case audioRecordingDevice:
        for (const QAudioDevice &device : QMediaDevices::audioInputs())
            devices << DeviceInfo {QString::fromUtf8(device.id()), device.description()};
        break;
    case audioPlayoutDevice:
        for (const QAudioDevice &device : QMediaDevices::audioOutputs())
            devices << DeviceInfo {QString::fromUtf8(device.id()), device.description()};
        break;
    case videoCaptureDevice:
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            devices << DeviceInfo {QString::fromUtf8(device.id()), device.description()};
        break;
    default:
        break;
    }
    return devices;
}

int GstMediaEngine::setDevice(int deviceType, const QString &deviceId)
{
    const QList<DeviceInfo> devices = enumerateDevices(deviceType);
    if (std::none_of(devices.begin(), devices.end(), [&](const DeviceInfo &d) { return d.deviceId == deviceId; }))
        return -2;
    switch (deviceType) {
    case audioRecordingDevice:
        m_microphone = deviceId;
        if (m_microphoneCapture->running())
            m_microphoneCapture->start(microphoneSource());
        break;
    case audioPlayoutDevice: {
        m_speaker = deviceId;
        std::lock_guard lock(m_speakerMutex);
        m_speakerSink = speakerSink();
        break;
    }
    case videoCaptureDevice:
        m_camera = deviceId;
        if (m_cameraCapture->running())
            m_cameraCapture->start(cameraSource());
        break;
    default:
        return -2;
    }
    refresh();
    return 0;
}

std::optional<DeviceInfo> GstMediaEngine::getDeviceInfo(int deviceType)
{
    const QList<DeviceInfo> devices = enumerateDevices(deviceType);
    const QString chosen = deviceType == audioRecordingDevice ? m_microphone
        : deviceType == audioPlayoutDevice                    ? m_speaker
                                                              : m_camera;
    for (const DeviceInfo &device : devices) {
        if (device.deviceId == chosen)
            return device;
    }
    QString fallback;
    if (deviceType == audioRecordingDevice)
        fallback = QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
    else if (deviceType == audioPlayoutDevice)
        fallback = QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
    else if (deviceType == videoCaptureDevice)
        fallback = QString::fromUtf8(QMediaDevices::defaultVideoInput().id());
    for (const DeviceInfo &device : devices) {
        if (device.deviceId == fallback)
            return device;
    }
    return std::nullopt;
}

std::optional<QString> GstMediaEngine::getUserInfoByUid(quint64 uid)
{
    if (const auto found = m_accounts.constFind(uid); found != m_accounts.cend())
        return *found;
    return std::nullopt;
}

QString GstMediaEngine::cameraSource() const
{
    if (m_testSources)
        return QStringLiteral("videotestsrc is-live=true pattern=ball ! "
                              "video/x-raw,format=I420,width=640,height=360,framerate=30/1");
    QString source = QStringLiteral("v4l2src");
    if (m_camera.startsWith(QLatin1StringView("/dev/")))
        source += QStringLiteral(" device=") + quoted(m_camera);
    // At most 720p at 30 frames a second.
    return source
        + QStringLiteral(" ! videoconvert ! videoscale ! videorate max-rate=30 ! "
                         "video/x-raw,format=I420,width=[16,1280],height=[16,720],pixel-aspect-ratio=1/1");
}

QString GstMediaEngine::microphoneSource() const
{
    const QString source = m_testSources
        ? QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.05 samplesperbuffer=960")
        : m_microphone.isEmpty() ? QStringLiteral("pulsesrc")
                                 : QStringLiteral("pulsesrc device=") + quoted(m_microphone);
    return source + QStringLiteral(" ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1");
}

QString GstMediaEngine::speakerSink() const
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return QStringLiteral("fakesink sync=false");
    return m_speaker.isEmpty() ? QStringLiteral("pulsesink") : QStringLiteral("pulsesink device=") + quoted(m_speaker);
}

// Connections.

GstMediaEngine::Connection *GstMediaEngine::connectionOf(Kind kind) const
{
    return kind == Kind::main ? m_main.get() : m_screen.get();
}

int GstMediaEngine::joinChannel(const QString &token, const QString &channelId, const QString &userAccount,
                                const ChannelMediaOptions &options, JoinSuccess joinSuccess)
{
    return join(Kind::main, token, channelId, userAccount, m_delegate, options, std::move(joinSuccess));
}

int GstMediaEngine::joinChannelEx(const QString &token, const QString &channelId, const QString &userAccount,
                                  MediaEngineDelegate *delegate, const ChannelMediaOptions &options,
                                  JoinSuccess joinSuccess)
{
    return join(Kind::screen, token, channelId, userAccount, delegate, options, std::move(joinSuccess));
}

int GstMediaEngine::join(Kind kind, const QString &token, const QString &channelId, const QString &userAccount,
                         MediaEngineDelegate *delegate, const ChannelMediaOptions &options, JoinSuccess joinSuccess)
{
    if (connectionOf(kind))
        return -17;  // already in a channel
    if (channelId.isEmpty() || userAccount.isEmpty() || token.isEmpty() || !m_config.relay.isValid())
        return -2;
    auto connection = std::make_unique<Connection>();
    connection->kind = kind;
    connection->serial = m_nextSerial++;
    connection->delegate = delegate;
    connection->channel = channelId;
    connection->account = userAccount;
    connection->token = token;
    connection->joinSuccess = std::move(joinSuccess);
    if (kind == Kind::screen)
        connection->subscribeAudio = connection->subscribeVideo = false;
    connection->apply(options);
    connection->relay = new MediaRelay(this);
    Connection *raw = connection.get();
    MediaRelay *relay = raw->relay;
    connect(relay, &MediaRelay::joined, this,
            [this, raw](quint64 uid, const QList<MediaRelay::Member> &members) { onJoined(raw, uid, members); });
    connect(relay, &MediaRelay::memberJoined, this, [this, raw](const MediaRelay::Member &member) {
        addMember(raw, member);
        refresh();
    });
    connect(relay, &MediaRelay::memberLeft, this, [this, raw](quint64 uid) { removeMember(raw, uid, 0); });
    connect(relay, &MediaRelay::signalReceived, this,
            [this, raw](quint64 from, const QJsonObject &message) { onSignal(raw, from, message); });
    connect(relay, &MediaRelay::tokenWillExpire, this, [raw] {
        if (raw->delegate)
            raw->delegate->tokenPrivilegeWillExpire(raw->token);
    });
    // Refused at the door or on renewal, or dropped: the connection is over.
    connect(relay, &MediaRelay::refused, this, [this, kind] { failConnection(kind, 8); });
    connect(relay, &MediaRelay::dropped, this, [this, kind] { failConnection(kind, 14); });
    (kind == Kind::main ? m_main : m_screen) = std::move(connection);
    relay->open(m_config.relay, channelId, userAccount, token, raw->subscribes());
    refresh();
    return 0;
}

void GstMediaEngine::failConnection(Kind kind, int reason)
{
    Connection *connection = connectionOf(kind);
    if (!connection)
        return;
    MediaEngineDelegate *delegate = connection->delegate;
    dropConnection(kind, true);
    if (delegate)
        delegate->connectionChanged(5, reason);
}

int GstMediaEngine::updateChannel(const ChannelMediaOptions &options)
{
    return update(Kind::main, options);
}

int GstMediaEngine::updateChannelEx(const ChannelMediaOptions &options, const RtcConnection &connection)
{
    if (!m_screen || m_screen->channel != connection.channelId
        || (connection.localUid != 0 && m_screen->uid != 0 && connection.localUid != m_screen->uid))
        return -2;
    return update(Kind::screen, options);
}

int GstMediaEngine::update(Kind kind, const ChannelMediaOptions &options)
{
    Connection *connection = connectionOf(kind);
    if (!connection)
        return -7;  // not in a channel
    connection->apply(options);
    if (options.token && !options.token->isEmpty()) {
        connection->token = *options.token;
        connection->relay->renew(*options.token);
    }
    refresh();
    return 0;
}

int GstMediaEngine::renewToken(const QString &token)
{
    if (!m_main)
        return -7;
    if (token.isEmpty())
        return -2;
    m_main->token = token;
    m_main->relay->renew(token);
    return 0;
}

int GstMediaEngine::leaveChannel()
{
    return leave(Kind::main);
}

int GstMediaEngine::leaveChannelEx(const RtcConnection &connection)
{
    if (!m_screen || m_screen->channel != connection.channelId)
        return -2;
    return leave(Kind::screen);
}

int GstMediaEngine::leave(Kind kind)
{
    if (!connectionOf(kind))
        return 0;
    dropConnection(kind, false);
    return 0;
}

void GstMediaEngine::dropConnection(Kind kind, bool tellMembers)
{
    std::unique_ptr<Connection> connection = std::move(kind == Kind::main ? m_main : m_screen);
    if (!connection)
        return;
    connection->relay->disconnect(this);
    connection->relay->close();
    connection->relay->deleteLater();
    for (auto &[uid, peer] : connection->senders)
        destroyPeer(std::move(peer));
    for (auto &[uid, peer] : connection->receivers)
        destroyPeer(std::move(peer));
    if (kind == Kind::main)
        m_accounts.clear();
    if (tellMembers && connection->delegate) {
        for (const quint64 uid : connection->members.keys())
            connection->delegate->didOfflineOfUid(uid, 1);
    }
    refresh();
}

void GstMediaEngine::onJoined(Connection *connection, quint64 uid, const QList<MediaRelay::Member> &members)
{
    connection->uid = uid;
    const quint64 serial = connection->serial;
    const Kind kind = connection->kind;
    if (JoinSuccess joined = std::exchange(connection->joinSuccess, nullptr))
        joined(connection->channel, uid);
    // The callbacks may have left the channel.
    Connection *now = connectionOf(kind);
    if (now != connection || now->serial != serial)
        return;
    if (connection->delegate)
        connection->delegate->connectionChanged(3, 1);
    for (const MediaRelay::Member &member : members)
        addMember(connection, member);
    refresh();
}

void GstMediaEngine::addMember(Connection *connection, const MediaRelay::Member &member)
{
    if (member.uid == connection->uid)
        return;
    if (connection->members.contains(member.uid))
        removeMember(connection, member.uid, 0);
    connection->members.insert(member.uid, member);
    if (connection->kind == Kind::main)
        m_accounts.insert(member.uid, member.account);
    if (connection->delegate) {
        connection->delegate->didJoinedOfUid(member.uid);
        connection->delegate->didUserInfoUpdated(member.uid, member.account);
    }
    if (member.subscribe)
        makePeer(connection, member.uid, true);
}

void GstMediaEngine::removeMember(Connection *connection, quint64 uid, int reason)
{
    if (!connection->members.remove(uid))
        return;
    connection->remoteMedia.remove(uid);
    if (auto found = connection->senders.find(uid); found != connection->senders.end()) {
        destroyPeer(std::move(found->second));
        connection->senders.erase(found);
    }
    if (auto found = connection->receivers.find(uid); found != connection->receivers.end()) {
        destroyPeer(std::move(found->second));
        connection->receivers.erase(found);
    }
    if (connection->delegate)
        connection->delegate->didOfflineOfUid(uid, reason);
}

// Signalling between the two ends of each peer connection. Each message names the leg of its
// author: "send" from the sending end (offer, its candidates, what it sends) and "receive" from
// the receiving end (answer, its candidates, what it wants).

namespace {

struct PromiseTag {
    GstMediaEngine *engine;
    quint64 serial;
};

// The offer or answer a peer connection made, handed to the engine's thread to be set and sent.
void onDescription(GstPromise *promise, gpointer data)
{
    // The promise is ours to release once it has an outcome, a reply or not.
    const std::unique_ptr<GstPromise, decltype(&gst_promise_unref)> owned(promise, &gst_promise_unref);
    const auto *tag = static_cast<const PromiseTag *>(data);
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return;
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription *description = nullptr;
    for (const char *field : {"offer", "answer"}) {
        if (reply && gst_structure_has_field(reply, field))
            gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    if (!description)
        return;
    gchar *text = gst_sdp_message_as_text(description->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    const bool offer = description->type == GST_WEBRTC_SDP_TYPE_OFFER;
    gst_webrtc_session_description_free(description);
    GstMediaEngine *engine = tag->engine;
    const quint64 serial = tag->serial;
    engine->post([engine, serial, sdp, offer] { engine->setLocalDescription(serial, sdp, offer); });
}

GstPromise *describe(GstMediaEngine *engine, quint64 serial)
{
    return gst_promise_new_with_change_func(&onDescription, new PromiseTag {engine, serial},
                                            [](gpointer data) { delete static_cast<PromiseTag *>(data); });
}

GstWebRTCSessionDescription *descriptionOf(GstWebRTCSDPType type, const QString &text)
{
    GstSDPMessage *sdp = nullptr;
    if (gst_sdp_message_new_from_text(text.toUtf8().constData(), &sdp) != GST_SDP_OK)
        return nullptr;
    return gst_webrtc_session_description_new(type, sdp);
}

}

void GstMediaEngine::onSignal(Connection *connection, quint64 from, const QJsonObject &message)
{
    if (!connection->members.contains(from))
        return;
    const QString type = message.value(QLatin1StringView("type")).toString();
    const bool fromSender = message.value(QLatin1StringView("leg")).toString() == QLatin1StringView("send");
    auto peerOf = [&](bool sending) -> Peer * {
        auto &peers = sending ? connection->senders : connection->receivers;
        const auto found = peers.find(from);
        return found == peers.end() ? nullptr : found->second.get();
    };

    if (type == QLatin1StringView("offer")) {
        if (!connection->subscribes())
            return;
        if (auto found = connection->receivers.find(from); found != connection->receivers.end()) {
            destroyPeer(std::move(found->second));
            connection->receivers.erase(found);
        }
        Peer *peer = makePeer(connection, from, false);
        if (!peer)
            return;
        GstWebRTCSessionDescription *offer
            = descriptionOf(GST_WEBRTC_SDP_TYPE_OFFER, message.value(QLatin1StringView("sdp")).toString());
        if (!offer)
            return;
        g_signal_emit_by_name(peer->webrtc, "set-remote-description", offer, nullptr);
        gst_webrtc_session_description_free(offer);
        g_signal_emit_by_name(peer->webrtc, "create-answer", nullptr, describe(this, peer->serial));
        sendWants(connection, from);
        if (const auto media = connection->remoteMedia.constFind(from); media != connection->remoteMedia.cend())
            remoteMediaChanged(connection, from, media->first, media->second);
    } else if (type == QLatin1StringView("answer")) {
        Peer *peer = peerOf(true);
        if (!peer)
            return;
        GstWebRTCSessionDescription *answer
            = descriptionOf(GST_WEBRTC_SDP_TYPE_ANSWER, message.value(QLatin1StringView("sdp")).toString());
        if (!answer)
            return;
        g_signal_emit_by_name(peer->webrtc, "set-remote-description", answer, nullptr);
        gst_webrtc_session_description_free(answer);
    } else if (type == QLatin1StringView("candidate")) {
        Peer *peer = peerOf(!fromSender);
        const QString candidate = message.value(QLatin1StringView("candidate")).toString();
        const int line = message.value(QLatin1StringView("mline")).toInt(-1);
        if (peer && !candidate.isEmpty() && line >= 0)
            g_signal_emit_by_name(peer->webrtc, "add-ice-candidate", guint(line), candidate.toUtf8().constData());
    } else if (type == QLatin1StringView("media")) {
        const bool video = message.value(QLatin1StringView("video")).toBool();
        const bool audio = message.value(QLatin1StringView("audio")).toBool();
        connection->remoteMedia.insert(from, {video, audio});
        if (peerOf(false))
            remoteMediaChanged(connection, from, video, audio);
    } else if (type == QLatin1StringView("want")) {
        Peer *peer = peerOf(true);
        if (!peer)
            return;
        peer->wantVideo = message.value(QLatin1StringView("video")).toBool(true);
        peer->wantAudio = message.value(QLatin1StringView("audio")).toBool(true);
        peer->low = message.value(QLatin1StringView("low")).toBool(false);
        applyStream(peer);
        refresh();
    }
}

void GstMediaEngine::remoteMediaChanged(Connection *connection, quint64 uid, bool video, bool audio)
{
    Peer *peer = connection->receivers.count(uid) ? connection->receivers[uid].get() : nullptr;
    if (!peer || !connection->delegate)
        return;
    // Stopped when the member stops sending; starting until its first frame is decoded.
    const int videoState = video ? 1 : 0;
    if ((videoState == 0) != (peer->videoState == 0)) {
        peer->videoState = videoState;
        connection->delegate->remoteVideoStateChanged(uid, videoState, video ? 6 : 5);
    }
    const int audioState = audio ? 1 : 0;
    if ((audioState == 0) != (peer->audioState == 0)) {
        peer->audioState = audioState;
        connection->delegate->remoteAudioStateChanged(uid, audioState, audio ? 6 : 5);
    }
}

void GstMediaEngine::setLocalDescription(quint64 serial, const QString &sdp, bool offer)
{
    Peer *peer = peerBySerial(serial);
    if (!peer)
        return;
    GstWebRTCSessionDescription *local = descriptionOf(offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    if (!local)
        return;
    g_signal_emit_by_name(peer->webrtc, "set-local-description", local, nullptr);
    gst_webrtc_session_description_free(local);
    if (Connection *connection = connectionOf(peer->kind))
        connection->relay->send(peer->uid,
                                {{QStringLiteral("type"), offer ? QStringLiteral("offer") : QStringLiteral("answer")},
                                 {QStringLiteral("leg"), peer->sending ? QStringLiteral("send") : QStringLiteral("receive")},
                                 {QStringLiteral("sdp"), sdp}});
}

void GstMediaEngine::sendWants(Connection *connection, quint64 uid)
{
    if (!connection->receivers.count(uid))
        return;
    connection->relay->send(uid, {{QStringLiteral("type"), QStringLiteral("want")},
                                  {QStringLiteral("leg"), QStringLiteral("receive")},
                                  {QStringLiteral("video"), connection->subscribeVideo && !m_mutedVideo.contains(uid)},
                                  {QStringLiteral("audio"), connection->subscribeAudio && !m_mutedAudio.contains(uid)},
                                  {QStringLiteral("low"), m_lowStreams.contains(uid)}});
}

void GstMediaEngine::applyStream(Peer *peer)
{
    if (!peer->scale || !peer->encoder || peer->kind != Kind::main)
        return;
    const bool low = peer->low && m_dualStreamMode != 0;
    GstCaps *caps = gst_caps_from_string(low ? "video/x-raw,width=[16,320],height=[16,180],pixel-aspect-ratio=1/1"
                                             : "video/x-raw");
    g_object_set(peer->scale, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(peer->encoder, "target-bitrate", low ? lowBitrate : cameraBitrate, nullptr);
}

// Peer connections.

namespace {

// No port mapping on the router (UPnP), and, when a setting names them, only these local
// addresses become candidates.
void limitIce(GstElement *webrtc, const QStringList &addresses)
{
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    NiceAgent *agent = nullptr;
    if (hasProperty(ice, "agent"))
        g_object_get(ice, "agent", &agent, nullptr);
    if (agent) {
        g_object_set(agent, "upnp", FALSE, nullptr);
        for (const QString &text : addresses) {
            NiceAddress address;
            nice_address_init(&address);
            if (nice_address_set_from_string(&address, text.toUtf8().constData()))
                nice_agent_add_local_address(agent, &address);
            else
                qCWarning(lcMedia) << "not an address:" << text;
        }
        g_object_unref(agent);
    } else if (!addresses.isEmpty()) {
        qCWarning(lcMedia) << "the ICE agent takes no local addresses";
    }
    g_object_unref(ice);
}

}

GstMediaEngine::Peer *GstMediaEngine::peerBySerial(quint64 serial) const
{
    for (Connection *connection : {m_main.get(), m_screen.get()}) {
        if (!connection)
            continue;
        for (const auto *peers : {&connection->senders, &connection->receivers}) {
            for (const auto &[uid, peer] : *peers) {
                if (peer && peer->serial == serial)
                    return peer.get();
            }
        }
    }
    return nullptr;
}

GstMediaEngine::Peer *GstMediaEngine::makePeer(Connection *connection, quint64 uid, bool sending)
{
    auto peer = std::make_unique<Peer>();
    peer->engine = this;
    peer->serial = m_nextSerial++;
    peer->kind = connection->kind;
    peer->uid = uid;
    peer->sending = sending;

    QString description = QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle latency=%1").arg(jitterLatency);
    const QString queue = QStringLiteral(" ! queue leaky=downstream max-size-buffers=3 max-size-bytes=0 max-size-time=0");
    const QString appsrc = QStringLiteral(" appsrc is-live=true format=time do-timestamp=true min-latency=0 name=");
    const bool screen = connection->kind == Kind::screen;
    if (sending) {
        description += appsrc + QStringLiteral("video") + queue
            + QStringLiteral(" ! videoconvert ! videoscale ! capsfilter name=scale caps=video/x-raw ! vp8enc name=encoder "
                             "deadline=1 cpu-used=16 end-usage=cbr target-bitrate=%1 keyframe-max-dist=90 lag-in-frames=0 "
                             "threads=1 error-resilient=partitions ! rtpvp8pay name=videopay pt=%2 mtu=1200 "
                             "picture-id-mode=15-bit ! webrtc.")
                  .arg(screen ? screenBitrate : cameraBitrate)
                  .arg(videoPayload);
        if (!screen)
            description += appsrc + QStringLiteral("audio") + queue
                + QStringLiteral(" ! audioconvert ! audioresample ! opusenc bitrate=32000 frame-size=20 ! "
                                 "rtpopuspay name=audiopay pt=%1 ! webrtc.")
                      .arg(audioPayload);
    }
    peer->pipeline = parse(description);
    if (!peer->pipeline)
        return nullptr;
    peer->webrtc = byName(peer->pipeline, "webrtc");
    limitIce(peer->webrtc, m_iceAddresses);

    if (sending) {
        peer->encoder = byName(peer->pipeline, "encoder");
        peer->scale = byName(peer->pipeline, "scale");
        const auto sendOnly = [&](const char *payloader, const char *caps) {
            GstElement *pay = byName(peer->pipeline, payloader);
            if (!pay)
                return;
            GstPad *src = gst_element_get_static_pad(pay, "src");
            GstPad *sink = gst_pad_get_peer(src);
            GstWebRTCRTPTransceiver *transceiver = nullptr;
            if (sink)
                g_object_get(sink, "transceiver", &transceiver, nullptr);
            if (transceiver) {
                GstCaps *preferences = gst_caps_from_string(caps);
                g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY,
                             "codec-preferences", preferences, nullptr);
                gst_caps_unref(preferences);
                gst_object_unref(transceiver);
            }
            if (sink)
                gst_object_unref(sink);
            gst_object_unref(src);
        };
        sendOnly("videopay", "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000");
        sendOnly("audiopay",
                 "application/x-rtp,media=audio,encoding-name=OPUS,payload=97,clock-rate=48000,encoding-params=(string)2");
        peer->video = std::make_shared<Track>();
        peer->video->appsrc = byName(peer->pipeline, "video");
        (screen ? m_screenCapture : m_cameraCapture)->add(peer->video);
        if (!screen) {
            peer->audio = std::make_shared<Track>();
            peer->audio->appsrc = byName(peer->pipeline, "audio");
            m_microphoneCapture->add(peer->audio);
        }
        g_signal_connect(peer->webrtc, "on-negotiation-needed", G_CALLBACK(+[](GstElement *, gpointer data) {
                             auto *peer = static_cast<Peer *>(data);
                             GstMediaEngine *engine = peer->engine;
                             const quint64 serial = peer->serial;
                             engine->post([engine, serial] { engine->createOffer(serial); });
                         }),
                         peer.get());
        g_signal_connect(peer->webrtc, "notify::connection-state",
                         G_CALLBACK(+[](GstElement *webrtc, GParamSpec *, gpointer data) {
                             GstWebRTCPeerConnectionState state;
                             g_object_get(webrtc, "connection-state", &state, nullptr);
                             // A fresh key frame for the receiver, which missed the first ones.
                             if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED)
                                 gst_element_send_event(static_cast<Peer *>(data)->encoder,
                                                        gst_video_event_new_upstream_force_key_unit(
                                                            GST_CLOCK_TIME_NONE, TRUE, 0));
                         }),
                         peer.get());
    } else {
        std::lock_guard lock(m_speakerMutex);
        peer->speaker = m_speakerSink.toUtf8();
        g_signal_connect(peer->webrtc, "pad-added", G_CALLBACK(&Peer::onIncomingPad), peer.get());
    }
    g_signal_connect(peer->webrtc, "on-ice-candidate",
                     G_CALLBACK(+[](GstElement *, guint line, gchar *candidate, gpointer data) {
                         auto *peer = static_cast<Peer *>(data);
                         GstMediaEngine *engine = peer->engine;
                         const quint64 serial = peer->serial;
                         const QString text = QString::fromUtf8(candidate);
                         engine->post([engine, serial, line, text] { engine->onLocalCandidate(serial, int(line), text); });
                     }),
                     peer.get());

    watchBus(this, peer->pipeline, -1, peer->serial);
    Peer *raw = peer.get();
    (sending ? connection->senders : connection->receivers)[uid] = std::move(peer);
    if (sending)
        applyStream(raw);
    gst_element_set_state(raw->pipeline, GST_STATE_PLAYING);
    return raw;
}


void GstMediaEngine::createOffer(quint64 serial)
{
    Peer *peer = peerBySerial(serial);
    if (!peer || !peer->sending || peer->offered)
        return;
    peer->offered = true;
    g_signal_emit_by_name(peer->webrtc, "create-offer", nullptr, describe(this, serial));
}

void GstMediaEngine::onLocalCandidate(quint64 serial, int line, const QString &candidate)
{
    Peer *peer = peerBySerial(serial);
    Connection *connection = peer ? connectionOf(peer->kind) : nullptr;
    if (!connection)
        return;
    Q_EMIT localCandidate(candidate);
    connection->relay->send(peer->uid, {{QStringLiteral("type"), QStringLiteral("candidate")},
                                        {QStringLiteral("leg"), peer->sending ? QStringLiteral("send") : QStringLiteral("receive")},
                                        {QStringLiteral("mline"), line},
                                        {QStringLiteral("candidate"), candidate}});
}

void GstMediaEngine::Peer::onIncomingPad(GstElement *webrtc, GstPad *pad, gpointer data)
{
    // On a streaming thread of the receiving peer connection.
    auto *peer = static_cast<Peer *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const gchar *media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
    const bool video = g_strcmp0(media, "video") == 0;
    const bool audio = g_strcmp0(media, "audio") == 0;
    gst_caps_unref(caps);
    if (!video && !audio)
        return;
    const QString chain = video
        ? QStringLiteral("queue max-size-buffers=3 max-size-bytes=0 max-size-time=0 ! rtpvp8depay request-keyframe=true "
                         "wait-for-keyframe=true ! vp8dec threads=1 ! videoconvert ! video/x-raw,format=RGBx ! "
                         "appsink name=frames sync=false max-buffers=1 drop=true")
        : QStringLiteral("queue ! rtpopusdepay ! opusdec plc=true ! identity name=decoded ! audioconvert ! "
                         "audioresample ! ")
            + QString::fromUtf8(peer->speaker);
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(chain.toUtf8().constData(), TRUE, &error);
    if (error) {
        qCWarning(lcMedia) << "receiving:" << error->message;
        g_error_free(error);
        if (bin)
            gst_object_unref(bin);
        return;
    }
    if (video) {
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &Peer::onRemoteFrame;
        gst_app_sink_set_callbacks(GST_APP_SINK(byName(bin, "frames")), &callbacks, peer, nullptr);
    } else {
        GstPad *decoded = gst_element_get_static_pad(byName(bin, "decoded"), "src");
        gst_pad_add_probe(
            decoded, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
                auto *peer = static_cast<Peer *>(data);
                if (peer->audioState.exchange(2) != 2) {
                    GstMediaEngine *engine = peer->engine;
                    const quint64 serial = peer->serial;
                    engine->post([engine, serial] { engine->remoteStateReached(serial, false); });
                }
                return GST_PAD_PROBE_OK;
            },
            peer, nullptr);
        gst_object_unref(decoded);
    }
    gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(webrtc)), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

GstFlowReturn GstMediaEngine::Peer::onRemoteFrame(GstAppSink *sink, gpointer data)
{
    auto *peer = static_cast<Peer *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_FLUSHING;
    const QImage image = imageOf(sample);
    gst_sample_unref(sample);
    if (image.isNull())
        return GST_FLOW_OK;
    GstMediaEngine *engine = peer->engine;
    if (engine->m_tap.received)
        engine->m_tap.received(peer->uid, image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
    const quint64 serial = peer->serial;
    if (image.size() != peer->size) {
        peer->size = image.size();
        const QSize size = image.size();
        engine->post([engine, serial, size] { engine->remoteSizeChanged(serial, size); });
    }
    if (peer->videoState.exchange(2) != 2)
        engine->post([engine, serial] { engine->remoteStateReached(serial, true); });
    engine->frameDecoded(peer->uid, 0, image);
    return GST_FLOW_OK;
}

void GstMediaEngine::remoteStateReached(quint64 serial, bool video)
{
    Peer *peer = peerBySerial(serial);
    Connection *connection = peer ? connectionOf(peer->kind) : nullptr;
    if (!connection || !connection->delegate)
        return;
    if (video)
        connection->delegate->remoteVideoStateChanged(peer->uid, 2, 0);
    else
        connection->delegate->remoteAudioStateChanged(peer->uid, 2, 0);
}

void GstMediaEngine::remoteSizeChanged(quint64 serial, QSize size)
{
    Peer *peer = peerBySerial(serial);
    Connection *connection = peer ? connectionOf(peer->kind) : nullptr;
    if (!connection || !connection->delegate)
        return;
    const bool screen = connection->members.value(peer->uid).account.endsWith(QLatin1StringView("-screen"));
    connection->delegate->videoSizeChanged(screen ? 2 : 0, peer->uid, size);
}

void GstMediaEngine::destroyPeer(std::unique_ptr<Peer> peer)
{
    if (!peer)
        return;
    if (peer->video) {
        (peer->kind == Kind::screen ? m_screenCapture : m_cameraCapture)->remove(peer->video);
        peer->video->open = false;
    }
    if (peer->audio)
        m_microphoneCapture->remove(peer->audio);
    gst_element_set_state(peer->pipeline, GST_STATE_NULL);
    g_signal_handlers_disconnect_by_data(peer->webrtc, peer.get());
    unwatchBus(peer->pipeline);
    gst_object_unref(peer->pipeline);
}

// What runs now.

void GstMediaEngine::refresh()
{
    if (m_closing)
        return;
    const bool camera = m_videoEnabled && m_localVideo && (m_preview || (m_main && m_main->publishCamera));
    const bool microphone = m_audioEnabled && m_main && m_main->publishMicrophone;
    if (camera && !m_cameraCapture->running()) {
        if (!m_cameraCapture->start(cameraSource()))
            post([this] { m_delegate->localVideoStateChanged(3, 4, 0); });
    } else if (!camera) {
        m_cameraCapture->stop();
    }
    if (microphone && !m_microphoneCapture->running())
        m_microphoneCapture->start(microphoneSource());
    else if (!microphone)
        m_microphoneCapture->stop();
    m_cameraCapture->setPreview(m_localCanvases.value(0).view != nullptr);
    m_screenCapture->setPreview(m_localCanvases.value(2).view != nullptr);

    for (Connection *connection : {m_main.get(), m_screen.get()}) {
        if (!connection)
            continue;
        for (auto &[uid, peer] : connection->senders) {
            bool video = false;
            bool audio = false;
            if (connection->kind == Kind::main) {
                video = m_cameraCapture->running() && connection->publishCamera && !m_videoMuted && peer->wantVideo;
                audio = m_microphoneCapture->running() && connection->publishMicrophone && !m_audioMuted && peer->wantAudio;
            } else {
                video = m_screenCapture->running() && connection->publishScreen && peer->wantVideo;
            }
            peer->video->open = video;
            if (peer->audio)
                peer->audio->open = audio;
            if (peer->toldVideo != int(video) || peer->toldAudio != int(audio)) {
                peer->toldVideo = video;
                peer->toldAudio = audio;
                connection->relay->send(uid, {{QStringLiteral("type"), QStringLiteral("media")},
                                              {QStringLiteral("leg"), QStringLiteral("send")},
                                              {QStringLiteral("video"), video},
                                              {QStringLiteral("audio"), audio}});
            }
        }
    }
}

// Screens and windows.

_XDisplay *GstMediaEngine::x11()
{
    if (!m_x11 && X11Displays::available()) {
        // A shared window may go away at any time; errors about it must not end the program.
        X11Windows::guardErrors();
        m_x11 = X11Displays::connect();
    }
    return m_x11.get();
}

QList<ScreenCaptureSource> GstMediaEngine::getScreenCaptureSources(QSize thumbSize, QSize iconSize, bool includeScreen)
{
    Q_UNUSED(iconSize)
    QList<ScreenCaptureSource> sources;
    if (!X11Displays::available())
        return sources;
    if (includeScreen) {
        for (const X11Display &display : X11Displays::list(x11())) {
            ScreenCaptureSource source;
            source.type = 1;
            source.sourceId = display.id;
            source.sourceName = display.name;
            source.primaryMonitor = display.primary;
            source.thumbImage = X11Windows::grab(x11(), 0, display.bounds, thumbSize);
            sources << source;
        }
    }
    for (const X11Window &window : X11Windows::list(x11())) {
        ScreenCaptureSource source;
        source.type = 0;
        source.sourceId = window.id;
        source.sourceName = window.className;
        source.sourceTitle = window.title;
        source.processPath = window.processPath;
        source.thumbImage = X11Windows::grab(x11(), window.id, {}, thumbSize);
        sources << source;
    }
    return sources;
}

namespace {

// The largest size within `limit` with the aspect of `size`, in even numbers.
QSize fitted(QSize size, QSize limit)
{
    QSize out = size;
    if (limit.isValid() && !limit.isEmpty() && (size.width() > limit.width() || size.height() > limit.height()))
        out = size.scaled(limit, Qt::KeepAspectRatio);
    return QSize(qMax(2, out.width() & ~1), qMax(2, out.height() & ~1));
}

QString scaledTo(QSize size, int frameRate)
{
    return QStringLiteral(" ! videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,width=%1,height=%2,"
                          "framerate=%3/1,pixel-aspect-ratio=1/1")
        .arg(size.width())
        .arg(size.height())
        .arg(qBound(1, frameRate, 60));
}

}

int GstMediaEngine::startScreenCaptureByDisplayId(quint32 displayId, QRect regionRect,
                                                  const ScreenCaptureParameters &parameters)
{
    if (!X11Displays::available())
        return -1;
    const std::optional<X11Display> display = X11Displays::find(x11(), displayId);
    if (!display)
        return -2;
    QRect area = display->bounds;
    if (!regionRect.isEmpty())
        area = regionRect.translated(area.topLeft()).intersected(area);
    if (area.isEmpty())
        return -2;
    const QString source
        = QStringLiteral("ximagesrc display-name=%1 startx=%2 starty=%3 endx=%4 endy=%5 use-damage=false show-pointer=%6")
              .arg(quoted(QString::fromUtf8(X11Displays::displayName())))
              .arg(area.left())
              .arg(area.top())
              .arg(area.right())
              .arg(area.bottom())
              .arg(parameters.captureMouseCursor ? QStringLiteral("true") : QStringLiteral("false"));
    m_screenWindow = false;
    m_windowWatch.stop();
    return startScreenCapture(source + scaledTo(fitted(area.size(), parameters.dimensions), parameters.frameRate));
}

int GstMediaEngine::startScreenCaptureByWindowId(quint32 windowId, QRect regionRect,
                                                 const ScreenCaptureParameters &parameters)
{
    Q_UNUSED(regionRect)
    if (!X11Displays::available())
        return -1;
    const std::optional<QSize> size = X11Windows::size(x11(), windowId);
    if (!size || size->isEmpty())
        return -2;
    const QString source = QStringLiteral("ximagesrc display-name=%1 xid=%2 use-damage=false show-pointer=%3")
                               .arg(quoted(QString::fromUtf8(X11Displays::displayName())))
                               .arg(windowId)
                               .arg(parameters.captureMouseCursor ? QStringLiteral("true") : QStringLiteral("false"));
    m_screenWindow = true;
    const int result = startScreenCapture(source + scaledTo(fitted(*size, parameters.dimensions), parameters.frameRate));
    if (result == 0) {
        m_windowId = windowId;
        m_windowWatch.start();
    }
    return result;
}

int GstMediaEngine::startScreenCapture(const QString &description)
{
    if (!m_screenCapture->start(description))
        return -1;
    refresh();
    return 0;
}

int GstMediaEngine::stopScreenCapture()
{
    m_windowWatch.stop();
    m_screenCapture->stop();
    refresh();
    return 0;
}
