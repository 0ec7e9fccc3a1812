// Spell checking of a text block: which words are underlined, links left alone, the document's own
// formats, undo history and change signals untouched, and the speed of a long block.
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "WriterFixtures.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"
#include "writer/WriterSpelling.h"
#include "writer/WriterStyle.h"
#include "support/ThreadCpu.h"

using namespace WriterFixtures;

namespace {

// The words that the layouts of the document show with the spelling underline, in order.
QStringList spellingUnderlined(const QTextDocument &document)
{
    QStringList words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() != QTextCharFormat::SpellCheckUnderline)
                continue;
            if (range.format.underlineColor() == WriterSpelling::underlineColor())
                words << block.text().mid(range.start, range.length);
        }
    }
    return words;
}

bool spellingInDocumentFormats(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                return true;
    return false;
}

// Adds up the processor time of the checker's own pass, without Qt laying the text out again.
// Processor time, not wall time: a loaded machine (a parallel or sanitizer run) only delays it.
class TimedWriterSpelling : public WriterSpelling {
public:
    using WriterSpelling::WriterSpelling;
    double milliseconds = 0;

protected:
    void highlightBlock(const QString &text) override
    {
        const double start = TestSupport::threadCpuMs();
        WriterSpelling::highlightBlock(text);
        milliseconds += TestSupport::threadCpuMs() - start;
    }
};

} // namespace

