// A recording MediaEngine for tests. Every engine that its factory makes shares one FakeMediaState:
// what the engines answer (result codes, devices, users, capture sources) and what they were asked
// (each call with its arguments, in order). The test owns the state; it must outlive the engines. A test fires
// the delegate's callbacks and the join-success blocks itself, on the GUI thread or on another.
#pragma once

#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "calls/MediaEngine.h"

// Turns the calls made on an engine into lines a test can compare, and answers them from values
// set beforehand. The function that factory() returns keeps the config and delegate it is given,
// then makes a FakeMediaEngine that points back here. Most engine methods hand a name and
// arguments to note(), or to record() where a scripted failure may be the answer, with options and
// records flattened by map() first. trace() then prints the list in call order. Nothing here
// locks; onThread() waits for its thread, so the test does not read the state while that work
// runs.
struct FakeMediaState {
    struct Call {
        QString name;
        QVariantList args;
        // "name(arg, arg)"; options and records print as {key: value} of their present settings.
        QString text() const
        {
            QStringList parts;
            for (const QVariant &arg : args)
                parts.append(show(arg));
            // Muting the audio of uid 7 gives "muteRemoteAudioStream(7, true)"; a call without
            // arguments keeps its empty brackets, as in "enableAudio()".
            return name + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        static QString show(const QVariant &value)
        {
            if (value.typeId() == QMetaType::QVariantMap) {
                const QVariantMap map = value.toMap();
                QStringList entries;
                // A QVariantMap is sorted by key, so entries print alphabetically and not in the
                // order map() inserted them: a screen capture's settings read cursor, frameRate,
                // height, width. Expected strings must follow that order.
                for (auto it = map.begin(); it != map.end(); ++it)
                    entries.append(it.key() + QStringLiteral(": ") + show(it.value()));
                return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
            }
            if (value.typeId() == QMetaType::Bool)
                return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            // Numbers, and enums cast to int, print as digits. A type that QVariant cannot turn
            // into a string would print as nothing, which is why the engine converts sizes and
            // records before noting them.
            return value.toString();
        }
    };

    // Scripted answers.
    QHash<QString, MediaError> results;           // operation name -> its failure; success when absent
    QMap<MediaDeviceType, QList<DeviceInfo>> devices;     // device type -> devices
    QMap<MediaDeviceType, DeviceInfo> currentDevices;     // device type -> device in use (setDevice updates it)
    // A uid missing here gives no account. These lookups are not noted, so they do not appear in
    // trace().
    QHash<quint64, QString> users;                // uid -> account, for getUserInfoByUid
    QList<ScreenCaptureSource> sources;
    // The config and delegate are still stored when this is false, but made does not rise.
    bool makeEngines = true;                      // false: the factory gives no engine

    // What happened.
    QList<Call> calls;
    int made = 0;
    // The difference between made and destroyed is the number of engines alive, which shows
    // whether one was released.
    int destroyed = 0;
    MediaEngineConfig config;
    // Not cleared when the engine goes, so a test must not call it once the delegate's owner is
    // gone.
    MediaEngineDelegate *delegate = nullptr;      // of the latest engine
    // Stored even when the join is scripted to fail.
    MediaEngine::JoinSuccess joinSuccess;         // of the latest joinChannel
    // Entry i here and entry i of exJoinSuccess come from the same joinChannelEx. Leaving removes
    // neither, so the indexes stay valid for the whole test.
    QList<MediaEngineDelegate *> exDelegates;     // of each joinChannelEx, in order
    QList<MediaEngine::JoinSuccess> exJoinSuccess;

    MediaEngineFactory factory();

