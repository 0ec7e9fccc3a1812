// Workbook stores against the stand-in server: Ada and Grace edit one workbook through stores of
// their own and meet through the change poll, and an edit of a cell the other changed first ends
// in one conflict. A store keeps its edits through a lost reply, a server out of reach and an
// expired access token. Each store's timers move by hand, so a poll cycle is one step of the test.
#include <QSignalSpy>
#include <QTest>

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/Logic.h"
#include "service/SheetsRequests.h"
#include "service/URLSessionTransport.h"
#include "sheets/SheetWorkbook.h"
#include "support/DevServer.h"
#include "support/ManualTimers.h"
#include "support/ServerHooks.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;
using Status = SheetWorkbook::Status;

namespace {

const QString convergeBudget = QStringLiteral("wb-budget");  // Ada's; Grace may edit it
const QString convergeOffline = QStringLiteral(
    "Cannot reach the server. Check your connection and try again. Your edits are kept here and saved when the "
    "connection is back.");
constexpr int convergeWait = 30000;  // ms; generous for a loaded machine

// One person with a workbook store of their own: a connection, an engine host (the engine holds
// one workbook) and timers that move only when the test moves them.
struct ConvergeEditor {
    ConvergeEditor(const DevServer &server, const QString &email, const QString &password)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport),
          logic(Logic::shared().script())
    {
        const JSONValue credentials = JSONValue::Object {{"email", email}, {"password", password}};
        api.use(awaitTask(api.post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                QStringLiteral("org-demo"));
    }
    ~ConvergeEditor()
    {
        book.reset();
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, convergeWait))
            qWarning("requests still running as the test ends");
    }
    ConvergeEditor(const ConvergeEditor &) = delete;

    // A new workbook of this person's, shared with Grace to edit.
    QString createShared()
    {
        const JSONValue name = JSONValue::Object {{"name", QStringLiteral("Converge")}};
        const WorkbookDTO made = awaitTask(api.post<WorkbookDTO>(QStringLiteral("/sheets/workbooks"), name));
        const JSONValue grace = JSONValue::Object {{"userId", QStringLiteral("user-grace")}, {"role", QStringLiteral("edit")}};
        awaitTask(api.put<JSONValue>(QStringLiteral("/sheets/workbooks/") + APIClient::segment(made.workbook.id)
                                         + QStringLiteral("/sharing"),
                                     JSONValue::Object {{"shares", JSONValue::Array {grace}}}));
        return made.workbook.id;
    }
    WorkbookDTO fetch(const QString &id) { return awaitTask(call<WorkbookDTO>(api, SheetsRequests::workbook(id))); }
    void open(const QString &id)
    {
        book = std::make_unique<SheetWorkbook>(api, fetch(id), logic, JSONValue(), &timers);
        book->startPolling();
    }

    void type(qint64 row, qint64 col, const QString &input)
    {
        book->write({SheetEdit {row, col, input, std::nullopt, std::nullopt}}, std::nullopt, true);
    }
    QString input(qint64 row, qint64 col) const
    {
        const std::optional<SheetCell> cell = book->cell(book->activeId(), row, col);
        return cell ? cell->input : QString();
    }
    // The engine's value of a cell of the active sheet.
    double value(qint64 row, qint64 col)
    {
        const QList<SheetLogic::ReadValue> read = book->logic().read(book->activeId(), {SheetPos {row, col}});
        return read.size() == 1 ? read.first().value.toJson().toDouble(-1) : -1;
    }

    // The save delay passes: the scheduled save starts.
    void letSaveStart() { timers.advance(book->saveDelay()); }
    // One cycle of the change poll, waited for until the poll is armed again and nothing is sent.
    bool pollOnce()
    {
        timers.advance(book->pollInterval());
        return QTest::qWaitFor([this] { return !timers.pending().isEmpty() && transport->running() == 0; },
                               convergeWait);
    }
    bool settled(Status status)
    {
        return QTest::qWaitFor([this, status] { return book->status() == status && transport->running() == 0; },
                               convergeWait);
    }

    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    Logic logic;
    ManualTimers timers;
    std::unique_ptr<SheetWorkbook> book;
};

QString convergeInput(const WorkbookDTO &workbook, qint64 row, qint64 col)
{
    for (const SheetCellDTO &cell : workbook.cells)
        if (cell.sheetId == workbook.workbook.sheets.first().id && cell.row == row && cell.col == col)
            return cell.input;
    return {};
}

} // namespace

