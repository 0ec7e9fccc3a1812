// The spreadsheet screens against the stand-in server: Ada's list shows her seeded workbook,
// opening it loads it with the organization's currency, a formula typed into the grid shows its
// value, and a second workbook opened afterwards reads the formula back.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/URLSessionTransport.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetList.h"
#include "sheets/SheetListStore.h"
#include "sheets/SheetScreen.h"
#include "sheets/SheetWorkbook.h"
#include "sheets/WorkbookEditor.h"
#include "sheets/WorkbookScreen.h"
#include "sheets/WorkbookScreenStore.h"
#include "support/DevServer.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// Upper limit for each wait on the server or the network; qWaitFor returns as soon as its
// condition holds, so only a failing run takes it in full.
constexpr int endToEndWait = 30000;  // ms; generous for a loaded machine

} // namespace

class TestSheetsEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this fails Qt Test runs none of the test functions, and the server's own output becomes
    // the failure message.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase() { m_server.stop(); }

    void aFormulaTypedIntoTheGridIsKept()
    {
        // Kept in a local besides being given to the client, so the waits below can ask it how
        // many requests are still running.
        auto transport = std::make_shared<URLSessionTransport>();
        APIClient api(m_server.apiUrl(), transport);
        const JSONValue credentials =
            JSONValue::Object {{"email", QStringLiteral("ada@example.com")}, {"password", QStringLiteral("demo-pass-1")}};
        api.use(TestSupport::awaitTask(api.post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                QStringLiteral("org-demo"));
        // Time for the screens moves only through advance(). Declared outside the inner scope
        // because the second store uses it after the screen is gone.
        ManualTimers timers;
        {
            SheetScreen screen(&api, &timers);
            QVERIFY(QTest::qWaitFor([&] { return screen.list()->store().books().has_value(); }, endToEndWait));
            // The button's object name ends in the workbook's id, the same "wb-budget" that the
            // second store loads further down.
            auto *open = screen.list()->findChild<QPushButton *>(QStringLiteral("open-wb-budget"));
            QVERIFY(open);
            QCOMPARE(open->text(), QStringLiteral("Quarterly budget"));
            open->click();
            QVERIFY(QTest::qWaitFor([&] { return screen.workbook()->editor(); }, endToEndWait));
            SheetWorkbook &book = screen.workbook()->editor()->model();
            QCOMPARE(book.meta().name, QStringLiteral("Quarterly budget"));
            QCOMPARE(book.orgCurrency(), QStringLiteral("EUR"));
            QVERIFY(!book.cells().isEmpty());

            // Typed into the grid as a user would: A21, "=2*21", Return.
            screen.resize(1100, 800);
            screen.show();
            screen.activateWindow();
            // Without an active window there may be no focus widget, and the key clicks below
            // would have no target.
            QVERIFY(QTest::qWaitForWindowExposed(&screen) && QTest::qWaitForWindowActive(&screen));
            SheetGrid *grid = screen.workbook()->editor()->grid();
            // Positions are row, then column, counted from zero, so {20, 0} is A21. Anchor and
            // active cell are set together to select that one cell.
            book.setAnchor({20, 0});
            book.setRawActive({20, 0});
            grid->setFocus();
            // Each key goes where the keyboard is: the first starts the edit in the cell's field.
            for (const QChar ch : QStringLiteral("=2*21"))
                QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Return commits the edit and moves one row down, from row 20 to 21, so the test goes
            // back to A21 before reading its value.
            QCOMPARE(book.active(), (SheetPos {21, 0}));
            book.setAnchor({20, 0});
            book.setRawActive({20, 0});
            QCOMPARE(grid->accessibleDescription(), QStringLiteral("A21, 42"));
            // The save waits for its delay on the manual clock, so the clock has to be moved
            // before waiting for the saved status.
            timers.advance(book.saveDelay());
            QVERIFY(QTest::qWaitFor(
                [&] { return book.status() == SheetWorkbook::Status::saved && transport->running() == 0; },
                endToEndWait));
        }
        // The screen is destroyed by now; requests still open must finish before the second load,
        // so that it reads what the server has kept.
        QVERIFY(QTest::qWaitFor([&] { return transport->running() == 0; }, endToEndWait));

        WorkbookScreenStore second(api, QStringLiteral("wb-budget"), &timers);
        QCoro::Task<> loading = second.load();
        QVERIFY(QTest::qWaitFor([&] { return loading.isReady(); }, endToEndWait));
        QVERIFY(second.model());
        // The input is the typed formula, not its value 42, which shows that the formula itself
        // was stored.
        const std::optional<SheetCell> cell = second.model()->cell(second.model()->activeId(), 20, 0);
        QVERIFY(cell);
        QCOMPARE(cell->input, QStringLiteral("=2*21"));
    }

private:
    DevServer m_server;
};

IVRA_TEST(TestSheetsEndToEnd)
#include "tst_sheetsendtoend.moc"
