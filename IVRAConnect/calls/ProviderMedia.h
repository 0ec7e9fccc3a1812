// ProviderMedia: the media of one call over a MediaEngine: joins the call's channel, publishes the
// microphone and camera, keeps the remote participants current, attaches video to views, lists
// and selects devices, renews tokens, and shares a display or window on a second connection.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "calls/CallEngine.h"
#include "calls/MediaEngine.h"
#include "calls/PendingResult.h"

class ProviderMedia final : public QObject, public CallMedia, private MediaEngineDelegate {
    Q_OBJECT

public:
    // Display names of the preferred devices, as the settings list them; none: the engine's own.
    struct Preferred {
        std::optional<QString> microphone;
        std::optional<QString> speaker;
        std::optional<QString> camera;
    };

    // One display or window that can be shared, for the share picker.
    struct ShareChoice {
        ShareSource source;
        QString name;
        QImage thumbnail;  // null when the engine gave none

        friend bool operator==(const ShareChoice &, const ShareChoice &) = default;
    };

    // Whether capture of that kind is possible now.
    using AccessCheck = std::function<bool(MediaDevice::Kind kind)>;

    ProviderMedia(MediaEngineFactory factory, QUrl relay, QObject *parent = nullptr);
    ~ProviderMedia() override;

    // Written by the media factory before `connect`; applied once the call is joined.
    Preferred preferred;

    QList<RemoteParticipant> participants() const override { return m_participants; }
    QCoro::Task<QList<MediaPermission>> connect(CallJoin join, bool camera) override;
    void setMuted(bool muted) override;
    void setCameraOff(bool off) override;
    void renew(const CallJoin &join) override;
    QCoro::Task<> startShare(ShareSource source, CallJoin join) override;
    void stopShare() override;
    void leave() override;
    void render(const VideoTarget &target, VideoView *view) override;
    QList<MediaDevice> devices(MediaDevice::Kind kind) const override;
    void selectDevice(const MediaDevice &device) override;
    std::optional<QString> currentDeviceId(MediaDevice::Kind kind) const override;
    void useLowCameraStreams(bool low) override;
    QSize videoSize(quint64 uid) const override;

    // The displays, then the windows that can be shared; empty without an engine.
    QList<ShareChoice> shareChoices() const;
    // The engine of this call, from `connect` until `leave`.
    MediaEngine *engine() const { return m_engine.get(); }
    // The last picture size reported for each stream (uid 0: the own camera).
    const QHash<quint64, QSize> &sizes() const { return m_sizes; }

    // Whether capture of that kind is possible: a device of the kind exists, or the engine runs on
    // its test sources (IVRA_MEDIA_TEST_SOURCES=1). There is no permission prompt to wait for.
    static QCoro::Task<bool> access(MediaDevice::Kind kind);
    static bool captureAvailable(MediaDevice::Kind kind);
    // Replaces the check that `connect` uses (tests).
    void setAccessCheck(AccessCheck check) { m_access = std::move(check); }

private:
    class ScreenConnection;
    struct Screen {
        RtcConnection connection;
        ScreenConnection *delegate = nullptr;
    };

    // MediaEngineDelegate: each hands its copied arguments to the GUI thread.
    void didJoinedOfUid(quint64 uid) override;
    void didOfflineOfUid(quint64 uid, OfflineReason reason) override;
    void didUserInfoUpdated(quint64 uid, const QString &userAccount) override;
    void remoteVideoStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason reason) override;
    void remoteAudioStateChanged(quint64 uid, RemoteStreamState state, RemoteStreamReason reason) override;
    void videoSizeChanged(VideoSourceType sourceType, quint64 uid, QSize size) override;
    void tokenPrivilegeWillExpire(const QString &token) override;
    void connectionChanged(ConnectionState state, ConnectionReason reason) override;
    void localVideoStateChanged(LocalVideoState state, LocalVideoReason reason, VideoSourceType sourceType) override;

    // Runs `work` on the GUI thread, unless this object is gone by then.
    template <typename Work>
    void handOver(Work work)
    {
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    }

    bool allowed(MediaDevice::Kind kind) const;
    void applyPreferredDevices();
    void joinSucceeded(const std::shared_ptr<PendingResult<quint64>> &waiter, quint64 uid);
    void userInfoUpdated(quint64 uid, const QString &account);
    static void applyState(QSet<quint64> &set, quint64 uid, RemoteStreamState state);
    void changed();

    MediaEngineFactory m_factory;
    QUrl m_relay;
    AccessCheck m_access;
    QList<RemoteParticipant> m_participants;
    std::unique_ptr<MediaEngine> m_engine;
    std::shared_ptr<PendingResult<quint64>> m_joinWaiter;
    QList<quint64> m_order;
    QHash<quint64, QString> m_accounts;
    QSet<quint64> m_video;
    QSet<quint64> m_audio;
    QHash<quint64, QSize> m_sizes;
    std::optional<Screen> m_screen;
    std::shared_ptr<PendingResult<quint64>> m_shareWaiter;
    bool m_shareStarting = false;
    std::optional<QString> m_screenAccount;
    bool m_cameraOn = false;
};
