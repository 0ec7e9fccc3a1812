/*
 * Checks how a workbook applies metadata patches to its sheets, records them for undo, sends them
 * and takes them back on refusal, and how changes to the sheet list and the workbook's name reach
 * the server. Most cases build a WorkbookRig, let a SheetsServer answer for its transport, act on
 * rig.book, and compare the model with the requests the transport kept. The server's refuse and
 * offlineSaves and the transport's hold and release steer how and when answers arrive.
 * SheetMetaSends is also driven alone, without a workbook, to trace how queued patches hand on
 * restoring values.
 */
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "CapturedOutput.h"
#include "SheetsServer.h"
#include "service/APIError.h"
#include "sheets/SheetMetaSends.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using TestSupport::awaitTask;

// Lets the data table carry whole patches in its columns, which QFETCH reads back through the
// meta-type system.
Q_DECLARE_METATYPE(MetaPatch)

namespace {


// The request must have a body, as the optional is dereferenced unchecked; the bodiless DELETE is
// therefore checked without this helper.
QJsonObject bodyOf(const HTTPRequest &request)
{
    return JSON::parse(*request.body).toObject();
}

// Keys are column indexes from zero, written as text. The patch's other fields stay unset, so
// applying it changes nothing but these widths.
MetaPatch widths(const SheetMap<qint64> &sizes)
{
    MetaPatch patch;
    patch.colWidths = sizes;
    return patch;
}

// The range is first row, first column, last row, last column, counted from zero: {1, 1, 5, 1} is
// B2:B6.
SheetFilter filterOn(const SheetRange &range)
{
    SheetFilter filter;
    filter.range = range;
    return filter;
}

} // namespace