    QStringList trace() const
    {
        QStringList lines;
        for (const Call &call : calls)
            lines.append(call.text());
        return lines;
    }
    // The calls of these names only, in order.
    QStringList trace(const QStringList &names) const
    {
        // Drops unlisted calls but keeps the order of the rest, for tests that care about a
        // sequence and not about what runs between.
        QStringList lines;
        for (const Call &call : calls) {
            if (names.contains(call.name))
                lines.append(call.text());
        }
        return lines;
    }
    int count(const QString &name) const
    {
        // Matches the whole name: counting "joinChannel" leaves out joinChannelEx.
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.name == name; }));
    }
    // Forgets the calls alone. Counters, scripted answers, the delegate and the stored join blocks
    // stay, so a test can clear after its setup and trace just the step that follows.
    void clear() { calls.clear(); }

    // Runs `work` on a thread of its own and waits for it, as the engine's callbacks arrive.
    static void onThread(const std::function<void()> &work)
    {
        std::thread thread(work);
        // Blocks the caller until the work is done, so work that waits for the caller's event loop
        // would never end. Whatever it queues to the calling thread runs later, when the test
        // processes events.
        thread.join();
    }

    static QVariantMap map(const ChannelMediaOptions &o)
    {
        QVariantMap m;
        auto put = [&m](const char *key, const auto &value) {
            // Tests whether the option is set, not its value: publishCameraTrack set to false
            // prints "{publishCameraTrack: false}", while an unset one is left out. A trace can
            // thus tell "turn off" from "leave as it is".
            if (value)
                m.insert(QString::fromLatin1(key), QVariant::fromValue(*value));
        };
        put("publishMicrophoneTrack", o.publishMicrophoneTrack);
        put("publishCameraTrack", o.publishCameraTrack);
        put("publishScreenTrack", o.publishScreenTrack);
        put("autoSubscribeAudio", o.autoSubscribeAudio);
        put("autoSubscribeVideo", o.autoSubscribeVideo);
        // Enums go in as int, since QVariant has no text for an enum type it does not know.
        if (o.clientRoleType)
            m.insert(QStringLiteral("clientRoleType"), int(*o.clientRoleType));
        if (o.channelProfile)
            m.insert(QStringLiteral("channelProfile"), int(*o.channelProfile));
        put("token", o.token);
        return m;
    }
    static QVariantMap map(const VideoCanvas &c)
    {
        // The view is noted as present or not, because a pointer's value differs from run to run
        // and could not be compared with a fixed string. A canvas that clears its view reads
        // "view: false".
        return {{QStringLiteral("uid"), c.uid},
                {QStringLiteral("sourceType"), int(c.sourceType)},
                {QStringLiteral("renderMode"), int(c.renderMode)},
                {QStringLiteral("mirrorMode"), int(c.mirrorMode)},
                {QStringLiteral("view"), !c.view.isNull()}};
    }
    static QVariantMap map(const RtcConnection &c)
    {
        return {{QStringLiteral("channelId"), c.channelId}, {QStringLiteral("localUid"), c.localUid}};
    }
    static QVariantMap map(const ScreenCaptureParameters &p)
    {
        // Split into two numbers, as a QSize inside a QVariant has no text form.
        return {{QStringLiteral("width"), p.dimensions.width()},
                {QStringLiteral("height"), p.dimensions.height()},
                {QStringLiteral("frameRate"), p.frameRate},
                {QStringLiteral("cursor"), p.captureMouseCursor}};
    }
};

// Keeps no state of its own beyond the pointer, so what a test scripted or recorded survives the
// engine and is shared with the next one. Methods that return nothing go through note(), so an
// entry in results under their names has no effect.
class FakeMediaEngine final : public MediaEngine {
public:
    explicit FakeMediaEngine(FakeMediaState *state) : m_state(state) { ++m_state->made; }
    ~FakeMediaEngine() override { ++m_state->destroyed; }

