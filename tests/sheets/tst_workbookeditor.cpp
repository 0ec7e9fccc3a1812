// The frame of an open workbook: panels, what each access shows, the workbook rename (also when
// answers come back out of order), the banners with the merge question, sizes applied to many
// lines at once, and the poll following whether the window can be seen.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ChartRig.h"
#include "WorkbookRig.h"
#include "sheets/SheetBanners.h"
#include "sheets/SheetChartEditor.h"
#include "sheets/SheetFormulaBar.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetNoteEditor.h"
#include "sheets/SheetSizeForm.h"
#include "sheets/SheetVisibility.h"
#include "sheets/WorkbookEditor.h"
#include "sheets/WorkbookHeader.h"
#include "support/TestMain.h"

using namespace SheetTests;

namespace {

// isVisibleTo() tells whether the widget would show if the root did. Most tests here never show
// the editor, so isVisible() would be false throughout. A missing widget counts as not shown.
bool shownIn(const QWidget *root, const QString &name)
{
    const QWidget *widget = root->findChild<QWidget *>(name);
    return widget && widget->isVisibleTo(root);
}

QString labelText(const QWidget *root, const QString &name)
{
    const auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Gives an empty text for a banner that is hidden or missing. The label is searched inside the
// banner's own row, because the banners share the label name "text".
QString bannerText(const QWidget *root, const QString &banner)
{
    const QWidget *row = root->findChild<QWidget *>(banner);
    return row && row->isVisibleTo(root) ? labelText(row, QStringLiteral("text")) : QString();
}

// The server's answer to a rename: the rig's standard workbook details with the new name put in.
HTTPReply renamed(const QString &name)
{
    WorkbookMeta meta = workbook().workbook;
    meta.name = name;
    return FakeTransport::data(jsonText(meta));
}

} // namespace

// Widgets are found by their object names, so renaming one in the editor breaks these tests.
// findChild() returns null for an unknown name, and the calls made straight on its result would
// then crash.
class TestWorkbookEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The chart editor shows at the grid's right while a chart of the active sheet is selected,
    // goes with a switch of sheet, comes back with it, and is made afresh for another chart;
    // a viewer's cannot change the chart.
    void theChartEditorFollowsTheSelection()
    {
        ChartRig t;
        t.load();
        WorkbookEditor editor(*t.rig.book, t.store);
        // Panels are removed with a deferred delete, which waits for the event loop. Sending those
        // events first keeps the search from finding a panel already on its way out. isHidden() is
        // used because the editor itself is not shown.
        const auto shown = [&editor]() -> SheetChartEditor * {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            auto *panel = editor.findChild<SheetChartEditor *>(QStringLiteral("chartEditor"));
            return panel && !panel->isHidden() ? panel : nullptr;
        };
        QVERIFY(!shown());
        t.store.setSelectedId(QStringLiteral("c1"));
        // A QPointer turns null when its object is destroyed, which lets the test see later that
        // this panel was not reused.
        QPointer<SheetChartEditor> first = shown();
        QVERIFY(first);
        QCOMPARE(first->chart().id, QStringLiteral("c1"));
        QCOMPARE(first->width(), 280);
        QVERIFY(first->canEdit());
        // c2 lies on the other sheet.
        t.store.setSelectedId(QStringLiteral("c2"));
        QVERIFY(!shown());
        // The selection outlives the switch: c2 was chosen while its sheet was not active, and its
        // panel appears once the sheet is.
        t.rig.book->switchSheet(s2);
        QCOMPARE(shown()->chart().id, QStringLiteral("c2"));
        // The panel for c1 is gone, so c2 got a new one instead of the old one filled again.
        QVERIFY(!first);
        t.rig.book->switchSheet(s1);
        // c2 is still selected, but its sheet is no longer the active one.
        QVERIFY(!shown());
        t.store.setSelectedId(std::nullopt);
        QVERIFY(!shown());
    }

