// GstMediaEngine: the media engine over GStreamer's WebRTC stack. Each connection (the call's and
// the screen share's) meets the channel's other members at the server's media relay; towards each
// member that receives, it sends its tracks on a peer connection of its own (VP8 video, Opus
// audio), and it receives each member's tracks on another. Local media come from PulseAudio or
// PipeWire and V4L2 (or GStreamer's test sources with IVRA_MEDIA_TEST_SOURCES=1), screens and
// windows from X11. IVRA_MEDIA_ICE_ADDRESSES (comma-separated) limits ICE to those local addresses.
// It lives in the module ivra-media-engine (calls/LazyMediaEngine.h); its units: the pipeline
// helpers (GstPipeline), the local sources (GstCapture), the connections and their members
// (GstConnections), the peer connections (GstPeer) and their signalling (GstSignalling), devices
// (GstDevices) and screens and windows (GstScreenCapture).
#pragma once

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "calls/MediaEngine.h"
#include "calls/X11Displays.h"
#include "calls/gst/MediaRelay.h"

class GstMediaEngine : public QObject, public MediaEngine {
    Q_OBJECT

public:
    GstMediaEngine(const MediaEngineConfig &config, MediaEngineDelegate *delegate, QObject *parent = nullptr);
    ~GstMediaEngine() override;

    static MediaEngineFactory factory();

    void enableAudio() override;
    void enableVideo() override;
    void enableLocalVideo(bool enabled) override;
    void startPreview() override;
    void stopPreview() override;
    void setDualStreamMode(DualStreamMode mode) override;

    MediaResult joinChannel(const QString &token, const QString &channelId, const QString &userAccount,
                            const ChannelMediaOptions &options, JoinSuccess joinSuccess) override;
    MediaResult updateChannel(const ChannelMediaOptions &options) override;
    void leaveChannel() override;
    MediaResult renewToken(const QString &token) override;

    void muteLocalAudioStream(bool mute) override;
    void muteLocalVideoStream(bool mute) override;
    void muteRemoteAudioStream(quint64 uid, bool mute) override;
    void muteRemoteVideoStream(quint64 uid, bool mute) override;
    void setRemoteVideoStream(quint64 uid, StreamType streamType) override;

    void setupLocalVideo(const VideoCanvas &canvas) override;
    MediaResult setupRemoteVideo(const VideoCanvas &canvas) override;

    QList<DeviceInfo> enumerateDevices(MediaDeviceType deviceType) override;
    MediaResult setDevice(MediaDeviceType deviceType, const QString &deviceId) override;
    std::optional<DeviceInfo> getDeviceInfo(MediaDeviceType deviceType) override;
    std::optional<QString> getUserInfoByUid(quint64 uid) override;

    QList<ScreenCaptureSource> getScreenCaptureSources(QSize thumbSize, QSize iconSize, bool includeScreen) override;
    MediaResult startScreenCaptureByDisplayId(quint32 displayId, QRect regionRect,
                                              const ScreenCaptureParameters &parameters) override;
    MediaResult startScreenCaptureByWindowId(quint32 windowId, QRect regionRect,
                                             const ScreenCaptureParameters &parameters) override;
    void stopScreenCapture() override;

    MediaResult joinChannelEx(const QString &token, const QString &channelId, const QString &userAccount,
                              MediaEngineDelegate *delegate, const ChannelMediaOptions &options,
                              JoinSuccess joinSuccess) override;
    MediaResult updateChannelEx(const ChannelMediaOptions &options, const RtcConnection &connection) override;
    MediaResult leaveChannelEx(const RtcConnection &connection) override;

    // Called on a streaming thread with each raw frame a local video source produces (`sent`)
    // and each frame decoded from a member (`received`), for measurements; set before joining.
    struct FrameTap {
        std::function<void(quint8 *i420, int width, int height, int stride)> sent;
        std::function<void(quint64 uid, const quint8 *rgbx, int width, int height, int stride)> received;
    };
    void setFrameTap(FrameTap tap);

Q_SIGNALS:
    // A local ICE candidate of one of the peer connections ("candidate:..." as gathered).
    void localCandidate(const QString &candidate);

public:
    struct Capture;
    struct Peer;
    struct Connection;
    enum class Kind { main, screen };