    void enableAudio() override { note(QStringLiteral("enableAudio"), {}); }
    void enableVideo() override { note(QStringLiteral("enableVideo"), {}); }
    void enableLocalVideo(bool enabled) override { note(QStringLiteral("enableLocalVideo"), {enabled}); }
    void startPreview() override { note(QStringLiteral("startPreview"), {}); }
    void stopPreview() override { note(QStringLiteral("stopPreview"), {}); }
    void setDualStreamMode(DualStreamMode mode) override { note(QStringLiteral("setDualStreamMode"), {int(mode)}); }

    MediaResult joinChannel(const QString &token, const QString &channelId, const QString &userAccount,
                            const ChannelMediaOptions &options, JoinSuccess joinSuccess) override
    {
        // Moved into the state and not called here: the join stays pending until the test runs the
        // block.
        m_state->joinSuccess = std::move(joinSuccess);
        return record(QStringLiteral("joinChannel"), {token, channelId, userAccount, FakeMediaState::map(options)});
    }
    MediaResult updateChannel(const ChannelMediaOptions &options) override
    {
        return record(QStringLiteral("updateChannel"), {FakeMediaState::map(options)});
    }
    void leaveChannel() override { note(QStringLiteral("leaveChannel"), {}); }
    MediaResult renewToken(const QString &token) override { return record(QStringLiteral("renewToken"), {token}); }

    void muteLocalAudioStream(bool mute) override { note(QStringLiteral("muteLocalAudioStream"), {mute}); }
    void muteLocalVideoStream(bool mute) override { note(QStringLiteral("muteLocalVideoStream"), {mute}); }
    void muteRemoteAudioStream(quint64 uid, bool mute) override
    {
        note(QStringLiteral("muteRemoteAudioStream"), {uid, mute});
    }
    void muteRemoteVideoStream(quint64 uid, bool mute) override
    {
        note(QStringLiteral("muteRemoteVideoStream"), {uid, mute});
    }
    void setRemoteVideoStream(quint64 uid, StreamType streamType) override
    {
        note(QStringLiteral("setRemoteVideoStream"), {uid, int(streamType)});
    }

    void setupLocalVideo(const VideoCanvas &canvas) override
    {
        note(QStringLiteral("setupLocalVideo"), {FakeMediaState::map(canvas)});
    }
    MediaResult setupRemoteVideo(const VideoCanvas &canvas) override
    {
        return record(QStringLiteral("setupRemoteVideo"), {FakeMediaState::map(canvas)});
    }

    QList<DeviceInfo> enumerateDevices(MediaDeviceType deviceType) override
    {
        note(QStringLiteral("enumerateDevices"), {int(deviceType)});
        // A type without scripted devices gives an empty list.
        return m_state->devices.value(deviceType);
    }
    MediaResult setDevice(MediaDeviceType deviceType, const QString &deviceId) override
    {
        const MediaResult result = record(QStringLiteral("setDevice"), {int(deviceType), deviceId});
        // A scripted failure leaves the device in use as it was, so getDeviceInfo() goes on giving
        // the earlier one.
        if (result) {
            // Used when the id is not among the scripted devices: choosing "mic9" from a list of
            // "mic1" and "mic2" still succeeds, with the id alone filled in. Choosing "mic2" takes
            // over its whole entry.
            DeviceInfo info {deviceId, {}};
            for (const DeviceInfo &device : m_state->devices.value(deviceType)) {
                if (device.deviceId == deviceId)
                    info = device;
            }
            m_state->currentDevices.insert(deviceType, info);
        }
        return result;
    }
    std::optional<DeviceInfo> getDeviceInfo(MediaDeviceType deviceType) override
    {
        note(QStringLiteral("getDeviceInfo"), {int(deviceType)});
        // Asked first because value() would give an empty DeviceInfo for a missing type, which a
        // caller could not tell from a device.
        if (!m_state->currentDevices.contains(deviceType))
            return std::nullopt;
        return m_state->currentDevices.value(deviceType);
    }
    std::optional<QString> getUserInfoByUid(quint64 uid) override
    {
        if (!m_state->users.contains(uid))
            return std::nullopt;
        return m_state->users.value(uid);
    }

