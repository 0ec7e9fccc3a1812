// The document helpers: cutting runs, marks and links over a selection, pasted lines, list
// numbers, file names and excerpts, new block ids, and the four operations of the logic script
// through the program's own host, with and without a working script.
#include <QRegularExpression>
#include <QTest>

#include "WriterFixtures.h"
#include "service/Logic.h"
#include "support/TestMain.h"
#include "writer/Writer.h"

using namespace WriterFixtures;

namespace {

// The joined text is "Hi there!": the link covers offsets 3 up to 8 and the bold "!" stands at 8,
// so the text ends at 9. The start and end values in the link rows rest on these lengths.
const QList<WriterRun> &helloLinkRuns()
{
    static const QList<WriterRun> runs {run("Hi "), run("there", {}, "https://e.org"), run("!", {"bold"})};
    return runs;
}

} // namespace

class TestWriterHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected sides are runs written as JSON, so each row fixes text, marks and link at once.
    // "[]" means a side without runs, not one holding an empty run.
    void splitsRuns_data()
    {
        QTest::addColumn<QList<WriterRun>>("runs");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QList<WriterRun> hello {run("Hello", {"bold"})};
        QTest::newRow("at 0") << hello << 0 << "[]" << R"([{"text":"Hello","marks":["bold"],"href":null}])";
        QTest::newRow("at the end") << hello << 5 << R"([{"text":"Hello","marks":["bold"],"href":null}])" << "[]";
        QTest::newRow("inside a bold run")
            << hello << 2 << R"([{"text":"He","marks":["bold"],"href":null}])" << R"([{"text":"llo","marks":["bold"],"href":null}])";
        // The offset counts over all runs: "a" ends at 1, the empty run adds nothing, "b" ends at
        // 2. The cut falls in front of "c"; "a" and "b" agree in marks and link, so they come back
        // as one run.
        QTest::newRow("between runs, like neighbours joined")
            << QList<WriterRun> {run("a"), run(""), run("b"), run("c", {"x-mark"})} << 2
            << R"([{"text":"ab","marks":[],"href":null}])" << R"([{"text":"c","marks":["x-mark"],"href":null}])";
        // Offsets count UTF-16 units, as QString does. The emoji takes two, so 2 lies just behind
        // it and 1 would fall inside its surrogate pair.
        QTest::newRow("beside an emoji")
            << QList<WriterRun> {run("\U0001F600x", {}, "l")} << 2 << R"([{"text":"😀","marks":[],"href":"l"}])"
            << R"([{"text":"x","marks":[],"href":"l"}])";
    }
    void splitsRuns()
    {
        QFETCH(QList<WriterRun>, runs);
        QFETCH(int, offset);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto [head, tail] = Writer::splitRuns(runs, offset);
        QCOMPARE(runsJSON(head), before);
        QCOMPARE(runsJSON(tail), after);
    }

    // The end offset is exclusive. A mark is taken away only if the whole range has it; otherwise
    // the whole range gets it.
    void togglesMarks_data()
    {
        QTest::addColumn<QList<WriterRun>>("runs");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("result");
        QTest::newRow("bold throughout loses bold")
            << QList<WriterRun> {run("abc", {"bold"})} << 0 << 3 << "bold" << R"([{"text":"abc","marks":[],"href":null}])";
        // From 1 to 4 lie "b", which is bold, and "cd", which is not, so bold is added. With "a"
        // bold already, the pieces then match and join to "abcd".
        QTest::newRow("partly bold becomes bold")
            << QList<WriterRun> {run("ab", {"bold"}), run("cd")} << 1 << 4 << "bold" << R"([{"text":"abcd","marks":["bold"],"href":null}])";
        // Only the piece inside the selection is rewritten: "y" gets bold, italic, strike, while
        // "x" and "z" keep strike in front of italic.
        QTest::newRow("marks rebuilt in order, a link kept")
            << QList<WriterRun> {run("xyz", {"strike", "italic"}, "h")} << 1 << 2 << "bold"
            << R"([{"text":"x","marks":["strike","italic"],"href":"h"},{"text":"y","marks":["bold","italic","strike"],"href":"h"},)"
               R"({"text":"z","marks":["strike","italic"],"href":"h"}])";
        // Marks with a known place come first in their fixed order. "highlight" has none, so it
        // follows them instead of being dropped.
        QTest::newRow("unknown marks survive")
            << QList<WriterRun> {run("ab", {"highlight", "underline"})} << 0 << 2 << "italic"
            << R"([{"text":"ab","marks":["italic","underline","highlight"],"href":null}])";
        // With start equal to end no text changes, and the cut at 1 leaves neither a split nor an
        // empty run behind.
        QTest::newRow("empty selection adds at the caret only")
            << QList<WriterRun> {run("ab", {"bold"})} << 1 << 1 << "bold" << R"([{"text":"ab","marks":["bold"],"href":null}])";
    }
    void togglesMarks()
    {
        QFETCH(QList<WriterRun>, runs);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, mark);
        QFETCH(QString, result);
        QCOMPARE(runsJSON(Writer::toggleMark(runs, start, end, mark)), result);
    }

    // A caret takes the link of the character that follows it: at 3 that is the "t" of "there", at
    // 8 the unlinked "!", and at 9 there is none.
    void findsTheLinkAtACaretOrSelection_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("link");
        QTest::newRow("caret just in front of the link") << 3 << 3 << "https://e.org";
        QTest::newRow("caret inside") << 5 << 5 << "https://e.org";
        QTest::newRow("caret just behind it") << 8 << 8 << "";
        QTest::newRow("caret at the end of the text") << 9 << 9 << "";
        // Only the start of a selection decides. This one runs on past the link to 9 and still
        // finds it; the next one reaches into the link but starts on "H".
        QTest::newRow("selection starting on the link") << 4 << 9 << "https://e.org";
        QTest::newRow("selection starting before it") << 0 << 6 << "";
    }
    void findsTheLinkAtACaretOrSelection()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, link);
        // No link is read as empty text, so a row with "" stands for a caret or selection without
        // a link.
        QCOMPARE(Writer::linkAt(helloLinkRuns(), start, end).value_or(QString()), link);
    }

    void cutsPastedLines()
    {
        // A tab becomes four spaces. "\r\n" has to count as one break, or an empty line would
        // appear between "b" and "c"; the break at the end leaves an empty last line.
        QCOMPARE(Writer::pastedLines("a\tb\r\nc\rd\n"), QStringList({"a    b", "c", "d", ""}));
        QCOMPARE(Writer::pastedLines(""), QStringList({""}));
        QCOMPARE(Writer::pastedLines("\n\n"), QStringList({"", "", ""}));
    }

    void numbersLists()
    {
        // The paragraph "c" ends the first list, so "d" starts at 1 again. Blocks of other kinds
        // get no entry at all, not even a 0.
        const QList<WriterBlock> blocks {textBlock("a", "numbered", {}), textBlock("b", "numbered", {}), para("c"),
                                         textBlock("d", "numbered", {}), divider("e"), textBlock("f", "bullet", {})};
        const QHash<QString, int> numbers = Writer::listNumbers(blocks);
        QCOMPARE(numbers, (QHash<QString, int> {{"a", 1}, {"b", 2}, {"d", 1}}));
    }

    void makesFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // Each forbidden character becomes one space and spaces are not squeezed, so the colon and
        // the space after it leave two.
        QTest::newRow("slash and colon") << "Q1/Q2: plan" << "Q1 Q2  plan";
        // The "j" is no hex digit, so the escape \x01 ends in front of it.
        QTest::newRow("all nine and controls") << "a\\b*c?d\"e<f>g|h\ti\x01j" << "a b c d e f g h i j";
        QTest::newRow("spaces only") << "   " << "document";
        // The slashes turn into spaces first, so the check for a blank name has to come after the
        // replacing.
        QTest::newRow("slashes only") << "///" << "document";
        QTest::newRow("150 letters") << QString(150, 'x') << QString(100, 'x');
        // An emoji across the limit goes whole, never half a surrogate pair.
        QTest::newRow("emoji across the limit") << QString(99, 'x') + "\U0001F600yz" << QString(99, 'x');
        // A flag is two code points of two units each, so 97 + 4 passes the limit of 100. Keeping
        // the first code point would fit but leave half a flag, so both go.
        QTest::newRow("flag across the limit") << QString(97, 'x') + "\U0001F1EB\U0001F1F7" << QString(97, 'x');
    }
    void makesFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(Writer::fileName(title), name);
    }

    void makesExcerpts_data()
    {
        QTest::addColumn<WriterBlock>("block");
        QTest::addColumn<QString>("excerpt");
        QTest::newRow("image without alt") << image("i", "m") << "Image";
        QTest::newRow("image with alt") << image("i", "m", "A cat") << "Image: A cat";
        QTest::newRow("divider") << divider("d") << "Divider";
        QTest::newRow("spaces") << para("p", {run("  \n ")}) << "Empty paragraph";
        QTest::newRow("no runs") << para("p") << "Empty paragraph";
        QTest::newRow("80 letters") << para("p", {run(QString(80, 'a'))}) << QString(80, 'a');
        // At 80 letters the text stays whole; the 81st brings the cut to 80 plus an ellipsis.
        QTest::newRow("81 letters") << para("p", {run(QString(81, 'a'))}) << QString(80, 'a') + "\u2026";
        QTest::newRow("trimmed and joined") << heading("h", 1, {run(" Big "), run("deal ", {"bold"})}) << "Big deal";
        QTest::newRow("code text") << codeText("c", "x = 1\n") << "x = 1";
        // The "e" and its combining accent take units 80 and 81. A cut at 80 would part them, so
        // the letter goes as a whole and 79 remain.
        QTest::newRow("accent across the limit") << para("p", {run(QString(79, 'a') + "e\u0301 more")})
                                                 << QString(79, 'a') + "\u2026";
    }
    void makesExcerpts()
    {
        QFETCH(WriterBlock, block);
        QFETCH(QString, excerpt);
        QCOMPARE(Writer::excerpt(block), excerpt);
        QVERIFY(!Writer::excerpt(std::nullopt));
    }

    void makesNewBlockIds()
    {
        static const QRegularExpression shape("^[A-Za-z0-9_-]{12}$");
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = Writer::newBlockId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // The set drops duplicates, so 200 entries mean 200 different ids.
        QCOMPARE(seen.size(), 200);
    }

    // Through the host the program runs: the bundled script answers each operation.
    void asksTheLogicScript()
    {
        const QList<WriterBlock> blocks {heading("h", 2, {run("Plan")}),
                                         para("p", {run("Ship "), run("it", {"bold"}), run(" now", {}, "https://e.org")}),
                                         textBlock("n", "numbered", {run("one")}), divider("d"), image("i", "pic", "Chart")};
        // Plan, Ship, it, now and one make 5. The divider, the list number and the image's alt
        // text add nothing.
        QCOMPARE(Writer::words(blocks), 5);
        // The space in front of "now" belongs to the linked run, yet it has to end up outside the
        // brackets.
        QCOMPARE(Writer::markdown("Notes", blocks),
                 QStringLiteral("# Notes\n\n## Plan\n\nShip **it** [now](https://e.org)\n\n1. one\n\n---\n\n![Chart](images/pic)\n"));
        QCOMPARE(Writer::plainText("Notes", blocks), QStringLiteral("Notes\n\nPlan\n\nShip it now\n\n1. one\n\n* * *\n\n[Image: Chart]\n"));
        // The empty run must go before neighbours are compared, so that "a" and "b" meet. Their
        // equal unknown mark does not keep them apart.
        QCOMPARE(runsJSON(Writer::normalize({run("a", {"bold", "x-new"}), run(""), run("b", {"bold", "x-new"}), run("c")})),
                 QStringLiteral(R"([{"text":"ab","marks":["bold","x-new"],"href":null},{"text":"c","marks":[],"href":null}])"));
    }

    // Without a script the word count is 0 and the runs only lose their empty ones; Markdown and
    // plain text report the failure instead of an empty document.
    void fallsBackWithoutTheScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("no entry point") << "var nothing = 1;";
        QTest::newRow("throws") << "var IVRALogic = { call: function () { throw new Error('broken'); } };";
        QTest::newRow("null reply") << "var IVRALogic = { call: function () { return 'null'; } };";
        QTest::newRow("wrong reply") << "var IVRALogic = { call: function () { return '{\"a\":1}'; } };";
        // This reply has the right shape for runs, but its text "zz" is not the "aa" handed in.
        // Taking it would replace the user's text, so it has to be turned down like a broken one.
        QTest::newRow("runs with other text")
            << "var IVRALogic = { call: function () { return '[{\"text\":\"zz\"}]'; } };";
    }
    void fallsBackWithoutTheScript()
    {
        QFETCH(QString, script);
        Logic logic(script);
        const QList<WriterBlock> blocks {para("p", {run("some words here")})};
        QCOMPARE(Writer::words(blocks, logic), 0);
        QVERIFY(!Writer::markdown("T", blocks, logic));
        QVERIFY(!Writer::plainText("T", blocks, logic));
        // Joining is the script's work, so the two equal runs stay apart here and only the empty
        // one between them goes.
        const QList<WriterRun> runs {run("a", {"bold"}), run(""), run("a", {"bold"})};
        QCOMPARE(runsJSON(Writer::normalize(runs, logic)),
                 QStringLiteral(R"([{"text":"a","marks":["bold"],"href":null},{"text":"a","marks":["bold"],"href":null}])"));
    }
};

IVRA_TEST(TestWriterHelpers)
#include "tst_writerhelpers.moc"
