// MediaEngine: a channel-based real-time media engine. A connection joins a channel with a token
// and a user account, publishes its microphone, camera or screen and receives the other members'
// streams; a second connection of the same engine can join the channel for a screen share.
// The media provider is its only user; the real engine runs over WebRTC, tests use a fake.
#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class VideoView;

struct MediaEngineConfig {
    QString appId;
    int channelProfile = 0;  // 0: communication
    // The server's media relay, which admits holders of a channel token and forwards the
    // connections' offers, answers and candidates.
    QUrl relay;
};

// Each setting applies only when present.
struct ChannelMediaOptions {
    std::optional<bool> publishMicrophoneTrack;
    std::optional<bool> publishCameraTrack;
    std::optional<bool> publishScreenTrack;
    std::optional<bool> autoSubscribeAudio;
    std::optional<bool> autoSubscribeVideo;
    std::optional<int> clientRoleType;  // 1: broadcaster
    std::optional<int> channelProfile;  // 0: communication
    std::optional<QString> token;
};

// Where a stream's video is drawn.
struct VideoCanvas {
    QPointer<VideoView> view;
    quint64 uid = 0;         // 0: this connection's own source
    int sourceType = 0;      // 0: camera, 2: screen
    int renderMode = 1;      // 1: fill (cropping), 2: fit
    int mirrorMode = 0;      // 1: mirrored
};

struct DeviceInfo {
    QString deviceId;
    QString deviceName;
};

// Device types.
enum : int { audioPlayoutDevice = 0, audioRecordingDevice = 1, videoCaptureDevice = 3 };

// A display (type 1) or window (type 0) that can be captured.
struct ScreenCaptureSource {
    int type = 1;
    quint32 sourceId = 0;
    QString sourceName;
    QString sourceTitle;
    QString processPath;
    bool primaryMonitor = false;
    QImage thumbImage;
};

struct ScreenCaptureParameters {
    QSize dimensions {1920, 1080};
    int frameRate = 15;
    bool captureMouseCursor = true;
};

// A second connection of the engine, as joined by `joinChannelEx`.
struct RtcConnection {
    QString channelId;
    quint64 localUid = 0;
};

// The engine's callbacks. They arrive on the engine's own threads; receivers hand them over to
// their thread before touching any state.
class MediaEngineDelegate {
public:
    virtual ~MediaEngineDelegate() = default;

    virtual void didJoinedOfUid(quint64 uid) { Q_UNUSED(uid) }
    virtual void didOfflineOfUid(quint64 uid, int reason) { Q_UNUSED(uid) Q_UNUSED(reason) }
    virtual void didUserInfoUpdated(quint64 uid, const QString &userAccount) { Q_UNUSED(uid) Q_UNUSED(userAccount) }
    // States: 0 stopped, 1 starting, 2 decoding, 3 frozen, 4 failed.
    virtual void remoteVideoStateChanged(quint64 uid, int state, int reason) { Q_UNUSED(uid) Q_UNUSED(state) Q_UNUSED(reason) }
    virtual void remoteAudioStateChanged(quint64 uid, int state, int reason) { Q_UNUSED(uid) Q_UNUSED(state) Q_UNUSED(reason) }
    // Source type 0 camera, 2 screen; uid 0 is this connection's own camera.
    virtual void videoSizeChanged(int sourceType, quint64 uid, QSize size) { Q_UNUSED(sourceType) Q_UNUSED(uid) Q_UNUSED(size) }
    virtual void tokenPrivilegeWillExpire(const QString &token) { Q_UNUSED(token) }
    // States: 1 disconnected, 2 connecting, 3 connected, 4 reconnecting, 5 failed.
    virtual void connectionChanged(int state, int reason) { Q_UNUSED(state) Q_UNUSED(reason) }
    // Local video states: 0 stopped, 1 capturing, 2 encoding, 3 failed.
    virtual void localVideoStateChanged(int state, int reason, int sourceType) { Q_UNUSED(state) Q_UNUSED(reason) Q_UNUSED(sourceType) }
};

// Operations return 0 on success and a negative error code otherwise. Every operation is called
// on the GUI thread; destroying the engine leaves every connection and stops every callback.
class MediaEngine {
public:
    // Called with the channel and the uid the connection was given, on an engine thread.
    using JoinSuccess = std::function<void(const QString &channel, quint64 uid)>;

    virtual ~MediaEngine() = default;

    virtual int enableAudio() = 0;
    virtual int enableVideo() = 0;
    virtual int enableLocalVideo(bool enabled) = 0;
    virtual int startPreview() = 0;
    virtual int stopPreview() = 0;
    virtual int setDualStreamMode(int mode) = 0;  // -1: automatic

    virtual int joinChannel(const QString &token, const QString &channelId, const QString &userAccount,
                            const ChannelMediaOptions &options, JoinSuccess joinSuccess) = 0;
    virtual int updateChannel(const ChannelMediaOptions &options) = 0;
    virtual int leaveChannel() = 0;
    virtual int renewToken(const QString &token) = 0;

    virtual int muteLocalAudioStream(bool mute) = 0;
    virtual int muteLocalVideoStream(bool mute) = 0;
    virtual int muteRemoteAudioStream(quint64 uid, bool mute) = 0;
    virtual int muteRemoteVideoStream(quint64 uid, bool mute) = 0;
    virtual int setRemoteVideoStream(quint64 uid, int streamType) = 0;  // 0 high, 1 low

    virtual int setupLocalVideo(const VideoCanvas &canvas) = 0;
    virtual int setupRemoteVideo(const VideoCanvas &canvas) = 0;

    virtual QList<DeviceInfo> enumerateDevices(int deviceType) = 0;
    virtual int setDevice(int deviceType, const QString &deviceId) = 0;
    virtual std::optional<DeviceInfo> getDeviceInfo(int deviceType) = 0;
    virtual std::optional<QString> getUserInfoByUid(quint64 uid) = 0;

    virtual QList<ScreenCaptureSource> getScreenCaptureSources(QSize thumbSize, QSize iconSize,
                                                               bool includeScreen) = 0;
    virtual int startScreenCaptureByDisplayId(quint32 displayId, QRect regionRect,
                                              const ScreenCaptureParameters &parameters) = 0;
    virtual int startScreenCaptureByWindowId(quint32 windowId, QRect regionRect,
                                             const ScreenCaptureParameters &parameters) = 0;
    virtual int stopScreenCapture() = 0;

    // The second connection: publishes the screen under its own account; its callbacks go to
    // `delegate`, which must outlive the connection.
    virtual int joinChannelEx(const QString &token, const QString &channelId, const QString &userAccount,
                              MediaEngineDelegate *delegate, const ChannelMediaOptions &options,
                              JoinSuccess joinSuccess) = 0;
    virtual int updateChannelEx(const ChannelMediaOptions &options, const RtcConnection &connection) = 0;
    virtual int leaveChannelEx(const RtcConnection &connection) = 0;
};

// Makes an engine for a call; `delegate` must outlive it.
using MediaEngineFactory =
    std::function<std::unique_ptr<MediaEngine>(const MediaEngineConfig &config, MediaEngineDelegate *delegate)>;
