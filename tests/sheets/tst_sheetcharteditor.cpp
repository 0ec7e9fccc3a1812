/*
 * Checks the chart panel against a fake server that holds a single chart record in memory.
 * EditorRig loads that record through the store and builds the panel on it; a test then works a
 * control, lets the requests finish, and compares the bytes sent, the store, the server's record
 * and the widgets. A change passes from panel to store to transport, and the answer comes back the
 * same way, so checks made before settle() see the immediate display and checks after it see the
 * server's verdict. Export tests also need EditorDialogs, which stands in for the save dialog
 * until it is destroyed.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "WorkbookRig.h"
#include "sheets/SheetChartEditor.h"
#include "sheets/SheetChartExport.h"
#include "sheets/SheetChartLayout.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetChartTable.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ColorWell.h"
#include "viewkit/ErrorText.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

using namespace SheetTests;
using TestSupport::awaitTask;

namespace {

// The range, the cells of editorCells() and the two flags belong together: with names in row 1 and
// categories in column A, A1:C4 leaves two series (B and C) of three values each. The null in
// seriesColors means the first series has no colour of its own, while the second has red. Many
// expected values below rest on these settings.
QJsonObject editorChartJson()
{
    return QJsonObject {
        {"id", "c1"}, {"workbookId", "w1"}, {"sheetId", "s1"}, {"type", "column"}, {"title", "Sales"},
        {"range", "A1:C4"}, {"seriesIn", "columns"}, {"seriesNames", true}, {"categoryLabels", true},
        {"legend", "bottom"}, {"xAxisTitle", ""}, {"yAxisTitle", ""}, {"palette", "default"},
        {"seriesColors", QJsonArray {QJsonValue(), "#ff0000"}}, {"dataLabels", false},
        {"anchor", QJsonObject {{"row", 3}, {"col", 2}}}, {"offsetX", 0}, {"offsetY", 0}, {"width", 480}, {"height", 300},
    };
}

// Positions are row then column, both from zero, so (1, 1) is B2. A1 gets no cell, which is why
// the table test expects an empty first text.
QList<SheetCellDTO> editorCells()
{
    return {cellDTO(s1, 0, 1, "North"), cellDTO(s1, 0, 2, "South"), cellDTO(s1, 1, 0, "Jan"), cellDTO(s1, 1, 1, "1234.5"),
            cellDTO(s1, 1, 2, "900"),   cellDTO(s1, 2, 0, "Feb"),   cellDTO(s1, 2, 1, "800"),    cellDTO(s1, 2, 2, "1000"),
            cellDTO(s1, 3, 0, "Mar"),   cellDTO(s1, 3, 1, "700"),   cellDTO(s1, 3, 2, "600")};
}

// One chart on the server; patches merge into it, and while `refuse` is set every change is
// answered 400 "Refused.".
struct EditorRig {
    // Declaration order matters: the store is built from *rig.book, so rig must come before it,
    // and the panel, which works on the store, comes last.
    WorkbookRig rig;
    QJsonObject record = editorChartJson();
    bool refuse = false;
    SheetChartStore store {*rig.book};
    std::unique_ptr<SheetChartEditor> editor;

    // Both arguments are needed for a viewer: canEdit goes to the panel and access into the
    // workbook, and neither is derived from the other here.
    explicit EditorRig(bool canEdit = true, const QString &access = QStringLiteral("owner"))
        : rig(workbook(editorCells(), access))
    {
        // Has to be in place before load(), whose GET it answers. It captures this, so a rig must
        // stay where it was built.
        rig.transport->handler = [this](const HTTPRequest &request) { return answer(request); };
        awaitTask(store.load());
        store.setSelectedId(QStringLiteral("c1"));
        // Dereferenced unchecked: if the load did not bring in c1, the rig fails here and not in
        // the test's own checks.
        const SheetChart chart = *store.chart(QStringLiteral("c1"));
        editor = std::make_unique<SheetChartEditor>(store, chart, canEdit, store.data(chart),
                                                    sheetChartTicks(*rig.book));
    }
    // The panel goes first, while the store and the workbook it was built on still exist.
    ~EditorRig() { editor.reset(); }

    HTTPReply answer(const HTTPRequest &request)
    {
        // GET is answered before refuse is looked at, so the chart can still be loaded while
        // changes are being refused. The path is not looked at either.
        if (request.method == "GET")
            return FakeTransport::data(QJsonDocument(QJsonArray {record}).toJson(QJsonDocument::Compact));
        if (refuse)
            return failure(400, QStringLiteral("Refused."));
        // The record itself stays, so loading again after a deletion would bring the chart back.
        if (request.method == "DELETE")
            return FakeTransport::data("null");
        const QJsonObject body = JSON::parse(*request.body).toObject();
        // The merge is one level deep: a patch holding anchor replaces the whole anchor object,
        // and keys the patch leaves out keep their values.
        for (auto it = body.begin(); it != body.end(); ++it)
            record.insert(it.key(), it.value());
        return FakeTransport::data(QJsonDocument(record).toJson(QJsonDocument::Compact));
    }

    template <typename T>
    T *find(const QString &name) const
    {
        // Warns on a miss but still returns null, and most callers use the result directly. Tests
        // that expect a widget to be missing call findChild on the panel instead, which keeps the
        // log quiet.
        T *found = editor->findChild<T *>(name);
        if (!found)
            qWarning("no %s", qPrintable(name));
        return found;
    }
    // A QVERIFY in a helper returns from the helper only. After a timeout the test is marked as
    // failed but its remaining lines still run.
    void settle() { QVERIFY(QTest::qWaitFor([this] { return rig.transport->inFlight() == 0; }, 5000)); }
    // Bodies are kept as raw bytes in the order sent, so a comparison also covers key spelling,
    // spacing and the number of requests.
    QList<QByteArray> patches() const
    {
        QList<QByteArray> bodies;
        for (const HTTPRequest &request : rig.sent("PATCH", "/sheets/workbooks/w1/charts/c1"))
            bodies.append(*request.body);
        return bodies;
    }
};

// The file dialogs answered by the test while it lives.
struct EditorDialogs {
    // Initialised before the constructor body runs, so it holds the dialogs that were set before
    // this object replaced them.
    SuiteFiles::Dialogs before = SuiteFiles::dialogs();
    // The path the save dialog returns; nullopt plays the user cancelling.
    std::optional<QString> answer;
    QStringList proposed;

    EditorDialogs()
    {
        // Starts from a copy so that only the save dialog is replaced. The new function captures
        // this, hence the deleted copy operations and the restore in the destructor.
        SuiteFiles::Dialogs dialogs = before;
        dialogs.chooseSaveLocation = [this](QWidget *, const QString &name) {
            proposed.append(name);
            return answer;
        };
        SuiteFiles::setDialogs(dialogs);
    }
    ~EditorDialogs() { SuiteFiles::setDialogs(before); }
    EditorDialogs(const EditorDialogs &) = delete;
    EditorDialogs &operator=(const EditorDialogs &) = delete;
};

// Uses isVisibleTo because most tests never show the panel, and isVisible would then be false for
// everything in it. A null widget counts as not visible, so a negated check also passes when the
// widget does not exist.
bool visibleIn(const QWidget *widget, const QWidget *top)
{
    return widget && widget->isVisibleTo(top);
}

} // namespace

// The chart panel: each control sends one patch through the store, the panel follows the record,
// viewers only look, and the PNG export writes a white picture at two pixels per point.
class TestSheetChartEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The table test depends on it: en_US groups
    // thousands with commas, giving 1,234.5.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void controlSendsOnePatch_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");  // the option, the text typed, the colour chosen
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("type") << "type" << "pie" << QByteArray("{\"type\":\"pie\"}");
        QTest::newRow("series in") << "seriesIn" << "rows" << QByteArray("{\"seriesIn\":\"rows\"}");
        QTest::newRow("legend") << "legend" << "none" << QByteArray("{\"legend\":\"none\"}");
        QTest::newRow("palette") << "palette" << "warm" << QByteArray("{\"palette\":\"warm\"}");
        // Check boxes and the reset button are simply clicked, so value stays empty. The expected
        // body is the opposite of the starting record: seriesNames goes from true to false,
        // dataLabels from false to true.
        QTest::newRow("series names") << "seriesNames" << "" << QByteArray("{\"seriesNames\":false}");
        QTest::newRow("category labels") << "categoryLabels" << "" << QByteArray("{\"categoryLabels\":false}");
        QTest::newRow("data labels") << "dataLabels" << "" << QByteArray("{\"dataLabels\":true}");
        // The blanks around the typed title must not reach the server.
        QTest::newRow("title") << "title" << " Costs " << QByteArray("{\"title\":\"Costs\"}");
        QTest::newRow("x title") << "xAxisTitle" << "Month" << QByteArray("{\"xAxisTitle\":\"Month\"}");
        QTest::newRow("y title") << "yAxisTitle" << "Euro" << QByteArray("{\"yAxisTitle\":\"Euro\"}");
        // Corners may be typed in either order and in lower case: d9:a1 has to go out as the
        // top-left and bottom-right cells, A1:D9.
        QTest::newRow("range") << "range" << "d9:a1" << QByteArray("{\"range\":\"A1:D9\"}");
        // Colours travel as a whole list, so setting series 1 must carry the red of series 2
        // along; otherwise the server's merge would drop it.
        QTest::newRow("colour") << "color0" << "#123456" << QByteArray("{\"seriesColors\":[\"#123456\",\"#ff0000\"]}");
        // Starting from null and red, taking away the red leaves no colour of its own for either
        // series, and the list must go out empty, not as a row of nulls.
        QTest::newRow("reset") << "reset1" << "" << QByteArray("{\"seriesColors\":[]}");
    }
    void controlSendsOnePatch()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QByteArray, body);
        EditorRig t;
        QWidget *widget = t.find<QWidget>(control);
        QVERIFY(widget);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            const int index = combo->findData(value);
            QVERIFY(index >= 0);
            // activated is the signal for a choice made by the user. Setting the current index
            // from code would not emit it, so the test emits it itself.
            Q_EMIT combo->activated(index);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(value);
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto *well = qobject_cast<ColorWell *>(widget)) {
            Q_EMIT well->colorChosen(QColor(value));
        } else {
            qobject_cast<QAbstractButton *>(widget)->click();
        }
        // Shown before the server answers.
        const QJsonObject sent = JSON::parse(body).toObject();
        // Each row's body has exactly one key, which is what lets a single comparison cover every
        // control.
        const QString key = sent.keys().first();
        QCOMPARE(t.editor->chart().toJson().value(key), sent.value(key));
        t.settle();
        // Compares the whole list, so a second patch for the same action fails here as well as a
        // wrong one.
        QCOMPARE(t.patches(), QList<QByteArray> {body});
        QCOMPARE(t.store.chart("c1")->toJson().value(key), sent.value(key));
        QCOMPARE(t.record.value(key), sent.value(key));
    }

    void rangeCommitMessages()
    {
        EditorRig t;
        auto *range = t.find<QLineEdit>("range");
        // Rows count from 1 in cell names, so A0 is no cell. The list of patches checked further
        // down also proves that this entry sent nothing.
        range->setText(QStringLiteral("A0"));
        QTest::keyClick(range, Qt::Key_Return);
        QCOMPARE(t.editor->rangeError(), QStringLiteral("Use a range such as A1:C10"));
        QVERIFY(visibleIn(t.find<ErrorText>("rangeError"), t.editor.get()));
        range->setText(QStringLiteral("b2:c3"));
        QTest::keyClick(range, Qt::Key_Return);
        t.settle();
        QCOMPARE(t.editor->rangeError(), std::nullopt);
        QCOMPARE(t.patches(), QList<QByteArray> {"{\"range\":\"B2:C3\"}"});
        // The field keeps what was typed; the colour rows follow the new range.
        QCOMPARE(range->text(), QStringLiteral("b2:c3"));
        // B2:C3 gives row 2 to the names and column B to the categories. Only column C is left as
        // a series, so there is one colour row.
        QVERIFY(t.find<QWidget>("color0") && !t.editor->findChild<QWidget *>("color1"));
        // Compared as typed: b2:c3 goes again, the stored text with blanks around does not.
        QTest::keyClick(range, Qt::Key_Return);
        range->setText(QStringLiteral(" B2:C3 "));
        QTest::keyClick(range, Qt::Key_Return);
        t.settle();
        // One patch from the first b2:c3 and one from its repeat; the entry with blanks added
        // none.
        QCOMPARE(t.patches().size(), 2);
    }

    // The panel shows the record the store holds now; what is typed in the fields stays.
    void followsTheStoresRecord()
    {
        EditorRig t;
        auto *placement = t.find<QLabel>("placement");
        // The anchor counts from zero: row 3, column 2 is the cell C4.
        QVERIFY(placement->text().endsWith(QStringLiteral("Placed at C4.")));
        auto *title = t.find<QLineEdit>("title");
        QCOMPARE(title->text(), QStringLiteral("Sales"));
        // Typed but not committed, to show later that a change of the record does not overwrite
        // it.
        title->setText(QStringLiteral("typed"));
        QVERIFY(visibleIn(t.find<QWidget>("xAxisTitle"), t.editor.get()));
        QCOMPARE(t.find<QWidget>("colorsCaption")->property("text").toString(), QStringLiteral("Series colours"));

        awaitTask(t.store.update(QStringLiteral("c1"),
                                 JSONValue::Object {{QStringLiteral("type"), QStringLiteral("pie")},
                                                    {QStringLiteral("title"), QStringLiteral("Other")}},
                                 [](SheetChart &chart) {
                                     // The function makes the change on the store's own copy,
                                     // while the JSON object above is what goes to the server.
                                     // Type and title have to agree in both, or the answer would
                                     // undo them.
                                     chart.type = QStringLiteral("pie");
                                     chart.title = QStringLiteral("Other");
                                     chart.anchor = {9, 0};
                                 }));
        QCOMPARE(t.editor->chart().type, QStringLiteral("pie"));
        QCOMPARE(t.find<QComboBox>("type")->currentData().toString(), QStringLiteral("pie"));
        QCOMPARE(title->text(), QStringLiteral("typed"));
        // A pie has no axes, so the fields for their titles are hidden, not removed: find() still
        // returns them.
        QVERIFY(!visibleIn(t.find<QWidget>("xAxisTitle"), t.editor.get()));
        QCOMPARE(t.find<QWidget>("colorsCaption")->property("text").toString(), QStringLiteral("Slice colours"));
        // Three categories under the names row: three slices.
        QVERIFY(t.find<QWidget>("color2") && !t.editor->findChild<QWidget *>("color3"));
        // Object names count from 0 and spoken names from 1, so color1 is "Slice 2".
        QCOMPARE(t.find<ColorWell>("color1")->accessibleName(), QStringLiteral("Slice 2"));
    }

    void refusedChangeShowsTheStoresError()
    {
        EditorRig t;
        t.refuse = true;
        auto *palette = t.find<QComboBox>("palette");
        Q_EMIT palette->activated(palette->findData("mono"));
        // Read before settle(), so this is the choice still waiting for its answer. After the
        // refusal the combo box must return to the stored palette.
        QCOMPARE(palette->currentData().toString(), QStringLiteral("mono"));
        t.settle();
        QCOMPARE(palette->currentData().toString(), QStringLiteral("default"));
        auto *error = t.find<ErrorText>("storeError");
        QVERIFY(visibleIn(error, t.editor.get()));
        QCOMPARE(error->text(), QStringLiteral("Refused."));
        // A failed deletion leaves the panel on the chart.
        t.find<QPushButton>("delete")->click();
        t.settle();
        QVERIFY(t.store.chart("c1"));
        QCOMPARE(t.store.selectedId(), QStringLiteral("c1"));
    }

    void colourWells()
    {
        EditorRig t;
        // Palette colour for the first series, its own for the second, with a reset only there.
        QCOMPARE(t.find<ColorWell>("color0")->color(), QColor("#6366f1"));
        QCOMPARE(t.find<ColorWell>("color1")->color(), QColor("#ff0000"));
        // The reset button exists for both series and is only hidden for the first, which has
        // nothing to reset.
        QVERIFY(!visibleIn(t.find<QWidget>("reset0"), t.editor.get()));
        QVERIFY(visibleIn(t.find<QWidget>("reset1"), t.editor.get()));
        QCOMPARE(t.find<QWidget>("reset1")->accessibleName(), QStringLiteral("Use the palette colour for series 2"));
        // A colour text that is not one shows indigo.
        awaitTask(t.store.update("c1", JSONValue::Object {{"seriesColors", JSONValue::Array {"#zzzzzz"}}},
                                 [](SheetChart &chart) { chart.seriesColors = {QStringLiteral("#zzzzzz")}; }));
        // The fallback is looked up with the panel's own palette, since the theme's indigo can
        // depend on it.
        QCOMPARE(t.find<ColorWell>("color0")->color(),
                 Theme::color(Theme::SystemColor::indigo, t.editor->palette()));
        // In the dark the palette's light colour still shows.
        t.editor->setPalette(Theme::darkPalette());
        // Emptying the list puts series 1 back on the chart's palette, and the update makes the
        // panel refresh after the switch to dark.
        awaitTask(t.store.update("c1", JSONValue::Object {{"seriesColors", JSONValue::Array {}}},
                                 [](SheetChart &chart) { chart.seriesColors = {}; }));
        QCOMPARE(t.find<ColorWell>("color0")->color(), QColor("#6366f1"));
    }

    void viewerOnlyLooks()
    {
        EditorRig t(false, QStringLiteral("view"));
        QVERIFY(visibleIn(t.find<QLabel>("viewerNote"), t.editor.get()));
        QCOMPARE(t.find<QLabel>("viewerNote")->text(), QStringLiteral("You can view this chart but not change it."));
        // For a viewer the delete button is not there at all, whereas the controls in the next
        // loop exist but are disabled.
        QVERIFY(!t.editor->findChild<QPushButton *>("delete"));
        for (const char *name : {"type", "range", "seriesIn", "seriesNames", "categoryLabels", "title", "xAxisTitle",
                                 "yAxisTitle", "legend", "dataLabels", "palette", "color0", "reset1"})
            QVERIFY2(!t.find<QWidget>(name)->isEnabled(), name);
        for (const char *name : {"download", "tableToggle", "close"})
            QVERIFY2(t.find<QWidget>(name)->isEnabled(), name);
        t.find<QCheckBox>("tableToggle")->click();
        QVERIFY(visibleIn(t.find<QWidget>("tableScroll"), t.editor.get()));
    }

    void deleteAndClose()
    {
        EditorRig t;
        t.find<QToolButton>("close")->click();
        QCOMPARE(t.store.selectedId(), std::nullopt);
        // Closing only cleared the selection. The chart is selected again so that the deletion has
        // a selection to clear.
        t.store.setSelectedId(QStringLiteral("c1"));
        t.find<QPushButton>("delete")->click();
        t.settle();
        QCOMPARE(t.rig.sent("DELETE", "/charts/c1").size(), 1);
        QVERIFY(!t.store.chart("c1"));
        QCOMPARE(t.store.selectedId(), std::nullopt);
    }

    void tableShowsTheData()
    {
        EditorRig t;
        QVERIFY(!visibleIn(t.find<QWidget>("tableScroll"), t.editor.get()));
        t.find<QCheckBox>("tableToggle")->click();
        QVERIFY(visibleIn(t.find<QWidget>("tableScroll"), t.editor.get()));
        QStringList texts;
        // The labels come back in the order they were added to the table, so this list fixes the
        // order too: row by row, names first.
        for (const QLabel *label : t.find<SheetChartTable>("chartTable")->findChildren<QLabel *>())
            texts.append(label->text());
        QCOMPARE(texts, (QStringList {"", "North", "South", "Jan", "1,234.5", "900", "Feb", "800", "1,000", "Mar", "700", "600"}));
        QVERIFY(t.find<QScrollArea>("tableScroll")->maximumHeight() <= 200);
    }

    // The picture is 2 × the chart's size, white at the corners and in the light colours, whatever
    // the appearance; the file replaces the one there.
    void exportWritesAWhitePicture()
    {
        EditorRig t;
        t.editor->setPalette(Theme::darkPalette());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("chart.png"));
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        EditorDialogs dialogs;
        dialogs.answer = file;
        t.find<QPushButton>("download")->click();
        // The proposed name is the chart's title with .png added.
        QCOMPARE(dialogs.proposed, QStringList {"Sales.png"});
        QVERIFY(!visibleIn(t.find<QWidget>("exportError"), t.editor.get()));

        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QImage picture = QImage::fromData(written.readAll(), "PNG");
        QCOMPARE(picture.size(), QSize(960, 600));
        // The last pixel of a 960 by 600 picture is at 959, 599.
        for (const QPoint corner : {QPoint(0, 0), QPoint(959, 0), QPoint(0, 599), QPoint(959, 599)})
            QCOMPARE(picture.pixelColor(corner), QColor(Qt::white));
        // The first series in the light default colour, the second in its own.
        const SheetChart chart = t.editor->chart();
        // Works out the layout again in the chart's own 480 by 300 points, to learn where the bars
        // must be in the picture.
        const SheetChartLayout::Frame frame = SheetChartLayout::frame(chart, t.editor->data(), {480, 300}, false);
        const SheetChartLayout::Axes axes =
            SheetChartLayout::axes(chart, t.editor->data(), frame.box, false, sheetChartTicks(*t.rig.book));
        // Two series of three categories each.
        QCOMPARE(axes.bars.size(), 6);
        qsizetype checked = 0;
        for (const SheetChartLayout::Bar &bar : axes.bars) {
            // Bars a few pixels high only: the edge of a flat one is blended with the white.
            if (bar.rect.height() < 4)
                continue;
            ++checked;
            // Layout points are doubled to get pixels: a bar centred at (100, 150) is looked up at
            // (200, 300).
            QCOMPARE(picture.pixelColor((bar.rect.center() * 2).toPoint()),
                     QColor(bar.series == 0 ? "#6366f1" : "#ff0000"));
        }
        // Without this count the loop would pass even if it had skipped all the bars as too flat.
        QCOMPARE(checked, 6);

        // Cancelled: nothing written, nothing shown.
        QVERIFY(QFile::remove(file));
        dialogs.answer = std::nullopt;
        t.find<QPushButton>("download")->click();
        QVERIFY(!QFile::exists(file));
        QVERIFY(!visibleIn(t.find<QWidget>("exportError"), t.editor.get()));
    }

    void failedExportShowsWhy_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such folder") << qint64(480) << false << "Couldn't save the file";
        // The folder is fine in this row, so the failure can only come from drawing a chart of
        // width 0.
        QTest::newRow("no size") << qint64(0) << true << "Couldn't draw the chart";
    }
    void failedExportShowsWhy()
    {
        QFETCH(qint64, width);
        QFETCH(bool, writable);
        QFETCH(QString, message);
        EditorRig t;
        // Changes the server's record and loads it again, so the width reaches the panel through
        // the store as any other change would.
        t.record.insert("width", width);
        awaitTask(t.store.load());
        QTemporaryDir dir;
        EditorDialogs dialogs;
        dialogs.answer = writable ? dir.filePath("chart.png") : dir.filePath("missing/chart.png");
        t.editor->exportPNG();
        auto *error = t.find<ErrorText>("exportError");
        QVERIFY(visibleIn(error, t.editor.get()));
        QVERIFY2(error->text().startsWith(message), qPrintable(error->text()));
        // Neither failure may leave a file behind, not even an empty or partial one.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        // The next export that works takes the message away.
        t.record.insert("width", 480);
        awaitTask(t.store.load());
        dialogs.answer = dir.filePath("chart.png");
        t.editor->exportPNG();
        QVERIFY(!visibleIn(error, t.editor.get()));
        QVERIFY(QFile::exists(dir.filePath("chart.png")));
    }

    // Not a check: with IVRA_CHART_SHOTS=<folder> it saves the panel for a bar and a pie chart,
    // with the data table open, light and dark, for a person to look at.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("IVRA_CHART_SHOTS");
        // Skipped in ordinary runs. The folder must already exist, because saving a picture does
        // not create it.
        if (folder.isEmpty())
            QSKIP("IVRA_CHART_SHOTS is not set");
        for (const bool dark : {false, true}) {
            const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            for (const char *type : {"bar", "pie"}) {
                EditorRig t;
                t.record.insert("type", type);
                awaitTask(t.store.load());
                t.editor->setPalette(dark ? Theme::darkPalette() : Theme::lightPalette());
                t.editor->setAutoFillBackground(true);
                t.editor->resize(SheetChartEditor::panelWidth, 1100);
                t.find<QCheckBox>("tableToggle")->click();
                t.editor->show();
                QLayout *content = t.editor->widget()->layout();
                // The content's height depends on its width and on the open table, so it is asked
                // for only after both are set. The panel then becomes tall enough to show
                // everything without scrolling.
                t.editor->resize(SheetChartEditor::panelWidth, content->heightForWidth(SheetChartEditor::panelWidth) + 8);
                // Lets the event loop run, so that pending layout and painting are done before the
                // picture is taken.
                QTest::qWait(30);
                // Four files in all, such as chart-bar-light.png and chart-pie-dark.png.
                QVERIFY(t.editor->grab().save(folder + "/chart-" + type + suffix));
            }
        }
    }
};

IVRA_TEST(TestSheetChartEditor)
#include "tst_sheetcharteditor.moc"
