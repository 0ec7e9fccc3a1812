// CallStore: the calls of one signed-in session in one organization. Call records from the server
// enter through update(), from requests and from the store's own subscription on the session's
// realtime connection, which also brings and carries remote-control input; from them the store keeps the open calls, the call window's state, the
// ringing of incoming calls, the tones, the media connection and remote control of this computer.
// It reaches media, tones and input injection only through the interfaces of CallEngine.h.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "calls/CallEngine.h"
#include "service/CallRecords.h"
#include "service/ChatRecords.h"
#include "service/ControlEvent.h"
#include "service/Endpoint.h"
#include "service/JSON.h"
#include "service/JSONValue.h"
#include "service/Timers.h"
#include "session/SessionConnection.h"

class APIClient;

// The call statuses that the store tells apart; any other text is none of them.
namespace CallStatus {
inline constexpr QLatin1StringView ringing {"ringing"};
inline constexpr QLatin1StringView active {"active"};
inline constexpr QLatin1StringView ended {"ended"};
} // namespace CallStatus

class CallStore final : public QObject {
    Q_OBJECT

public:
    // The call that rings for this user, with what its notice shows.
    struct Ringing {
        Call call;
        QString title;  // the conversation's title
        std::optional<QString> avatarUrl;
        QString caller;
        bool group = false;  // the conversation is not a direct one

        friend bool operator==(const Ringing &, const Ringing &) = default;
    };

    // Name and picture of a conversation member.
    struct Person {
        QString name;
        std::optional<QString> avatarUrl;
        friend bool operator==(const Person &, const Person &) = default;
    };

    // The call window's state: the one call this client shows and joins.
    struct View {
        Call call;
        QString title;
        QHash<QString, Person> people;  // by user id; empty until loaded
        std::optional<QDateTime> liveAt;
        QList<RemoteParticipant> remote;  // without this user's own share stream
        bool muted = false;
        bool cameraOff = false;
        bool withCamera = false;
        std::optional<ShareSource> sharing;
        std::optional<QString> problem;
        std::optional<MediaPermission> permission;
        friend bool operator==(const View &, const View &) = default;
    };

    using MediaFactory = std::function<std::unique_ptr<CallMedia>()>;

    // What tests replace; empty members get the real thing.
    struct Environment {
        std::shared_ptr<Timers> timers;
        std::function<QDateTime()> now;
    };

    // Sends nothing and starts nothing; subscribes to the call events of the session's
    // `connection` and sends its requests through the connection's API client, which outlives the
    // store. The connection may go first (a call still being left); its events then end. The
    // sounds and the host are shared with whoever made them.
    CallStore(SessionConnection &connection, QString me, MediaFactory media,
              std::shared_ptr<CallSounds> sounds, std::shared_ptr<ControlHost> host, double heartbeatInterval,
              double ringTimeout, Environment environment = {}, QObject *parent = nullptr);
    ~CallStore();

    // Published state.
    bool enabled() const { return m_enabled; }
    const QHash<QString, Call> &open() const { return m_open; }
    std::optional<Ringing> ringing() const { return m_ringing; }
    const std::optional<View> &view() const { return m_view; }
    std::optional<QString> controlledBy() const { return m_controlledBy; }
    // The id of the call that the call window shows, if any.
    std::optional<QString> viewCallId() const;
    bool hasView() const { return m_view.has_value(); }

    const QString &me() const { return m_me; }
    // The media of the open call, once connected.
    CallMedia *media() const { return m_media.get(); }
    double heartbeatInterval() const { return m_heartbeatInterval; }
    double ringTimeout() const { return m_ringTimeout; }

    // The problem text of a missing permission.
    static QString permissionProblem(MediaPermission permission);
    static const QString accessibilityProblem;
    // Failure texts of connecting and sharing when the error carries no message of its own.
    static const QString connectFailed;
    static const QString shareFailed;

    // The organization's call setting; a failure changes nothing.
    QCoro::Task<> loadConfig();
    // Applies a call record: open calls, the call window's state, tones, remote control, ringing.
    void update(const Call &call);
    // Ends remote control of this computer; nothing when nobody controls it.
    void endControl();

    // Starting, answering, declining.
    QCoro::Task<> start(QString conversationId, QString title, QString kind);
    void join(const Call &call, const QString &title, bool camera);
    // Declines the call that rings; nothing when nothing rings.
    QCoro::Task<> decline();
    QCoro::Task<> decline(QString callId);
    QCoro::Task<> leave();

    // In-call controls.
    void toggleMute();
    void toggleCamera();
    QCoro::Task<> decideGuest(QString guestId, bool admit);
    // Throws the request's error; 0 without an open call.
    QCoro::Task<int> inviteGuests(QStringList emails);
    QCoro::Task<> startShare(ShareSource source);
    QCoro::Task<> stopShare();

