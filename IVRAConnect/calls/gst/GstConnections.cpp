// GstConnections: the engine's two connections to the channel (the call's and the screen
// share's): joining through the media relay, options and tokens, members coming and going.
#include "calls/gst/GstPeer.h"

// Gives null while there is no connection of that kind; join relies on this to refuse a second
// one.
GstMediaEngine::Connection *GstMediaEngine::connectionOf(Kind kind) const
{
    return kind == Kind::main ? m_main.get() : m_screen.get();
}

MediaResult GstMediaEngine::joinChannel(const QString &token, const QString &channelId, const QString &userAccount,
                                        const ChannelMediaOptions &options, JoinSuccess joinSuccess)
{
    return join(Kind::main, token, channelId, userAccount, m_delegate, options, std::move(joinSuccess));
}

MediaResult GstMediaEngine::joinChannelEx(const QString &token, const QString &channelId, const QString &userAccount,
                                          MediaEngineDelegate *delegate, const ChannelMediaOptions &options,
                                          JoinSuccess joinSuccess)
{
    return join(Kind::screen, token, channelId, userAccount, delegate, options, std::move(joinSuccess));
}

MediaResult GstMediaEngine::join(Kind kind, const QString &token, const QString &channelId,
                                 const QString &userAccount, MediaEngineDelegate *delegate,
                                 const ChannelMediaOptions &options, JoinSuccess joinSuccess)
{
    if (connectionOf(kind))
        return MediaError::alreadyInChannel;
    if (channelId.isEmpty() || userAccount.isEmpty() || token.isEmpty() || !m_config.relay.isValid())
        return MediaError::invalidArgument;
    auto connection = std::make_unique<Connection>();
    connection->kind = kind;
    connection->serial = m_nextSerial++;
    connection->delegate = delegate;
    connection->channel = channelId;
    connection->account = userAccount;
    connection->token = token;
    connection->joinSuccess = std::move(joinSuccess);
    // This must come before the options are applied, or it would override the subscriptions they
    // set.
    if (kind == Kind::screen)
        connection->subscribeAudio = connection->subscribeVideo = false;
    connection->apply(options);
    connection->relay = new MediaRelay(this);
    // The bare pointer stays good after the move below, which hands over ownership but leaves the
    // object where it is.
    Connection *raw = connection.get();
    // The handlers are connected and the connection is stored before the relay opens, so an early
    // answer finds both a listener and, through connectionOf, its connection.
    listen(raw);
    (kind == Kind::main ? m_main : m_screen) = std::move(connection);
    raw->relay->open(m_config.relay, channelId, userAccount, token, raw->subscribes());
    refresh();
    return {};
}

// Ties the relay's signals to the engine's handlers. The lambdas hold the bare connection pointer,
// so dropConnection has to disconnect the relay before the connection is freed. The two failure
// handlers hold the kind instead and look the connection up again.
void GstMediaEngine::listen(Connection *connection)
{
    MediaRelay *relay = connection->relay;
    const Kind kind = connection->kind;
    connect(relay, &MediaRelay::joined, this, [this, connection](quint64 uid, const QList<MediaRelay::Member> &members) {
        onJoined(connection, uid, members);
    });
    connect(relay, &MediaRelay::memberJoined, this, [this, connection](const MediaRelay::Member &member) {
        addMember(connection, member);
        refresh();
    });
    connect(relay, &MediaRelay::memberLeft, this,
            [this, connection](quint64 uid) { removeMember(connection, uid, OfflineReason::quit); });
    connect(relay, &MediaRelay::signalReceived, this,
            [this, connection](quint64 from, const QJsonObject &message) { onSignal(connection, from, message); });
    connect(relay, &MediaRelay::tokenWillExpire, this, [connection] {
        if (connection->delegate)
            connection->delegate->tokenPrivilegeWillExpire(connection->token);
    });
    // Refused at the door or on renewal, or dropped: the connection is over.
    connect(relay, &MediaRelay::refused, this, [this, kind] { failConnection(kind, ConnectionReason::rejected); });
    connect(relay, &MediaRelay::dropped, this, [this, kind] { failConnection(kind, ConnectionReason::lost); });
}

void GstMediaEngine::failConnection(Kind kind, ConnectionReason reason)
{
    Connection *connection = connectionOf(kind);
    if (!connection)
        return;
    // The delegate is read first because dropConnection destroys the connection. It hears of each
    // member going offline before it hears of the failure itself.
    MediaEngineDelegate *delegate = connection->delegate;
    dropConnection(kind, true);
    if (delegate)
        delegate->connectionChanged(ConnectionState::failed, reason);
}

MediaResult GstMediaEngine::updateChannel(const ChannelMediaOptions &options)
{
    return update(Kind::main, options);
}

MediaResult GstMediaEngine::updateChannelEx(const ChannelMediaOptions &options, const RtcConnection &connection)
{
    // The channel has to match, while a uid of 0 on either side matches whatever the other is: 7
    // against 0 passes, 7 against 9 is refused.
    if (!m_screen || m_screen->channel != connection.channelId
        || (connection.localUid != 0 && m_screen->uid != 0 && connection.localUid != m_screen->uid))
        return MediaError::invalidArgument;
    return update(Kind::screen, options);
}

