// The screen-sharing half of ProviderMedia: the share choices and the second connection.
#include <QCoreApplication>
#include <QPointer>
#include <utility>

#include "calls/ProviderMedia.h"
#include "service/APIError.h"

// The delegate of a share connection: passes on only the warning that its token expires. It
// lives as long as its owner, so that the engine never calls a deleted delegate.
class ProviderMedia::ScreenConnection final : public QObject, public MediaEngineDelegate {
public:
    // Being a child of the owner sets its lifetime: children are deleted after the owner's
    // destructor body, which has already destroyed the engine. A delegate therefore outlasts its
    // own share and stays until the owner goes.
    explicit ScreenConnection(ProviderMedia *owner) : QObject(owner), m_owner(owner) { }

    // Called on an engine thread, so the notice is queued to this object's thread. It ends in the
    // same `onTokenWillExpire` as the call's own warning, since `renew` refreshes both tokens.
    void tokenPrivilegeWillExpire(const QString &) override
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_owner)
                    m_owner->onTokenWillExpire();
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<ProviderMedia> m_owner;
};

namespace {

APIError shareFailed(MediaResult result)
{
    return APIError(0, QStringLiteral("CLIENT"),
                    QStringLiteral("Couldn't start sharing your screen (%1).").arg(int(result.error())));
}

} // namespace

// Sorts the engine's sources into two lists, so that displays come first whatever order the engine
// reports. Each keeps the engine's order within its list.
QList<ProviderMedia::ShareChoice> ProviderMedia::shareChoices() const
{
    QList<ShareChoice> displays;
    QList<ShareChoice> windows;
    if (!m_engine)
        return displays;
    const QString ownPath = QCoreApplication::applicationFilePath();
    int number = 0;
    for (const ScreenCaptureSource &source : m_engine->getScreenCaptureSources(QSize(320, 200), QSize(32, 32), true)) {
        if (source.type == ScreenSourceType::display) {
            // The main display is counted too, so numbers follow the position: main, second, third
            // become "Main display", "Display 2", "Display 3".
            ++number;
            const QString name = source.primaryMonitor ? QStringLiteral("Main display")
                                                       : QStringLiteral("Display %1").arg(number);
            displays.append(ShareChoice {ShareSource::display(source.sourceId), name, source.thumbImage});
        } else if (source.type == ScreenSourceType::window) {
            // Leaves out this application's own windows and those without a name to show.
            if (source.processPath == ownPath || source.sourceName.isEmpty())
                continue;
            const QString name = source.sourceTitle.isEmpty()
                                     ? source.sourceName
                                     : source.sourceName + QStringLiteral(" — ") + source.sourceTitle;
            windows.append(ShareChoice {ShareSource::window(source.sourceId), name, source.thumbImage});
        }
    }
    return displays + windows;
}

// Captures first, then joins the channel a second time under the screen's uid. `m_shareStarting`
// covers the time until the join is settled and `m_screen` the time after it. `join` is taken by
// value because its channel is still read after the suspension.
QCoro::Task<> ProviderMedia::startShare(ShareSource source, CallJoin join)
{
    // One share at a time, counting one that is still starting.
    if (!m_engine || m_screen || m_shareStarting)
        co_return;

    ScreenCaptureParameters parameters;
    parameters.dimensions = QSize(1920, 1080);
    parameters.frameRate = 15;
    parameters.captureMouseCursor = true;
    // The empty rectangle stands for no cropping region; displays and windows need different calls
    // because their ids are of different kinds.
    const MediaResult captured = source.isDisplay()
                             ? m_engine->startScreenCaptureByDisplayId(source.id, QRect(), parameters)
                             : m_engine->startScreenCaptureByWindowId(source.id, QRect(), parameters);
    if (!captured)
        throw shareFailed(captured);

    ChannelMediaOptions options;
    options.publishScreenTrack = true;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = false;
    // The first connection already receives everyone's sound and pictures, so this one only sends.
    options.autoSubscribeAudio = false;
    options.autoSubscribeVideo = false;
    options.clientRoleType = ClientRole::broadcaster;
    options.channelProfile = ChannelProfile::communication;

    auto *connection = new ScreenConnection(this);
    auto waiter = std::make_shared<PendingResult<quint64>>();
    m_shareWaiter = waiter;
    m_shareStarting = true;
    const MediaResult joined = m_engine->joinChannelEx(
        join.screenToken, join.channel, join.screenUid, connection, options,
        [this, waiter](const QString &, quint64 uid) {
            // The callback runs on an engine thread; the comparison waits for the GUI thread,
            // where `leave` may have failed and removed the waiter in the meantime.
            handOver([this, waiter, uid] {
                if (m_shareWaiter != waiter)
                    return;
                m_shareWaiter.reset();
                waiter->succeed(uid);
            });
        });
    if (!joined) {
        m_shareWaiter.reset();
        m_shareStarting = false;
        // Nothing is recorded of this share, so nothing else would ever stop its capture.
        m_engine->stopScreenCapture();
        throw shareFailed(joined);
    }

    QPointer<ProviderMedia> self(this);
    quint64 uid = 0;
    try {
        uid = co_await *waiter;
    } catch (...) {
        // Cleared on failure as well, or no later share could ever start. The owner may have been
        // destroyed while this was suspended, hence the check.
        if (self)
            self->m_shareStarting = false;
        throw;
    }
    if (!self)
        throw APIError(0, QStringLiteral("CLIENT"), QStringLiteral("The call closed."));
    m_shareStarting = false;
    // The call can be left after the join succeeded but before this resumes; then there is no
    // engine to hold the share.
    if (!m_engine)
        throw APIError(0, QStringLiteral("CLIENT"), QStringLiteral("The call closed."));
    // From here on the share counts as running: `stopShare`, `renew` and the capture-failure
    // handler all go by this record.
    m_screen = Screen {RtcConnection {join.channel, uid}, connection};
}

void ProviderMedia::stopShare()
{
    if (!m_engine || !m_screen)
        return;
    // The record is cleared before the engine is told, so a second call returns at once and a late
    // capture failure finds no share.
    const Screen screen = *std::exchange(m_screen, std::nullopt);
    if (const MediaResult left = m_engine->leaveChannelEx(screen.connection); !left)
        qWarning("leaving the share connection failed (%d)", int(left.error()));
    // Runs even if leaving the connection failed, so that the screen isn't captured any longer.
    m_engine->stopScreenCapture();
}

// One `CallJoin` carries both tokens. A failure is only logged, and failing to renew the call's
// token doesn't keep the share's from being tried.
void ProviderMedia::renew(const CallJoin &join)
{
    if (!m_engine)
        return;
    if (const MediaResult renewed = m_engine->renewToken(join.token); !renewed)
        qWarning("renewing the call's token failed (%d)", int(renewed.error()));
    if (m_screen) {
        ChannelMediaOptions options;
        options.token = join.screenToken;
        // Only the token is set in these options; the publishing choices made in `startShare`
        // aren't repeated.
        if (const MediaResult renewed = m_engine->updateChannelEx(options, m_screen->connection); !renewed)
            qWarning("renewing the share's token failed (%d)", int(renewed.error()));
    }
}
