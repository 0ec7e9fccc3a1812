/*
 * Drives a SheetWorkbook against a scripted transport and hand-advanced timers, and checks what
 * becomes of unsaved edits under the different answers a save can get. A typical test types cells,
 * flushes, then compares the requests the transport recorded with the status, error, notice and
 * pending changes left in the workbook. The handlers play the server and choose a reply by request
 * kind: save, pull or whole-workbook load. The rig's workbook starts at revision 5, the base for
 * revision numbers in the assertions. Tests that need something to happen during a save set a hold
 * before flushing, wait until one request is held, act, then release it.
 */
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "WorkbookRig.h"
#include "service/APIError.h"
#include "sheets/SheetPending.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using namespace std::chrono_literals;
using Status = SheetWorkbook::Status;
using TestSupport::awaitTask;

Q_DECLARE_METATYPE(HTTPReply)

namespace {

// The whole message for a lost connection. A server failure shows its own message followed by
// `kept` instead.
const QString offlineText = QStringLiteral(
    "Cannot reach the server. Check your connection and try again. Your edits are kept here and saved when the "
    "connection is back.");
// Starts with a space because it is appended straight to the server's sentence.
const QString kept = QStringLiteral(" Your edits are kept here and saved when the connection is back.");
const QString conflictReload = QStringLiteral(
    "Someone restored a version, imported a file or inserted or deleted rows or columns while you were editing. "
    "Your latest edits could not be kept.");
// Lies outside the HTTP status range, so one int column can hold both real statuses and a
// transport failure, which the handlers turn into a thrown TransportError.
constexpr int networkDown = -1;

// The server's answer to a save it accepts: the next revision, nothing else changed.
HTTPReply accept(const HTTPRequest &request)
{
    return syncReply(syncDTO(since(request) + 1));
}

// A handler that accepts saves, answers pulls with nothing new and loads `reloaded`.
FakeTransport::Handler server(const WorkbookDTO &reloaded = workbook({cellDTO("s1", 9, 9, "reloaded")}))
{
    // Captures the workbook by value, because the handler runs long after the parameter of
    // server() has gone.
    return [reloaded](const HTTPRequest &request) {
        if (isSave(request))
            return accept(request);
        // Echoing the caller's own revision with no cells is what makes the pull bring nothing
        // new.
        if (isPull(request))
            return syncReply(syncDTO(since(request)));
        return workbookReply(reloaded);
    };
}

// The column is fixed at 0, so the row alone tells two changes apart, and `length` sets the
// weight: 400 + 3 * length.
SheetCellChange change(qint64 row, qsizetype length = 1)
{
    return {s1, row, 0, QString(length, u'x'), std::nullopt, QString(), std::nullopt};
}

} // namespace