// Sheet operations: metadata patches and what they restore, the sheet list, the workbook's name,
// and row and column changes on the server.
class TestSheetSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set again before each test function and each data row, with cleanup() going back to the C
    // locale, so results don't depend on the machine's settings.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void metaPatchRecordsWhatItReplaces_data()
    {
        QTest::addColumn<MetaPatch>("patch");
        QTest::addColumn<MetaPatch>("before");
        MetaPatch named;
        named.name = QStringLiteral("Other");
        MetaPatch unfilter;
        // The field is an optional inside an optional: an outer value holding an empty inner one
        // means "remove the filter", while an unset outer one means "leave the filter alone".
        unfilter.filter = std::optional<SheetFilter>();
        MetaPatch filtered;
        filtered.filter = filterOn({0, 0, 9, 2});
        MetaPatch filterBack;
        filterBack.filter = filterOn({1, 1, 5, 1});
        MetaPatch noFilter;
        noFilter.filter = std::optional<SheetFilter>();
        MetaPatch heights;
        heights.rowHeights = SheetMap<qint64> {{"2", 40}, {"7", 50}};
        MetaPatch oldHeights;
        // Row 2 goes back to its stored 33; row 7 had no stored height, so its restoring value is
        // the default, 28.
        oldHeights.rowHeights = SheetMap<qint64> {{"2", 33}, {"7", 28}};
        MetaPatch frozen;
        frozen.frozenRows = 2;
        MetaPatch unfrozen;
        unfrozen.frozenRows = 1;

        // s1 has column 1 at 120, row 2 at 33, one frozen row and a filter on B2:B6; s2 none.
        QTest::newRow("width never stored") << widths({{"3", 150}}) << widths({{"3", 100}});
        QTest::newRow("width stored") << widths({{"1", 90}}) << widths({{"1", 120}});
        QTest::newRow("heights") << heights << oldHeights;
        // A name change is recorded, but its restoring patch is empty, so the earlier name isn't
        // kept in it.
        QTest::newRow("name only") << named << MetaPatch();
        QTest::newRow("filter removed") << unfilter << filterBack;
        QTest::newRow("frozen rows") << frozen << unfrozen;
        // The test picks its sheet by the tag's ending, so "s2" at the end of this tag is
        // significant.
        QTest::newRow("filter set on s2") << filtered << noFilter;
    }
    void metaPatchRecordsWhatItReplaces()
    {
        QFETCH(MetaPatch, patch);
        QFETCH(MetaPatch, before);
        WorkbookDTO dto = workbook();
        SheetMeta &budget = dto.workbook.sheets[0];
        budget.colWidths = SheetMap<qint64> {{"1", 120}};
        budget.rowHeights = SheetMap<qint64> {{"2", 33}};
        budget.frozenRows = 1;
        budget.filter = filterOn({1, 1, 5, 1});
        WorkbookRig rig(dto);
        SheetsServer server;
        server.serve(rig);
        const QString sheetId = QString::fromLatin1(QTest::currentDataTag()).endsWith("s2") ? s2 : s1;
        // Copied before the patch is applied, because the comparison below needs the sheet's
        // earlier state. The active sheet comes from the model, the other from the loaded data.
        const SheetMeta old = rig.book->sheet().id == sheetId ? rig.book->sheet() : dto.workbook.sheets[1];
        const qint64 version = rig.book->version();

        rig.book->setSheetMeta(sheetId, patch, true);
        // Applied at once, recorded with its restoring patch, then sent.
        QCOMPARE(rig.book->version(), version + 1);
        QCOMPARE(rig.book->meta().sheets[sheetId == s1 ? 0 : 1], patch.applied(old));
        QVERIFY(lastMeta(*rig.book));
        QCOMPARE(lastMeta(*rig.book)->before, before);
        QCOMPARE(lastMeta(*rig.book)->after, patch);
        // Sending happens after setSheetMeta has returned, so the request is waited for, unlike
        // the local changes above.
        QTRY_COMPARE(rig.sent("PATCH", "/sheets/workbooks/w1/sheets/" + sheetId).size(), 1);
        QCOMPARE(JSON::parse(*rig.sent("PATCH", "/sheets/" + sheetId).first().body), patch.body().toJson());
        // Not recorded: the history stays as it is.
        rig.book->setSheetMeta(sheetId, before, false);
        QCOMPARE(rig.book->undoStack().size(), 1);
    }

    void metaPatchIsRefusedForViewersAndUnknownSheets()
    {
        WorkbookRig viewer(workbook({}, QStringLiteral("view")));
        viewer.book->setSheetMeta(s1, widths({{"0", 50}}), true);
        viewer.book->setSheetMeta(QStringLiteral("gone"), widths({{"0", 50}}), true);
        WorkbookRig rig;
        rig.book->setSheetMeta(QStringLiteral("gone"), widths({{"0", 50}}), true);
        // Gives a request sent by mistake time to show up before the lists are checked for being
        // empty.
        QTest::qWait(10);
        QCOMPARE(viewer.book->sheet().colWidths, SheetMap<qint64>());
        QVERIFY(viewer.book->undoStack().isEmpty() && rig.book->undoStack().isEmpty());
        QVERIFY(viewer.transport->requests.isEmpty() && rig.transport->requests.isEmpty());
    }

    // A patch the server never got is undone with its reason; the next pull does not take it
    // back unseen.
    void metaPatchThatCannotBeSentIsUndone()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        // Only patches are refused; saves and pulls would still be answered.
        server.refuse = [](const HTTPRequest &request) { return request.method == "PATCH"; };
        rig.book->setSheetMeta(s1, widths({{"0", 50}}), true);
        // The new width is visible at once, before the refusal arrives and undoes it.
        QCOMPARE(rig.book->sheet().colWidths.value("0"), 50);
        QTRY_COMPARE(rig.book->sheetError(), QStringLiteral("Refused."));
        // The width it never stored comes back as the default.
        QCOMPARE(rig.book->sheet().colWidths, (SheetMap<qint64> {{"0", 100}}));
        // No pull follows a refusal.
        QCOMPARE(rig.transport->count("/changes"), 0);

        // A save that fails first keeps the patch from going out at all.
        server.offlineSaves = true;
        // Clears the first refusal's message; otherwise the wait below would end at once on the
        // old error.
        rig.book->setSheetError(std::nullopt);
        // Leaves an unsaved cell edit, whose save has to go out ahead of the patch and fails.
        rig.type(0, 0, "x");
        rig.book->setSheetMeta(s1, widths({{"0", 70}}), true);
        QTRY_VERIFY(rig.book->sheetError());
        QCOMPARE(rig.book->sheetError(), QStringLiteral("The change to the sheet could not be saved, so it was undone."));
        QCOMPARE(rig.book->sheet().colWidths, (SheetMap<qint64> {{"0", 100}}));
        // Still the one PATCH from the first half: the second patch was undone without being sent.
        QCOMPARE(rig.sent("PATCH", "/sheets/s1").size(), 1);
    }

    void metaPatchOnItsWaySurvivesAPull()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        // A pull already under way brings the server's sheets without the change.
        rig.transport->hold = [](const HTTPRequest &request) { return isPull(request); };
        QCoro::Task<> pull = rig.book->sync();
        QTRY_COMPARE(rig.transport->held(), 1);
        // Made while the pull's answer is held, so that answer can't contain the new width; the
        // model has to lay the unsent patch over it.
        rig.book->setSheetMeta(s1, widths({{"0", 50}}), true);
        // Switched before the release, so the pull goes through and the patch waiting behind it is
        // held in turn.
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "PATCH"; };
        rig.transport->release();
        awaitTask(pull);
        QCOMPARE(rig.book->sheet().colWidths.value("0"), 50);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        // One pull was the held one; the other follows the patch once it has been answered.
        QTRY_COMPARE(rig.transport->count("/changes"), 2);
        QCOMPARE(rig.book->sheetError(), std::nullopt);
    }

    // Of two unsent patches of one column, the later takes over the earlier's restoring value.
    void unsentPatchesHandOnTheirRestoringValues()
    {
        SheetMetaSends sends;
        MetaPatch frozen;
        frozen.frozenRows = 3;
        MetaPatch unfrozen;
        unfrozen.frozenRows = 0;
        MetaPatch first = widths({{"0", 50}, {"1", 60}});
        first.frozenRows = 2;
        MetaPatch firstBefore = widths({{"0", 100}, {"1", 100}});
        firstBefore.frozenRows = 0;
        const quint64 a = sends.add(s1, first, firstBefore);
        // Its restoring value is 50, the width that the first patch set and the server has not
        // confirmed.
        const quint64 b = sends.add(s1, widths({{"0", 80}}), widths({{"0", 50}}));
        const quint64 c = sends.add(s2, frozen, unfrozen);
        // Column 0 shows the later patch's 80, column 1 the first patch's 60; the patch for s2
        // plays no part.
        QCOMPARE(sends.over({sheetMeta(s1, "Budget")}).first().colWidths, (SheetMap<qint64> {{"0", 80}, {"1", 60}}));

        // Column 0 is missing here because b still covers it with 80. When a fails, b takes over
        // a's 100 in place of its own 50.
        MetaPatch undoA = widths({{"1", 100}});
        undoA.frozenRows = 0;
        QCOMPARE(sends.failed(a), undoA);
        // b now restores what the server holds.
        QCOMPARE(sends.failed(b), widths({{"0", 100}}));
        // A patch that was sent leaves the queue just as a failed one does, so nothing remains
        // after the third.
        sends.sent(c);
        QVERIFY(sends.isEmpty());
    }

    void sheetListOperations()
    {
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        // The name goes as given; the reply's last sheet becomes the active one.
        QVERIFY(awaitTask(rig.book->addSheet(QStringLiteral(" Q3 "))));
        QCOMPARE(bodyOf(rig.sent("POST", "/sheets/workbooks/w1/sheets").first()), (QJsonObject {{"name", " Q3 "}}));
        QCOMPARE(rig.book->activeId(), QStringLiteral("n1"));
        QCOMPARE(rig.book->meta().sheets.size(), 3);

        // Renaming and deleting take no sheet id and act on the active sheet, here the n1 just
        // added.
        QVERIFY(awaitTask(rig.book->renameSheet(QStringLiteral("Plan B"))));
        QCOMPARE(bodyOf(rig.sent("PATCH", "/sheets/n1").first()), (QJsonObject {{"name", "Plan B"}}));
        QCOMPARE(rig.book->sheet().name, QStringLiteral("Plan B"));

        awaitTask(rig.book->deleteSheet());
        QCOMPARE(rig.sent("DELETE", "/sheets/workbooks/w1/sheets/n1").size(), 1);
        QVERIFY(!rig.sent("DELETE", "/sheets/n1").first().body);
        QCOMPARE(rig.book->activeId(), s1);
        QCOMPARE(rig.book->meta().sheets.size(), 2);

        server.refuse = [](const HTTPRequest &) { return true; };
        // Counted before the refused calls, to show that neither of them is followed by a pull.
        const int pulls = rig.transport->count("/changes");
        QVERIFY(!awaitTask(rig.book->renameSheet(QStringLiteral("X"))));
        QCOMPARE(rig.book->sheetError(), QStringLiteral("Refused."));
        QVERIFY(!awaitTask(rig.book->addSheet(QStringLiteral("Y"))));
        QCOMPARE(rig.transport->count("/changes"), pulls);
    }

    void renameWorkbook_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // empty: nothing is sent
        QTest::newRow("trimmed") << " \tBudget 2025\n " << "Budget 2025";
        QTest::newRow("same name") << " Plan\n" << "";
        QTest::newRow("blanks") << " \n\t" << "";
    }
    void renameWorkbook()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        WorkbookRig rig;
        SheetsServer server;
        server.serve(rig);
        // An earlier error, there to show that a successful rename clears it.
        rig.book->setSheetError(QStringLiteral("old"));
        awaitTask(rig.book->renameWorkbook(typed));
        const QList<HTTPRequest> requests = rig.sent("PATCH", "/sheets/workbooks/w1");
        if (sent.isEmpty()) {
            // A name that is blank or unchanged after trimming sends nothing at all: " Plan\n"
            // becomes "Plan", the name the workbook already has.
            QVERIFY(rig.transport->requests.isEmpty());
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(bodyOf(requests.first()), (QJsonObject {{"name", sent}}));
        QCOMPARE(rig.book->meta().name, sent);
        QCOMPARE(rig.book->sheetError(), std::nullopt);
        // Outside the operation chain: no save or pull around it.
        QCOMPARE(rig.transport->requests.size(), 1);

        server.refuse = [](const HTTPRequest &) { return true; };
        awaitTask(rig.book->renameWorkbook(QStringLiteral("Other")));
        // The refused name is not taken over; the workbook keeps the last accepted one and shows
        // the server's reason.
        QCOMPARE(rig.book->meta().name, sent);
        QCOMPARE(rig.book->sheetError(), QStringLiteral("Refused."));
    }
};

IVRA_TEST(TestSheetSheets)
#include "tst_sheetsheets.moc"
