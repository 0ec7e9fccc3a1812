// MediaRelay: one connection's session with the server's media relay. It joins a channel with a
// token and an account, learns its numeric uid and the other members, and passes signalling
// messages (offers, answers, ICE candidates) to and from single members.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

class SocketIOClient;

class MediaRelay : public QObject {
    Q_OBJECT

public:
    explicit MediaRelay(QObject *parent = nullptr);
    ~MediaRelay() override;

    // `relay` names the server and the relay's namespace ("http://host:port/media"). A connection
    // that does not `subscribe` receives no streams.
    void open(const QUrl &relay, const QString &channel, const QString &account, const QString &token, bool subscribe);
    // Leaves the relay; no signal follows.
    void close();
    void send(quint64 to, const QJsonObject &message);
    // Presents a fresh token; refused() follows when the relay does not take it.
    void renew(const QString &token);

    struct Member {
        quint64 uid = 0;
        QString account;
        bool subscribe = true;
    };

Q_SIGNALS:
    void joined(quint64 uid, const QList<MediaRelay::Member> &members);
    void memberJoined(const MediaRelay::Member &member);
    void memberLeft(quint64 uid);
    void signalReceived(quint64 from, const QJsonObject &message);
    void tokenWillExpire();
    // The relay would not admit the connection or keep its token.
    void refused();
    // The session ended on the relay's side.
    void dropped();

private:
    void onEvent(const QString &name, const QJsonArray &items);

    SocketIOClient *m_client = nullptr;
};
