// The charts over the grid in the workbook editor: where they show for the grid's offsets and
// scroll, clicks beside them reaching the cells, moves and resizes by mouse and keys sent as one
// patch each, deletion, a refused change taken back under the chart error banner, and
// "Insert chart".
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "ChartRig.h"
#include "WorkbookRig.h"
#include "sheets/SheetChartLayer.h"
#include "sheets/SheetChartView.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetToolbar.h"
#include "sheets/WorkbookEditor.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

using namespace SheetTests;

namespace {

// A small table that the charts read, in A1:B3 of the first sheet.
WorkbookDTO chartTable(const QString &access = QStringLiteral("owner"))
{
    return workbook({cellDTO(s1, 0, 0, "Fruit"), cellDTO(s1, 0, 1, "Qty"), cellDTO(s1, 1, 0, "apple"),
                     cellDTO(s1, 1, 1, "3"), cellDTO(s1, 2, 0, "pear"), cellDTO(s1, 2, 1, "5")},
                    access);
}

// The editor on screen over the fake charts server, its charts loaded. The first chart "c1"
// lies on the first sheet at cell E1 (cell space 400, 0), 480 by 300.
struct LayerRig {
    explicit LayerRig(const WorkbookDTO &dto = chartTable(), std::function<void(ChartServer &)> setUp = {})
        : t(dto), editor(*t.rig.book, t.store)
    {
        if (setUp)
            setUp(t.server);
        editor.setPalette(Theme::lightPalette());
        editor.resize(1300, 900);
        editor.show();
        editor.activateWindow();
        ready = QTest::qWaitForWindowActive(&editor)
            && QTest::qWaitFor([this] { return !t.store.list().isEmpty(); }, 5000);
    }

    SheetGrid *grid() const { return editor.grid(); }
    SheetChartLayer *layer() const { return grid()->chartLayer(); }
    SheetChartView *view(const QString &id = QStringLiteral("c1")) const { return layer()->view(id); }
    // The view's top-left corner in the grid's viewport.
    QPoint placed(const QString &id = QStringLiteral("c1")) const
    {
        const SheetChartView *shown = view(id);
        return shown ? shown->mapTo(grid()->viewport(), QPoint()) : QPoint(-1, -1);
    }
    // A point of the viewport as the window sees it, so that events find their widget themselves.
    QPoint inWindow(QPoint viewportPoint) const { return grid()->viewport()->mapTo(&editor, viewportPoint); }
    QPoint onChart(QPoint inside, const QString &id = QStringLiteral("c1")) const
    {
        return inWindow(placed(id) + inside);
    }
    void press(QPoint at) { QTest::mousePress(editor.windowHandle(), Qt::LeftButton, {}, at); }
    void moveTo(QPoint at) { QTest::mouseMove(editor.windowHandle(), at); }
    void release(QPoint at) { QTest::mouseRelease(editor.windowHandle(), Qt::LeftButton, {}, at); }
    void drag(QPoint from, QPoint by)
    {
        press(from);
        moveTo(from + by / 2);
        moveTo(from + by);
        // Nothing goes out while the mouse is down.
        patchesWhileDragging = t.rig.sent("PATCH", "/charts/c1").size();
        release(from + by);
    }
    QList<QJsonObject> patches() const
    {
        QList<QJsonObject> bodies;
        for (const HTTPRequest &request : t.rig.sent("PATCH", "/charts/c1"))
            bodies.append(JSON::parse(*request.body).toObject());
        return bodies;
    }
    QString banner() const
    {
        const QWidget *row = editor.findChild<QWidget *>(QStringLiteral("chartErrorBanner"));
        return row && row->isVisibleTo(&editor) ? row->findChild<QLabel *>(QStringLiteral("text"))->text() : QString();
    }