    QList<ScreenCaptureSource> getScreenCaptureSources(QSize thumbSize, QSize iconSize, bool includeScreen) override
    {
        // Sizes are noted as text, so 160 by 90 prints as "160x90".
        note(QStringLiteral("getScreenCaptureSources"),
               {QStringLiteral("%1x%2").arg(thumbSize.width()).arg(thumbSize.height()),
                QStringLiteral("%1x%2").arg(iconSize.width()).arg(iconSize.height()), includeScreen});
        // The whole scripted list comes back whatever includeScreen says; the flag is just noted.
        return m_state->sources;
    }
    MediaResult startScreenCaptureByDisplayId(quint32 displayId, QRect regionRect,
                                              const ScreenCaptureParameters &parameters) override
    {
        // Of the region, the trace tells whether it is null: true stands for a rectangle of no
        // width and no height, such as a default QRect. A test of a real region sees false,
        // without its numbers.
        return record(QStringLiteral("startScreenCaptureByDisplayId"),
                      {displayId, regionRect.isNull(), FakeMediaState::map(parameters)});
    }
    MediaResult startScreenCaptureByWindowId(quint32 windowId, QRect regionRect,
                                             const ScreenCaptureParameters &parameters) override
    {
        return record(QStringLiteral("startScreenCaptureByWindowId"),
                      {windowId, regionRect.isNull(), FakeMediaState::map(parameters)});
    }
    void stopScreenCapture() override { note(QStringLiteral("stopScreenCapture"), {}); }

    MediaResult joinChannelEx(const QString &token, const QString &channelId, const QString &userAccount,
                              MediaEngineDelegate *delegate, const ChannelMediaOptions &options,
                              JoinSuccess joinSuccess) override
    {
        // The delegate is kept here and not among the noted arguments, since a pointer has no
        // stable text. Both lists grow even if the join then fails, which keeps them in step.
        m_state->exDelegates.append(delegate);
        m_state->exJoinSuccess.append(std::move(joinSuccess));
        return record(QStringLiteral("joinChannelEx"), {token, channelId, userAccount, FakeMediaState::map(options)});
    }
    MediaResult updateChannelEx(const ChannelMediaOptions &options, const RtcConnection &connection) override
    {
        // The options come first and the connection second, so the trace shows which of several
        // joined connections was changed.
        return record(QStringLiteral("updateChannelEx"), {FakeMediaState::map(options), FakeMediaState::map(connection)});
    }
    MediaResult leaveChannelEx(const RtcConnection &connection) override
    {
        return record(QStringLiteral("leaveChannelEx"), {FakeMediaState::map(connection)});
    }

private:
    void note(const QString &name, QVariantList args) { m_state->calls.append({name, std::move(args)}); }
    // Notes the call and gives the scripted result.
    MediaResult record(const QString &name, QVariantList args)
    {
        note(name, std::move(args));
        // The failure is looked up by the exact operation name and is not used up: it applies to
        // each such call until the test removes it from results. The call is noted before this, so
        // failed calls are in the trace too.
        if (const auto failure = m_state->results.constFind(name); failure != m_state->results.cend())
            return *failure;
        return {};
    }

    // Not owned; the destructor still writes to it.
    FakeMediaState *m_state;
};

// Defined after the engine: each engine made shares this state.
inline MediaEngineFactory FakeMediaState::factory()
{
    // Captures this state's address, so a copy of the state would not be the one the engines write
    // to.
    return [this](const MediaEngineConfig &engineConfig, MediaEngineDelegate *engineDelegate)
               -> std::unique_ptr<MediaEngine> {
        config = engineConfig;
        delegate = engineDelegate;
        // Checked after the config and delegate are stored, so a test of a missing engine can
        // still see what was asked for.
        if (!makeEngines)
            return nullptr;
        return std::make_unique<FakeMediaEngine>(this);
    };
}