    // Remote control. Input from the controller this computer granted goes to the control host;
    // this side's input goes out over the session's connection.
    void controlInput(const ControlDelivery &delivery);
    void sendControl(const ControlEvent &event);
    QCoro::Task<> requestControl();
    QCoro::Task<> allowControl(QString userId);
    QCoro::Task<> denyControl(QString userId);
    QCoro::Task<> releaseControl();

    // The calls screens' server operations (CallStoreRequests.cpp); each throws the request's
    // failure. One page of the call history: the newest entries, or those older than `before`.
    QCoro::Task<QList<CallHistoryItem>> history(int limit, std::optional<QDateTime> before);
    // A conversation's full record, as the server has it.
    QCoro::Task<Conversation> conversation(QString conversationId);
    // The call running in a conversation, if any.
    QCoro::Task<std::optional<Call>> running(QString conversationId);
    // Schedules a call in the conversation as a calendar event, inviting its members as the
    // server lists them (the record's own when that fails) but this user, and the guests by
    // e-mail; gives the start that the server stored.
    QCoro::Task<QDateTime> schedule(Conversation conversation, QString title, QDateTime start, int minutes,
                                    QStringList guests);

Q_SIGNALS:
    void ringingChanged();
    void viewChanged();
    void enabledChanged();
    void openChanged();
    void controlledByChanged();

private:
    // A remote-control request of the open call, given the call's id.
    using ControlRequest = std::function<Endpoint(const QString &callId)>;

    bool ringsMe(const Call &call) const;
    // The steps of update(): the open calls, the call window's call, the incoming side.
    void updateOpen(const Call &call);
    void updateView(const Call &call);
    void updateIncoming(const Call &call);
    void ring(const Call &call);
    void stopRinging();
    // Tells the server the call is declined; a failure changes nothing here.
    QCoro::Task<> sendDecline(QString callId);
    void openView(const Call &call, const QString &title, bool camera);
    void close();
    void publishView();
    void setProblem(const std::exception &error, const QString &otherwise);
    QDateTime now() const;
    // Whether a control event may pass: valid values and no Escape key.
    static bool passes(const ControlEvent &event);

    // Tasks started and left to run; none of them throws.
    QCoro::Task<> ringDetails(Call call);
    QCoro::Task<> loadPeople(QString callId, QString conversationId);
    QCoro::Task<> connect();
    QCoro::Task<> connectInTask();
    // The steps of connect(). The server's admission, none when it refused (shown) or the window
    // moved on meanwhile.
    QCoro::Task<std::optional<CallJoin>> admit(QString id, std::shared_ptr<CallMedia> media);
    void wire(CallMedia &media, const QString &id);
    // The permissions the media lacks; none when it failed (shown, and the call left again).
    QCoro::Task<std::optional<QList<MediaPermission>>> connectMedia(QString id, std::shared_ptr<CallMedia> media,
                                                                    CallJoin join);
    // The connected media becomes the call window's.
    void goLive(std::shared_ptr<CallMedia> media, const CallJoin &join, const QList<MediaPermission> &missing);
    void refresh();
    QCoro::Task<> renew(QString callId);
    void beat(const QString &callId);
    void stopHeartbeat();
    QCoro::Task<> heartbeatCycle(quint64 loop, QString callId);
    QCoro::Task<> heartbeatOnce(QString callId);
    QCoro::Task<> leaveOnServer(QString callId);
    QCoro::Task<> controlRequest(ControlRequest request);
    QCoro::Task<> shareNotice(QString callId, bool controllable);

    APIClient &m_api;
    const QString m_me;
    const QPointer<SessionConnection> m_connection;
    std::vector<SessionConnection::Subscription> m_subscriptions;
    const MediaFactory m_makeMedia;
    const std::shared_ptr<CallSounds> m_sounds;
    const std::shared_ptr<ControlHost> m_host;
    const double m_heartbeatInterval;
    const double m_ringTimeout;
    std::shared_ptr<Timers> m_timers;
    std::function<QDateTime()> m_now;

    bool m_enabled = false;
    QHash<QString, Call> m_open;
    std::optional<Ringing> m_ringing;
    std::optional<View> m_view;
    std::optional<QString> m_controlledBy;

    QSet<QString> m_rung;
    std::optional<QString> m_failed;
    bool m_connecting = false;
    // Shared with the tasks that wait on it, so that closing never frees it under them.
    std::shared_ptr<CallMedia> m_media;
    std::optional<CallJoin> m_mediaJoin;
    // The heartbeat loop: its number (0: none) and its pending wait.
    quint64 m_heartbeat = 0;
    quint64 m_heartbeatLoops = 0;
    Timers::Id m_heartbeatWait = 0;
    Timers::Id m_ringWait = 0;
    StopAction m_ringStop;
    std::optional<QString> m_ringingId;
    StopAction m_ringbackStop;
    std::optional<quint32> m_shareDisplay;
    // The media whose share is starting; a second start on it waits for the first to end.
    const CallMedia *m_shareStarting = nullptr;
};