// The save pipeline: batches, outcomes, conflicts, reloads, the poll and the operation chain.
class TestSheetSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so the texts compared below
    // do not depend on the machine's locale.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void batchesAreBounded()
    {
        SheetPending pending;
        // Pins the weight formula: 400 per change plus 3 per character, here 400 + 3 * (3 + 2) =
        // 415. The lengths used below are worked out from it.
        QCOMPARE(SheetPending::estimate({s1, 0, 0, "abc", std::nullopt, "de", std::nullopt}), 415);
        // ~700,000 and ~200,000 do not share a batch; the small one behind them waits its turn.
        pending.set(change(0, 233200));
        // Weighs 400 + 3 * 66500 = 199,900. Next to the 700,000 of row 0 that makes 899,900, past
        // the bound of 800,000.
        pending.set(change(1, 66500));
        // At 403 this one would still fit beside row 0. It stays behind all the same, since a
        // batch ends at the first change that does not fit and does not look further for smaller
        // ones.
        pending.set(change(2));
        pending.set(change(0, 233201));  // edited again: keeps its place
        QCOMPARE(pending.takeBatch().size(), 1);
        // 199,900 + 403 fits, so rows 1 and 2 go together in edit order. Row 0 is not among them
        // because takeBatch() removes what it hands out.
        const QList<SheetCellChange> second = pending.takeBatch();
        QCOMPARE(second.size(), 2);
        QCOMPARE(second[0].row, 1);
        // One change beyond the bound still goes, alone.
        pending.set(change(3, 300000));
        // Row 3 weighs 900,400 and can never fit the bound. It has to go anyway, or it would block
        // every change queued behind it; row 4 is left for a later batch.
        pending.set(change(4));
        QCOMPARE(pending.takeBatch().size(), 1);

        // A requeued change never overwrites a newer edit and goes to the back.
        pending.set(change(5, 2));
        // Row 5 is already pending with two characters, so the older one-character value is
        // discarded. Row 6 has no newer edit and is queued again.
        pending.requeue({change(5, 1), change(6)});
        QCOMPARE(pending.changes().value({s1, 5, 0}).input.size(), 2);
        // Row 6 gets the very next sequence number after row 5, which places it behind the edits
        // already waiting.
        QCOMPARE(*pending.seqOf({s1, 6, 0}), *pending.seqOf({s1, 5, 0}) + 1);
    }

    void savesInEditOrder()
    {
        WorkbookRig rig;
        rig.transport->handler = server();
        // Format-only changes weigh 400 each: 2000 of them fill a batch to its bound exactly.
        SheetFormat bold;
        bold.bold = true;
        QList<SheetEdit> edits;
        for (qint64 i = 0; i < 2500; ++i)
            edits.append({i, 0, QString(), bold, std::nullopt});
        rig.book->write(edits, std::nullopt, true);
        QCOMPARE(rig.book->status(), Status::pending);
        QVERIFY(awaitTask(rig.book->flush()));
        // 2000 * 400 = 800,000 is still within the bound, so 2500 changes split into 2000 and 500.
        // A change in the weight or in the bound moves this split.
        const QList<HTTPRequest> saves = rig.saves();
        QCOMPARE(saves.size(), 2);
        QCOMPARE(savedChanges(saves[0]).size(), 2000);
        QCOMPARE(savedChanges(saves[1]).size(), 500);
        QCOMPARE(savedChanges(saves[0]).first().toObject().value("row").toInteger(), 0);
        QCOMPARE(savedChanges(saves[1]).first().toObject().value("row").toInteger(), 2000);
        // The second save must start from the revision the first reply brought: 5 is answered with
        // 6, 6 is sent and answered with 7. Sending both from revision 5 would misstate what the
        // client has seen.
        QCOMPARE(since(saves[0]), 5);
        QCOMPARE(since(saves[1]), 6);
        QCOMPARE(rig.book->status(), Status::saved);
        QCOMPARE(rig.book->revision(), 7);

        // Nothing pending: nothing sent.
        QVERIFY(awaitTask(rig.book->flush()));
        QCOMPARE(rig.saves().size(), 2);
    }

    void saveWaitsForTheLastEdit()
    {
        WorkbookRig rig;
        rig.transport->handler = server();
        // Each edit restarts the save delay. After the loop the first edit is 1200 ms old but the
        // last only 400 ms, and nothing has been sent. The further 200 ms brings the last edit to
        // 600 ms, by which time one save carries all three.
        for (int i = 0; i < 3; ++i) {
            rig.type(0, i, "v");
            rig.timers.advance(400ms);
        }
        QCOMPARE(rig.transport->requests.size(), 0);
        rig.timers.advance(200ms);
        QTRY_COMPARE(rig.book->status(), Status::saved);
        QCOMPARE(rig.saves().size(), 1);
        QCOMPARE(savedChanges(rig.saves()[0]).size(), 3);
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Status>("status");
        // Optional, so that a row can tell "no message" from an empty one.
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<std::optional<QString>>("notice");
        QTest::addColumn<int>("pendingAfter");
        QTest::addColumn<bool>("reloaded");

        // Builds the server's error envelope, whose message the workbook is expected to show. Rows
        // with an empty body check the text used when the server gives none.
        const auto body = [](const QString &message) {
            return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "E"}, {"message", message}}}})
                .toJson(QJsonDocument::Compact);
        };
        using Text = std::optional<QString>;
        // The empty body together with status 200 is the sign for the handler to call accept();
        // see the undecodable row, which has the same status but a body.
        QTest::newRow("accepted") << 200 << QByteArray() << Status::saved << Text() << Text() << 0 << false;
        QTest::newRow("no connection") << networkDown << QByteArray() << Status::offline << Text(offlineText) << Text()
                                       << 2 << false;
        QTest::newRow("server failure") << 500 << body("Database down.") << Status::offline
                                        << Text("Database down." + kept) << Text() << 2 << false;
        QTest::newRow("unavailable") << 503 << QByteArray() << Status::offline
                                     << Text(APIError::genericMessage + kept) << Text() << 2 << false;
        // "Not now" is not "never": kept like an offline save.
        QTest::newRow("timeout") << 408 << body("Too slow.") << Status::offline << Text("Too slow." + kept) << Text()
                                 << 2 << false;
        QTest::newRow("rate limit") << 429 << body("Slow down.") << Status::offline << Text("Slow down." + kept)
                                    << Text() << 2 << false;
        // From here on the save is final: sending the same changes again would not help. They are
        // dropped, the workbook is loaded afresh, and the reason appears as a notice, while the
        // earlier error "old" is left alone.
        QTest::newRow("refused") << 400 << body("Bad input.") << Status::saved << Text("old")
                                 << Text("Not saved: Bad input.") << 0 << true;
        QTest::newRow("too large") << 413 << QByteArray() << Status::saved << Text("old")
                                   << Text("Not saved: That file is too large to send.") << 0 << true;
        // The status says success but the revision is not a number, so the client cannot tell what
        // the server stored. It is handled like a refusal, with a reload to get back to a known
        // state.
        QTest::newRow("undecodable reply") << 200 << QByteArray(R"({"data":{"revision":"six"}})") << Status::saved
                                           << Text("old") << Text("Not saved: " + APIError::genericMessage) << 0
                                           << true;
    }
    void outcomes()
    {
        QFETCH(int, replyStatus);
        QFETCH(QByteArray, body);
        QFETCH(Status, status);
        QFETCH(std::optional<QString>, error);
        QFETCH(std::optional<QString>, notice);
        QFETCH(int, pendingAfter);
        QFETCH(bool, reloaded);

        WorkbookRig rig;
        const FakeTransport::Handler normal = server();
        // Replaces the answer to saves alone. Loads still go to the normal server, so the reload
        // after a refusal can succeed.
        rig.transport->handler = [&](const HTTPRequest &request) {
            if (!isSave(request))
                return normal(request);
            if (replyStatus == networkDown)
                throw TransportError("down");
            if (body.isEmpty() && replyStatus == 200)
                return accept(request);
            return FakeTransport::reply(replyStatus, body);
        };
        // A leftover error makes three results distinguishable: cleared by an accepted save,
        // replaced when offline, untouched after a refusal.
        rig.book->setError(QStringLiteral("old"));
        rig.type(0, 0, "a");
        rig.type(0, 1, "b");
        const bool saved = awaitTask(rig.book->flush());
        QCOMPARE(saved, replyStatus == 200 && body.isEmpty());
        QCOMPARE(rig.book->status(), status);
        QCOMPARE(rig.book->error(), error);
        QCOMPARE(rig.book->notice(), notice);
        QCOMPARE(rig.book->pending().size(), pendingAfter);
        QCOMPARE(rig.transport->count("/sheets/workbooks/w1"), reloaded ? 1 : 0);
        // Cell (9, 9) exists in the server's workbook but not among the typed cells, so finding it
        // proves that the loaded content is in place. The undo stack must be empty by then, since
        // its steps belong to the replaced content.
        if (reloaded) {
            QCOMPARE(rig.book->cell(s1, 9, 9)->input, QStringLiteral("reloaded"));
            QVERIFY(rig.book->undoStack().isEmpty());
        }
    }

    void aRefusedBatchDoesNotStopTheOthers()
    {
        WorkbookRig rig;
        int saves = 0;
        const FakeTransport::Handler normal = server();
        rig.transport->handler = [&](const HTTPRequest &request) {
            if (isSave(request) && ++saves == 1)
                return failure(400, "Bad cell.");
            return normal(request);
        };
        // Even at the bare 400 per change, 2001 changes weigh 800,400, just past the 800,000
        // bound, so at least two batches are needed.
        QList<SheetEdit> edits;
        for (qint64 i = 0; i < 2001; ++i)
            edits.append({i, 0, "v", std::nullopt, std::nullopt});
        rig.book->write(edits, std::nullopt, true);
        // The flush reports failure although the second batch was accepted: one refused batch is
        // enough. Both are sent, and the workbook is loaded once, not once per batch.
        QVERIFY(!awaitTask(rig.book->flush()));
        QCOMPARE(rig.saves().size(), 2);
        QCOMPARE(rig.book->notice(), QStringLiteral("Not saved: Bad cell."));
        QCOMPARE(rig.transport->count("/sheets/workbooks/w1"), 1);
    }

    void conflicts_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<std::optional<QString>>("notice");
        // Paths read sheet:row:column counted from zero, so s1:2:1 is shown as B3.
        QTest::newRow("one cell") << QStringList {"s1:2:1"}
                                  << std::optional<QString>("Someone else changed B3 before your edit was saved. "
                                                            "Their version was kept.");
        // Listed out of order on purpose. The notice sorts by row, then column, and names the
        // first five; A4 (s1:3:0) and A5 (s1:4:0) become "and more".
        QTest::newRow("seven cells") << QStringList {"s1:3:0", "s1:0:2", "s1:0:1", "s1:1:0", "s1:2:1", "s1:0:0",
                                                     "s1:4:0"}
                                     << std::optional<QString>("Someone else changed A1, B1, C1, A2, B3 and more "
                                                               "before your edit was saved. Their version was kept.");
        // This path does not parse as a cell key, so no cell can be named or given up. The pending
        // change is simply sent again after the catch-up, without a notice.
        QTest::newRow("no usable details") << QStringList {"row 2"} << std::optional<QString>();
    }
    void conflicts()
    {
        QFETCH(QStringList, paths);
        QFETCH(std::optional<QString>, notice);
        WorkbookRig rig;
        int saves = 0;
        QList<SheetCellDTO> theirs;
        for (const QString &path : paths)
            if (const auto key = CellKey::fromPath(path))
                theirs.append(cellDTO(key->sheet, key->row, key->col, "theirs"));
        rig.transport->handler = [&](const HTTPRequest &request) {
            if (isSave(request))
                return ++saves == 1 ? failure(409, "Conflict.", paths) : accept(request);
            // The catch-up pull brings the other person's values and moves the workbook on to
            // revision 8, which the retried save must then carry.
            return syncReply(syncDTO(8, theirs));
        };
        for (const QString &path : paths)
            if (const auto key = CellKey::fromPath(path))
                rig.type(key->row, key->col, "mine");
        // An edit outside the conflict. It must survive while the conflicting ones give way to the
        // server's values.
        rig.type(9, 0, "mine");
        QVERIFY(awaitTask(rig.book->flush()));
        QCOMPARE(rig.book->notice(), notice);
        QCOMPARE(rig.book->error(), std::nullopt);
        QCOMPARE(rig.book->status(), Status::saved);
        for (const SheetCellDTO &cell : std::as_const(theirs))
            QCOMPARE(rig.book->cell(s1, cell.row, cell.col)->input, QStringLiteral("theirs"));
        // The other changes go again, after the catch-up.
        const QList<HTTPRequest> sent = rig.saves();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(since(sent[1]), 8);
        QCOMPARE(savedChanges(sent[1]).size(), 1);
        QCOMPARE(savedChanges(sent[1]).last().toObject().value("row").toInteger(), 9);
    }

    void conflictCatchUpFailsOrAsksForReload()
    {
        {
            WorkbookRig rig;
            rig.transport->handler = [](const HTTPRequest &request) {
                // The conflict is known but the pull that should settle it fails. Without the
                // server's values nothing can be decided, so both edits stay pending, including
                // the one at the conflicting cell.
                return isSave(request) ? failure(409, "Conflict.", {"s1:0:0"}) : failure(503, "Down.");
            };
            rig.type(0, 0, "a");
            rig.type(0, 1, "b");
            QVERIFY(!awaitTask(rig.book->flush()));
            QCOMPARE(rig.book->status(), Status::offline);
            QCOMPARE(rig.book->pending().size(), 2);
            QCOMPARE(rig.book->error(), std::nullopt);
        }
        {
            WorkbookRig rig;
            const FakeTransport::Handler normal = server();
            rig.transport->handler = [&](const HTTPRequest &request) {
                if (isSave(request))
                    return failure(409, "Conflict.", {"s1:0:0"});
                // The last argument makes the reply ask for a reload. Pending edits cannot be
                // carried over that, so they are lost and the notice says so; flush() returns
                // false although the status ends as saved.
                if (isPull(request))
                    return syncReply(syncDTO(9, {}, true));
                return normal(request);
            };
            rig.type(0, 0, "a");
            QVERIFY(!awaitTask(rig.book->flush()));
            QCOMPARE(rig.book->notice(), conflictReload);
            QCOMPARE(rig.book->status(), Status::saved);
            QCOMPARE(rig.book->cell(s1, 9, 9)->input, QStringLiteral("reloaded"));
        }
        {
            // A change of a sheet the catch-up no longer lists is dropped without a word.
            WorkbookRig rig;
            int saves = 0;
            rig.transport->handler = [&](const HTTPRequest &request) {
                if (isSave(request))
                    return ++saves == 1 ? failure(409, "Conflict.") : accept(request);
                SheetSyncDTO dto = syncDTO(8);
                // The rig's workbook also has sheet s2, and shortening the list takes it away. Of
                // the two edits the second save then contains just the one on s1.
                dto.sheets.removeLast();
                return syncReply(dto);
            };
            rig.type(0, 0, "a", "s2");
            rig.type(0, 0, "b");
            QVERIFY(awaitTask(rig.book->flush()));
            QCOMPARE(savedChanges(rig.saves()[1]).size(), 1);
            QCOMPARE(rig.book->notice(), std::nullopt);
        }
    }

    void newerEditWhileItsBatchIsOut_data()
    {
        QTest::addColumn<int>("replyStatus");
        QTest::newRow("accepted") << 200;
        QTest::newRow("conflict") << 409;
        QTest::newRow("no connection") << networkDown;
    }
    void newerEditWhileItsBatchIsOut()
    {
        QFETCH(int, replyStatus);
        WorkbookRig rig;
        // Holding the save leaves time to edit the same cell while its older value is on the way.
        rig.transport->hold = [](const HTTPRequest &request) { return isSave(request); };
        int saves = 0;
        rig.transport->handler = [&](const HTTPRequest &request) {
            if (isSave(request) && ++saves == 1) {
                if (replyStatus == networkDown)
                    throw TransportError("down");
                if (replyStatus == 409)
                    return failure(409, "Conflict.", {"s1:0:0"});
                // The reply repeats the value that was sent. Applying it blindly would put "first"
                // back over "newer".
                return syncReply(syncDTO(6, {cellDTO(s1, 0, 0, "first")}));
            }
            if (isSave(request))
                return accept(request);
            // In the conflict row the catch-up brings "theirs" for the same cell. The newer edit
            // outranks that too, and no notice appears because nothing the user still wants was
            // lost.
            return syncReply(syncDTO(7, {cellDTO(s1, 0, 0, "theirs")}));
        };
        rig.type(0, 0, "first");
        auto flushing = rig.book->flush();
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.type(0, 0, "newer");
        // Lifted before the release, so that the follow-up save with the newer value is not held
        // as well.
        rig.transport->hold = {};
        rig.transport->release();
        // The result is not checked, as it depends on the data row.
        awaitTask(flushing);
        QCOMPARE(rig.book->cell(s1, 0, 0)->input, QStringLiteral("newer"));
        QCOMPARE(rig.book->notice(), std::nullopt);
        if (replyStatus == networkDown) {
            // The failed batch is put back, but "newer" already occupies the cell's place, so one
            // change remains and not two.
            QCOMPARE(rig.book->pending().size(), 1);
            QCOMPARE(rig.book->pending().changes().value({s1, 0, 0}).input, QStringLiteral("newer"));
        } else {
            // The newer value went out after the first batch.
            QCOMPARE(rig.saves().size(), 2);
            QCOMPARE(savedChanges(rig.saves()[1]).first().toObject().value("input").toString(), "newer");
        }
    }

    void aSaveReplyAskingForReloadReloads()
    {
        WorkbookRig rig;
        const FakeTransport::Handler normal = server();
        rig.transport->handler = [&](const HTTPRequest &request) {
            return isSave(request) ? syncReply(syncDTO(6, {}, true)) : normal(request);
        };
        rig.type(0, 0, "a");
        // True here, unlike a reload after a conflict: the server accepted the save before asking
        // for the reload, so no edit was lost.
        QVERIFY(awaitTask(rig.book->flush()));
        QCOMPARE(rig.book->notice(), SheetWorkbook::reloadedText());
        QCOMPARE(rig.book->cell(s1, 9, 9)->input, QStringLiteral("reloaded"));
        QCOMPARE(rig.book->status(), Status::saved);
    }

    void aFailedReloadKeepsTheEditsAndIsRetried()
    {
        WorkbookRig rig;
        // Keeps the save timer out of the way, so that whatever happens in the 5 s below comes
        // from the poll.
        rig.book->setSaveDelay(1h);
        bool loadFails = true;
        const FakeTransport::Handler normal = server();
        rig.transport->handler = [&](const HTTPRequest &request) {
            if (isLoad(request) && loadFails)
                return failure(503, "Down.");
            return normal(request);
        };
        rig.type(0, 0, "a");
        // A failed load must leave everything as it was: the pending edit, the cell and the undo
        // step. The notice is withheld too, since nothing has been reloaded yet.
        QVERIFY(!awaitTask(rig.book->reload(QStringLiteral("Reloaded."))));
        QCOMPARE(rig.book->error(), QStringLiteral("Down."));
        QCOMPARE(rig.book->notice(), std::nullopt);
        QCOMPARE(rig.book->pending().size(), 1);
        QCOMPARE(rig.book->cell(s1, 0, 0)->input, QStringLiteral("a"));
        QCOMPARE(rig.book->undoStack().size(), 1);

        loadFails = false;
        rig.book->startPolling();
        // The poll retries the outstanding reload and shows the notice given to the first attempt.
        // The reload takes precedence over saving, so the pending edit is discarded without a save
        // being sent.
        rig.timers.advance(5s);
        QTRY_COMPARE(rig.book->notice(), QStringLiteral("Reloaded."));
        QVERIFY(rig.book->pending().isEmpty());
        QVERIFY(rig.book->undoStack().isEmpty());
        QCOMPARE(rig.saves().size(), 0);
    }

    void pollFollowsVisibility()
    {
        WorkbookRig rig;
        rig.book->setSaveDelay(1h);
        rig.transport->handler = server();
        rig.book->startPolling();
        rig.book->setVisible(false);
        for (int i = 0; i < 3; ++i) {
            rig.timers.advance(5s);
            // Lets the event loop run, so that a request wrongly started by a hidden workbook
            // would have time to show up.
            QTest::qWait(10);
        }
        QCOMPARE(rig.transport->requests.size(), 0);

        rig.book->setVisible(true);
        rig.timers.advance(5s);
        QTRY_COMPARE(rig.transport->count("/changes"), 1);
        QCOMPARE(since(rig.transport->requests.last()), 5);

        // While changes wait, the poll saves them instead of pulling.
        rig.type(0, 0, "a");
        // Waits until both timers are set: the one-hour save delay and the next poll, which is set
        // again once the previous pull is done. Advancing earlier could miss the poll.
        QTRY_COMPARE(rig.timers.pending().size(), 2);
        rig.timers.advance(5s);
        QTRY_COMPARE(rig.saves().size(), 1);
        QCOMPARE(rig.transport->count("/changes"), 1);
        QTRY_COMPARE(rig.book->status(), Status::saved);
    }

    void aPullAskingForReloadReloads()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a")}));
        const FakeTransport::Handler normal = server();
        rig.transport->handler = [&](const HTTPRequest &request) {
            // The cell in this reply must be ignored, because the load that follows replaces the
            // whole content. Cell (0, 0) is therefore gone afterwards, not "not applied".
            return isPull(request) ? syncReply(syncDTO(9, {cellDTO(s1, 0, 0, "not applied")}, true))
                                   : normal(request);
        };
        awaitTask(rig.book->sync());
        QCOMPARE(rig.book->notice(), SheetWorkbook::reloadedText());
        QVERIFY(!rig.book->cell(s1, 0, 0));
        QCOMPARE(rig.book->cell(s1, 9, 9)->input, QStringLiteral("reloaded"));
    }

    void stopSavesOrSaysWhatIsLost()
    {
        {
            WorkbookRig rig;
            rig.book->startPolling();
            // With nothing pending, stop() sends no request and cancels the poll, leaving no timer
            // behind.
            QVERIFY(awaitTask(rig.book->stop()));
            QCOMPARE(rig.transport->requests.size(), 0);
            QVERIFY(rig.timers.pending().isEmpty());
        }
        {
            WorkbookRig rig;
            rig.transport->handler = [](const HTTPRequest &) -> HTTPReply { throw TransportError("down"); };
            rig.type(0, 0, "a");
            rig.type(0, 1, "b");
            // The usual offline text promises that edits are kept, which no longer holds when
            // closing, so stop() replaces it with a count of the cells that will be lost.
            QVERIFY(!awaitTask(rig.book->stop()));
            QCOMPARE(rig.book->error(),
                     QStringLiteral("2 changed cells could not be saved and are lost when the workbook closes."));
        }
    }

    void theStoreMayGoWhileASaveIsOut()
    {
        WorkbookRig rig;
        rig.transport->handler = server();
        rig.transport->hold = [](const HTTPRequest &request) { return isSave(request); };
        rig.type(0, 0, "a");
        rig.book->startPolling();
        auto flushing = rig.book->flush();
        QTRY_COMPARE(rig.transport->held(), 1);
        // Destroys the workbook while its save is still waiting for a reply. When the coroutine
        // resumes it must not touch the object; the flush ends with false, and neither the poll
        // nor the save delay may leave a timer.
        rig.book.reset();
        rig.transport->release();
        QVERIFY(!awaitTask(flushing));
        QVERIFY(rig.timers.pending().isEmpty());
    }

    void theChainRunsOneAtATime()
    {
        WorkbookRig rig;
        rig.transport->handler = server();
        rig.transport->hold = [](const HTTPRequest &request) { return isSave(request); };
        rig.type(0, 0, "a");
        auto first = rig.book->flush();
        // Waits behind the first flush. When its turn comes the changes are already saved, so it
        // succeeds without a request of its own.
        auto second = rig.book->flush();
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->hold = {};
        rig.transport->release();
        QVERIFY(awaitTask(first));
        QVERIFY(awaitTask(second));
        QCOMPARE(rig.saves().size(), 1);

        // A failing operation fails only its own caller.
        QList<int> order;
        // A plain function that returns a task, not a coroutine: it throws during the call, before
        // any task exists. The chain has to catch that as well as a failure inside a task.
        std::function<QCoro::Task<int>()> failing = [&order]() -> QCoro::Task<int> {
            order.append(1);
            throw APIError::client(QStringLiteral("no"));
        };
        std::function<QCoro::Task<int>()> next = [&order]() -> QCoro::Task<int> {
            order.append(2);
            // The inner lambda captures nothing, because a coroutine lambda's captures live in the
            // lambda object and are gone if that object dies before the coroutine finishes.
            return []() -> QCoro::Task<int> { co_return 7; }();
        };
        auto failed = rig.book->enqueue<int>(failing);
        auto answered = rig.book->enqueue<int>(next);
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(failed));
        QCOMPARE(awaitTask(answered), 7);
        QCOMPARE(order, (QList<int> {1, 2}));
    }

    void sheetOperationsRunInTheFrame()
    {
        WorkbookRig rig;
        rig.transport->handler = server();
        WorkbookMeta meta = workbook().workbook;
        SheetWorkbook::SheetOperation succeeds = [meta]() -> QCoro::Task<std::optional<WorkbookMeta>> {
            // Passes the value as a parameter for the same reason: parameters are copied into the
            // coroutine frame, captures are not.
            return [](WorkbookMeta value) -> QCoro::Task<std::optional<WorkbookMeta>> { co_return value; }(meta);
        };
        SheetWorkbook::SheetOperation refused = []() -> QCoro::Task<std::optional<WorkbookMeta>> {
            throw APIError(400, "E", "No such sheet.");
        };
        // A refused operation sets the sheet error and does not pull. The successful one clears
        // that error and is followed by one pull.
        QVERIFY(!awaitTask(rig.book->runSheet(refused)));
        QCOMPARE(rig.book->sheetError(), QStringLiteral("No such sheet."));
        QCOMPARE(rig.transport->count("/changes"), 0);
        QVERIFY(awaitTask(rig.book->runSheet(succeeds)));
        QCOMPARE(rig.book->sheetError(), std::nullopt);
        QCOMPARE(rig.transport->count("/changes"), 1);

        // A save that fails first keeps the operation from running.
        rig.transport->handler = [](const HTTPRequest &) -> HTTPReply { throw TransportError("down"); };
        rig.book->setSheetError(QStringLiteral("before"));
        // Leaves an edit pending, which runSheet() must save before the operation may start.
        rig.type(0, 0, "a");
        bool ran = false;
        SheetWorkbook::SheetOperation marks = [&ran]() -> QCoro::Task<std::optional<WorkbookMeta>> {
            ran = true;
            return []() -> QCoro::Task<std::optional<WorkbookMeta>> { co_return std::nullopt; }();
        };
        QVERIFY(!awaitTask(rig.book->runSheet(marks)));
        QVERIFY(!ran);
        // The failure belongs to the save, so the sheet error keeps its earlier value.
        QCOMPARE(rig.book->sheetError(), QStringLiteral("before"));
    }
};

// The moc file included after this is required because the Q_OBJECT class is defined in a source
// file, and it must come after the full class definition.
IVRA_TEST(TestSheetSave)
#include "tst_sheetsave.moc"
