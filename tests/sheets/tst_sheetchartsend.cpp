// Charts against the stand-in server, through the workbook editor: a chart inserted with the
// toolbar, given another type and a title in the chart editor, dragged to another cell and deleted
// with the key is read back each time by a second chart store of its own.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

#include "WorkbookRig.h"
#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/Logic.h"
#include "service/SheetsRequests.h"
#include "service/URLSessionTransport.h"
#include "sheets/SheetChartEditor.h"
#include "sheets/SheetChartLayer.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetChartView.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetToolbar.h"
#include "sheets/WorkbookEditor.h"
#include "support/DevServer.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/Theme.h"

using TestSupport::awaitTask;

namespace {

// The limit for each single wait, not for the whole test.
constexpr int chartsEndWait = 30000;  // ms; generous for a loaded machine

// Ada signed in, with the budget open in an editor on screen.
struct ChartsEndToEnd {
    // The steps build on each other: the workbook request needs the tokens and organisation set by
    // `api.use`, the chart store needs the workbook, and the editor needs both. Each `awaitTask`
    // finishes its request before the next step starts.
    explicit ChartsEndToEnd(const DevServer &server)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport),
          logic(Logic::shared().script())
    {
        const JSONValue credentials = JSONValue::Object {{"email", "ada@example.com"}, {"password", "demo-pass-1"}};
        api.use(awaitTask(api.post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                QStringLiteral("org-demo"));
        book = std::make_unique<SheetWorkbook>(
            api, awaitTask(call<WorkbookDTO>(api, SheetsRequests::workbook(QStringLiteral("wb-budget")))), logic,
            JSONValue(), &timers);
        charts = std::make_unique<SheetChartStore>(*book);
        editor = std::make_unique<WorkbookEditor>(*book, *charts);
        editor->setPalette(Theme::lightPalette());
        editor->resize(1500, 900);
    }
    // Takes the objects down in the reverse of their construction, since each was built on a
    // reference to the one before. The transport is still alive here, so requests in flight can
    // end before it goes. Running out of time only prints a warning.
    ~ChartsEndToEnd()
    {
        editor.reset();
        charts.reset();
        book.reset();
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, chartsEndWait))
            qWarning("requests still running as the test ends");
    }
    ChartsEndToEnd(const ChartsEndToEnd &) = delete;

    // Runs the event loop until the transport counts no running request; false on timeout. It is
    // also true when nothing has been sent, so it shows that started requests ended, not that one
    // took place.
    bool idle()
    {
        return QTest::qWaitFor([this] { return transport->running() == 0; }, chartsEndWait);
    }
    // The server's charts, read by a store that shares nothing with the editor's.
    QList<SheetChart> readBack()
    {
        SheetChartStore second(*book);
        awaitTask(second.load());
        // A failed read gives an empty list, so a later search for the chart's id finds nothing.
        return second.error() ? QList<SheetChart>() : second.list();
    }
    SheetChartLayer *layer() const { return editor->grid()->chartLayer(); }
    // The editor is the top-level window, so the result can be passed to events sent to its
    // `windowHandle()`.
    QPoint inWindow(const QWidget *widget, QPoint point) const { return widget->mapTo(editor.get(), point); }

    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    Logic logic;
    ManualTimers timers;
    std::unique_ptr<SheetWorkbook> book;
    std::unique_ptr<SheetChartStore> charts;
    std::unique_ptr<WorkbookEditor> editor;
};

// Returns a copy, which stays valid after the temporary list from `readBack()` is gone; nullopt
// when no chart has the id.
std::optional<SheetChart> chartIn(const QList<SheetChart> &list, const QString &id)
{
    for (const SheetChart &chart : list)
        if (chart.id == id)
            return chart;
    return std::nullopt;
}

} // namespace

class TestSheetChartsEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here keeps the test functions from running, and the server's own output becomes
    // the message.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase() { m_server.stop(); }

    void insertEditMoveAndDeleteReadBack()
    {
        ChartsEndToEnd ada(m_server);
        // The spy listens before the waits below run the event loop, so a list that arrives during
        // any of them is counted.
        QSignalSpy loaded(ada.charts.get(), &SheetChartStore::listChanged);
        ada.editor->show();
        ada.editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ada.editor.get()));
        QVERIFY(QTest::qWaitFor([&loaded] { return !loaded.isEmpty(); }, chartsEndWait));
        // Later counts are relative to this one, so the test does not depend on how many charts
        // the budget starts with.
        const qsizetype before = ada.charts->list().size();

        SheetTests::select(*ada.book, 0, 0, 0, 0);
        QTest::mouseClick(ada.editor->toolbar()->insertChartButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return ada.charts->list().size() == before + 1; }, chartsEndWait));
        QCOMPARE(ada.charts->error(), std::nullopt);
        // The new chart is found through the selection, as inserting selects it. The copy in
        // `made` keeps its first position for the comparison after the drag.
        const QString id = ada.charts->selectedId().value_or(QString());
        const SheetChart made = *ada.charts->chart(id);
        QCOMPARE(chartIn(ada.readBack(), id), made);

        // Another type picked from the chart editor's list and a title typed into it.
        auto *panel = ada.editor->findChild<SheetChartEditor *>(QStringLiteral("chartEditor"));
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->chart().id, id);
        auto *type = panel->findChild<QComboBox *>(QStringLiteral("type"));
        // Picks a type that differs from the present one, so that the choice is a real change: a
        // line chart becomes an area, any other a line.
        const QString wanted = made.type == u"line" ? QStringLiteral("area") : QStringLiteral("line");
        const int shown = type->currentIndex(), pick = type->findData(wanted);
        QVERIFY(shown >= 0 && pick >= 0);
        QTest::mouseClick(type, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([type] { return type->view()->isVisible(); }, chartsEndWait));
        // Walks from the current row to the wanted one: from row 3 to row 1 is two presses of Up,
        // from 0 to 2 two of Down.
        for (int step = 0; step < std::abs(pick - shown); ++step)
            QTest::keyClick(type->view(), pick > shown ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(type->view(), Qt::Key_Return);
        auto *title = panel->findChild<QLineEdit *>(QStringLiteral("title"));
        QTest::mouseClick(title, Qt::LeftButton);
        // Selects the present text so that typing replaces it instead of adding to it.
        QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(title, QStringLiteral("Costs by quarter"));
        QTest::keyClick(title, Qt::Key_Return);
        // The store shows a change before the server has answered, so the title alone proves
        // nothing about the server. The wait for the transport below has to come before reading
        // back.
        QVERIFY(QTest::qWaitFor([&] { return ada.charts->chart(id)->title == u"Costs by quarter"; }, chartsEndWait));
        QVERIFY(ada.idle());
        QCOMPARE(ada.charts->error(), std::nullopt);
        const std::optional<SheetChart> edited = chartIn(ada.readBack(), id);
        QVERIFY(edited);
        QCOMPARE(edited->type, wanted);
        QCOMPARE(edited->title, QStringLiteral("Costs by quarter"));
        QCOMPARE(*edited, *ada.charts->chart(id));
        QCOMPARE(ada.layer()->view(id)->chart(), *edited);
        // The list's popup may have taken the window's activation with it.
        ada.editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ada.editor.get()));

        // Dragged by (130, 70) from inside its top-left corner.
        SheetChartView *view = ada.layer()->view(id);
        QVERIFY(view);
        // `made` predates the edits, but type and title do not move a chart, so its origin is
        // still where the drag starts.
        const QPoint origin = ada.layer()->origin(made);
        const QPoint from = ada.inWindow(view, {30, 30});
        // The mouse events go to the window, not to the view, so Qt itself has to find the widget
        // under the pointer.
        QTest::mousePress(ada.editor->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(ada.editor->windowHandle(), from + QPoint(60, 30));
        // Both moves are measured from the press point, so the drag ends at (130, 70), not at the
        // sum (190, 100).
        QTest::mouseMove(ada.editor->windowHandle(), from + QPoint(130, 70));
        QTest::mouseRelease(ada.editor->windowHandle(), Qt::LeftButton, {}, from + QPoint(130, 70));
        QVERIFY(ada.idle());
        QCOMPARE(ada.charts->error(), std::nullopt);
        const std::optional<SheetChart> moved = chartIn(ada.readBack(), id);
        QVERIFY(moved);
        // The origin is worked out from the record read back, so the saved position must reproduce
        // the drag to the pixel. The anchor has to differ too: a move kept in the offsets alone
        // would not pass.
        QCOMPARE(ada.layer()->origin(*moved), origin + QPoint(130, 70));
        QVERIFY(moved->anchor != made.anchor);
        QCOMPARE(*moved, *ada.charts->chart(id));

        // The key below is sent to the window, which hands it to the focus widget; the drag must
        // have left the focus on the chart.
        QCOMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(ada.editor->windowHandle(), Qt::Key_Delete);
        QVERIFY(QTest::qWaitFor([&] { return !ada.charts->chart(id); }, chartsEndWait));
        QCOMPARE(ada.charts->error(), std::nullopt);
        const QList<SheetChart> after = ada.readBack();
        QCOMPARE(after.size(), before);
        QVERIFY(!chartIn(after, id));
        // The chart has to go from the layer on screen as well, not just from the store and the
        // server.
        QVERIFY(!ada.layer()->view(id));
    }

private:
    // Started once and shared by the class's tests, so what a test changes on it stays for the
    // next.
    DevServer m_server;
};

IVRA_TEST(TestSheetChartsEnd)
#include "tst_sheetchartsend.moc"