class TestWriterSpelling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!WriterSpelling::available())
            QSKIP("No Hunspell dictionary in /usr/share/hunspell");
    }

    void underlines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("underlined");
        QTest::newRow("correct") << "The quick brown fox jumps over the lazy dog." << QStringList {};
        QTest::newRow("misspelt, first and last word")
            << "Speling is hard to recieve, plainly obviuos" << QStringList {"Speling", "recieve", "obviuos"};
        QTest::newRow("apostrophes") << u"don’t, can't, wouldn’t, I’m; but dosn’t"_qs << QStringList {u"dosn’t"_qs};
        QTest::newRow("capitalised") << "Hello Paris, Recieve London" << QStringList {"Recieve"};
        QTest::newRow("all caps") << "ASDFGH and NASA and HTTPQX" << QStringList {};
        QTest::newRow("digits") << "abc123 3rd x2y teh" << QStringList {"teh"};
        QTest::newRow("non-Latin") << u"привет καλημέρα 你好世界 שלום"_qs << QStringList {};
        // The US dictionary spells its loan words without accents.
        QTest::newRow("accented Latin") << u"cafe, café and bvéqx"_qs << QStringList {u"café"_qs, u"bvéqx"_qs};
        QTest::newRow("second line") << "fine\nalso wrnog" << QStringList {"wrnog"};
    }
    void underlines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, underlined);
        // Text already there when the checker comes, and text that comes later (a view loading
        // its block) are both checked.
        QTextDocument filled;
        QTextCursor(&filled).insertText(text);
        new WriterSpelling(&filled);
        QCOMPARE(spellingUnderlined(filled), underlined);
        QTextDocument empty;
        new WriterSpelling(&empty);
        QTextCursor(&empty).insertText(text);
        QCOMPARE(spellingUnderlined(empty), underlined);
        for (const QString &word : underlined)
            QVERIFY2(WriterSpelling::isMisspelt(word), qPrintable(word));
    }

    // The editor reads runs back from the document's character formats, and typing goes through
    // its undo history and change signals: the underlines must stay in the layout.
    void leavesTheDocumentAlone()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        WriterStyle::append(cursor, {run("Helo "), run("bold wrold", {"bold", "italic"}), run(" and plain text")},
                            QStringLiteral("paragraph"), std::nullopt);
        document.setModified(false);
        const QList<WriterRun> before = WriterStyle::runs(document);
        const int undoSteps = document.availableUndoSteps();
        QVERIFY(undoSteps > 0);
        QSignalSpy changed(&document, &QTextDocument::contentsChanged);
        QSignalSpy change(&document, &QTextDocument::contentsChange);
        QSignalSpy commands(&document, &QTextDocument::undoCommandAdded);

        auto *spelling = new WriterSpelling(&document);
        QTest::qWait(20); // a highlighter's first pass may be queued
        QCOMPARE(spellingUnderlined(document), (QStringList {"Helo", "wrold"}));
        QCOMPARE(WriterStyle::runs(document), before);
        QCOMPARE(document.availableUndoSteps(), undoSteps);
        QVERIFY(!spellingInDocumentFormats(document));
        QVERIFY(!document.isModified());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(change.count(), 0);
        QCOMPARE(commands.count(), 0);

        // Typing is checked as it comes, one change per edit.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" beatiful"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(spellingUnderlined(document), (QStringList {"Helo", "wrold", "beatiful"}));
        QVERIFY(!spellingInDocumentFormats(document));

        // Taking the checker away is silent too.
        changed.clear();
        delete spelling;
        QCOMPARE(spellingUnderlined(document), QStringList {});
        QCOMPARE(changed.count(), 0);
    }

    void skipsLinks_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("editor") << false;
        QTest::newRow("read-only") << true;
    }
    void skipsLinks()
    {
        QFETCH(bool, readOnly);
        QTextDocument document;
        QTextCursor cursor(&document);
        const QList<WriterRun> runs {run("see "), run("wrold speling", {}, u"https://example.org/wrold"_qs),
                                     run(" wrold")};
        if (readOnly)
            WriterStyle::text(cursor, runs, QStringLiteral("paragraph"), std::nullopt);
        else
            WriterStyle::append(cursor, runs, QStringLiteral("paragraph"), std::nullopt);
        new WriterSpelling(&document);
        QCOMPARE(spellingUnderlined(document), QStringList {"wrold"});
        const QTextLayout::FormatRange only = document.begin().layout()->formats().constFirst();
        QCOMPARE(only.start, 18);
    }

    void documentMayGoFirst()
    {
        auto *document = new QTextDocument;
        QTextCursor(document).insertText(QStringLiteral("wrold"));
        QPointer<WriterSpelling> spelling = new WriterSpelling(document);
        delete document;
        QVERIFY(spelling.isNull());
    }

    void underlineReadsInBothThemes()
    {
        const QColor red = WriterSpelling::underlineColor();
        QVERIFY(red.red() > 2 * red.green() && red.red() > 2 * red.blue());
        QVERIFY(Theme::contrast(red, Theme::lightPalette().color(QPalette::Base)) >= 3.0);
        QVERIFY(Theme::contrast(red, Theme::darkPalette().color(QPalette::Base)) >= 3.0);
    }

    // A long block of words the checker has not seen, most of them unknown to the dictionary.
    void longBlockIsQuick()
    {
        const QStringList syllables {u"ka"_qs, u"lo"_qs, u"mi"_qs, u"ne"_qs, u"ru"_qs,
                                     u"sa"_qs, u"to"_qs, u"vi"_qs, u"be"_qs, u"du"_qs};
        QStringList words;
        for (int i = 0; words.size() < 5000; ++i)
            words << syllables[i % 10] + syllables[(i / 10) % 10] + syllables[(i / 100) % 10] + u"q"_qs
                     << QStringLiteral("the");
        QTextDocument document;
        auto *spelling = new TimedWriterSpelling(&document);
        QTextCursor(&document).insertText(words.join(u' '));
        QCOMPARE(document.blockCount(), 1);
        QCOMPARE(spellingUnderlined(document).size(), 2500);
        const qint64 milliseconds = qint64(spelling->milliseconds);
        QVERIFY2(milliseconds < 50, qPrintable(QStringLiteral("%1 ms").arg(milliseconds)));
    }
};

IVRA_TEST(TestWriterSpelling)
#include "tst_writerspelling.moc"
