// The CSV and XLSX panel over a fake server and answered file dialogs: the CSV out with its
// byte-order mark and a plain file name, the CSV in with its size limit, confirmation and notice,
// the .xlsx out and in, what a viewer sees, and failures (unsaved edits, files that cannot be
// written or read) shown in the panel.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include "SheetsServer.h"
#include "WorkbookRig.h"
#include "service/HTTPTransport.h"
#include "sheets/SheetFilesPanel.h"
#include "support/TestMain.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/SuiteFiles.h"

using namespace SheetTests;

namespace {

// Answers the file dialogs: the open dialog gives `open`, the save dialog `save`; both record
// what they were asked.
struct FilesDialogs {
    // An empty optional stands for a cancelled dialog, so a fresh object cancels both dialogs
    // until a test sets an answer.
    std::optional<QString> open;
    std::optional<QString> save;
    // One entry is added per dialog shown, so the list sizes tell how often each dialog opened; an
    // empty list proves that none did.
    QList<QStringList> openFilters;
    QStringList proposedNames;

    // The dialogs are shared by the whole program, so the ones in force are saved before the
    // answering ones are set. The lambdas capture `this`, which ties them to this object's address
    // and lifetime.
    FilesDialogs() : m_before(SuiteFiles::dialogs())
    {
        SuiteFiles::Dialogs dialogs;
        // `open` is read when the dialog is asked, not when the lambda is made, so a test can
        // change or reset the answer between two picks.
        dialogs.chooseFileToOpen = [this](QWidget *, const QStringList &filters) {
            openFilters.append(filters);
            return open;
        };
        dialogs.chooseSaveLocation = [this](QWidget *, const QString &name) {
            proposedNames.append(name);
            return save;
        };
        SuiteFiles::setDialogs(dialogs);
    }
    // Without this the shared dialogs would keep lambdas that point to a destroyed object, and the
    // next test to open a dialog would call them.
    ~FilesDialogs() { SuiteFiles::setDialogs(m_before); }
    // A copy's dialogs would still record into the first object, and both destructors would set
    // the dialogs back. Declaring this constructor also keeps the compiler from making a move
    // constructor.
    FilesDialogs(const FilesDialogs &) = delete;

private:
    // Filled in the constructor's initializer list, which runs before the body replaces the
    // dialogs.
    SuiteFiles::Dialogs m_before;
};

// Looks at the path alone, so a query such as the export's time zone does not matter. The method
// is not looked at either: the export's GET and the import's POST both match.
bool filesIsCsv(const HTTPRequest &request)
{
    return request.url.path().endsWith(QStringLiteral("/csv"));
}

// Builds the export reply as a JSON object with the proposed name and the text. The text goes in
// without a byte-order mark, so a mark found in the saved file was added by the panel.
HTTPReply filesCsvReply(const QString &filename, const QString &csv)
{
    return FakeTransport::data(QJsonDocument(QJsonObject {{"filename", filename}, {"csv", csv}}).toJson());
}

// The panel is never shown on screen here, so isVisible() would be false for every child;
// isVisibleTo() asks whether the child would show if the panel did. A widget that does not exist
// counts as not shown, so a negative check also passes for a name that no widget has.
bool filesShown(const QWidget &panel, const char *name)
{
    const QWidget *widget = panel.findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&panel);
}

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison
// cannot take a missing file for an empty one.
QByteArray filesBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes a file in the temporary folder and returns its path. A negative size keeps the length of
// `bytes`; any other size sets the length after the write, so a file of 5242881 bytes needs no
// content in memory.
QString filesMake(const QTemporaryDir &dir, const QString &name, qint64 size, const QByteArray &bytes = {})
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // The order matters: the file must be open before the write, and the resize comes last because
    // it sets the final length. A failure ends the whole program, since a test without its file
    // would prove nothing.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || (size >= 0 && !file.resize(size)))
        qFatal("cannot make the test file");
    return path;
}

