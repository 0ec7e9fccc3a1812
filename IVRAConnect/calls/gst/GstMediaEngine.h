// GstMediaEngine: the media engine over GStreamer's WebRTC stack. Each connection (the call's and
// the screen share's) meets the channel's other members at the server's media relay; towards each
// member that receives, it sends its tracks on a peer connection of its own (VP8 video, Opus
// audio), and it receives each member's tracks on another. Local media come from PulseAudio or
// PipeWire and V4L2 (or GStreamer's test sources with IVRA_MEDIA_TEST_SOURCES=1), screens and
// windows from X11. IVRA_MEDIA_ICE_ADDRESSES (comma-separated) limits ICE to those local addresses.
#pragma once

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <mutex>

#include "calls/MediaEngine.h"
#include "calls/MediaRelay.h"
#include "calls/X11Displays.h"

class GstMediaEngine : public QObject, public MediaEngine {
    Q_OBJECT

public:
    GstMediaEngine(const MediaEngineConfig &config, MediaEngineDelegate *delegate, QObject *parent = nullptr);
    ~GstMediaEngine() override;

    static MediaEngineFactory factory();

    int enableAudio() override;
    int enableVideo() override;
    int enableLocalVideo(bool enabled) override;
    int startPreview() override;
    int stopPreview() override;
    int setDualStreamMode(int mode) override;

    int joinChannel(const QString &token, const QString &channelId, const QString &userAccount,
                    const ChannelMediaOptions &options, JoinSuccess joinSuccess) override;
    int updateChannel(const ChannelMediaOptions &options) override;
    int leaveChannel() override;
    int renewToken(const QString &token) override;

    int muteLocalAudioStream(bool mute) override;
    int muteLocalVideoStream(bool mute) override;
    int muteRemoteAudioStream(quint64 uid, bool mute) override;
    int muteRemoteVideoStream(quint64 uid, bool mute) override;
    int setRemoteVideoStream(quint64 uid, int streamType) override;

    int setupLocalVideo(const VideoCanvas &canvas) override;
    int setupRemoteVideo(const VideoCanvas &canvas) override;

    QList<DeviceInfo> enumerateDevices(int deviceType) override;
    int setDevice(int deviceType, const QString &deviceId) override;
    std::optional<DeviceInfo> getDeviceInfo(int deviceType) override;
    std::optional<QString> getUserInfoByUid(quint64 uid) override;

    QList<ScreenCaptureSource> getScreenCaptureSources(QSize thumbSize, QSize iconSize, bool includeScreen) override;
    int startScreenCaptureByDisplayId(quint32 displayId, QRect regionRect,
                                      const ScreenCaptureParameters &parameters) override;
    int startScreenCaptureByWindowId(quint32 windowId, QRect regionRect,
                                     const ScreenCaptureParameters &parameters) override;
    int stopScreenCapture() override;

    int joinChannelEx(const QString &token, const QString &channelId, const QString &userAccount,
                      MediaEngineDelegate *delegate, const ChannelMediaOptions &options,
                      JoinSuccess joinSuccess) override;
    int updateChannelEx(const ChannelMediaOptions &options, const RtcConnection &connection) override;
    int leaveChannelEx(const RtcConnection &connection) override;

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
    void frameDecoded(quint64 uid, int sourceType, QImage frame);
    const FrameTap &frameTap() const { return m_tap; }
    void onPipelineError(int sourceType, quint64 serial);
    void setLocalDescription(quint64 serial, const QString &sdp, bool offer);
    void createOffer(quint64 serial);
    void onLocalCandidate(quint64 serial, int line, const QString &candidate);
    void remoteStateReached(quint64 serial, bool video);
    void remoteSizeChanged(quint64 serial, QSize size);
    void previewSizeChanged(int sourceType, QSize size);

private:

    Connection *connectionOf(Kind kind) const;
    int join(Kind kind, const QString &token, const QString &channelId, const QString &userAccount,
             MediaEngineDelegate *delegate, const ChannelMediaOptions &options, JoinSuccess joinSuccess);
    int update(Kind kind, const ChannelMediaOptions &options);
    int leave(Kind kind);
    void dropConnection(Kind kind, bool tellMembers);
    void failConnection(Kind kind, int reason);

    void onJoined(Connection *connection, quint64 uid, const QList<MediaRelay::Member> &members);
    void addMember(Connection *connection, const MediaRelay::Member &member);
    void removeMember(Connection *connection, quint64 uid, int reason);
    void onSignal(Connection *connection, quint64 from, const QJsonObject &message);
    void remoteMediaChanged(Connection *connection, quint64 uid, bool video, bool audio);

    Peer *makePeer(Connection *connection, quint64 uid, bool sending);
    Peer *peerBySerial(quint64 serial) const;
    void destroyPeer(std::unique_ptr<Peer> peer);
    void sendWants(Connection *connection, quint64 uid);
    void applyStream(Peer *peer);
    void deliverFrames();

    // Starts and stops the local sources and opens and closes each sender's tracks as the
    // settings now ask.
    void refresh();
    int startScreenCapture(const QString &description);
    QString cameraSource() const;
    QString microphoneSource() const;
    QString speakerSink() const;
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
    int m_dualStreamMode = 0;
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
        int renderMode = 1;
        int mirrorMode = 0;
    };
    QHash<quint64, Canvas> m_remoteCanvases;
    QHash<int, Canvas> m_localCanvases;  // by source type
    QSet<quint64> m_mutedAudio;
    QSet<quint64> m_mutedVideo;
    QSet<quint64> m_lowStreams;
    QHash<quint64, QString> m_accounts;

    // Decoded frames waiting for the GUI thread, by (uid, source type); uid 0 is local.
    std::mutex m_frameMutex;
    std::map<std::pair<quint64, int>, QImage> m_pendingFrames;
    bool m_framesPosted = false;
    std::mutex m_speakerMutex;
    QString m_speakerSink;
};
