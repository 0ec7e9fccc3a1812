#include <QTest>
#include <functional>
#include <stdexcept>

#include "viewkit/ActionOutcome.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

enum class Ending { done, cancelled, serviceError, otherError };

QCoro::Task<> endAs(Ending ending, QString *seen)
{
    *seen = QStringLiteral("ran");
    switch (ending) {
    case Ending::done:
        break;
    case Ending::cancelled:
        throw RequestCancelled();
    case Ending::serviceError:
        throw APIError(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Only the owner can share."));
    case Ending::otherError:
        throw std::runtime_error("disk on fire");
    }
    co_return;
}

} // namespace

class TestActionOutcome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("failure");  // "-": none
        QTest::newRow("done") << int(Ending::done) << true << "-";
        QTest::newRow("cancelled: neither") << int(Ending::cancelled) << false << "-";
        QTest::newRow("service error") << int(Ending::serviceError) << false << "Only the owner can share.";
        QTest::newRow("other error") << int(Ending::otherError) << false << "disk on fire";
    }

    void outcomes()
    {
        QFETCH(int, ending);
        QFETCH(bool, done);
        QFETCH(QString, failure);
        QString seen;
        const std::function<QCoro::Task<>(Ending, QString *)> action = endAs;
        const ActionOutcome outcome = TestSupport::awaitTask(outcomeOf(action, Ending(ending), &seen));
        QCOMPARE(seen, QStringLiteral("ran"));
        QCOMPARE(outcome.done, done);
        QCOMPARE(outcome.failure.value_or(QStringLiteral("-")), failure);
    }

    void noActionIsDone()
    {
        const std::function<QCoro::Task<>()> none;
        const ActionOutcome outcome = TestSupport::awaitTask(outcomeOf(none));
        QVERIFY(outcome.done);
        QCOMPARE(outcome.failure, std::nullopt);
    }
};

IVRA_TEST(TestActionOutcome)
#include "tst_actionoutcome.moc"
