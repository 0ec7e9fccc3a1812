// Autosave over a fake server with hand-moved time: the pause, one request at a time with changes
// made meanwhile, the exact request, the refusals before sending, and what each failure leaves.
#include <QTest>
#include <stdexcept>

#include "WriterFixtures.h"
#include "service/APIClient.h"
#include "service/JSON.h"
#include "service/PendingWork.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "writer/WriterAutosave.h"
#include "writer/WriterSaveBody.h"

using namespace WriterFixtures;
using namespace std::chrono_literals;
using TestSupport::awaitTask;
using Status = WriterAutosave::Status;


namespace {

// The day of the month is the version's last digit, so version 5 is saved on 2026-03-05 and a test
// can tell replies apart by time. A version ending in 0 would give day 00, which is no date.
QByteArray savedReply(qint64 version)
{
    return "{\"version\":" + QByteArray::number(version) + ",\"updatedAt\":\"2026-03-0" +
           QByteArray::number(version % 10) + "T10:00:00.000Z\"}";
}

// The version a save claims to be based on, read from its body, which must be present.
qint64 sentVersion(const HTTPRequest &request)
{
    return JSON::parse(*request.body).toObject()["version"].toInteger();
}

// An autosave of document "doc/1" at version 4 over a fake server that answers each save with
// the next version, from 5 on; a pause of 1.2 s.
struct AutosaveRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    QString title = QStringLiteral("Plan");
    QList<WriterBlock> blocks {para(QStringLiteral("p1"), {run(QStringLiteral("Hello"))})};
    std::unique_ptr<WriterAutosave> autosave;

    AutosaveRig()
    {
        // The counter lives inside the lambda and ignores the version sent: the replies are 5, 6
        // and so on. A test that cares about the version in the request has to check it with
        // `sentVersion`.
        transport->handler = [version = qint64(4)](const HTTPRequest &) mutable {
            return FakeTransport::data(savedReply(++version));
        };
        // The starting version 4 matches the handler's counter. The timers are the rig's own, so a
        // pause passes only when a test calls `advance`. The slash in the id puts the escaping of
        // the address to the test.
        autosave = std::make_unique<WriterAutosave>(4, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), 1200ms,
                                                    WriterAutosave::sender(api, QStringLiteral("doc/1")), &timers);
        // Title and blocks are read when the snapshot is taken, not here. A test edits the rig's
        // fields first and then calls `changed` to report the edit.
        autosave->setSnapshot([this] { return WriterAutosave::Snapshot {title, blocks}; });
    }
    ~AutosaveRig()
    {
        // The first `settle` ends open requests while the autosave still exists to receive them;
        // the second covers whatever is left once it is gone. Both have to run before the members
        // are destroyed, since the autosave uses the client and the timers.
        transport->handler = {};
        transport->settle();
        autosave.reset();
        transport->settle();
    }
    AutosaveRig(const AutosaveRig &) = delete;
    AutosaveRig &operator=(const AutosaveRig &) = delete;

    // `rig->` reaches the autosave and `rig.` the rig itself, so `rig->saveNow()` returns a task
    // while `rig.saveNow()` waits for its result.
    WriterAutosave *operator->() const { return autosave.get(); }
    qsizetype sent() const { return transport->requests.size(); }
    bool saveNow()
    {
        QCoro::Task<bool> task = autosave->saveNow();
        return awaitTask(task);
    }
    // Lets the answer of every request under way arrive.
    void answer() { QTRY_COMPARE(transport->inFlight(), 0); }
};

} // namespace

