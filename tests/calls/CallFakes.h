// Scripted stand-ins for the call engine's three collaborators. Each records what it was asked in
// a shared log, and the media's connect and share start complete or fail when the test says.
#pragma once

#include <QCoroSignal>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "calls/CallEngine.h"
#include "service/APIError.h"

// Lets waiting operations go on; the test calls open().
class CallGate : public QObject {
    Q_OBJECT

public:
    // The signal keeps no state: it resumes a coroutine already waiting at that moment. One that
    // begins to wait later needs another open().
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

// What every media object made by one factory shares with the test.
struct MediaScript {
    QStringList log;  // "connect camera", "leave", "startShare display 7", "stopShare", …
    int made = 0;
    // Read once, as connect() begins. Clearing it later does not release a connect that already
    // waits; opening connectGate does.
    bool holdConnect = false;
    bool holdShare = false;
    // Read after the gate, so a test may set it while a connect is held and still make that
    // connect fail.
    std::optional<APIError> connectFailure;
    std::optional<APIError> shareFailure;
    QList<MediaPermission> missing;
    QList<RemoteParticipant> participants;
    QList<MediaDevice> devices;                     // every kind, in the engine's order
    QMap<MediaDevice::Kind, QString> current;       // the device in use per kind
    QList<VideoTarget> rendered;                    // every target a view asked for
    CallGate connectGate;
    CallGate shareGate;
};

// Holds the script by shared pointer and keeps just its last join and its left flag to itself, so
// the log and the scripted answers stay readable after the store has dropped the media.
class FakeCallMedia final : public CallMedia {
public:
    explicit FakeCallMedia(std::shared_ptr<MediaScript> script) : m_script(std::move(script)) { ++m_script->made; }

    QList<RemoteParticipant> participants() const override { return m_script->participants; }
    QCoro::Task<QList<MediaPermission>> connect(CallJoin join, bool camera) override
    {
        m_script->log << (camera ? QStringLiteral("connect camera") : QStringLiteral("connect"));
        // Stored before the wait, so a test can look at the join of a connect that is still held.
        lastJoin = join;
        if (m_script->holdConnect)
            co_await qCoro(&m_script->connectGate, &CallGate::opened);
        // Checked after the wait, where leave() may have run meanwhile, and before connectFailure:
        // with both set, the caller gets this error and not the scripted one.
        if (m_left)
            throw APIError::client(QStringLiteral("Left before connecting."));
        if (m_script->connectFailure)
            throw *m_script->connectFailure;
        co_return m_script->missing;
    }
    // The flag prints as a number: setMuted(true) logs "setMuted 1", false logs "setMuted 0".
    void setMuted(bool muted) override { m_script->log << QStringLiteral("setMuted %1").arg(muted); }
    void setCameraOff(bool off) override { m_script->log << QStringLiteral("setCameraOff %1").arg(off); }
    void renew(const CallJoin &join) override { m_script->log << QStringLiteral("renew ") + join.token; }
    QCoro::Task<> startShare(ShareSource source, CallJoin) override
    {
        m_script->log << QStringLiteral("startShare %1 %2")
                             .arg(source.isDisplay() ? QStringLiteral("display") : QStringLiteral("window"))
                             .arg(source.id);
        // The request is logged by now, so a held share already shows in the log. Unlike
        // connect(), a resumed share does not look at m_left; shareFailure alone decides.
        if (m_script->holdShare)
            co_await qCoro(&m_script->shareGate, &CallGate::opened);
        if (m_script->shareFailure)
            throw *m_script->shareFailure;
    }
    void stopShare() override { m_script->log << QStringLiteral("stopShare"); }
    void leave() override
    {
        // Does not open the gate: a held connect throws once the test opens it.
        m_left = true;
        m_script->log << QStringLiteral("leave");
    }
    void render(const VideoTarget &target, VideoView *) override { m_script->rendered << target; }
    QList<MediaDevice> devices(MediaDevice::Kind kind) const override
    {
        QList<MediaDevice> list;
        for (const MediaDevice &device : m_script->devices)
            if (device.kind == kind)
                list << device;
        return list;
    }
    void selectDevice(const MediaDevice &device) override
    {
        m_script->log << QStringLiteral("selectDevice ") + device.id;
        // Replaces the earlier choice for that kind, without asking whether the device is in the
        // scripted list.
        m_script->current.insert(device.kind, device.id);
    }
    std::optional<QString> currentDeviceId(MediaDevice::Kind kind) const override
    {
        const auto found = m_script->current.constFind(kind);
        return found != m_script->current.cend() ? std::optional(*found) : std::nullopt;
    }
    void useLowCameraStreams(bool low) override { m_script->log << QStringLiteral("useLow %1").arg(low); }
    // A default QSize is invalid, so no uid has a known picture size here.
    QSize videoSize(quint64) const override { return {}; }

    std::optional<CallJoin> lastJoin;

private:
    std::shared_ptr<MediaScript> m_script;
    bool m_left = false;
};

class FakeCallSounds final : public CallSounds {
public:
    StopAction ringtone() override { return started(QStringLiteral("ringtone")); }
    StopAction ringback() override { return started(QStringLiteral("ringback")); }
    void connected() override { log << QStringLiteral("connected"); }
    void joined() override { log << QStringLiteral("joined"); }
    void left() override { log << QStringLiteral("left"); }
    void busy() override { log << QStringLiteral("busy"); }
    void ended() override { log << QStringLiteral("ended"); }

    QStringList log;  // "ringtone", "ringtone stop", "joined", …

private:
    StopAction started(const QString &tone)
    {
        log << tone;
        // Captures this, so the fake must outlive the action. Each run logs again, which makes a
        // tone stopped twice visible as two lines.
        return [this, tone] { log << tone + QStringLiteral(" stop"); };
    }
};

class FakeControlHost final : public ControlHost {
public:
    bool trusted() const override { return isTrusted; }
    bool requestAccess() override
    {
        log << QStringLiteral("requestAccess");
        // Overwrites the earlier answer: with grantsOnRequest false, a request also turns
        // isTrusted from true to false.
        isTrusted = grantsOnRequest;
        return isTrusted;
    }
    void start(quint32 display, const QString &controllerName, std::function<void()> stop) override
    {
        log << QStringLiteral("start %1 %2").arg(display).arg(controllerName);
        // Kept so that a test can end control from the host's side by calling it. stop() neither
        // calls nor clears it.
        onStop = std::move(stop);
    }
    void stop() override { log << QStringLiteral("stop"); }
    void input(const ControlEvent &event) override
    {
        Q_UNUSED(event);
        log << QStringLiteral("input");
    }

    bool isTrusted = true;
    bool grantsOnRequest = false;
    QStringList log;
    std::function<void()> onStop;
};
