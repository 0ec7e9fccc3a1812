// The three seams of the call engine: the media of one call, the call tones and the host side of
// remote control, with the small records that cross them. The call store reaches its collaborators
// only through these, so that its logic runs with other implementations behind them in tests.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <variant>

#include "service/CallRecords.h"
#include "service/ControlEvent.h"

class VideoView;

// A permission that a call may lack. Each case's text is its name.
enum class MediaPermission { microphone, camera, screen, accessibility };

QString mediaPermissionName(MediaPermission permission);
std::optional<MediaPermission> mediaPermissionFromName(const QString &name);

// One remote media stream of the call, identified by `uid`. An account ending in "-screen" is a
// person's screen-share stream.
struct RemoteParticipant {
    quint64 uid = 0;
    QString account;
    bool hasVideo = false;
    bool hasAudio = false;

    bool isScreen() const { return account.endsWith(QLatin1StringView("-screen")); }
    friend bool operator==(const RemoteParticipant &, const RemoteParticipant &) = default;
};

// What is shared: a display or a window, each by the media engine's capture source id.
struct ShareSource {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    quint32 id = 0;

    static ShareSource display(quint32 id) { return {Kind::display, id}; }
    static ShareSource window(quint32 id) { return {Kind::window, id}; }
    bool isDisplay() const { return kind == Kind::display; }
    friend auto operator<=>(const ShareSource &, const ShareSource &) = default;
};

// What a video view shows: this user's camera, this user's shared screen, or one remote stream,
// fitted whole into the view or filling it.
struct VideoTarget {
    struct LocalCamera {
        friend auto operator<=>(const LocalCamera &, const LocalCamera &) = default;
    };
    struct LocalScreen {
        friend auto operator<=>(const LocalScreen &, const LocalScreen &) = default;
    };
    struct Remote {
        quint64 uid = 0;
        bool fit = true;
        friend auto operator<=>(const Remote &, const Remote &) = default;
    };
    std::variant<LocalCamera, LocalScreen, Remote> value;

    static VideoTarget localCamera() { return {LocalCamera {}}; }
    static VideoTarget localScreen() { return {LocalScreen {}}; }
    static VideoTarget remote(quint64 uid, bool fit) { return {Remote {uid, fit}}; }
    friend auto operator<=>(const VideoTarget &, const VideoTarget &) = default;
};

// An audio or video device as the media engine lists it, identified by `id`.
struct MediaDevice {
    enum class Kind { microphone, speaker, camera };
    Kind kind = Kind::microphone;
    QString id;
    QString name;

    friend auto operator<=>(const MediaDevice &, const MediaDevice &) = default;
};

// A function that stops what returned it; calling it again is harmless.
using StopAction = std::function<void()>;

// The media of one call: joining its channel, the remote streams, devices, video and the screen
// share. Everything is used on the GUI thread; implementations hand their engine's callbacks over
// to it first.
class CallMedia {
public:
    virtual ~CallMedia() = default;

    // Set by the call store just before `connect`.
    std::function<void()> onChange = [] {};           // after every rebuild of `participants`
    std::function<void()> onTokenWillExpire = [] {};  // a connection's token is about to expire
    std::function<void()> onShareEnded = [] {};       // the screen capture failed while sharing

    // The remote streams, in the order they were first seen.
    virtual QList<RemoteParticipant> participants() const = 0;

    // Joins the call's media. Fails with an APIError (status 0, code "CLIENT"); the result lists
    // the permissions that were not granted, microphone before camera.
    virtual QCoro::Task<QList<MediaPermission>> connect(CallJoin join, bool camera) = 0;
    virtual void setMuted(bool muted) = 0;
    // No effect when the camera was never allowed in this call.
    virtual void setCameraOff(bool off) = 0;
    // Takes fresh tokens for the call connection and, while sharing, the share connection.
    virtual void renew(const CallJoin &join) = 0;
    // Sends a display or window on a second connection; fails with an APIError.
    virtual QCoro::Task<> startShare(ShareSource source, CallJoin join) = 0;
    virtual void stopShare() = 0;
    // Ends the call's media; a waiting `connect` fails. Harmless when never connected.
    virtual void leave() = 0;
    // Shows the target's video in the view (none detaches).
    virtual void render(const VideoTarget &target, VideoView *view) = 0;
    virtual QList<MediaDevice> devices(MediaDevice::Kind kind) const = 0;
    // For this call only; the settings are not written.
    virtual void selectDevice(const MediaDevice &device) = 0;
    virtual std::optional<QString> currentDeviceId(MediaDevice::Kind kind) const = 0;
    virtual void useLowCameraStreams(bool low) = 0;
    // The last picture size reported for the stream; empty when none was.
    virtual QSize videoSize(quint64 uid) const = 0;
};

// The call tones. All synchronous, on the GUI thread.
class CallSounds {
public:
    virtual ~CallSounds() = default;

    virtual StopAction ringtone() = 0;  // repeats until stopped
    virtual StopAction ringback() = 0;  // repeats until stopped
    virtual void connected() = 0;
    virtual void joined() = 0;
    virtual void left() = 0;
    virtual void busy() = 0;
    virtual void ended() = 0;
};

// The host side of remote control: injects a controller's input into the shared display.
class ControlHost {
public:
    virtual ~ControlHost() = default;

    // Whether this program may inject input into the session now, without asking anyone.
    virtual bool trusted() const = 0;
    // Whether this program may inject input now; asks the user where the system has a prompt.
    virtual bool requestAccess() = 0;
    // Begins control of the display for the named controller; `onStop` runs when the local user
    // asks to stop (the bar's Stop button or Escape).
    virtual void start(quint32 display, const QString &controllerName, std::function<void()> onStop) = 0;
    // Ends control, releasing what it holds; harmless when not running.
    virtual void stop() = 0;
    virtual void input(const ControlEvent &event) = 0;
};
