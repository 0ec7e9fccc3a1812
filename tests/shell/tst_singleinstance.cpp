/*
 * Runs several SingleInstance objects inside one process against a temporary folder, so who wins a
 * claim turns on the name, the folder and whether an earlier claimant still lives. Each test makes
 * its own folder, which keeps its claims apart from the other tests and from a program really
 * running.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "shell/SingleInstance.h"
#include "support/TestMain.h"

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSecondClaimAsksTheFirstToComeForward()
    {
        QTemporaryDir folder;
        auto first = std::make_unique<SingleInstance>(QStringLiteral("app"), folder.path());
        QVERIFY(first->claim());
        QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

        SingleInstance second(QStringLiteral("app"), folder.path());
        QVERIFY(!second.claim());
        // The spy was attached before the second claim, and the request is expected through the
        // event loop, which runs only while waiting here.
        QVERIFY(asked.wait(5000));
        QCOMPARE(asked.count(), 1);

        // Once the first has ended, the next launch is the first again.
        first.reset();
        SingleInstance third(QStringLiteral("app"), folder.path());
        QVERIFY(third.claim());
    }

    void aLockFileLeftBehindDoesNotHoldTheNextLaunch()
    {
        // What a holder that crashed leaves: the file, without anyone holding its lock.
        QTemporaryDir folder;
        QFile left(folder.filePath(QStringLiteral("app.lock")));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("4242\napp\n");
        left.close();
        SingleInstance first(QStringLiteral("app"), folder.path());
        QVERIFY(first.claim());
        // The second claim shows that the first really took the lock and did not merely ignore the
        // file.
        SingleInstance second(QStringLiteral("app"), folder.path());
        QVERIFY(!second.claim());
    }

    void anotherNameIsAnotherProgram()
    {
        QTemporaryDir folder;
        SingleInstance first(QStringLiteral("a"), folder.path());
        SingleInstance second(QStringLiteral("b"), folder.path());
        QVERIFY(first.claim());
        QVERIFY(second.claim());
    }
};

IVRA_TEST(TestSingleInstance)
#include "tst_singleinstance.moc"