    // What the streaming threads reach; each hands its work to this object's thread.
    void post(std::function<void()> work);
    void frameDecoded(quint64 uid, VideoSourceType source, QImage frame);
    const FrameTap &frameTap() const { return m_tap; }
    void onPipelineError(std::optional<VideoSourceType> source, quint64 serial);
    void setLocalDescription(quint64 serial, const QString &sdp, bool offer);
    void createOffer(quint64 serial);
    void onLocalCandidate(quint64 serial, int line, const QString &candidate);
    void remoteStateReached(quint64 serial, bool video);
    void remoteSizeChanged(quint64 serial, QSize size);
    void previewSizeChanged(VideoSourceType source, QSize size);

private:
    // Connections (GstConnections.cpp).
    Connection *connectionOf(Kind kind) const;
    MediaResult join(Kind kind, const QString &token, const QString &channelId, const QString &userAccount,
                     MediaEngineDelegate *delegate, const ChannelMediaOptions &options, JoinSuccess joinSuccess);
    void listen(Connection *connection);
    MediaResult update(Kind kind, const ChannelMediaOptions &options);
    void dropConnection(Kind kind, bool tellMembers);
    void failConnection(Kind kind, ConnectionReason reason);
    void onJoined(Connection *connection, quint64 uid, const QList<MediaRelay::Member> &members);
    void addMember(Connection *connection, const MediaRelay::Member &member);
    void removeMember(Connection *connection, quint64 uid, OfflineReason reason);

    // Signalling (GstSignalling.cpp).
    void onSignal(Connection *connection, quint64 from, const QJsonObject &message);
    void onOffer(Connection *connection, quint64 from, const QString &sdp);
    void onWant(Connection *connection, quint64 from, const QJsonObject &message);
    void remoteMediaChanged(Connection *connection, quint64 uid, bool video, bool audio);
    void sendWants(Connection *connection, quint64 uid);
    void sendMedia(Connection *connection, quint64 uid, Peer *peer, bool video, bool audio);

    // Peer connections (GstPeer.cpp).
    Peer *makePeer(Connection *connection, quint64 uid, bool sending);
    void setUpSending(Peer *peer, bool screen);
    void setUpReceiving(Peer *peer);
    Peer *peerBySerial(quint64 serial) const;
    void destroyPeer(std::unique_ptr<Peer> peer);
    void applyStream(Peer *peer);
    void deliverFrames();

    // Starts and stops the local sources and opens and closes each sender's tracks as the
    // settings now ask.
    void refresh();
    void refreshSources();
    void refreshSenders(Connection *connection);

    // Devices (GstDevices.cpp).
    QString cameraSource() const;
    QString microphoneSource() const;
    QString speakerSink() const;

    // Screens and windows (GstScreenCapture.cpp).
    MediaResult startScreenCapture(const QString &description);
    void watchWindow();
    // The engine's connection to the X display, opened on first use; null without X11.
    _XDisplay *x11();

    MediaEngineConfig m_config;
    MediaEngineDelegate *m_delegate;
    FrameTap m_tap;
    bool m_testSources = false;
    QStringList m_iceAddresses;

    bool m_audioEnabled = false;
    bool m_videoEnabled = false;
    bool m_localVideo = true;
    bool m_preview = false;
    bool m_audioMuted = false;
    bool m_videoMuted = false;
    DualStreamMode m_dualStreamMode = DualStreamMode::disabled;
    bool m_screenWindow = false;
    quint32 m_windowId = 0;
    X11Displays::Connection m_x11;
    // While a window is captured: whether it still exists.
    QTimer m_windowWatch;
    bool m_closing = false;
    QString m_microphone;
    QString m_speaker;
    QString m_camera;

    std::unique_ptr<Capture> m_cameraCapture;
    std::unique_ptr<Capture> m_microphoneCapture;
    std::unique_ptr<Capture> m_screenCapture;
    std::unique_ptr<Connection> m_main;
    std::unique_ptr<Connection> m_screen;
    quint64 m_nextSerial = 1;

    struct Canvas {
        QPointer<VideoView> view;
        RenderMode renderMode = RenderMode::fill;
        MirrorMode mirrorMode = MirrorMode::disabled;
    };
    QHash<quint64, Canvas> m_remoteCanvases;
    std::map<VideoSourceType, Canvas> m_localCanvases;
    QSet<quint64> m_mutedAudio;
    QSet<quint64> m_mutedVideo;
    QSet<quint64> m_lowStreams;
    QHash<quint64, QString> m_accounts;

    // Decoded frames waiting for the GUI thread, by (uid, source type); uid 0 is local.
    std::mutex m_frameMutex;
    std::map<std::pair<quint64, VideoSourceType>, QImage> m_pendingFrames;
    bool m_framesPosted = false;
    std::mutex m_speakerMutex;
    QString m_speakerSink;
};