    // One press opens, a second closes, another button switches; the grid's panel request opens
    // a panel by name and shows no pop-up, and an unknown name closes the open panel.
    void onePanelIsOpenAtATime()
    {
        WorkbookRig rig;
        WorkbookEditor editor(*rig.book);
        auto *versions = editor.findChild<QPushButton *>(QStringLiteral("panel-versions"));
        auto *find = editor.findChild<QPushButton *>(QStringLiteral("panel-find"));
        QVERIFY(!shownIn(&editor, "panelArea"));
        versions->click();
        // The open panel, the button's checked state and the panel area are checked together, as
        // the three have to agree after each click.
        QCOMPARE(editor.panel(), SheetPanel::versions);
        QVERIFY(versions->isChecked());
        QVERIFY(shownIn(&editor, "panelArea"));
        versions->click();
        QCOMPARE(editor.panel(), std::nullopt);
        QVERIFY(!versions->isChecked());
        QVERIFY(!shownIn(&editor, "panelArea"));
        versions->click();
        find->click();
        QCOMPARE(editor.panel(), SheetPanel::find);
        // This button was not clicked again; opening the other panel unchecked it.
        QVERIFY(!versions->isChecked());
        QVERIFY(find->isChecked());

        bool closed = false;
        const auto close = [&closed] { closed = true; };
        // A panel request is carried out by the editor itself, so there is no widget to return and
        // the caller has no pop-up to place.
        QCOMPARE(editor.floating({SheetFloating::Panel {QStringLiteral("conditional")}}, close), nullptr);
        QCOMPARE(editor.panel(), SheetPanel::conditional);
        QCOMPARE(editor.floating({SheetFloating::Panel {QStringLiteral("nope")}}, close), nullptr);
        QCOMPARE(editor.panel(), std::nullopt);
        // The close callback is for pop-ups. Neither request made one, so it must not have been
        // called.
        QVERIFY(!closed);
    }

    // The cell pop-ups come from their builders; a list request without a validation shows none.
    void cellPopUpsAreBuilt()
    {
        WorkbookRig rig;
        WorkbookEditor editor(*rig.book);
        const auto close = [] {};
        // The test takes ownership of the returned widget. The pointer is declared after the
        // editor and so goes first, which keeps a parent from deleting the same widget again.
        const std::unique_ptr<QWidget> note(editor.floating({SheetFloating::Note {{2, 1}, {}}}, close));
        QVERIFY(qobject_cast<SheetNoteEditor *>(note.get()));
        const std::unique_ptr<QWidget> size(editor.floating({SheetFloating::Size {QStringLiteral("col"), 3, 3, {}}}, close));
        QVERIFY(qobject_cast<SheetSizeForm *>(size.get()));
        // Cell (0, 0) has no validation, so there is nothing to list.
        QCOMPARE(editor.floating({SheetFloating::List {{0, 0}, {}}}, close), nullptr);
        // The formula bar's request to give the grid the keyboard reaches the editor.
        QSignalSpy requested(&editor, &WorkbookEditor::requestChanged);
        // Sends the signal in the formula bar's place, which tests the connection to the editor
        // without real key presses.
        Q_EMIT editor.findChild<SheetFormulaBar *>()->gridRequested(SheetGridRequest::focus);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(editor.request(), SheetGridRequest::focus);
    }

