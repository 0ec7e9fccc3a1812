// The sheet tabs: which buttons each access and sheet count shows, adding, renaming (always the
// sheet active at the time) and deleting through the store, the naming row's failures and where
// the store's sheet error shows, and a press on the active tab.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "SheetsServer.h"
#include "WorkbookRig.h"
#include "sheets/SheetTabs.h"
#include "sheets/WorkbookEditor.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"

using namespace SheetTests;

namespace {

// The widgets are never shown on screen, where isVisible() would be false for all of them.
// isVisibleTo() tells whether the widget would show if root did. A name that is not found counts
// as not shown, so a mistyped name would satisfy a negative check.
bool tabsShow(const QWidget *root, const QString &name)
{
    const QWidget *widget = root->findChild<QWidget *>(name);
    return widget && widget->isVisibleTo(root);
}

// Returns null for an unknown name, and the callers use the result without checking it.
QPushButton *tabsButton(const QWidget *root, const QString &name)
{
    return root->findChild<QPushButton *>(name);
}

// A star marks the checked tab, so one comparison covers order, names and the active sheet:
// Sheet1, Sheet2* means the second is active.
QStringList tabTitles(const SheetTabs &tabs)
{
    QStringList titles;
    for (const QPushButton *tab : tabs.tabs())
        titles.append(tab->text() + (tab->isChecked() ? QStringLiteral("*") : QString()));
    return titles;
}

// The sheets that workbook() brings are replaced by count new ones, numbered from 1 in both id and
// name: s1 is Sheet1, s2 is Sheet2.
WorkbookDTO sheetsBook(int count, const QString &access = QStringLiteral("owner"))
{
    WorkbookDTO dto = workbook({}, access);
    dto.workbook.sheets.clear();
    for (int i = 1; i <= count; ++i)
        dto.workbook.sheets.append(sheetMeta(QStringLiteral("s%1").arg(i), QStringLiteral("Sheet%1").arg(i)));
    return dto;
}

// An empty result stands for a hidden label, a missing one or one without text.
QString namingErrorText(const SheetTabs &tabs)
{
    const auto *error = tabs.findChild<ErrorText *>(QStringLiteral("namingError"));
    return error && error->isVisibleTo(&tabs) ? error->text() : QString();
}

} // namespace