class TestWriterAutosave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsTheSaveBodyWithPutOnePauseAfterTheLastChange()
    {
        AutosaveRig rig;
        rig.title = QStringLiteral("  Plan B \n");
        rig->changed();
        // The second change comes at 1000 ms and restarts the pause. At 2199 ms nothing may have
        // been sent, and 1 ms later the save starts. A pause counted from the first change would
        // have sent at 1200 ms.
        rig.timers.advance(1000ms);
        rig->changed();
        rig.timers.advance(1199ms);
        QCOMPARE(rig.sent(), 0);
        QCOMPARE(rig->status(), Status::pending);
        rig.timers.advance(1ms);
        QCOMPARE(rig->status(), Status::saving);
        // A save under way counts as pending work, and the count has to be back at zero once the
        // reply is in.
        QCOMPARE(PendingWork::shared().count(), 1);
        rig.answer();

        QCOMPARE(rig.sent(), 1);
        const HTTPRequest &request = rig.transport->requests.first();
        QCOMPARE(request.method, QByteArray("PUT"));
        // The slash in "doc/1" is sent as %2F; unescaped it would split the id into two path
        // segments.
        QCOMPARE(request.url.toString(QUrl::FullyEncoded), QStringLiteral("https://api.test/api/v1/writer/documents/doc%2F1"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The title trimmed, the version last read, the blocks as they stand.
        QCOMPARE(*request.body, WriterJSON::saveBody(4, QStringLiteral("Plan B"), rig.blocks));
        QCOMPARE(rig->status(), Status::saved);
        QCOMPARE(rig->version(), 5);
        // The time is the server's, taken from the reply for version 5, hence the fifth of the
        // month.
        QCOMPARE(rig->savedAt(), QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC));
        QCOMPARE(PendingWork::shared().count(), 0);
        // Nothing is left: no further request.
        QVERIFY(rig.saveNow());
        rig.timers.advance(5000ms);
        QCOMPARE(rig.sent(), 1);
    }

    void changesDuringARequestFollowItOneAtATime()
    {
        AutosaveRig rig;
        // Holding the reply keeps the first save under way for as long as the test needs it.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        rig->changed();
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.blocks.append(para(QStringLiteral("p2")));
        rig->changed();
        QCOMPARE(rig->status(), Status::pending);
        // The change's own pause and a direct call both wait for the request under way.
        rig.timers.advance(1200ms);
        QCoro::Task<bool> waiting = rig->saveNow();
        // Real time passes here, so that a second request started too early would have a chance to
        // show up before the count is checked.
        QTest::qWait(20);
        QCOMPARE(rig.sent(), 1);

        rig.transport->hold = {};
        rig.transport->release();
        QVERIFY(awaitTask(waiting));
        rig.answer();
        // The pause that ran out and the direct call share one follow-up save: two requests in
        // all, not three.
        QCOMPARE(rig.sent(), 2);
        // The follow-up is based on version 5 from the first reply. Sending 4 again would claim a
        // version the server has already replaced.
        QCOMPARE(sentVersion(rig.transport->requests.at(1)), 5);
        QCOMPARE(*rig.transport->requests.at(1).body, WriterJSON::saveBody(5, rig.title, rig.blocks));
        QCOMPARE(rig->status(), Status::saved);
        QCOMPARE(rig->version(), 6);
    }

    void aChangeDuringARequestIsSavedOnePauseAfterTheReply()
    {
        AutosaveRig rig;
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        rig->changed();
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.transport->held(), 1);
        // Unlike in the test before, no time passes while the reply is held, so this change's
        // pause has not run out when the reply arrives.
        rig->changed();
        rig.transport->hold = {};
        rig.transport->release();
        QTRY_COMPARE(rig.transport->inFlight(), 0);
        // The reply restarted the pause: the second save waits one delay after it.
        QCOMPARE(rig->status(), Status::pending);
        // Exactly one pause is waiting, and at its full length.
        QCOMPARE(rig.timers.pending(), QList<std::chrono::milliseconds> {1200ms});
        QCOMPARE(rig.sent(), 1);
        rig.timers.advance(1200ms);
        rig.answer();
        QCOMPARE(rig.sent(), 2);
        QCOMPARE(sentVersion(rig.transport->requests.at(1)), 5);
        QCOMPARE(rig->status(), Status::saved);
    }

    void refusesWithoutSending_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qsizetype>("extra");  // bytes over the limit
        QTest::addColumn<QString>("error");
        // The -1 keeps the body one byte under the limit, so only the blank title can cause the
        // refusal.
        QTest::newRow("title of spaces") << QStringLiteral(" \n\t ") << qsizetype(-1) << WriterAutosave::emptyTitleMessage();
        QTest::newRow("one byte too long") << QStringLiteral("Plan") << qsizetype(1) << WriterAutosave::tooLongMessage();
        // An empty error text marks the row whose save must go through: the limit itself is still
        // allowed.
        QTest::newRow("exactly the limit") << QStringLiteral("Plan") << qsizetype(0) << QString();
    }
    void refusesWithoutSending()
    {
        QFETCH(QString, title);
        QFETCH(qsizetype, extra);
        QFETCH(QString, error);
        AutosaveRig rig;
        rig.title = title;
        // A code block filled until the body is `extra` bytes over the limit.
        const QByteArray empty = WriterJSON::saveBody(4, title.trimmed(), {codeText(QStringLiteral("c"), QString())});
        // Each "a" takes one byte in the body, so the filled body is `empty.size()` plus `fill`,
        // which is the limit plus `extra`. If the empty body had 100 bytes, an `extra` of 1 would
        // give limit - 99 letters and a body of limit + 1. The empty body is measured with the
        // trimmed title because that is what gets sent.
        const qsizetype fill = WriterAutosave::bodyLimit + extra - empty.size();
        rig.blocks = {codeText(QStringLiteral("c"), QString(fill, QLatin1Char('a')))};
        rig->changed();
        const bool sent = error.isEmpty();
        QCOMPARE(rig.saveNow(), sent);
        rig.answer();
        QCOMPARE(rig.sent(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(rig.transport->requests.first().body->size(), WriterAutosave::bodyLimit);
            QCOMPARE(rig->status(), Status::saved);
        } else {
            QCOMPARE(rig->status(), Status::error);
            QCOMPARE(rig->error(), std::optional<QString>(error));
        }
    }

    void failuresLeaveTheirStatusAndText_data()
    {
        QTest::addColumn<int>("status");  // 0: no reply
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Status>("after");
        QTest::addColumn<QString>("error");
        QTest::newRow("server message") << 422 << QByteArray("{\"error\":{\"code\":\"VALIDATION\",\"message\":\"Title is too long.\"}}")
                                        << Status::error << QStringLiteral("Title is too long.");
        // The server's own wording is replaced here by the autosave's text about the length.
        QTest::newRow("413 speaks of the length")
            << 413 << QByteArray("{\"error\":{\"code\":\"PAYLOAD_TOO_LARGE\",\"message\":\"At most 1,000,000 bytes.\"}}")
            << Status::error << WriterAutosave::tooLongMessage();
        QTest::newRow("no connection") << 0 << QByteArray() << Status::error
                                       << QStringLiteral("Cannot reach the server. Check your connection and try again.");
        // The text expected is the one from the blank title refused at the start of the test: a
        // conflict changes the status but leaves the error as it was.
        QTest::newRow("409 keeps the earlier text") << 409 << QByteArray("{\"error\":{\"code\":\"CONFLICT\",\"message\":\"Newer.\"}}")
                                                    << Status::conflict << WriterAutosave::emptyTitleMessage();
    }
    void failuresLeaveTheirStatusAndText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Status, after);
        QFETCH(QString, error);
        AutosaveRig rig;
        // An earlier refusal leaves a text that only a conflict keeps.
        rig.title = QString();
        rig->changed();
        // The blank title is refused without a request, which is why the test counts a single one
        // at its end.
        QVERIFY(!rig.saveNow());
        rig.title = QStringLiteral("Plan");
        rig.transport->handler = [status, body](const HTTPRequest &) -> HTTPReply {
            // A transport error thrown from the handler plays the part of a connection that gives
            // no reply at all.
            if (status == 0)
                throw TransportError("connection refused");
            return FakeTransport::reply(status, body);
        };
        rig->changed();
        QVERIFY(!rig.saveNow());
        QCOMPARE(rig->status(), after);
        QCOMPARE(rig->error(), std::optional<QString>(error));
        // A failed save does not move the version, so the next attempt is still based on 4.
        QCOMPARE(rig->version(), 4);
        QCOMPARE(PendingWork::shared().count(), 0);
        QCOMPARE(rig.sent(), 1);
    }

    void aConflictStopsSavingForGood()
    {
        AutosaveRig rig;
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::reply(409, QByteArray()); };
        rig->changed();
        rig.timers.advance(1200ms);
        rig.answer();
        QCOMPARE(rig->status(), Status::conflict);
        // After a conflict a change neither alters the status nor starts a pause, and a direct
        // save returns false without a request.
        rig->changed();
        QCOMPARE(rig->status(), Status::conflict);
        QVERIFY(rig.timers.pending().isEmpty());
        QVERIFY(!rig.saveNow());
        rig.timers.advance(5000ms);
        QCOMPARE(rig.sent(), 1);
    }

    void aFailedSaveIsSentAgainOnTheNextChange()
    {
        AutosaveRig rig;
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::reply(500, QByteArray()); };
        rig->changed();
        rig.timers.advance(1200ms);
        rig.answer();
        QCOMPARE(rig->status(), Status::error);
        // The empty body holds no message from the server, so the general text is shown.
        QCOMPARE(rig->error(), std::optional<QString>(QStringLiteral("Something went wrong. Try again.")));
        // No retry of its own.
        rig.timers.advance(10000ms);
        QCOMPARE(rig.sent(), 1);

        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data(savedReply(5)); };
        rig.blocks.append(divider(QStringLiteral("d")));
        rig->changed();
        QCOMPARE(rig->status(), Status::pending);
        rig.timers.advance(1200ms);
        rig.answer();
        QCOMPARE(rig.sent(), 2);
        // The second request carries the new divider but still version 4, as the failed save never
        // raised it.
        QCOMPARE(*rig.transport->requests.at(1).body, WriterJSON::saveBody(4, rig.title, rig.blocks));
        QCOMPARE(rig->status(), Status::saved);
        // A successful save clears the error of the one before.
        QCOMPARE(rig->error(), std::nullopt);
        QCOMPARE(rig->version(), 5);
    }

    void aFailureOutsideTheClientHasItsOwnText()
    {
        ManualTimers timers;
        // This sender has no co_await or co_return, so it is a plain function that throws as soon
        // as it is called, before there is a task to await. The autosave has to turn that into an
        // error status too.
        WriterAutosave autosave(1, QDateTime(), 1200ms,
                                [](QByteArray) -> QCoro::Task<WriterSaved> { throw std::runtime_error("disk"); }, &timers);
        autosave.setSnapshot([] { return WriterAutosave::Snapshot {QStringLiteral("T"), {}}; });
        autosave.changed();
        // This has to stand before the save that logs the warning. Qt Test also fails the test if
        // the message never comes, so the exact text is checked as well.
        QTest::ignoreMessage(QtWarningMsg, "saving the document failed: disk");
        QCoro::Task<bool> task = autosave.saveNow();
        QVERIFY(!awaitTask(task));
        QCOMPARE(autosave.status(), Status::error);
        QCOMPARE(autosave.error(), std::optional<QString>(WriterAutosave::notSavedMessage()));
    }

    void droppingTheAutosaveEndsAWaitingPause()
    {
        AutosaveRig rig;
        rig->changed();
        // The pause is still waiting when its autosave goes away. If the timer fired all the same,
        // it would reach a destroyed object.
        rig.autosave.reset();
        rig.timers.advance(1200ms);
        QCOMPARE(rig.sent(), 0);
    }
};

// The class has Q_OBJECT and is declared in a .cpp, so its generated .moc has to be included after
// it.
IVRA_TEST(TestWriterAutosave)
#include "tst_writerautosave.moc"