    // One row per access, with what it shows: the share and sort buttons, the badge and the save
    // state.
    void theAccessShapesTheEditor_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("sort");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("state");
        QTest::newRow("owner") << "owner" << true << true << "Owner" << "All changes saved";
        QTest::newRow("edit") << "edit" << false << true << "Can edit" << "All changes saved";
        QTest::newRow("view") << "view" << false << false << "Can view" << "View only";
        // An access the editor does not know is handled like "edit", with an empty badge. Just
        // "view" takes the editing parts away, and just "owner" adds sharing.
        QTest::newRow("unknown") << "guest" << false << true << "" << "All changes saved";
    }
    void theAccessShapesTheEditor()
    {
        QFETCH(QString, access);
        QFETCH(bool, share);
        QFETCH(bool, sort);
        QFETCH(QString, badge);
        QFETCH(QString, state);
        WorkbookRig rig(workbook({}, access));
        WorkbookEditor editor(*rig.book);
        QCOMPARE(shownIn(&editor, "panel-share"), share);
        QCOMPARE(shownIn(&editor, "panel-sort"), sort);
        // These five buttons are there for each access in the table, viewers included.
        for (const char *always : {"panel-versions", "panel-csv", "panel-find", "panel-validation", "panel-conditional"})
            QVERIFY(shownIn(&editor, always));
        // Replacing has no button of its own, whatever the access.
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("panel-replace")));
        QCOMPARE(labelText(&editor, "accessBadge"), badge);
        QCOMPARE(labelText(&editor, "saveState"), state);
        const bool viewer = access == QLatin1StringView("view");
        // The name is either a field to edit or a plain title, so exactly one of the two shows.
        QCOMPARE(shownIn(&editor, "workbookName"), !viewer);
        QCOMPARE(shownIn(&editor, "workbookTitle"), viewer);
        if (viewer)
            QCOMPARE(labelText(&editor, "workbookTitle"), QStringLiteral("Plan"));
        QVERIFY(editor.grid()->minimumHeight() >= 320);
    }

    void theSaveStateFollowsTheStore()
    {
        WorkbookRig rig;
        WorkbookEditor editor(*rig.book);
        rig.type(0, 0, QStringLiteral("1"));
        // Read without a wait in between, so the label has to change along with the write and not
        // on a later turn of the event loop.
        QCOMPARE(labelText(&editor, "saveState"), QStringLiteral("Unsaved changes"));
    }

    // The field keeps the first 120 characters typed; Return sends the draft and shows the
    // stored name at once; a blank name or the stored one sends nothing.
    void renamingFromTheHeader()
    {
        WorkbookRig rig;
        // Stands in for the server: it refuses one name with status 422 and answers any other with
        // the name it was sent.
        rig.transport->handler = [](const HTTPRequest &request) {
            const QString name = JSON::parse(*request.body).toObject().value("name").toString();
            return name == QLatin1StringView("Refused") ? failure(422, QStringLiteral("That name is taken."))
                                                        : renamed(name);
        };
        WorkbookEditor editor(*rig.book);
        auto *field = editor.findChild<QLineEdit *>(QStringLiteral("workbookName"));
        QCOMPARE(field->text(), QStringLiteral("Plan"));
        field->clear();
        QTest::keyClicks(field, QString(130, u'x'));
        // 130 characters are typed and 120 kept, and the draft has to be cut in the same way as
        // the field, since the draft is what gets sent.
        QCOMPARE(editor.header()->nameDraft()->size(), 120);
        QCOMPARE(field->text(), QString(120, u'x'));

        // For both names Return drops the draft and puts the stored name back into the field.
        for (const QString &unsent : {QStringLiteral("   "), QStringLiteral("Plan")}) {
            field->clear();
            QTest::keyClicks(field, unsent);
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(field->text(), QStringLiteral("Plan"));
            QCOMPARE(editor.header()->nameDraft(), std::nullopt);
        }
        // A request could go out on a later turn of the event loop. Waiting briefly gives it the
        // chance before the count of 0 is checked.
        QTest::qWait(10);
        QCOMPARE(rig.transport->requests.size(), 0);

        field->clear();
        QTest::keyClicks(field, QStringLiteral("Refused"));
        QTest::keyClick(field, Qt::Key_Return);
        // The stored name is back before the answer has arrived; the refusal is waited for on the
        // next line.
        QCOMPARE(field->text(), QStringLiteral("Plan"));
        QVERIFY(QTest::qWaitFor([&] { return rig.book->sheetError().has_value(); }));
        QCOMPARE(bannerText(&editor, "sheetErrorBanner"), QStringLiteral("That name is taken."));
        // While the tabs' naming row is open the error shows there instead.
        editor.setNaming(QStringLiteral("add"));
        // The banner is merely hidden while the naming row is open. The error stays in the store
        // and the banner returns when the row closes.
        QCOMPARE(bannerText(&editor, "sheetErrorBanner"), QString());
        editor.setNaming(std::nullopt);
        editor.findChild<QWidget *>(QStringLiteral("sheetErrorBanner"))->findChild<QPushButton *>()->click();
        QCOMPARE(rig.book->sheetError(), std::nullopt);
        QCOMPARE(bannerText(&editor, "sheetErrorBanner"), QString());

        field->clear();
        QTest::keyClicks(field, QStringLiteral(" Forecast "));
        QTest::keyClick(field, Qt::Key_Return);
        // The handler echoes the name it gets, so the spaces around it were removed before
        // sending.
        QVERIFY(QTest::qWaitFor([&] { return field->text() == QLatin1StringView("Forecast"); }));
        QCOMPARE(rig.book->meta().name, QStringLiteral("Forecast"));
    }

    // Two renames in flight: the newer answer arrives first; the older one, arriving later,
    // does not bring its name back.
    void aLateRenameAnswerIsDropped_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older succeeds late") << false;
        QTest::newRow("older fails late") << true;
    }
    // Covers both ways the older answer can end, as a late success and a late failure go down
    // different paths.
    void aLateRenameAnswerIsDropped()
    {
        QFETCH(bool, olderFails);
        WorkbookRig rig;
        const auto nameOf = [](const HTTPRequest &request) {
            return JSON::parse(*request.body).toObject().value("name").toString();
        };
        // Keeps back the answer to the older rename alone, so the newer one overtakes it.
        rig.transport->hold = [&](const HTTPRequest &request) { return nameOf(request) == QLatin1StringView("Older"); };
        rig.transport->handler = [&](const HTTPRequest &request) {
            const QString name = nameOf(request);
            return olderFails && name == QLatin1StringView("Older") ? failure(500, QStringLiteral("Late failure."))
                                                                      : renamed(name);
        };
        // A QCoro task runs until its first wait when it is called, so the older request is under
        // way before the newer one starts.
        QCoro::Task<> older = rig.book->renameWorkbook(QStringLiteral("Older"));
        QCoro::Task<> newer = rig.book->renameWorkbook(QStringLiteral("Newer"));
        QVERIFY(QTest::qWaitFor([&] { return newer.isReady(); }));
        QCOMPARE(rig.book->meta().name, QStringLiteral("Newer"));
        // Lifted before the release, so that nothing is held back again.
        rig.transport->hold = {};
        rig.transport->release();
        QVERIFY(QTest::qWaitFor([&] { return older.isReady(); }));
        QCOMPARE(rig.book->meta().name, QStringLiteral("Newer"));
        // A late failure is dropped just like a late success: the user has moved on to a newer
        // name that was accepted.
        QCOMPARE(rig.book->sheetError(), std::nullopt);
    }

    // Covers the singular, the plural and a count large enough to be grouped.
    void theMergeQuestionCountsTheLoss_data()
    {
        QTest::addColumn<qint64>("lost");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << qint64(1) << "Merging keeps only the top-left value. 1 other value will be deleted.";
        QTest::newRow("two") << qint64(2) << "Merging keeps only the top-left value. 2 other values will be deleted.";
        QTest::newRow("grouped") << qint64(1234)
                                 << "Merging keeps only the top-left value. 1,234 other values will be deleted.";
    }
    void theMergeQuestionCountsTheLoss()
    {
        QFETCH(qint64, lost);
        QFETCH(QString, text);
        // A QLocale made without arguments copies the current default. It is put back before the
        // comparison, because a failing QCOMPARE leaves the function at once and would skip the
        // restore.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString made = SheetBanners::mergeText(lost);
        QLocale::setDefault(before);
        QCOMPARE(made, text);
    }

    // A merge that would delete a value waits in its banner: "Cancel" drops it, "Merge anyway"
    // merges.
    void theMergeBannerAnswersTheQuestion()
    {
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, "a"), cellDTO(s1, 0, 1, "b")}));
        WorkbookEditor editor(*rig.book);
        // Selects A1:B1. Both cells hold a value, so merging them would delete "b".
        select(*rig.book, 0, 0, 0, 1);
        rig.book->merge(QStringLiteral("all"));
        QCOMPARE(bannerText(&editor, "mergeBanner"),
                 QStringLiteral("Merging keeps only the top-left value. 1 other value will be deleted."));
        editor.findChild<QPushButton *>(QStringLiteral("mergeCancel"))->click();
        // Cancelling clears the question in the store, and the banner follows from that.
        QCOMPARE(rig.book->mergeAsk(), std::nullopt);
        QCOMPARE(bannerText(&editor, "mergeBanner"), QString());
        QVERIFY(rig.book->sheet().merges.isEmpty());

        // The selection is unchanged, so the same question is asked a second time.
        rig.book->merge(QStringLiteral("all"));
        editor.findChild<QPushButton *>(QStringLiteral("mergeAnyway"))->click();
        QCOMPARE(rig.book->mergeAsk(), std::nullopt);
        QCOMPARE(rig.book->sheet().merges.size(), 1);
        // The value the question warned about is gone from B1.
        QCOMPARE(inputAt(*rig.book, 0, 1), QString());
    }

    void noticesAndErrorsStayUntilDismissed()
    {
        WorkbookRig rig;
        WorkbookEditor editor(*rig.book);
        // Notice and error are held apart in the store and have a banner each, so both can show at
        // once.
        rig.book->setNotice(QStringLiteral("Saved elsewhere."));
        rig.book->setError(QStringLiteral("Too many cells."));
        QCOMPARE(bannerText(&editor, "noticeBanner"), QStringLiteral("Saved elsewhere."));
        QCOMPARE(bannerText(&editor, "errorBanner"), QStringLiteral("Too many cells."));
        editor.findChild<QWidget *>(QStringLiteral("errorBanner"))->findChild<QPushButton *>()->click();
        // Dismissing the banner clears the error in the store, and the notice next to it stays.
        QCOMPARE(rig.book->error(), std::nullopt);
        QCOMPARE(bannerText(&editor, "noticeBanner"), QStringLiteral("Saved elsewhere."));
    }

    // A size applies to at most 501 lines from the first, as one undo step; the current size
    // of a line without one of its own is the default.
    void aSizeAppliesToManyLines()
    {
        WorkbookRig rig;
        SheetWorkbook &book = *rig.book;
        QCOMPARE(book.lineSize(SheetWorkbook::Axis::col, 3), 100);
        QCOMPARE(book.lineSize(SheetWorkbook::Axis::row, 3), 28);
        // Asks for 1,000 rows. The lines from 0 to 500 get the height, which makes 501, and the
        // rest are left without one.
        book.resizeLines(SheetWorkbook::Axis::row, 0, 999, 40);
        QCOMPARE(book.sheet().rowHeights.size(), 501);
        QCOMPARE(book.sheet().rowHeights.value("500"), 40);
        QVERIFY(!book.sheet().rowHeights.contains("501"));
        // One undo takes back the heights of all these rows together.
        QCOMPARE(book.undoStack().size(), 1);
        QCOMPARE(book.lineSize(SheetWorkbook::Axis::row, 3), 40);

        book.resizeLines(SheetWorkbook::Axis::col, 2, 4, 80);
        // Both ends of the range are included: 2 to 4 sets three columns.
        QCOMPARE(book.sheet().colWidths, (SheetMap<qint64>(QMap<QString, qint64> {{"2", 80}, {"3", 80}, {"4", 80}})));
        QCOMPARE(book.undoStack().size(), 2);
    }

    // The store polls while its window is shown, not minimised and exposed.
    void theStoreSeesWhetherItsWindowIsSeen()
    {
        WorkbookRig rig;
        // Declared after the rig, so the window and the editor inside it are destroyed while the
        // workbook they use still exists.
        QWidget window;
        // The window is the parent and deletes the editor, so no delete is needed here.
        auto *editor = new WorkbookEditor(*rig.book, &window);
        QVERIFY(!rig.book->visible());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Exposure is reported by the window system and reaches the store later, so each change of
        // state is waited for instead of being checked at once.
        QVERIFY(QTest::qWaitFor([&] { return rig.book->visible(); }));
        window.showMinimized();
        QVERIFY(QTest::qWaitFor([&] { return !rig.book->visible(); }));
        window.showNormal();
        QVERIFY(QTest::qWaitFor([&] { return rig.book->visible(); }));
        window.hide();
        QVERIFY(QTest::qWaitFor([&] { return !rig.book->visible(); }));
        // Asks the helper directly as well, to show that it agrees with what the store was told.
        QVERIFY(!SheetVisibility::seen(editor));
    }
};

IVRA_TEST(TestWorkbookEditor)
#include "tst_workbookeditor.moc"