// Tests that use a plain WorkbookRig start with two sheets, Budget (s1) and Lists (s2), with
// Budget active.
class TestSheetTabs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsFollowAccessAndCount_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("deleting");
        // Even an owner gets no delete button here, since a workbook keeps at least one sheet.
        QTest::newRow("one sheet") << "owner" << 1 << true << false;
        QTest::newRow("two sheets") << "edit" << 2 << true << true;
        QTest::newRow("viewer") << "view" << 2 << false << false;
    }
    void buttonsFollowAccessAndCount()
    {
        QFETCH(QString, access);
        QFETCH(int, sheets);
        QFETCH(bool, editing);
        QFETCH(bool, deleting);
        WorkbookRig rig(sheetsBook(sheets, access));
        SheetTabs tabs(*rig.book);
        QCOMPARE(tabTitles(tabs).size(), sheets);
        QCOMPARE(tabTitles(tabs).first(), QStringLiteral("Sheet1*"));
        QVERIFY(tabsShow(&tabs, "sheetHelp"));
        QCOMPARE(tabsShow(&tabs, "addSheet"), editing);
        QCOMPARE(tabsShow(&tabs, "renameSheet"), editing);
        QCOMPARE(tabsShow(&tabs, "deleteSheet"), deleting);
        if (editing)
            QCOMPARE(tabsButton(&tabs, "renameSheet")->text(), QStringLiteral("Rename Sheet1"));
        // Everyone can move between sheets.
        if (sheets > 1) {
            // Switching is tried with view access too; only the delete button's label depends on
            // the right to edit.
            tabs.tabs().at(1)->click();
            QCOMPARE(rig.book->activeId(), QStringLiteral("s2"));
            QCOMPARE(tabTitles(tabs), (QStringList {"Sheet1", "Sheet2*"}));
            if (deleting)
                QCOMPARE(tabsButton(&tabs, "deleteSheet")->text(), QStringLiteral("Delete Sheet2"));
        }
    }

    // Add proposes the next number; the returned list shows and its last tab is active.
    void addingASheet()
    {
        WorkbookRig rig(sheetsBook(3));
        SheetsServer server;
        // The server starts from the book's own three sheets, so the list it returns after the
        // addition has four.
        server.meta = rig.book->meta();
        server.serve(rig);
        SheetTabs tabs(*rig.book);
        tabsButton(&tabs, "addSheet")->click();
        QCOMPARE(tabs.naming(), QStringLiteral("add"));
        QCOMPARE(tabs.sheetName(), QStringLiteral("Sheet4"));
        QCOMPARE(tabs.findChild<QLabel *>(QStringLiteral("namingLabel"))->text(), QStringLiteral("New sheet name"));
        QCOMPARE(tabsButton(&tabs, "submitName")->text(), QStringLiteral("Add sheet"));
        // The naming row takes the place of the buttons while it is open; they come back once the
        // name is accepted.
        QVERIFY(!tabsShow(&tabs, "addSheet"));
        QVERIFY(!tabsShow(&tabs, "deleteSheet"));
        QTest::keyClick(tabs.nameField(), Qt::Key_Return);
        // The row closes only after the answer arrives, so the wait has to keep the event loop
        // running.
        QVERIFY(QTest::qWaitFor([&] { return !tabs.naming(); }));
        QCOMPARE(tabTitles(tabs), (QStringList {"Sheet1", "Sheet2", "Sheet3", "Sheet4*"}));
        QVERIFY(tabsShow(&tabs, "addSheet"));
    }

    // Spaces and tabs go; a blank name sends nothing and leaves the row as it was.
    void typedNamesAreTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // empty: nothing sent
        // Only the ends are trimmed; the space inside the name stays.
        QTest::newRow("padded") << " \tQ3 results \t" << "Q3 results";
        QTest::newRow("blank") << "  \t " << "";
    }
    void typedNamesAreTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        SheetTabs tabs(*rig.book);
        tabs.startNaming(QStringLiteral("rename"));
        QCOMPARE(tabs.sheetName(), QStringLiteral("Budget"));
        tabs.setSheetName(typed);
        tabs.submitName();
        if (sent.isEmpty()) {
            // Nothing signals that a request was not sent, so the test gives a wrong one a moment
            // to appear before it looks.
            QTest::qWait(10);
            QVERIFY(rig.sent("PATCH", "/sheets/s1").isEmpty());
            QCOMPARE(tabs.naming(), QStringLiteral("rename"));
            // The field keeps the text exactly as typed, blanks included, rather than the trimmed
            // form.
            QCOMPARE(tabs.sheetName(), typed);
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return !tabs.naming(); }));
        // The body carries the name and nothing else, so a rename cannot touch other sheet
        // settings.
        QCOMPARE(SheetsServer::bodyOf(rig.sent("PATCH", "/sheets/s1").first()), (QJsonObject {{"name", sent}}));
        QCOMPARE(tabTitles(tabs).first(), sent + u'*');
    }

    // The label and the request follow the sheet active when the name is sent.
    void renameFollowsTheActiveSheet()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        SheetTabs tabs(*rig.book);
        tabsButton(&tabs, "renameSheet")->click();
        const auto *label = tabs.findChild<QLabel *>(QStringLiteral("namingLabel"));
        QCOMPARE(label->text(), QStringLiteral("Rename Budget to"));
        // Changing sheets with the row open does not close it. The label turns from Budget to
        // Lists at once, and the request must go to s2, not to the sheet the rename was started
        // on.
        tabs.tabs().at(1)->click();
        QCOMPARE(label->text(), QStringLiteral("Rename Lists to"));
        QCOMPARE(tabs.naming(), QStringLiteral("rename"));
        tabs.setSheetName(QStringLiteral("Plan B"));
        tabsButton(&tabs, "submitName")->click();
        QVERIFY(QTest::qWaitFor([&] { return !tabs.naming(); }));
        QCOMPARE(rig.sent("PATCH", "/sheets/s2").size(), 1);
        QCOMPARE(tabTitles(tabs), (QStringList {"Budget", "Plan B*"}));
    }

    // A refusal keeps the row open with the message in it, not in the banner; after Cancel the
    // banner has it, and the next naming clears it.
    void aRefusalShowsInTheRowThenInTheBanner()
    {
        WorkbookRig rig;
        SheetsServer server;
        // Adding a sheet is a POST, so the addition fails while requests of other kinds still get
        // an answer.
        server.refuse = [](const HTTPRequest &request) { return request.method == "POST"; };
        server.serve(rig);
        // The banner belongs to the editor, not to the tabs, so this test needs the whole editor
        // and takes the tabs from it.
        WorkbookEditor editor(*rig.book);
        SheetTabs &tabs = *editor.tabs();
        const QWidget *banner = editor.findChild<QWidget *>(QStringLiteral("sheetErrorBanner"));
        tabs.startNaming(QStringLiteral("add"));
        QCOMPARE(editor.naming(), QStringLiteral("add"));
        tabs.setSheetName(QStringLiteral("Budget"));
        tabs.submitName();
        // A refused name leaves the row open, so the wait is for the error instead of for the
        // naming to end.
        QVERIFY(QTest::qWaitFor([&] { return rig.book->sheetError().has_value(); }));
        QCOMPARE(tabs.naming(), QStringLiteral("add"));
        QCOMPARE(tabs.sheetName(), QStringLiteral("Budget"));
        QCOMPARE(namingErrorText(tabs), QStringLiteral("Refused."));
        // The same store error has one place at a time: in the row while it is open, in the banner
        // once it is closed.
        QVERIFY(!banner->isVisibleTo(&editor));

        tabsButton(&tabs, "cancelNaming")->click();
        QCOMPARE(editor.naming(), std::nullopt);
        QVERIFY(banner->isVisibleTo(&editor));
        // Cancel only closes the row; the single POST is the refused one.
        QCOMPARE(rig.sent("POST", "/sheets").size(), 1);

        tabs.startNaming(QStringLiteral("rename"));
        // Opening the row clears the store's error, so the old refusal of an addition does not
        // show beside a rename.
        QCOMPARE(rig.book->sheetError(), std::nullopt);
        QCOMPARE(namingErrorText(tabs), QString());
    }

    // Pressing the tab already shown commits the open edit and goes back to the first cell.
    void pressingTheActiveTabCommitsAndResets()
    {
        WorkbookRig rig;
        SheetTabs tabs(*rig.book);
        // The edit is opened away from the first cell, on row 4, column 2. The commit has to come
        // before the selection moves to (0, 0), and finding 17 on row 4 shows that the value went
        // to the cell it was typed for.
        select(*rig.book, 4, 2, 4, 2);
        rig.book->beginEditing(QStringLiteral("17"), QStringLiteral("cell"));
        tabs.tabs().first()->click();
        QCOMPARE(inputAt(*rig.book, 4, 2), QStringLiteral("17"));
        QCOMPARE(rig.book->editing(), std::nullopt);
        QCOMPARE(rig.book->anchor(), (SheetPos {0, 0}));
        QCOMPARE(rig.book->rawActive(), (SheetPos {0, 0}));
        QCOMPARE(tabTitles(tabs), (QStringList {"Budget*", "Lists"}));
    }

    // Deleting asks first, then deletes the active sheet through the store.
    void deletingAsksFirst()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        SheetTabs tabs(*rig.book);
        tabs.tabs().at(1)->click();
        auto *remove = tabs.findChild<ConfirmingButton *>(QStringLiteral("deleteSheet"));
        // The click returns with the question still open, so the test can look at the box and
        // check that no request has gone out yet.
        remove->click();
        QMessageBox *box = remove->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete Lists?"));
        QVERIFY(rig.sent("DELETE", "/sheets/s2").isEmpty());
        // The confirming button is found by its text; a changed label would leave the box
        // unanswered and the wait below would run out.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1StringView("Delete sheet"))
                button->click();
        }
        QVERIFY(QTest::qWaitFor([&] { return tabs.tabs().size() == 1; }));
        QCOMPARE(rig.sent("DELETE", "/sheets/s2").size(), 1);
        QCOMPARE(tabTitles(tabs), (QStringList {"Budget*"}));
        // One sheet is left, so the delete button goes away, as in the one-sheet row of
        // buttonsFollowAccessAndCount_data().
        QVERIFY(!tabsShow(&tabs, "deleteSheet"));
    }
};

IVRA_TEST(TestSheetTabs)
#include "tst_sheettabs.moc"
