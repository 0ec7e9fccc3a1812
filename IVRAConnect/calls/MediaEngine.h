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

// The engine's values. Each keeps the number its case had on the engine's original interface, so
// that logs and test traces read the same.
enum class ChannelProfile { communication = 0 };
enum class ClientRole { broadcaster = 1, audience = 2 };
enum class MediaDeviceType { audioPlayout = 0, audioRecording = 1, videoCapture = 3 };
enum class VideoSourceType { camera = 0, screen = 2 };
enum class RenderMode { fill = 1, fit = 2 };
enum class MirrorMode { disabled = 0, enabled = 1 };
enum class StreamType { high = 0, low = 1 };
enum class DualStreamMode { disabled = 0, automatic = -1 };
enum class ScreenSourceType { window = 0, display = 1 };
enum class RemoteStreamState { stopped = 0, starting = 1, decoding = 2, frozen = 3, failed = 4 };
enum class RemoteStreamReason { internal = 0, remoteMuted = 5, remoteUnmuted = 6 };
enum class OfflineReason { quit = 0, dropped = 1 };
enum class ConnectionState { disconnected = 1, connecting = 2, connected = 3, reconnecting = 4, failed = 5 };
enum class ConnectionReason { connecting = 0, joinSuccess = 1, rejected = 8, lost = 14 };
enum class LocalVideoState { stopped = 0, capturing = 1, encoding = 2, failed = 3 };
enum class LocalVideoReason { ok = 0, failure = 1, captureFailure = 4, windowClosed = 12 };

// Why an operation failed.
enum class MediaError {
    failed = -1,            // the engine could not do it (a capture that did not start)
    invalidArgument = -2,   // an unknown device, channel, display or window
    notInChannel = -7,
    alreadyInChannel = -17,
    unavailable = -100,     // the platform lacks the feature (no X11 display)
};

// The outcome of an operation that can fail; the caller checks it.
class [[nodiscard]] MediaResult {
public:
    MediaResult() = default;
    MediaResult(MediaError error) : m_error(error) { }

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    // Only when not ok().
    MediaError error() const { return m_error.value_or(MediaError::failed); }
    friend bool operator==(const MediaResult &, const MediaResult &) = default;

private:
    std::optional<MediaError> m_error;
};

struct MediaEngineConfig {
    QString appId;
    ChannelProfile channelProfile = ChannelProfile::communication;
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
    std::optional<ClientRole> clientRoleType;
    std::optional<ChannelProfile> channelProfile;
    std::optional<QString> token;
};

// Where a stream's video is drawn.
struct VideoCanvas {
    QPointer<VideoView> view;
    quint64 uid = 0;  // 0: this connection's own source
    VideoSourceType sourceType = VideoSourceType::camera;
    RenderMode renderMode = RenderMode::fill;  // fill crops
    MirrorMode mirrorMode = MirrorMode::disabled;
};

struct DeviceInfo {
    QString deviceId;
    QString deviceName;
};

// A display or window that can be captured.
struct ScreenCaptureSource {
    ScreenSourceType type = ScreenSourceType::display;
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
    virtual void didOfflineOfUid(quint64 uid, OfflineReason reason) { Q_UNUSED(uid) Q_UNUSED(reason) }
    virtual void didUserInfoUpdated(quint64 uid, const QString &userAccount) { Q_UNUSED(uid) Q_UNUSED(userAccount) }
    virtual void remoteVideoStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason reason)
    {
        Q_UNUSED(uid) Q_UNUSED(state) Q_UNUSED(reason)
    }
    virtual void remoteAudioStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason reason)
    {
        Q_UNUSED(uid) Q_UNUSED(state) Q_UNUSED(reason)
    }
    // uid 0 is this connection's own source.
    virtual void videoSizeChanged(VideoSourceType sourceType, quint64 uid, QSize size)
    {
        Q_UNUSED(sourceType) Q_UNUSED(uid) Q_UNUSED(size)
    }
    virtual void tokenPrivilegeWillExpire(const QString &token) { Q_UNUSED(token) }
    virtual void connectionChanged(ConnectionState state, ConnectionReason reason) { Q_UNUSED(state) Q_UNUSED(reason) }
    virtual void localVideoStateChanged(LocalVideoState state, LocalVideoReason reason, VideoSourceType sourceType)
    {
        Q_UNUSED(state) Q_UNUSED(reason) Q_UNUSED(sourceType)
    }
};