class TestSheetConverge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase() { m_server.stop(); }

    // Both open the budget; Ada changes the servers' Q1, Grace the travel's Q2. Each poll brings
    // the other's edit, and both engines reach the same total. Then both change the training's Q4
    // from the same base: Ada saves first, Grace's save meets the conflict, names the cell once
    // and takes Ada's value.
    void twoEditorsConvergeAndOneConflictIsReported()
    {
        ConvergeEditor ada(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        ConvergeEditor grace(m_server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        ada.open(convergeBudget);
        grace.open(convergeBudget);
        QCOMPARE(grace.book->revision(), ada.book->revision());
        QCOMPARE(ada.value(4, 5), 19500.0);

        ada.type(1, 1, QStringLiteral("4000"));
        grace.type(2, 2, QStringLiteral("900"));
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::saved));
        grace.letSaveStart();
        QVERIFY(grace.settled(Status::saved));
        QVERIFY(ada.pollOnce());
        QVERIFY(grace.pollOnce());
        for (ConvergeEditor *editor : {&ada, &grace}) {
            QCOMPARE(editor->input(1, 1), QStringLiteral("4000"));
            QCOMPARE(editor->input(2, 2), QStringLiteral("900"));
            QCOMPARE(editor->value(4, 5), 20600.0);
        }
        QCOMPARE(grace.book->cells(), ada.book->cells());
        QCOMPARE(grace.book->revision(), ada.book->revision());

        QSignalSpy adaNotices(ada.book.get(), &SheetWorkbook::noticeChanged);
        QSignalSpy graceNotices(grace.book.get(), &SheetWorkbook::noticeChanged);
        ada.type(3, 4, QStringLiteral("800"));
        grace.type(3, 4, QStringLiteral("900"));
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::saved));
        grace.letSaveStart();
        QVERIFY(grace.settled(Status::saved));
        QCOMPARE(grace.book->notice(),
                 QStringLiteral("Someone else changed E4 before your edit was saved. Their version was kept."));
        QCOMPARE(grace.input(3, 4), QStringLiteral("800"));
        QVERIFY(grace.book->pending().isEmpty());
        QVERIFY(ada.pollOnce());
        QVERIFY(grace.pollOnce());
        QCOMPARE(graceNotices.size(), 1);
        QCOMPARE(adaNotices.size(), 0);
        QCOMPARE(ada.book->notice(), std::nullopt);
        QCOMPARE(grace.book->cells(), ada.book->cells());
        QCOMPARE(grace.book->revision(), ada.book->revision());
        QCOMPARE(ada.value(3, 5), 3050.0);
        QCOMPARE(grace.value(4, 5), ada.value(4, 5));
        QCOMPARE(convergeInput(ada.fetch(convergeBudget), 3, 4), QStringLiteral("800"));
    }

    // The server stores a save and its reply is lost: the store counts the batch as unsent, and its
    // retry meets its own save as a conflict. That neither loses the edit, nor writes it twice,
    // nor tells of someone else's change; an edit of the same cell made meanwhile goes out on top.
    void aLostReplyEndsWithoutFalseConflict_data()
    {
        QTest::addColumn<bool>("editAgain");
        QTest::newRow("retried as it was") << false;
        QTest::newRow("edited again before the retry") << true;
    }
    void aLostReplyEndsWithoutFalseConflict()
    {
        QFETCH(bool, editAgain);
        ConvergeEditor ada(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        const QString id = ada.createShared();
        ada.open(id);
        const qint64 before = ada.book->revision();
        const QJsonObject drop {{"method", "POST"}, {"path", QStringLiteral("/sheets/workbooks/%1/cells").arg(id)}};
        QVERIFY(!ServerHooks(m_server).call("POST", QStringLiteral("/test/drop-replies"), drop).isUndefined());

        QSignalSpy notices(ada.book.get(), &SheetWorkbook::noticeChanged);
        ada.type(0, 0, QStringLiteral("first"));
        ada.type(0, 1, QStringLiteral("kept"));
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::offline));
        QCOMPARE(ada.book->pending().size(), 2);
        QCOMPARE(ada.fetch(id).workbook.revision, before + 1);
        if (editAgain)
            ada.type(0, 0, QStringLiteral("second"));

        QVERIFY(ada.pollOnce());
        QCOMPARE(ada.book->status(), Status::saved);
        QCOMPARE(notices.size(), 0);
        QCOMPARE(ada.book->error(), std::nullopt);
        QVERIFY(ada.book->pending().isEmpty());
        const QString a1 = editAgain ? QStringLiteral("second") : QStringLiteral("first");
        QCOMPARE(ada.input(0, 0), a1);
        QCOMPARE(ada.input(0, 1), QStringLiteral("kept"));
        const WorkbookDTO stored = ada.fetch(id);
        QCOMPARE(stored.workbook.revision, before + (editAgain ? 2 : 1));
        QCOMPARE(ada.book->revision(), stored.workbook.revision);
        QCOMPARE(convergeInput(stored, 0, 0), a1);
        QCOMPARE(convergeInput(stored, 0, 1), QStringLiteral("kept"));

        // Someone else's change over the same cell is still a conflict.
        ConvergeEditor grace(m_server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        grace.open(id);
        grace.type(0, 0, QStringLiteral("Grace's"));
        grace.letSaveStart();
        QVERIFY(grace.settled(Status::saved));
        ada.type(0, 0, QStringLiteral("third"));
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::saved));
        QCOMPARE(ada.book->notice(),
                 QStringLiteral("Someone else changed A1 before your edit was saved. Their version was kept."));
        QCOMPARE(ada.input(0, 0), QStringLiteral("Grace's"));
    }

    // The server cannot be reached for two saves: the edits stay pending with the offline text,
    // an edit made meanwhile joins them, and the poll sends them all once the server is back.
    void editsWaitForAnUnreachableServer()
    {
        ConvergeEditor ada(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        const QString id = ada.createShared();
        ada.open(id);
        const qint64 before = ada.book->revision();
        const QJsonObject cut {{"method", "POST"},
                               {"path", QStringLiteral("/sheets/workbooks/%1/cells").arg(id)},
                               {"count", 2},
                               {"carriedOut", false}};
        QVERIFY(!ServerHooks(m_server).call("POST", QStringLiteral("/test/drop-replies"), cut).isUndefined());

        ada.type(2, 0, QStringLiteral("north"));
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::offline));
        QCOMPARE(ada.book->error(), convergeOffline);
        ada.type(2, 1, QStringLiteral("south"));
        QCOMPARE(ada.book->status(), Status::pending);
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::offline));
        QCOMPARE(ada.book->pending().size(), 2);
        QCOMPARE(ada.input(2, 0), QStringLiteral("north"));
        QCOMPARE(ada.fetch(id).workbook.revision, before);

        QVERIFY(ada.pollOnce());
        QCOMPARE(ada.book->status(), Status::saved);
        QCOMPARE(ada.book->error(), std::nullopt);
        QCOMPARE(ada.book->notice(), std::nullopt);
        QVERIFY(ada.book->pending().isEmpty());
        const WorkbookDTO stored = ada.fetch(id);
        QCOMPARE(stored.workbook.revision, before + 1);
        QCOMPARE(convergeInput(stored, 2, 0), QStringLiteral("north"));
        QCOMPARE(convergeInput(stored, 2, 1), QStringLiteral("south"));
    }

    // The access token expires between two edits: the second save renews it once and goes through.
    void aSaveRenewsAnExpiredToken()
    {
        ConvergeEditor ada(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        const QString id = ada.createShared();
        ada.open(id);
        const ServerHooks hooks(m_server);
        const auto refreshes = [&hooks] {
            return hooks.call("GET", QStringLiteral("/test/auth-stats")).toObject().value("refreshes").toInteger(-1);
        };
        ada.type(0, 0, QStringLiteral("before"));
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::saved));

        const qint64 renewed = refreshes();
        const std::optional<SessionTokens> expired = ada.api.currentTokens();
        QVERIFY(!hooks.call("POST", QStringLiteral("/test/expire-access-tokens")).isUndefined());
        ada.type(0, 0, QStringLiteral("after"));
        ada.type(1, 0, QStringLiteral("more"));
        ada.letSaveStart();
        QVERIFY(ada.settled(Status::saved));
        QCOMPARE(ada.book->error(), std::nullopt);
        QCOMPARE(refreshes(), renewed + 1);
        QVERIFY(ada.api.currentTokens() != expired);
        const WorkbookDTO stored = ada.fetch(id);
        QCOMPARE(convergeInput(stored, 0, 0), QStringLiteral("after"));
        QCOMPARE(convergeInput(stored, 1, 0), QStringLiteral("more"));
        QCOMPARE(ada.book->revision(), stored.workbook.revision);
    }

private:
    DevServer m_server;
};

IVRA_TEST(TestSheetConverge)
#include "tst_sheetconverge.moc"
