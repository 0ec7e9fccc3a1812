/*
 * Wraps one Socket.IO client per session and turns the relay's events into typed Qt signals.
 * open() creates the client and joins with the credentials, onEvent() checks and translates what
 * arrives, and send() and renew() go out through the same client. A null m_client means closed:
 * send() and renew() then do nothing, and open() may be called again. Uids travel as JSON numbers
 * and are checked on the way in, with 0 standing for an invalid one.
 */
#include "calls/gst/MediaRelay.h"

#include <QPointer>
#include <chrono>
#include <optional>

#include "service/SocketIOClient.h"

using namespace std::chrono_literals;

namespace {

// A uid as the relay writes it: a whole number above 0.
quint64 uidOf(const QJsonValue &value)
{
    const double number = value.toDouble(-1);
    // The upper bound is 2^53 - 1, up to which a double holds whole numbers exactly. The range is
    // tested before the cast, which would be undefined for values that don't fit. 5 gives 5, while
    // 5.5 casts to 5, differs and gives 0.
    return number >= 1 && number <= 9007199254740991.0 && number == double(quint64(number)) ? quint64(number) : 0;
}

std::optional<MediaRelay::Member> memberOf(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const quint64 uid = uidOf(object.value(QLatin1StringView("uid")));
    const QJsonValue account = object.value(QLatin1StringView("account"));
    // An entry without a valid uid or a text account is no member. A missing "subscribe" counts as
    // true.
    if (uid == 0 || !account.isString())
        return std::nullopt;
    return MediaRelay::Member {uid, account.toString(), object.value(QLatin1StringView("subscribe")).toBool(true)};
}

}

MediaRelay::MediaRelay(QObject *parent) : QObject(parent) { }

MediaRelay::~MediaRelay()
{
    close();
}

void MediaRelay::open(const QUrl &relay, const QString &channel, const QString &account, const QString &token,
                      bool subscribe)
{
    if (m_client)
        return;
    m_client = new SocketIOClient(nullptr, this);
    QString path = relay.path();
    // "/media/" becomes "/media"; "/" becomes empty and falls back to the default namespace below.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    m_client->setNamespace(path.isEmpty() ? QStringLiteral("/media") : path);
    QUrl base = relay;
    base.setPath(QString());
    connect(m_client, &SocketIOClient::connectError, this, &MediaRelay::refused);
    connect(m_client, &SocketIOClient::disconnected, this, &MediaRelay::dropped);
    connect(m_client, &SocketIOClient::eventReceived, this, &MediaRelay::onEvent);
    m_client->open(base, {{QStringLiteral("channel"), channel},
                          {QStringLiteral("account"), account},
                          {QStringLiteral("token"), token},
                          {QStringLiteral("subscribe"), subscribe}});
}

void MediaRelay::close()
{
    if (!m_client)
        return;
    // Disconnected first, so that closing the client can't raise dropped() or refused() on this
    // object.
    m_client->disconnect(this);
    m_client->close();
    // Deleted later because close() may be called from a slot that one of the client's own signals
    // is running.
    m_client->deleteLater();
    m_client = nullptr;
}

void MediaRelay::send(quint64 to, const QJsonObject &message)
{
    if (!m_client)
        return;
    QJsonObject addressed = message;
    addressed.insert(QStringLiteral("to"), double(to));
    m_client->emitEvent(QStringLiteral("signal"), {addressed});
}

void MediaRelay::renew(const QString &token)
{
    if (!m_client)
        return;
    // The answer may take up to ten seconds, by which time this object can be gone.
    QPointer<MediaRelay> self(this);
    m_client->emitEvent(QStringLiteral("renew"), {token}, 10s, [self](std::optional<QJsonArray> items) {
        // No answer is no verdict: the relay's own expiry decides then.
        if (self && items && !items->first().toObject().value(QLatin1StringView("ok")).toBool())
            Q_EMIT self->refused();
    });
}

void MediaRelay::onEvent(const QString &name, const QJsonArray &items)
{
    const QJsonObject item = items.first().toObject();
    if (name == QLatin1StringView("joined")) {
        const quint64 uid = uidOf(item.value(QLatin1StringView("uid")));
        if (uid == 0)
            return;
        QList<Member> members;
        // A malformed entry is skipped alone; the other members are still reported.
        for (const QJsonValue &value : item.value(QLatin1StringView("members")).toArray()) {
            if (const std::optional<Member> member = memberOf(value))
                members << *member;
        }
        Q_EMIT joined(uid, members);
    } else if (name == QLatin1StringView("member-joined")) {
        if (const std::optional<Member> member = memberOf(item))
            Q_EMIT memberJoined(*member);
    } else if (name == QLatin1StringView("member-left")) {
        if (const quint64 uid = uidOf(item.value(QLatin1StringView("uid"))))
            Q_EMIT memberLeft(uid);
    } else if (name == QLatin1StringView("signal")) {
        if (const quint64 from = uidOf(item.value(QLatin1StringView("from"))))
            Q_EMIT signalReceived(from, item);
    } else if (name == QLatin1StringView("token-will-expire")) {
        Q_EMIT tokenWillExpire();
    }
}
