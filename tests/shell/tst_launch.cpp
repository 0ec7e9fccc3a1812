#include <QProcess>
#include <QTest>

#include "support/TestMain.h"

class TestLaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsStaysUpAndQuitsOnTerminate()
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        client.start(QStringLiteral(IVRA_CONNECT_EXE), {});
        QVERIFY(client.waitForStarted(10000));

        // Still running after start-up means the window came up and the event loop runs.
        QVERIFY(!client.waitForFinished(2000));
        QCOMPARE(client.state(), QProcess::Running);

        client.terminate();
        QVERIFY(client.waitForFinished(10000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);
    }
};

IVRA_TEST(TestLaunch)
#include "tst_launch.moc"