MediaResult GstMediaEngine::update(Kind kind, const ChannelMediaOptions &options)
{
    Connection *connection = connectionOf(kind);
    if (!connection)
        return MediaError::notInChannel;
    connection->apply(options);
    // A missing or empty token keeps the current one, so options can change without a renewal.
    if (options.token && !options.token->isEmpty()) {
        connection->token = *options.token;
        connection->relay->renew(*options.token);
    }
    refresh();
    return {};
}

// Renews the main connection's token; the screen share's is renewed through the options given to
// updateChannelEx.
MediaResult GstMediaEngine::renewToken(const QString &token)
{
    if (!m_main)
        return MediaError::notInChannel;
    if (token.isEmpty())
        return MediaError::invalidArgument;
    m_main->token = token;
    m_main->relay->renew(token);
    return {};
}

void GstMediaEngine::leaveChannel()
{
    dropConnection(Kind::main, false);
}

MediaResult GstMediaEngine::leaveChannelEx(const RtcConnection &connection)
{
    if (!m_screen || m_screen->channel != connection.channelId)
        return MediaError::invalidArgument;
    dropConnection(Kind::screen, false);
    return {};
}

void GstMediaEngine::dropConnection(Kind kind, bool tellMembers)
{
    // The member is emptied before the teardown starts, so code called back meanwhile finds no
    // connection of this kind, and a nested drop returns at once.
    std::unique_ptr<Connection> connection = std::move(kind == Kind::main ? m_main : m_screen);
    if (!connection)
        return;
    // Disconnecting first keeps signals raised by close away from the handlers. The relay is
    // deleted later because this can run inside its own refused or dropped signal.
    connection->relay->disconnect(this);
    connection->relay->close();
    connection->relay->deleteLater();
    for (auto &[uid, peer] : connection->senders)
        destroyPeer(std::move(peer));
    for (auto &[uid, peer] : connection->receivers)
        destroyPeer(std::move(peer));
    if (kind == Kind::main)
        m_accounts.clear();
    // Members are reported after a failure but not after a chosen leave. keys() returns a list of
    // its own, so the loop does not walk the live table.
    if (tellMembers && connection->delegate) {
        for (const quint64 uid : connection->members.keys())
            connection->delegate->didOfflineOfUid(uid, OfflineReason::dropped);
    }
    // With the main connection gone this stops the microphone, and the camera too unless it is
    // being previewed.
    refresh();
}

void GstMediaEngine::onJoined(Connection *connection, quint64 uid, const QList<MediaRelay::Member> &members)
{
    connection->uid = uid;
    const quint64 serial = connection->serial;
    const Kind kind = connection->kind;
    // The callback is taken out before it is called, so it runs at most once even if the relay
    // reports the join again.
    if (JoinSuccess joined = std::exchange(connection->joinSuccess, nullptr))
        joined(connection->channel, uid);
    // The callbacks may have left the channel.
    Connection *now = connectionOf(kind);
    // The pointer alone is not enough: if the callback leaves and joins again, the new connection
    // may get the old one's address. Its serial still differs, say 5 against 4, so the old member
    // list is not applied to it.
    if (now != connection || now->serial != serial)
        return;
    if (connection->delegate)
        connection->delegate->connectionChanged(ConnectionState::connected, ConnectionReason::joinSuccess);
    for (const MediaRelay::Member &member : members)
        addMember(connection, member);
    refresh();
}

void GstMediaEngine::addMember(Connection *connection, const MediaRelay::Member &member)
{
    // This side's own entry is passed over, or the engine would make a peer towards itself.
    if (member.uid == connection->uid)
        return;
    // A second join of a known uid counts as leaving and coming back, so peers and media state
    // from the earlier stay are not reused.
    if (connection->members.contains(member.uid))
        removeMember(connection, member.uid, OfflineReason::quit);
    connection->members.insert(member.uid, member);
    // getUserInfoByUid answers from this table. An entry outlives the member's leaving and goes
    // when the main connection is dropped.
    if (connection->kind == Kind::main)
        m_accounts.insert(member.uid, member.account);
    if (connection->delegate) {
        connection->delegate->didJoinedOfUid(member.uid);
        connection->delegate->didUserInfoUpdated(member.uid, member.account);
    }
    // The sending peer is made here, and just for a member that takes media.
    if (member.subscribe)
        makePeer(connection, member.uid, true);
}

void GstMediaEngine::removeMember(Connection *connection, quint64 uid, OfflineReason reason)
{
    // An unknown uid ends here, so a repeated leave notice does not report the member offline
    // twice.
    if (!connection->members.remove(uid))
        return;
    connection->remoteMedia.remove(uid);
    if (auto found = connection->senders.find(uid); found != connection->senders.end()) {
        destroyPeer(std::move(found->second));
        connection->senders.erase(found);
    }
    if (auto found = connection->receivers.find(uid); found != connection->receivers.end()) {
        destroyPeer(std::move(found->second));
        connection->receivers.erase(found);
    }
    // The delegate is told last, when the member's peers and state are already gone.
    if (connection->delegate)
        connection->delegate->didOfflineOfUid(uid, reason);
}

std::optional<QString> GstMediaEngine::getUserInfoByUid(quint64 uid)
{
    if (const auto found = m_accounts.constFind(uid); found != m_accounts.cend())
        return *found;
    return std::nullopt;
}
