// CallStore: construction, the call setting, how call records change the open calls and the
// call window's state, and opening and closing that state.
#include "calls/CallStore.h"

#include "service/APIClient.h"
#include "service/CallRequests.h"
#include "service/MessagingRequests.h"
#include "service/ChatRecords.h"

namespace {

QStringList without(QStringList ids, const QString &id)
{
    ids.removeAll(id);
    return ids;
}

// Looks in one direction only: {a, b} against {a} is true, {a} against {a, b} is false. Callers
// swap the arguments to tell joining from leaving.
bool anyMissing(const QStringList &ids, const QStringList &from)
{
    for (const QString &id : ids)
        if (!from.contains(id))
            return true;
    return false;
}

} // namespace

// A timer or clock left out of `environment` is replaced by the system's, each independently of
// the other.
CallStore::CallStore(SessionConnection &connection, QString me, MediaFactory media,
                     std::shared_ptr<CallSounds> sounds, std::shared_ptr<ControlHost> host, double heartbeatInterval,
                     double ringTimeout, Environment environment, QObject *parent)
    : QObject(parent), m_api(connection.api()), m_me(std::move(me)), m_connection(&connection),
      m_makeMedia(std::move(media)),
      m_sounds(std::move(sounds)), m_host(std::move(host)), m_heartbeatInterval(heartbeatInterval),
      m_ringTimeout(ringTimeout),
      m_timers(environment.timers ? std::move(environment.timers) : std::make_shared<SystemTimers>()),
      m_now(environment.now ? std::move(environment.now) : [] { return QDateTime::currentDateTimeUtc(); })
{
    // Both handlers capture `this`, so the subscriptions must not outlive the store that holds
    // them.
    m_subscriptions.push_back(connection.subscribe(RealtimeEvents::callUpdated, [this](const Call &call) { update(call); }));
    m_subscriptions.push_back(connection.subscribe(RealtimeEvents::controlInput,
                                                   [this](const ControlDelivery &delivery) { controlInput(delivery); }));
}

// Covers the same ground as close(), plus the ring wait and the ringtone, but doesn't announce the
// view or control changes, as listeners would then be reading a store that is being destroyed.
CallStore::~CallStore()
{
    // The loops end with the store; the media of a call that is still open is left.
    stopHeartbeat();
    if (m_ringWait)
        m_timers->cancel(std::exchange(m_ringWait, 0));
    // The member is emptied before the action runs, so a nested or later call finds nothing left
    // to stop. The other stop actions and the media are taken out the same way.
    if (const StopAction stop = std::exchange(m_ringStop, {}))
        stop();
    if (const StopAction stop = std::exchange(m_ringbackStop, {}))
        stop();
    if (m_controlledBy && m_host)
        m_host->stop();
    if (const std::shared_ptr<CallMedia> media = std::exchange(m_media, nullptr)) {
        media->stopShare();
        media->leave();
    }
}


std::optional<QString> CallStore::viewCallId() const
{
    if (!m_view)
        return std::nullopt;
    return m_view->call.id;
}

QDateTime CallStore::now() const
{
    return m_now();
}

QString CallStore::permissionProblem(MediaPermission permission)
{
    switch (permission) {
    case MediaPermission::microphone:
        return QStringLiteral("IVRA Connect can't use the microphone, so others can't hear you.");
    case MediaPermission::camera:
        return QStringLiteral("IVRA Connect can't use the camera, so others can't see you.");
    case MediaPermission::screen:
        return QStringLiteral("IVRA Connect needs Screen Recording permission to share your screen.");
    // Leaves the switch for the text below it, which also serves as the answer for a value outside
    // the enumeration.
    case MediaPermission::accessibility:
        break;
    }
    return QStringLiteral("IVRA Connect needs Accessibility permission to let someone control this computer.");
}

const QString CallStore::accessibilityProblem =
    QStringLiteral("IVRA Connect needs Accessibility permission to let someone control this computer.")
    + QStringLiteral(" Turn it on in your system settings, then choose Allow again.");
const QString CallStore::connectFailed = QStringLiteral("Couldn't connect to the call.");
const QString CallStore::shareFailed = QStringLiteral("Couldn't share your screen.");

// The view has to be complete before this is called, because directly connected listeners read it
// while the signal is being delivered.
void CallStore::publishView()
{
    Q_EMIT viewChanged();
}

void CallStore::setProblem(const std::exception &error, const QString &otherwise)
{
    if (!m_view)
        return;
    // The message of an API error takes precedence over `otherwise`. For other errors an empty
    // `otherwise` clears the problem shown before.
    if (const auto *apiError = dynamic_cast<const APIError *>(&error))
        m_view->problem = apiError->message;
    else if (otherwise.isEmpty())
        m_view->problem.reset();
    else
        m_view->problem = otherwise;
    publishView();
}

QCoro::Task<> CallStore::loadConfig()
{
    QPointer<CallStore> self(this);
    try {
        const std::optional<CallRequests::Config> config =
            co_await ::call<std::optional<CallRequests::Config>>(m_api, CallRequests::config());
        // The store may be gone after the wait; a reply without settings changes nothing.
        if (!self || !config)
            co_return;
        if (m_enabled != config->enabled) {
            m_enabled = config->enabled;
            Q_EMIT enabledChanged();
        }
    } catch (const std::exception &error) {
        // Calls stay as they were.
        qInfo("reading the call settings failed: %s", error.what());
    }
}

