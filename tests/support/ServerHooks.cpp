#include "support/ServerHooks.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "support/DevServer.h"

QJsonValue ServerHooks::call(const QByteArray &method, const QString &path, const QJsonObject &body) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_server.apiUrl().toString() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A GET goes out without a payload, whatever `body` holds.
    const QByteArray payload = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = network.sendCustomRequest(request, method, payload);
    // Other events of the thread are handled while this loop runs, so a test's own slots and
    // timers may fire during the call.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QJsonValue data(QJsonValue::Undefined);
    // After the time-out the reply has no error yet, so isFinished() is what tells it from a
    // success.
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        data = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1StringView("data"));
    delete reply;
    return data;
}

QString ServerHooks::ticket(const QString &userId, const QString &organizationId, int expiresInMs) const
{
    return call("POST", QStringLiteral("/test/socket-tickets"),
                {{QStringLiteral("userId"), userId},
                 {QStringLiteral("organizationId"), organizationId},
                 {QStringLiteral("expiresInMs"), expiresInMs}})
        .toObject()
        .value(QLatin1StringView("ticket"))
        .toString();
}

int ServerHooks::emitToUser(const QString &userId, const QString &event, const QJsonArray &items, int count) const
{
    // The -1 keeps a failed call apart from a reply of 0 sockets.
    return call("POST", QStringLiteral("/test/realtime/emit"),
                {{QStringLiteral("userId"), userId},
                 {QStringLiteral("event"), event},
                 {QStringLiteral("items"), items},
                 {QStringLiteral("count"), count}})
        .toObject()
        .value(QLatin1StringView("sockets"))
        .toInt(-1);
}

int ServerHooks::disconnectUser(const QString &userId, bool close) const
{
    return call("POST", QStringLiteral("/test/realtime/disconnect"),
                {{QStringLiteral("userId"), userId}, {QStringLiteral("close"), close}})
        .toObject()
        .value(QLatin1StringView("sockets"))
        .toInt(-1);
}

void ServerHooks::acknowledge(const QString &event, const QJsonValue &items) const
{
    // Anything but an array goes out as null; an undefined value would otherwise drop the `items`
    // key from the body.
    call("POST", QStringLiteral("/test/realtime/acks"),
         {{QStringLiteral("event"), event}, {QStringLiteral("items"), items.isArray() ? items : QJsonValue()}});
}

QJsonArray ServerHooks::sockets() const
{
    return call("GET", QStringLiteral("/test/realtime/sockets")).toArray();
}

QJsonArray ServerHooks::received() const
{
    return call("GET", QStringLiteral("/test/realtime/received")).toArray();
}