// Confirms the Import button's question.
void filesConfirmImport(SheetFilesPanel &panel)
{
    auto *button = panel.findChild<ConfirmingButton *>(QStringLiteral("importCsv"));
    // A failed check in this helper returns from the helper only; the calling test is marked as
    // failed but runs on. A file must have been chosen before the call, or the button is not there
    // to click.
    QVERIFY(button && button->isVisibleTo(&panel));
    button->click();
    QVERIFY(button->confirmation());
    for (QAbstractButton *choice : button->confirmation()->buttons()) {
        // The choice is found by its text, so a new wording of the button has to be changed here
        // too. The click answers the question, and the search ends with it.
        if (choice->text() == QStringLiteral("Replace sheet")) {
            choice->click();
            return;
        }
    }
    QFAIL("no Replace sheet button");
}

// Expected at the start of each exported file. The import test also puts it at the start of its
// own file, to show that the bytes are sent as they are.
const QByteArray filesBom("\xEF\xBB\xBF");

} // namespace

// Each test that needs a panel declares the rig before it, because the panel is built on the rig's
// workbook and has to be destroyed first. Tests that run through several failures reuse one panel
// on purpose, so that what one operation leaves behind is seen by the next.
class TestSheetFilesPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The import notice groups its digits by the default locale: 12000 reads as "12,000" under
    // en_US. Fixing the locale keeps the expected texts independent of the machine.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The file is offered for import up to 5 MB exactly; one byte more gets the size message; a
    // size that cannot be read still gets the button. A cancelled second pick clears the file.
    void theSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("offered");
        // The limit is 5 * 1024 * 1024 = 5242880 bytes and is itself allowed, so the two rows on
        // either side of it catch a comparison that is off by one.
        QTest::newRow("exactly 5 MB") << qint64(5242880) << true;
        QTest::newRow("one byte more") << qint64(5242881) << false;
        // The size -1 is no file size; it tells the test to name a file that it never creates.
        QTest::newRow("size unreadable") << qint64(-1) << true;
    }
    void theSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, offered);
        QTemporaryDir dir;
        const QString path =
            size >= 0 ? filesMake(dir, QStringLiteral("rates.csv"), size) : dir.filePath(QStringLiteral("gone.csv"));
        WorkbookRig rig;
        FilesDialogs dialogs;
        dialogs.open = path;
        SheetFilesPanel panel(*rig.book);
        // With no file chosen, neither the import button nor the size message may show.
        QVERIFY(!filesShown(panel, "importCsv") && !filesShown(panel, "tooLarge"));
        panel.findChild<QPushButton *>(QStringLiteral("chooseCsv"))->click();
        QCOMPARE(dialogs.openFilters.size(), 1);
        QVERIFY(dialogs.openFilters[0].join(u' ').contains(QStringLiteral("*.csv")));
        // The choice is kept in all three rows, also when the file is too large or missing; only
        // what is offered below it differs.
        QCOMPARE(panel.file(), QUrl::fromLocalFile(path));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("fileName"))->text(), QFileInfo(path).fileName());
        // The button and the size message exclude each other, so both are checked against the same
        // flag, once as it is and once negated.
        QCOMPARE(filesShown(panel, "importCsv"), offered);
        QCOMPARE(filesShown(panel, "tooLarge"), !offered);
        if (offered) {
            auto *button = panel.findChild<ConfirmingButton *>(QStringLiteral("importCsv"));
            button->click();
            QMessageBox *asked = button->confirmation();
            QVERIFY(asked);
            // The question names the active sheet and the bare file name, not the whole path.
            QCOMPARE(asked->text(), QStringLiteral("Replace Budget with %1?").arg(QFileInfo(path).fileName()));
            QCOMPARE(asked->informativeText(), QStringLiteral("Every cell on Budget is replaced, for everyone. "
                                                              "Formatting on this sheet is cleared."));
            // Rejecting closes the question without importing, so the file is still chosen when
            // the next step cancels a second pick.
            asked->reject();
        }

        dialogs.open.reset();
        panel.findChild<QPushButton *>(QStringLiteral("chooseCsv"))->click();
        QCOMPARE(panel.file(), std::nullopt);
        // Widgets passed to deleteLater() go only when the event loop gets to them, and until then
        // findChild() would still find them. Delivering those events by hand makes the following
        // checks see the panel as it ends up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!filesShown(panel, "importCsv") && !filesShown(panel, "tooLarge") && !filesShown(panel, "fileName"));
    }

    // The file begins with the byte-order mark, also when the sheet is empty; the name the server
    // proposes reaches the dialog as a plain file name. The request asks in the system's zone.
    void theExportedFile_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("empty sheet") << "Plan - Budget.csv" << "" << "Plan - Budget.csv";
        QTest::newRow("values") << "Plan - Budget.csv" << "Tea,\"1,5\"\r\nCafé,2" << "Plan - Budget.csv";
        // Only the part after the last separator may reach the dialog, whether the separator is a
        // slash or a backslash.
        QTest::newRow("directories") << "../../.config/autostart/run.csv" << "a" << "run.csv";
        QTest::newRow("backslashes") << "..\\..\\run.csv" << "a" << "run.csv";
        // The last part here is "..", which is no file name, so the fixed name "sheet.csv" is
        // proposed instead.
        QTest::newRow("only dots") << "reports/.." << "a" << "sheet.csv";
    }
    void theExportedFile()
    {
        QFETCH(QString, filename);
        QFETCH(QString, csv);
        QFETCH(QString, proposed);
        QTemporaryDir dir;
        WorkbookRig rig;
        // The handler holds references to the fetched values, which live until the test function
        // returns.
        rig.transport->handler = [&](const HTTPRequest &) { return filesCsvReply(filename, csv); };
        FilesDialogs dialogs;
        dialogs.save = dir.filePath(QStringLiteral("out.csv"));
        SheetFilesPanel panel(*rig.book);
        panel.findChild<QPushButton *>(QStringLiteral("downloadCsv"))->click();
        // The click only starts the export; the dialog opens once the reply is in. The file is
        // compared right after this wait, so the panel has to write it without a further round of
        // waiting after the dialog's answer.
        QVERIFY(QTest::qWaitFor([&] { return !dialogs.proposedNames.isEmpty(); }));
        QCOMPARE(dialogs.proposedNames, QStringList {proposed});
        // The comparison is byte for byte: the text is UTF-8 and its "\r\n" is kept. For the empty
        // sheet the file holds the three bytes of the mark and nothing else.
        QCOMPARE(filesBytes(*dialogs.save), filesBom + csv.toUtf8());
        QCOMPARE(panel.csvProblem(), std::nullopt);
        const QList<HTTPRequest> asked = rig.sent("GET", "/sheets/s1/csv");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].url.path(), QStringLiteral("/api/v1/sheets/workbooks/w1/sheets/s1/csv"));
        // The whole list of query items is compared, so an added parameter fails as well as a
        // missing one.
        QCOMPARE(QUrlQuery(asked[0].url).queryItems(),
                 (QList<std::pair<QString, QString>> {{"timeZone", QString::fromUtf8(QTimeZone::systemTimeZoneId())}}));
    }

    // A refused export shows the server's message; a cancelled save dialog writes nothing; a
    // file that cannot be written is named in the panel.
    void exportFailures()
    {
        QTemporaryDir dir;
        WorkbookRig rig;
        rig.transport->handler = [](const HTTPRequest &) {
            return failure(404, QStringLiteral("The sheet was not found."));
        };
        FilesDialogs dialogs;
        SheetFilesPanel panel(*rig.book);
        // exportCsv() is called directly here and its task kept, while other tests click the
        // button; either way the outcome is read from the panel.
        QCoro::Task<> refused = panel.exportCsv();
        QVERIFY(QTest::qWaitFor([&] { return panel.csvProblem().has_value(); }));
        QCOMPARE(panel.csvProblem(), QStringLiteral("The sheet was not found."));
        QVERIFY(filesShown(panel, "csvProblem"));
        // The dialog is asked only after a good reply, so a refused export must not have opened
        // it.
        QVERIFY(dialogs.proposedNames.isEmpty());

        rig.transport->handler = [](const HTTPRequest &) {
            return filesCsvReply(QStringLiteral("a.csv"), QStringLiteral("1"));
        };
        // `save` is still empty, so the dialog counts as cancelled. That is no failure: the new
        // attempt also clears the message of the refused one.
        QCoro::Task<> cancelled = panel.exportCsv();
        QVERIFY(QTest::qWaitFor([&] { return dialogs.proposedNames.size() == 1; }));
        QCOMPARE(panel.csvProblem(), std::nullopt);
        QVERIFY(!filesShown(panel, "csvProblem"));

        // The folder in the path does not exist, so the file cannot be created. The message was
        // cleared by the attempt before, so the wait below can only be met by this one.
        dialogs.save = dir.filePath(QStringLiteral("missing/folder/a.csv"));
        QCoro::Task<> unwritable = panel.exportCsv();
        QVERIFY(QTest::qWaitFor([&] { return panel.csvProblem().has_value(); }));
        QVERIFY2(!panel.csvProblem()->isEmpty(), "the write's failure is named");
        QVERIFY(filesShown(panel, "csvProblem"));
        QVERIFY(!QFile::exists(*dialogs.save));
    }

    // Confirmed, the file's bytes go out raw as text/csv; the chosen file is dropped, the
    // workbook loads again and the notice counts the cells in the user's grouping.
    void importingACsvFile_data()
    {
        QTest::addColumn<qint64>("cells");
        QTest::addColumn<QString>("notice");
        // One cell takes the singular "cell".
        QTest::newRow("one") << qint64(1)
                             << "Imported 1 cell into Budget. The previous contents are kept as a version.";
        QTest::newRow("grouped") << qint64(12000)
                                 << "Imported 12,000 cells into Budget. The previous contents are kept as a version.";
    }
    void importingACsvFile()
    {
        QFETCH(qint64, cells);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        // The mark and the two kinds of line end are there on purpose: a client that decoded the
        // text or evened out its line ends would send different bytes.
        const QByteArray bytes = filesBom + "Name,Amount\r\nTea,\"1,5\"\n";
        const QString path = filesMake(dir, QStringLiteral("rates.csv"), -1, bytes);
        WorkbookRig rig;
        rig.transport->handler = [&](const HTTPRequest &request) {
            // The import's POST is answered with the cell count alone. Any other request gets a
            // whole workbook, which is what the panel's workbook loads afterwards.
            if (filesIsCsv(request))
                return FakeTransport::data(QByteArray(R"({"cells":)") + QByteArray::number(cells) + '}');
            return workbookReply(workbook({cellDTO(s1, 0, 0, QStringLiteral("Name"))}));
        };
        FilesDialogs dialogs;
        dialogs.open = path;
        SheetFilesPanel panel(*rig.book);
        // The question is answered on the next line without a wait, so the choice has to be
        // complete, with its button built, when chooseCsv() returns.
        panel.chooseCsv();
        filesConfirmImport(panel);
        // The notice is the sign that the import is over; the requests and the panel's state are
        // compared only after it.
        QVERIFY(QTest::qWaitFor([&] { return rig.book->notice().has_value(); }));
        QCOMPARE(rig.book->notice(), notice);
        const QList<HTTPRequest> posted = rig.sent("POST", "/sheets/s1/csv");
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0].body, bytes);
        QCOMPARE(posted[0].header("Content-Type"), QByteArray("text/csv"));
        QVERIFY(!posted[0].url.hasQuery());
        // Exactly one load of the workbook: none would leave the old cells in place, and a second
        // would be wasted.
        QCOMPARE(rig.sent("GET", "/sheets/workbooks/w1").size(), 1);
        // "Name" was not read from the file on this side. It comes from the workbook reply, so it
        // proves that the new cells were taken over.
        QCOMPARE(inputAt(*rig.book, 0, 0), QStringLiteral("Name"));
        QCOMPARE(panel.file(), std::nullopt);
        QCOMPARE(panel.importProblem(), std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!filesShown(panel, "importCsv"));
    }

    // A refused import keeps the file for another try; a file that cannot be read sends nothing.
    void importFailures()
    {
        QTemporaryDir dir;
        // The byte E9 followed by a newline is not valid UTF-8. The refusal itself comes from the
        // handler, which gives the same answer to every request.
        const QString path = filesMake(dir, QStringLiteral("latin1.csv"), -1, "caf\xe9\n");
        WorkbookRig rig;
        const QString refusal = QStringLiteral("The file is not UTF-8 text.");
        rig.transport->handler = [&refusal](const HTTPRequest &) { return failure(400, refusal); };
        SheetFilesPanel panel(*rig.book);
        QCoro::Task<> refused = panel.importCsv(QUrl::fromLocalFile(path));
        QVERIFY(QTest::qWaitFor([&] { return panel.importProblem().has_value(); }));
        QCOMPARE(panel.importProblem(), refusal);
        QVERIFY(filesShown(panel, "importProblem"));

        FilesDialogs dialogs;
        dialogs.open = path;
        panel.chooseCsv();
        // The file goes between the choice and the confirmation, so the choice succeeds and the
        // reading fails.
        QFile::remove(path);
        filesConfirmImport(panel);
        // The first refusal is still shown, so the wait is for a change. A cleared message would
        // meet it too, which is why the next line asks for a value.
        QVERIFY(QTest::qWaitFor([&] { return panel.importProblem() != refusal; }));
        QVERIFY(panel.importProblem().has_value());
        QVERIFY2(panel.importProblem()->startsWith(QStringLiteral("The file could not be read")),
                 qPrintable(*panel.importProblem()));
        // The one POST is the refused import; the unreadable file added none.
        QCOMPARE(rig.sent("POST", "/csv").size(), 1);
        QCOMPARE(panel.file(), QUrl::fromLocalFile(path));
        QVERIFY(rig.book->notice() == std::nullopt);
    }

    void theXlsxName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("offered");
        QTest::newRow("slash") << "Q1/Q2 report" << "Q1 Q2 report.xlsx";
        // With every character dropped no name is left, and "workbook" takes its place, as it does
        // for an empty name.
        QTest::newRow("only asterisks") << "***" << "workbook.xlsx";
        QTest::newRow("spaces around") << " Plan " << "Plan.xlsx";
        QTest::newRow("tabs and a newline") << "\tPlan\nB\t" << "Plan B.xlsx";
        QTest::newRow("letters of any script") << "Résumé_2024-v.2 Ünïcode 東京" << "Résumé_2024-v.2 Ünïcode 東京.xlsx";
        // The six characters between "a" and "b" come out as a single space, not as six.
        QTest::newRow("a run is one space") << "a<>:\"|?b" << "a b.xlsx";
        QTest::newRow("empty") << "" << "workbook.xlsx";
    }
    void theXlsxName()
    {
        QFETCH(QString, name);
        QFETCH(QString, offered);
        // xlsxName() is static, so the rule is tested without a workbook or a panel.
        QCOMPARE(SheetFilesPanel::xlsxName(name), offered);
    }

    // The engine's file goes to the chosen place under the workbook's name; no file from the
    // engine, or one that cannot be written, is named in the panel. A viewer downloads too.
    void downloadingTheXlsx()
    {
        QTemporaryDir dir;
        // The access is "view" for the whole test, so each of the three downloads below is a
        // viewer's.
        WorkbookRig rig(workbook({cellDTO(s1, 0, 0, QStringLiteral("7")), cellDTO(s1, 0, 1, QStringLiteral("=A1*6"))},
                                 QStringLiteral("view")),
                        scriptedEngine());
        FilesDialogs dialogs;
        dialogs.save = dir.filePath(QStringLiteral("Plan.xlsx"));
        SheetFilesPanel panel(*rig.book);
        panel.findChild<QPushButton *>(QStringLiteral("downloadXlsx"))->click();
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(*dialogs.save); }));
        QCOMPARE(dialogs.proposedNames, QStringList {QStringLiteral("Plan.xlsx")});
        // An .xlsx file is a ZIP archive, and those start with the letters PK.
        QVERIFY(filesBytes(*dialogs.save).startsWith("PK"));
        QCOMPARE(panel.xlsxProblem(), std::nullopt);

        // Makes the engine throw when it is asked for the file. The normal answer is put back
        // below, before the next download needs it.
        answerEngine(QStringLiteral("book.xlsx"), QStringLiteral("throw"));
        QCoro::Task<> nothing = panel.downloadXlsx();
        QVERIFY(QTest::qWaitFor([&] { return panel.xlsxProblem().has_value(); }));
        answerEngine(QStringLiteral("book.xlsx"), QString());
        QCOMPARE(panel.xlsxProblem(), QStringLiteral("Something went wrong. Try again."));
        // Without a file there is nothing to save, so the count stays at the one dialog of the
        // first download.
        QCOMPARE(dialogs.proposedNames.size(), 1);

        dialogs.save = dir.filePath(QStringLiteral("missing/Plan.xlsx"));
        QCoro::Task<> unwritable = panel.downloadXlsx();
        // The old message is still a value, so waiting for a problem could end too early; the
        // second dialog is waited for instead.
        QVERIFY(QTest::qWaitFor([&] { return dialogs.proposedNames.size() == 2; }));
        QVERIFY(panel.xlsxProblem().has_value());
        // The text must differ from the engine's failure, which shows that the message is the
        // write's own and not one left over.
        QVERIFY(panel.xlsxProblem() != QStringLiteral("Something went wrong. Try again."));
        QVERIFY(filesShown(panel, "xlsxProblem"));
    }

    // The picked file's sheets come in with the buttons off meanwhile; the summary shows in
    // green. A file that cannot be read, or one the import refuses, is named in the panel.
    void importingAnXlsxFile()
    {
        QTemporaryDir dir;
        // The content is plain JSON that the scripted engine takes for a workbook. It holds four
        // cells, one of them null.
        const QString good = filesMake(dir, QStringLiteral("in.xlsx"), -1,
                                      R"({"sheets":[{"name":"Costs","rows":[["Tea",2],[null,true]]}]})");
        WorkbookRig rig(workbook(), scriptedEngine());
        SheetsServer server;
        server.serve(rig);
        FilesDialogs dialogs;
        dialogs.open = good;
        SheetFilesPanel panel(*rig.book);
        // Requests whose path ends in "/sheets" are held back, which stops the import halfway and
        // leaves time to look at the busy state.
        rig.transport->hold = [](const HTTPRequest &request) {
            return request.url.path().endsWith(QStringLiteral("/sheets"));
        };
        panel.findChild<QPushButton *>(QStringLiteral("importXlsx"))->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.transport->held() == 1; }, 15000));
        QVERIFY(panel.busy());
        // The .xlsx type where the system knows it, else any file.
        const QStringList filters = dialogs.openFilters.value(0);
        QVERIFY(filters.isEmpty() || filters.join(u' ').contains(QStringLiteral("*.xlsx")));
        QVERIFY(filesShown(panel, "spinner"));
        for (const char *name : {"downloadCsv", "downloadXlsx", "importXlsx"})
            QVERIFY2(!panel.findChild<QPushButton *>(QString::fromLatin1(name))->isEnabled(), name);
        // Choosing a CSV file stays possible during the import.
        QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("chooseCsv"))->isEnabled());
        // The hold is lifted before the release, so that a later request with the same path is not
        // caught again.
        rig.transport->hold = {};
        rig.transport->release();
        QVERIFY(QTest::qWaitFor([&] { return !panel.busy(); }));
        // "Tea", 2 and true are filled and the null is not, which makes 3 of the 4 cells.
        QCOMPARE(panel.xlsxMessage(), QStringLiteral("Added 1 sheet with 3 filled cells."));
        QVERIFY(filesShown(panel, "xlsxMessage"));
        QVERIFY(!filesShown(panel, "spinner"));
        QCOMPARE(rig.book->meta().sheets.last().name, QStringLiteral("Costs"));
        // "n1" is the id that the fake server gives to the sheet it adds.
        QCOMPARE(rig.book->cell(QStringLiteral("n1"), 0, 0)->input, QStringLiteral("Tea"));

        dialogs.open = dir.filePath(QStringLiteral("gone.xlsx"));
        QCoro::Task<> unreadable = panel.uploadXlsx();
        // There is no wait before this check, so the missing file has to be reported before
        // uploadXlsx() first gives up control. The summary of the earlier import goes at the same
        // time.
        QCOMPARE(panel.xlsxProblem(), QStringLiteral("The file could not be imported."));
        QCOMPARE(panel.xlsxMessage(), std::nullopt);
        QVERIFY(!panel.busy());

        // One byte above the limit, built from the constant so that the test follows it; the
        // message on the next check has the size written out.
        dialogs.open = filesMake(dir, QStringLiteral("huge.xlsx"), SheetWorkbook::importLimit + 1);
        QCoro::Task<> huge = panel.uploadXlsx();
        QVERIFY(QTest::qWaitFor([&] { return !panel.busy(); }));
        QCOMPARE(panel.xlsxProblem(), QStringLiteral("Files can be at most 20 MB"));

        // A cancelled pick is no failure: it clears the size message and leaves the panel idle.
        dialogs.open.reset();
        QCoro::Task<> cancelled = panel.uploadXlsx();
        QCOMPARE(panel.xlsxProblem(), std::nullopt);
        QVERIFY(!panel.busy());
        // Four picks, but only the first one added a sheet on the server.
        QCOMPARE(server.added, 1);
    }

    // A viewer sees the downloads only; the titles follow the active sheet.
    void whatAViewerSees_data()
    {
        QTest::addColumn<QString>("access");
        QTest::newRow("editor") << "edit";
        QTest::newRow("viewer") << "view";
    }
    void whatAViewerSees()
    {
        QFETCH(QString, access);
        WorkbookRig rig(workbook({}, access));
        SheetFilesPanel panel(*rig.book);
        // The access text is the only difference between the two rows. Whatever writes to the
        // workbook follows this flag, while the downloads show for both.
        const bool editor = access != QLatin1StringView("view");
        QCOMPARE(filesShown(panel, "importSection"), editor);
        QCOMPARE(filesShown(panel, "importXlsx"), editor);
        QVERIFY(filesShown(panel, "downloadCsv") && filesShown(panel, "downloadXlsx"));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("exportTitle"))->text(), QStringLiteral("Export Budget"));
        // The panel is not rebuilt here, so the new titles show that it follows the workbook.
        rig.book->switchSheet(s2);
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("exportTitle"))->text(), QStringLiteral("Export Lists"));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("importTitle"))->text(), QStringLiteral("Import into Lists"));
    }

    // While an edit cannot be saved, no export, import or download goes out and no dialog opens;
    // each operation says why in its own field, replacing an earlier failure.
    void unsavedEditsStopEveryOperation()
    {
        QTemporaryDir dir;
        const QString path = filesMake(dir, QStringLiteral("rates.csv"), -1, "a,b\n");
        WorkbookRig rig;
        rig.transport->handler = [](const HTTPRequest &request) -> HTTPReply {
            // A save fails without any reply, as with a lost connection; any other request gets a
            // server error. The two kinds keep the failed save apart from a failed export.
            if (isSave(request))
                throw TransportError("down");
            return failure(500, QStringLiteral("The server is down."));
        };
        FilesDialogs dialogs;
        // The save dialog would give an answer if it were asked, so an empty list of proposed
        // names at the end means that it never opened.
        dialogs.save = dir.filePath(QStringLiteral("out"));
        SheetFilesPanel panel(*rig.book);
        // Runs before the edit, when nothing stands in its way, and leaves a message in the field
        // that the next export has to replace.
        QCoro::Task<> earlier = panel.exportCsv();
        QVERIFY(QTest::qWaitFor([&] { return panel.csvProblem() == QStringLiteral("The server is down."); }));

        // This edit can never be saved under the handler above, so it stays unsaved for the rest
        // of the test.
        rig.type(0, 0, QStringLiteral("1"));
        QCoro::Task<> exporting = panel.exportCsv();
        QVERIFY(QTest::qWaitFor([&] { return panel.csvProblem() == SheetFilesPanel::unsavedExportText(); }));
        // Each operation is awaited through its own field, so a message put into another one's
        // field would let the wait run out.
        QCoro::Task<> importing = panel.importCsv(QUrl::fromLocalFile(path));
        QVERIFY(QTest::qWaitFor([&] { return panel.importProblem() == SheetFilesPanel::unsavedImportText(); }));
        QCoro::Task<> downloading = panel.downloadXlsx();
        QVERIFY(QTest::qWaitFor([&] { return panel.xlsxProblem() == SheetFilesPanel::unsavedXlsxText(); }));
        QVERIFY(SheetFilesPanel::unsavedExportText().endsWith(
            QStringLiteral(": your latest changes could not be saved first. Try again once they are saved.")));
        // The single GET is the export made before the edit.
        QCOMPARE(rig.sent("GET", "/csv").size(), 1);
        QCOMPARE(rig.sent("POST", "/csv").size(), 0);
        QVERIFY(dialogs.proposedNames.isEmpty());
        // The stopped operations must not cost the user the edit.
        QCOMPARE(inputAt(*rig.book, 0, 0), QStringLiteral("1"));
    }
};

IVRA_TEST(TestSheetFilesPanel)
#include "tst_sheetfilespanel.moc"