// The view is updated before the incoming calls, so if this record closes it, updateIncoming()
// already works with the closed state.
void CallStore::update(const Call &call)
{
    updateOpen(call);
    if (m_view && m_view->call.id == call.id)
        updateView(call);
    updateIncoming(call);
}

void CallStore::updateOpen(const Call &call)
{
    // A late "ended" record of an older call must not drop the newer call's entry.
    if (call.status == CallStatus::ended) {
        const auto entry = m_open.constFind(call.conversationId);
        if (entry != m_open.cend() && entry->id == call.id) {
            m_open.remove(call.conversationId);
            Q_EMIT openChanged();
        }
    } else if (m_open.value(call.conversationId) != call || !m_open.contains(call.conversationId)) {
        // Reached only when the record differs from the one held, so a repeated delivery emits
        // nothing. The separate contains() test is needed because value() returns a default record
        // for an unknown conversation.
        m_open.insert(call.conversationId, call);
        Q_EMIT openChanged();
    }
}

// Needs an open view of the same call; update() checks this before calling.
void CallStore::updateView(const Call &call)
{
    if (call.status != CallStatus::ringing) {
        if (const StopAction stop = std::exchange(m_ringbackStop, {}))
            stop();
    }
    // Tones for others coming and going play only once this side is live. The user's own id is
    // taken out of both lists, so their own connection makes no sound.
    if (m_view->liveAt && call.status == CallStatus::active) {
        const QStringList before = without(m_view->call.connectedUserIds, m_me);
        const QStringList after = without(call.connectedUserIds, m_me);
        // From {a} to {a, b} plays the joined tone, from {a, b} to {a} the left tone. If b
        // replaces a in one record, only the joined tone plays.
        if (anyMissing(after, before))
            m_sounds->joined();
        else if (anyMissing(before, after))
            m_sounds->left();
    }
    // Must follow the comparison above, which needs the previous list of connected people.
    m_view->call = call;
    publishView();
    if (m_controlledBy) {
        // Control goes on only while the record names this user as the sharer and the same
        // controller as before. A missing control record, or a different controller, ends it.
        const bool grants = call.control && call.control->sharerUserId == m_me && call.control->controllerUserId
            && *call.control->controllerUserId == *m_controlledBy;
        if (!grants)
            endControl();
    }
    if (call.status == CallStatus::ended) {
        // A call this user started that ended without an answer gets the busy tone; any other
        // ending gets the ended tone.
        if (call.startedByUserId == m_me && !call.answeredAt)
            m_sounds->busy();
        else
            m_sounds->ended();
        // This resets m_view, so the view must not be used after it.
        close();
    } else if (call.status == CallStatus::active) {
        connectInTask();
    }
}

// Starts from a fresh View, so no problem text, people or live time of an earlier call carries
// over. It is published before the people are known; loadPeople() runs on its own and publishes
// again when they arrive.
void CallStore::openView(const Call &call, const QString &title, bool camera)
{
    stopRinging();
    m_failed.reset();
    View view;
    view.call = call;
    view.title = title;
    view.withCamera = camera;
    m_view = view;
    publishView();
    loadPeople(call.id, call.conversationId);
    beat(call.id);
}

// The ids are taken by value because the coroutine outlives the caller's call record.
QCoro::Task<> CallStore::loadPeople(QString callId, QString conversationId)
{
    QPointer<CallStore> self(this);
    std::optional<Conversation> conversation;
    try {
        conversation = co_await ::call<std::optional<Conversation>>(m_api, MessagingRequests::conversation(conversationId));
    } catch (const std::exception &) {
        // A failed request only leaves the view without its people; the call itself goes on.
        co_return;
    }
    // During the wait the view may have closed or moved on to another call, whose people must not
    // be overwritten.
    if (!self || !conversation || !m_view || m_view->call.id != callId)
        co_return;
    QHash<QString, Person> people;
    // A conversation without a member list gives an empty table, and the first entry for a user
    // wins.
    for (const ConversationMember &member : conversation->members.value_or(QList<ConversationMember>()))
        if (!people.contains(member.userId))
            people.insert(member.userId, Person {member.name, member.avatarUrl});
    m_view->people = people;
    publishView();
}

// Can be called again without harm: each step checks or empties its own state, and the view change
// is announced only if a view was open.
void CallStore::close()
{
    stopHeartbeat();
    if (const StopAction stop = std::exchange(m_ringbackStop, {}))
        stop();
    m_shareDisplay.reset();
    // Comes before the media is left and the view is reset, so listeners to the control change
    // still find the view in place.
    endControl();
    m_mediaJoin.reset();
    if (const std::shared_ptr<CallMedia> media = std::exchange(m_media, nullptr)) {
        media->stopShare();
        media->leave();
    }
    if (m_view) {
        m_view.reset();
        publishView();
    }
}

void CallStore::endControl()
{
    if (!m_controlledBy)
        return;
    // Cleared before the signal and the host's stop, so listeners see that nobody is in control
    // and a nested call returns at the check above.
    m_controlledBy.reset();
    Q_EMIT controlledByChanged();
    if (m_host)
        m_host->stop();
}