    ChartRig t;
    WorkbookEditor editor;
    bool ready = false;
    qsizetype patchesWhileDragging = -1;
};

QJsonObject jsonObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestSheetChartLayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A chart shows at the header sizes plus its cell-space origin less the visible origin,
    // frozen panes or not; a hidden anchor column gives way to the next shown one.
    void placesChartsInCellSpace_data()
    {
        QTest::addColumn<QList<qint64>>("hiddenCols");
        QTest::addColumn<qint64>("frozen");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("expected");
        // Anchor B3 (100, 56 in cell space) with offsets 5 and 7.
        QTest::newRow("at rest") << QList<qint64>() << qint64(0) << QPoint() << QPoint(56 + 105, 28 + 63);
        QTest::newRow("scrolled") << QList<qint64>() << qint64(0) << QPoint(40, 28) << QPoint(56 + 65, 28 + 35);
        QTest::newRow("frozen pane") << QList<qint64>() << qint64(2) << QPoint(40, 28) << QPoint(56 + 65, 28 + 35);
        QTest::newRow("hidden column before") << QList<qint64> {0} << qint64(0) << QPoint() << QPoint(56 + 5, 28 + 63);
        QTest::newRow("anchor column hidden") << QList<qint64> {1} << qint64(0) << QPoint() << QPoint(56 + 105, 28 + 63);
    }
    void placesChartsInCellSpace()
    {
        QFETCH(QList<qint64>, hiddenCols);
        QFETCH(qint64, frozen);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, expected);
        WorkbookDTO dto = chartTable();
        dto.workbook.sheets[0].hiddenCols = hiddenCols;
        dto.workbook.sheets[0].frozenRows = frozen;
        dto.workbook.sheets[0].frozenCols = frozen;
        LayerRig r(dto, [](ChartServer &server) {
            server.charts[0]["anchor"] = QJsonObject {{"row", 2}, {"col", 1}};
            server.charts[0]["offsetX"] = 5;
            server.charts[0]["offsetY"] = 7;
        });
        QVERIFY(r.ready);
        r.grid()->horizontalScrollBar()->setValue(scroll.x());
        r.grid()->verticalScrollBar()->setValue(scroll.y());
        QCOMPARE(r.placed(), expected);
        QCOMPARE(r.view()->size(), QSize(480, 300));
        // The layer keeps to the cells: charts never cover the headers.
        QCOMPARE(r.layer()->geometry().topLeft(), QPoint(56, 28));
        QCOMPARE(r.layer()->geometry().bottomRight(), r.grid()->viewport()->rect().bottomRight());
    }

    // The views follow the active sheet; the other sheet's chart shows once it is active.
    void viewsFollowTheActiveSheet()
    {
        LayerRig r;
        QVERIFY(r.ready);
        QCOMPARE(r.layer()->views().size(), 1);
        QCOMPARE(r.view()->accessibleName(), QStringLiteral("Column chart"));
        r.t.rig.book->switchSheet(s2);
        QCOMPARE(r.layer()->views().size(), 1);
        QVERIFY(r.view(QStringLiteral("c2")));
        QVERIFY(!r.view(QStringLiteral("c1")));
        QCOMPARE(r.t.rig.sent("GET", "/charts").size(), 1);
    }

    // A chart's picture is drawn again only when its record, data, size or colours change; the
    // charts in view that changed are drawn side by side as the grid refreshes.
    void chartsAreDrawnAgainOnlyForAChange()
    {
        LayerRig r(chartTable(), [](ChartServer &server) {
            QJsonObject second = chartJson(QStringLiteral("c3"));
            second["anchor"] = QJsonObject {{"row", 12}, {"col", 0}};
            server.charts.append(second);
        });
        QVERIFY(r.ready);
        QCOMPARE(r.layer()->views().size(), 2);
        QVERIFY(QTest::qWaitFor([&r] { return !r.view()->drawing() && !r.view(QStringLiteral("c3"))->drawing(); }, 5000));
        const QImage before = r.view()->grab().toImage();

        // Scrolled: moved, not drawn again.
        r.grid()->verticalScrollBar()->setValue(28);
        QVERIFY(!r.view()->drawing());
        // Both charts read B3.
        r.t.rig.type(2, 1, QStringLiteral("9"));
        QCOMPARE(r.view()->data().series.value(0).values.value(1), 9.0);
        QVERIFY(!r.view()->drawing() && !r.view(QStringLiteral("c3"))->drawing());
        QVERIFY(r.view()->grab().toImage() != before);

        r.editor.setPalette(Theme::darkPalette());
        QVERIFY(r.view()->drawing());
    }

    // A click beside the charts reaches the grid, which moves its active cell and clears the
    // chart selection; a click on a chart selects it and gives it the keyboard, sending nothing.
    void clicksBesideChartsReachTheGrid()
    {
        LayerRig r;
        QVERIFY(r.ready);
        r.press(r.onChart({200, 150}));
        r.release(r.onChart({200, 150}));
        QCOMPARE(r.t.store.selectedId(), QStringLiteral("c1"));
        QCOMPARE(QApplication::focusWidget(), r.view());
        QCOMPARE(r.t.rig.book->active(), (SheetPos {0, 0}));
        QVERIFY(r.view()->isSelected());

        // Cell B3 lies left of the chart, C12 below it.
        for (const SheetPos cell : {SheetPos {2, 1}, SheetPos {11, 2}}) {
            r.t.store.setSelectedId(QStringLiteral("c1"));
            const QPoint at = r.grid()->cellRect(cell.r, cell.c).center() - r.grid()->visibleRect().topLeft();
            r.press(r.inWindow(at));
            r.release(r.inWindow(at));
            QCOMPARE(r.t.rig.book->active(), cell);
            QCOMPARE(r.t.store.selectedId(), std::nullopt);
            QCOMPARE(QApplication::focusWidget(), r.grid());
        }
        QVERIFY(!r.view()->isSelected());
        QCOMPARE(r.t.rig.sent("PATCH", "/charts/c1").size(), 0);
    }

    // One patch per drag, sent on release: a move as the anchor cell and offsets of the new
    // corner, a corner drag of a chart already selected as its new size, within the limits.
    void dragSendsOnePatch_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QRect>("frame");
        const QPoint corner(475, 295);
        QTest::newRow("move") << false << QPoint(200, 100) << QPoint(37, 61)
                              << QByteArray(R"({"anchor": {"row": 2, "col": 4}, "offsetX": 37, "offsetY": 5})")
                              << QRect(437, 61, 480, 300);
        QTest::newRow("past the top left") << true << QPoint(200, 100) << QPoint(-600, -100)
                                           << QByteArray(R"({"anchor": {"row": 0, "col": 0}, "offsetX": 0, "offsetY": 0})")
                                           << QRect(0, 0, 480, 300);
        QTest::newRow("corner of an unselected chart moves") << false << corner << QPoint(20, 10)
            << QByteArray(R"({"anchor": {"row": 0, "col": 4}, "offsetX": 20, "offsetY": 10})") << QRect(420, 10, 480, 300);
        QTest::newRow("corner resizes") << true << corner << QPoint(20, 10)
                                        << QByteArray(R"({"width": 500, "height": 310})") << QRect(400, 0, 500, 310);
        QTest::newRow("smallest") << true << corner << QPoint(-1000, -1000)
                                  << QByteArray(R"({"width": 160, "height": 120})") << QRect(400, 0, 160, 120);
        QTest::newRow("largest") << true << corner << QPoint(1000, 1000)
                                 << QByteArray(R"({"width": 1480, "height": 1300})") << QRect(400, 0, 1480, 1300);
        QTest::newRow("click") << true << corner << QPoint() << QByteArray() << QRect(400, 0, 480, 300);
    }
    void dragSendsOnePatch()
    {
        QFETCH(bool, selected);
        QFETCH(QPoint, from);
        QFETCH(QPoint, by);
        QFETCH(QByteArray, patch);
        QFETCH(QRect, frame);
        LayerRig r;
        QVERIFY(r.ready);
        if (selected)
            r.t.store.setSelectedId(QStringLiteral("c1"));
        r.drag(r.onChart(from), by);
        QCOMPARE(r.patchesWhileDragging, 0);
        QCOMPARE(r.patches(), patch.isEmpty() ? QList<QJsonObject>() : QList<QJsonObject> {jsonObject(patch)});
        r.t.waitIdle();
        QCOMPARE(r.view()->frame(), frame);
        QCOMPARE(r.t.store.selectedId(), QStringLiteral("c1"));
    }

    // A drag far out stops at the limits even past the largest size the server takes.
    void cornerDragStopsAtTheLargestSize()
    {
        LayerRig r;
        QVERIFY(r.ready);
        r.t.store.setSelectedId(QStringLiteral("c1"));
        r.press(r.onChart({475, 295}));
        QMouseEvent far(QEvent::MouseMove, QPointF(470, 290), QPointF(r.view()->mapToGlobal(QPoint(470, 290)) + QPoint(5000, 5000)),
                        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r.view(), &far);
        QCOMPARE(r.view()->frame().size(), QSize(2000, 1500));
        r.release(r.onChart({475, 295}));
        QCOMPARE(r.patches(), QList<QJsonObject> {jsonObject(R"({"width": 2000, "height": 1500})")});
    }

    // The keys of a selected chart: arrows move by 10 (1 with Alt), Shift resizes within the
    // limits, Delete and Backspace delete it and Escape lets it go; the grid gets the keyboard back.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<QByteArray>("patch");
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << qint64(480)
                               << QByteArray(R"({"anchor": {"row": 0, "col": 4}, "offsetX": 15, "offsetY": 5})");
        QTest::newRow("alt down") << int(Qt::Key_Down) << int(Qt::AltModifier) << qint64(480)
                                  << QByteArray(R"({"anchor": {"row": 0, "col": 4}, "offsetX": 5, "offsetY": 6})");
        QTest::newRow("up past the top") << int(Qt::Key_Up) << 0 << qint64(480)
                                         << QByteArray(R"({"anchor": {"row": 0, "col": 4}, "offsetX": 5, "offsetY": 0})");
        QTest::newRow("left across a column") << int(Qt::Key_Left) << 0 << qint64(480)
                                              << QByteArray(R"({"anchor": {"row": 0, "col": 3}, "offsetX": 95, "offsetY": 5})");
        QTest::newRow("shift left at the narrowest") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << qint64(160)
                                                     << QByteArray(R"({"width": 160, "height": 300})");
        QTest::newRow("shift alt down") << int(Qt::Key_Down) << int(Qt::ShiftModifier | Qt::AltModifier) << qint64(480)
                                        << QByteArray(R"({"width": 480, "height": 301})");
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << qint64(480) << QByteArray("delete");
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << qint64(480) << QByteArray("delete");
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << qint64(480) << QByteArray("escape");
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(qint64, width);
        QFETCH(QByteArray, patch);
        LayerRig r(chartTable(), [width](ChartServer &server) {
            server.charts[0]["offsetX"] = 5;
            server.charts[0]["offsetY"] = 5;
            server.charts[0]["width"] = width;
        });
        QVERIFY(r.ready);
        r.press(r.onChart({100, 100}));
        r.release(r.onChart({100, 100}));
        QCOMPARE(QApplication::focusWidget(), r.view());
        QTest::keyClick(r.editor.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (patch == "delete" || patch == "escape") {
            QCOMPARE(QApplication::focusWidget(), r.grid());
            QCOMPARE(r.patches().size(), 0);
            QCOMPARE(r.t.rig.sent("DELETE", "/charts/c1").size(), patch == "delete" ? 1 : 0);
            r.t.waitIdle();
            QCOMPARE(r.view() == nullptr, patch == "delete");
            QCOMPARE(r.t.store.selectedId(), std::nullopt);
            QCOMPARE(r.t.rig.book->active(), (SheetPos {0, 0}));
            return;
        }
        QCOMPARE(r.patches(), QList<QJsonObject> {jsonObject(patch)});
        // The chart keeps the keyboard, so the key can be pressed again.
        QCOMPARE(QApplication::focusWidget(), r.view());
        QCOMPARE(r.t.rig.book->active(), (SheetPos {0, 0}));
    }

    // A viewer selects a chart and lets it go, and changes nothing.
    void viewerOnlySelects()
    {
        LayerRig r(chartTable(QStringLiteral("view")));
        QVERIFY(r.ready);
        r.drag(r.onChart({100, 100}), {50, 50});
        QCOMPARE(r.t.store.selectedId(), QStringLiteral("c1"));
        QCOMPARE(QApplication::focusWidget(), r.view());
        QCOMPARE(r.view()->frame(), QRect(400, 0, 480, 300));
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Delete})
            QTest::keyClick(r.editor.windowHandle(), key);
        QTest::keyClick(r.editor.windowHandle(), Qt::Key_Escape);
        QCOMPARE(r.t.store.selectedId(), std::nullopt);
        QCOMPARE(QApplication::focusWidget(), r.grid());
        QCOMPARE(r.patches().size(), 0);
        QCOMPARE(r.t.rig.sent("DELETE", "/charts").size(), 0);
    }

    // A refused move puts the chart back; its error shows in the banner while no chart is
    // selected, and Dismiss clears it.
    void refusedMoveIsTakenBack()
    {
        LayerRig r;
        QVERIFY(r.ready);
        r.t.server.refuse = [](const HTTPRequest &request) { return request.method == "PATCH"; };
        r.drag(r.onChart({200, 100}), {100, 0});
        QCOMPARE(r.patches().size(), 1);
        r.t.waitIdle();
        QCOMPARE(r.view()->frame(), QRect(400, 0, 480, 300));
        QCOMPARE(r.t.store.error(), QStringLiteral("Refused."));
        QCOMPARE(r.banner(), QString());  // the chart is still selected
        r.t.store.setSelectedId(std::nullopt);
        QCOMPARE(r.banner(), QStringLiteral("Refused."));
        const QWidget *row = r.editor.findChild<QWidget *>(QStringLiteral("chartErrorBanner"));
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("dismiss")), Qt::LeftButton);
        QCOMPARE(r.t.store.error(), std::nullopt);
        QCOMPARE(r.banner(), QString());
    }

    // "Insert chart" posts the body guessed from the selection; the new chart shows selected on
    // top of the others, and the keyboard stays with the grid.
    void insertChartPostsTheGuessedBody()
    {
        LayerRig r;
        QVERIFY(r.ready);
        QPushButton *insert = r.editor.toolbar()->insertChartButton();
        QVERIFY(insert->isVisibleTo(&r.editor));
        QCOMPARE(insert->text(), QStringLiteral("Insert chart"));
        QCOMPARE(insert->property("symbol").toString(), QStringLiteral("chart.bar"));
        r.grid()->setFocus();
        select(*r.t.rig.book, 1, 1, 1, 1);
        QTest::mouseClick(insert, Qt::LeftButton);
        r.t.waitIdle();
        const QList<HTTPRequest> posts = r.t.rig.sent("POST", "/charts");
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = JSON::parse(*posts.first().body).toObject();
        QCOMPARE(QStringList(body.keys()), (QStringList {"anchor", "categoryLabels", "offsetX", "offsetY", "range",
                                                         "seriesNames", "sheetId", "type"}));
        QCOMPARE(body["sheetId"], QJsonValue("s1"));
        QCOMPARE(body["range"], QJsonValue("A1:B3"));
        QCOMPARE(body["anchor"], QJsonValue(QJsonObject {{"row", 0}, {"col", 3}}));
        QCOMPARE(r.t.store.selectedId(), QStringLiteral("n1"));
        QVERIFY(r.view(QStringLiteral("n1"))->isSelected());
        QCOMPARE(r.layer()->views().last(), r.view(QStringLiteral("n1")));
        QCOMPARE(QApplication::focusWidget(), r.grid());
    }
};

IVRA_TEST(TestSheetChartLayer)
#include "tst_sheetchartlayer.moc"
