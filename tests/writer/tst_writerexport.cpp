// Exporting a text document as Markdown or plain text: the proposed file name, the exact bytes
// written, and what cancelling, a failed conversion and a failed write leave behind.
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "WriterFixtures.h"
#include "service/Logic.h"
#include "support/Files.h"
#include "support/TestMain.h"
#include "viewkit/SuiteFiles.h"
#include "writer/WriterExport.h"

using namespace WriterFixtures;

namespace {

// Exports a small sample document with the save dialog swapped for a function that notes the
// proposed name and returns a prepared answer, so no test waits for a user. Each test sets that
// answer, or leaves it empty to cancel, and then calls save() for the outcome alone or run() to
// have failures shown on a window as well. The checks follow the order of an export: the text is
// converted first, then the location is asked for, then the file is written. A failure at one step
// must keep the later ones from happening.
const QList<WriterBlock> &exportSample()
{
    static const QList<WriterBlock> blocks {heading(QStringLiteral("h"), 1, {run("Agenda")}),
                                            textBlock(QStringLiteral("b"), QStringLiteral("bullet"), {run("Tea")})};
    return blocks;
}

} // namespace

class TestWriterExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so names and answers from an earlier
    // row cannot leak into the next.
    void init()
    {
        m_saved = SuiteFiles::dialogs();
        m_asked.clear();
        m_answer.reset();
        // Starts from a copy so that only the save dialog is replaced and the other entries keep
        // working.
        SuiteFiles::Dialogs dialogs = m_saved;
        // The answer is read when the dialog would open, so a test can set it after init(). The
        // function captures this object, which is why cleanup() has to put the old dialogs back.
        dialogs.chooseSaveLocation = [this](QWidget *, const QString &name) {
            m_asked.append(name);
            return m_answer;
        };
        SuiteFiles::setDialogs(dialogs);
    }
    void cleanup() { SuiteFiles::setDialogs(m_saved); }

    void proposesAFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("markdown") << "Plan" << "md" << "Plan.md";
        // The colon becomes a space next to the one already there, hence two spaces after "Trip".
        QTest::newRow("slash and colon become spaces") << "Trip: day 1/2" << "txt" << "Trip  day 1 2.txt";
        // Once the replaced characters and outer spaces are gone nothing remains, and "document"
        // takes the place of the title.
        QTest::newRow("nothing left") << " //:: " << "md" << "document.md";
    }
    void proposesAFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QCOMPARE(WriterExport::proposedName(title, extension), name);
    }

    // Through the bundled script: the file holds exactly its text as UTF-8, over the old file.
    void writesTheConvertedText_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The slash is replaced in the file name only; the title inside the document keeps it.
        QTest::newRow("md") << "md" << "Café  plan.md" << QByteArray("# Café/ plan\n\n# Agenda\n\n- Tea\n");
        QTest::newRow("txt") << "txt" << "Café  plan.txt" << QByteArray("Café/ plan\n\nAgenda\n\n• Tea\n");
    }
    void writesTheConvertedText()
    {
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("export"));
        // The old text is longer than either export, so writing over it without truncating would
        // leave its tail behind.
        TestSupport::writeText(file, "an older, longer file that the export replaces whole");
        m_answer = file;

        const ActionOutcome outcome = WriterExport::save(extension, QStringLiteral("Café/ plan"), exportSample());
        QVERIFY(outcome.done);
        QVERIFY(!outcome.failure);
        QCOMPARE(m_asked, QStringList {name});
        QCOMPARE(TestSupport::contents(file), bytes);
        // The folder must hold the export alone, with no temporary file left beside it.
        QCOMPARE(TestSupport::entries(folder.path()), QStringList {QStringLiteral("export")});
    }

    void cancellingWritesAndShowsNothing()
    {
        QTemporaryDir folder;
        QWidget window;
        // init() left the answer empty, which stands for a cancelled dialog. Cancelling is neither
        // done nor a failure.
        const ActionOutcome outcome = WriterExport::run(QStringLiteral("md"), QStringLiteral("Plan"), exportSample(), &window);
        QCOMPARE(m_asked.size(), 1);
        QVERIFY(!outcome.done);
        QVERIFY(!outcome.failure);
        QVERIFY(!window.findChild<QMessageBox *>());
        QVERIFY(TestSupport::entries(folder.path()).isEmpty());
    }

    // A failed conversion is not an empty document: nothing is asked, nothing written, and the
    // alert says why.
    void aFailedConversionWritesNoFile_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("failure");
        QTest::newRow("md") << "md" << "The document could not be converted to Markdown.";
        QTest::newRow("txt") << "txt" << "The document could not be converted to plain text.";
    }
    void aFailedConversionWritesNoFile()
    {
        QFETCH(QString, extension);
        QFETCH(QString, failure);
        QTemporaryDir folder;
        // An answer is ready although nothing should ask for it: if the export went on regardless,
        // a file would appear and the check below would catch it.
        m_answer = folder.filePath(QStringLiteral("export"));
        // A script whose every call throws, passed to run() in place of the default logic to make
        // the conversion fail.
        Logic broken(QStringLiteral("var IVRALogic = { call: function () { throw new Error('broken'); } };"));
        QWidget window;
        window.show();

        const ActionOutcome outcome = WriterExport::run(extension, QStringLiteral("Plan"), exportSample(), &window, broken);
        QVERIFY(!outcome.done);
        QCOMPARE(outcome.failure, failure);
        QVERIFY(m_asked.isEmpty());
        QVERIFY(TestSupport::entries(folder.path()).isEmpty());
        // The alert is still open after run() has returned, so it does not block. It is found as a
        // child of the window.
        QMessageBox *alert = window.findChild<QMessageBox *>();
        QVERIFY(alert);
        QCOMPARE(alert->text(), failure);
        QCOMPARE(alert->windowModality(), Qt::WindowModal);
        QVERIFY(alert->isVisible());
    }

    void aFailedWriteIsShown()
    {
        QTemporaryDir folder;
        // The folder "gone" does not exist, so conversion and dialog succeed and only the write
        // fails.
        m_answer = folder.filePath(QStringLiteral("gone/export.md"));
        QWidget window;
        window.show();

        const ActionOutcome outcome = WriterExport::run(QStringLiteral("md"), QStringLiteral("Plan"), exportSample(), &window);
        QVERIFY(!outcome.done);
        // Only the fixed start of the message is compared, as the reason in parentheses may vary.
        QVERIFY2(outcome.failure && outcome.failure->startsWith(QStringLiteral("Couldn't save the file (")),
                 qPrintable(outcome.failure.value_or(QStringLiteral("no failure"))));
        QVERIFY(TestSupport::entries(folder.path()).isEmpty());
        QMessageBox *alert = window.findChild<QMessageBox *>();
        QVERIFY(alert);
        QCOMPARE(alert->text(), *outcome.failure);
    }

private:
    SuiteFiles::Dialogs m_saved;
    QStringList m_asked;
    // The location the replaced dialog returns; empty means the user cancelled.
    std::optional<QString> m_answer;
};

IVRA_TEST(TestWriterExport)
#include "tst_writerexport.moc"
