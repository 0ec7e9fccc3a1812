// RealtimeSessionConnection: the session connection over the network: one Realtime link for the
// signed-in user and organization, with tickets from the session's API client. Without a realtime
// URL there is no link: the connection stays disconnected and the stores work over REST alone.
#pragma once

#include <QPointer>
#include <QUrl>

#include "session/SessionConnection.h"

class APIClient;

class RealtimeSessionConnection final : public SessionConnection {
    Q_OBJECT

public:
    // Connects only after start(); never with an empty `url`. `api` outlives this.
    RealtimeSessionConnection(APIClient &api, const QUrl &url, const QString &organizationId,
                              Realtime::Environment environment = {}, QObject *parent = nullptr);
    // The link is deleted from the event loop: this may be dropped inside one of its handlers.
    ~RealtimeSessionConnection() override;

    void start() override;
    void stop() override;
    void signal(const QString &event, const JSONValue &payload) override;
    QCoro::Task<JSONValue> request(QString event, JSONValue payload, double timeout) override;

    // A ticket for one attempt, renewing an expired session once; throws the request's failure.
    static QCoro::Task<QString> fetchTicket(APIClient *api);

private:
    static QCoro::Task<JSONValue> requestOn(QPointer<Realtime> realtime, QString event, JSONValue payload,
                                            double timeout);

    QPointer<Realtime> m_realtime;
};