// Every operation is called on the GUI thread; one that can fail returns a MediaResult. Destroying
// the engine leaves every connection and stops every callback.
class MediaEngine {
public:
    // Called with the channel and the uid the connection was given, on an engine thread.
    using JoinSuccess = std::function<void(const QString &channel, quint64 uid)>;

    virtual ~MediaEngine() = default;

    virtual void enableAudio() = 0;
    virtual void enableVideo() = 0;
    virtual void enableLocalVideo(bool enabled) = 0;
    // A camera that fails to start is reported by localVideoStateChanged.
    virtual void startPreview() = 0;
    virtual void stopPreview() = 0;
    virtual void setDualStreamMode(DualStreamMode mode) = 0;

    virtual MediaResult joinChannel(const QString &token, const QString &channelId, const QString &userAccount,
                                    const ChannelMediaOptions &options, JoinSuccess joinSuccess) = 0;
    virtual MediaResult updateChannel(const ChannelMediaOptions &options) = 0;
    // Harmless when not in a channel.
    virtual void leaveChannel() = 0;
    virtual MediaResult renewToken(const QString &token) = 0;

    virtual void muteLocalAudioStream(bool mute) = 0;
    virtual void muteLocalVideoStream(bool mute) = 0;
    virtual void muteRemoteAudioStream(quint64 uid, bool mute) = 0;
    virtual void muteRemoteVideoStream(quint64 uid, bool mute) = 0;
    virtual void setRemoteVideoStream(quint64 uid, StreamType streamType) = 0;

    virtual void setupLocalVideo(const VideoCanvas &canvas) = 0;
    // Fails for uid 0.
    virtual MediaResult setupRemoteVideo(const VideoCanvas &canvas) = 0;

    virtual QList<DeviceInfo> enumerateDevices(MediaDeviceType deviceType) = 0;
    // Fails for a device that is not listed.
    virtual MediaResult setDevice(MediaDeviceType deviceType, const QString &deviceId) = 0;
    virtual std::optional<DeviceInfo> getDeviceInfo(MediaDeviceType deviceType) = 0;
    virtual std::optional<QString> getUserInfoByUid(quint64 uid) = 0;

    virtual QList<ScreenCaptureSource> getScreenCaptureSources(QSize thumbSize, QSize iconSize,
                                                               bool includeScreen) = 0;
    virtual MediaResult startScreenCaptureByDisplayId(quint32 displayId, QRect regionRect,
                                                      const ScreenCaptureParameters &parameters) = 0;
    virtual MediaResult startScreenCaptureByWindowId(quint32 windowId, QRect regionRect,
                                                     const ScreenCaptureParameters &parameters) = 0;
    virtual void stopScreenCapture() = 0;

    // The second connection: publishes the screen under its own account; its callbacks go to
    // `delegate`, which must outlive the connection.
    virtual MediaResult joinChannelEx(const QString &token, const QString &channelId, const QString &userAccount,
                                      MediaEngineDelegate *delegate, const ChannelMediaOptions &options,
                                      JoinSuccess joinSuccess) = 0;
    virtual MediaResult updateChannelEx(const ChannelMediaOptions &options, const RtcConnection &connection) = 0;
    // Fails for a connection that is not the current one.
    virtual MediaResult leaveChannelEx(const RtcConnection &connection) = 0;
};

// Makes an engine for a call; `delegate` must outlive it.
using MediaEngineFactory =
    std::function<std::unique_ptr<MediaEngine>(const MediaEngineConfig &config, MediaEngineDelegate *delegate)>;
