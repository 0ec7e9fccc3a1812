#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "support/DevServer.h"
#include "support/TestMain.h"

class TestDevServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAnswersAndStops()
    {
        DevServer server;
        QVERIFY2(server.start(), qPrintable(server.output()));
        QVERIFY(server.port() > 0);

        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(server.apiUrl().toString() + QStringLiteral("/health"))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(body.value(QStringLiteral("data")).toObject().value(QStringLiteral("status")).toString(),
                 QStringLiteral("ok"));
        delete reply;

        server.stop();
        QNetworkReply *after = network.get(QNetworkRequest(QUrl(server.apiUrl().toString() + QStringLiteral("/health"))));
        QTRY_VERIFY(after->isFinished());
        QCOMPARE(after->error(), QNetworkReply::ConnectionRefusedError);
        delete after;
    }
};

IVRA_TEST(TestDevServer)
#include "tst_devserver.moc"
