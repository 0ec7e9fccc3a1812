// The block edit operations: Return, Backspace at the start, Delete at the end and pasting, each
// from a small document to the blocks and caret it leaves; converting, dividers, images,
// alternative texts, replacing and inserting.
#include <QTest>

#include "WriterFixtures.h"
#include "support/TestMain.h"
#include "writer/Writer.h"

using namespace WriterFixtures;

// Runs the WriterEdits functions on small block lists and compares what they return, written out
// as text, with the expected text. The caret operations share one table: each row names the
// operation by a key, and the test method turns that key into the matching call. Conversion has
// its own table, while inserting and replacing are checked call by call. Blocks made by an edit
// have generated ids, so describe() and focusText() also get the list from before the edit and
// write an id that is not in it as "new".
class TestWriterEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `result` is "none" when the operation does not apply, else the blocks and the focus.
    void editsAtTheCaret_data()
    {
        // Not every operation reads every column: "enter" uses start and end, "paste" also text,
        // "delete" only start, and "backspace" none of the three.
        QTest::addColumn<QList<WriterBlock>>("blocks");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        // Blocks are written as id:type[runs], with "|" between runs, marks in braces and a link
        // in angle brackets. The focus is id@offset.
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("focus");
        using Blocks = QList<WriterBlock>;
        const Blocks hello {para("p", {run("Hello", {"bold"})})};
        const Blocks xy {para("p", {run("xy")})};

        QTest::newRow("return inside a bold run")
            << hello << "enter" << "p" << 2 << 2 << "" << "p:paragraph[He{bold}] new:paragraph[llo{bold}]" << "new@0";
        // Offsets 1 to 4 cover "bcd", which goes; "a" stays in the old block and "ef" moves to the
        // new one.
        QTest::newRow("return over a selection")
            << Blocks {para("p", {run("abcdef")})} << "enter" << "p" << 1 << 4 << "" << "p:paragraph[a] new:paragraph[ef]" << "new@0";
        // Start may be larger than end: 4 and 1 must give the same result as 1 and 4.
        QTest::newRow("return over a selection made backwards")
            << Blocks {para("p", {run("abcdef")})} << "enter" << "p" << 4 << 1 << "" << "p:paragraph[a] new:paragraph[ef]" << "new@0";
        // A heading is not continued: the block after it is a plain paragraph.
        QTest::newRow("return at the end of a heading")
            << Blocks {heading("h", 2, {run("Title")})} << "enter" << "h" << 5 << 5 << ""
            << "h:heading/2[Title] new:paragraph[]" << "new@0";
        // An empty list item leaves the list instead of adding another: the block keeps its id and
        // place, and only its type changes.
        QTest::newRow("return in an empty bullet")
            << Blocks {textBlock("b", "bullet", {}), para("q", {run("z")})} << "enter" << "b" << 0 << 0 << ""
            << "b:paragraph[] q:paragraph[z]" << "b@0";
        QTest::newRow("return in an empty paragraph")
            << Blocks {para("p")} << "enter" << "p" << 0 << 0 << "" << "p:paragraph[] new:paragraph[]" << "new@0";
        QTest::newRow("return in a numbered item")
            << Blocks {textBlock("n", "numbered", {run("one")})} << "enter" << "n" << 3 << 3 << ""
            << "n:numbered[one] new:numbered[]" << "new@0";
        QTest::newRow("return keeps unknown marks")
            << Blocks {para("p", {run("ab", {"highlight"})})} << "enter" << "p" << 1 << 1 << ""
            << "p:paragraph[a{highlight}] new:paragraph[b{highlight}]" << "new@0";
        QTest::newRow("return on a divider") << Blocks {divider("d")} << "enter" << "d" << 0 << 0 << "" << "none" << "";
        QTest::newRow("return in no block") << xy << "enter" << "gone" << 0 << 0 << "" << "none" << "";

        // "none" as the focus differs from "none" as the result: here the edit applies and returns
        // the blocks unchanged, but sets no caret.
        QTest::newRow("backspace in the first paragraph")
            << xy << "backspace" << "p" << 0 << 0 << "" << "p:paragraph[xy]" << "none";
        // The first Backspace only turns the heading into a paragraph, keeping its marks. It is
        // not joined to the block before it in the same step.
        QTest::newRow("backspace in a heading")
            << Blocks {para("a", {run("x")}), heading("h", 2, {run("T", {"bold"})})} << "backspace" << "h" << 0 << 0 << ""
            << "a:paragraph[x] h:paragraph[T{bold}]" << "h@0";
        QTest::newRow("backspace behind an image")
            << Blocks {image("i", "m"), para("p", {run("x")})} << "backspace" << "p" << 0 << 0 << "" << "p:paragraph[x]" << "p@0";
        // The empty paragraph is removed and the caret lands behind the last character of the
        // code: "let x" has 5, hence c@5.
        QTest::newRow("backspace in an empty paragraph behind code")
            << Blocks {codeText("c", "let x"), para("p")} << "backspace" << "p" << 0 << 0 << "" << "c:code=let x" << "c@5";
        // A paragraph with text is not merged into code. Only the caret moves.
        QTest::newRow("backspace in a paragraph behind code")
            << Blocks {codeText("c", "let x"), para("p", {run("y")})} << "backspace" << "p" << 0 << 0 << ""
            << "c:code=let x p:paragraph[y]" << "c@5";
        // Neighbouring runs with equal marks become one, so "ab" and "cd" give "abcd", while "e"
        // stays separate. The caret sits at the seam, offset 2, the old length of the first block.
        QTest::newRow("backspace joins two paragraphs")
            << Blocks {para("a", {run("ab", {"bold"})}), para("b", {run("cd", {"bold"}), run("e", {"x-new"})})} << "backspace" << "b"
            << 0 << 0 << "" << "a:paragraph[abcd{bold}|e{x-new}]" << "a@2";
        QTest::newRow("backspace on an image") << Blocks {para("a"), image("i", "m")} << "backspace" << "i" << 0 << 0 << ""
                                               << "none" << "";

        QTest::newRow("delete at the end of the last block") << xy << "delete" << "p" << 2 << 2 << "" << "none" << "";
        // Only the divider goes; joining the two paragraphs would take another Delete.
        QTest::newRow("delete in front of a divider")
            << Blocks {para("a", {run("x")}), divider("d"), para("b")} << "delete" << "a" << 1 << 1 << ""
            << "a:paragraph[x] b:paragraph[]" << "a@1";
        // The joined block keeps the type of the first one, so the heading's text becomes
        // paragraph text, with its link intact.
        QTest::newRow("delete joins the next block")
            << Blocks {para("a", {run("x")}), heading("h", 1, {run("y", {}, "L")})} << "delete" << "a" << 1 << 1 << ""
            << "a:paragraph[x|y<L>]" << "a@1";
        QTest::newRow("delete in front of code")
            << Blocks {para("a", {run("x")}), codeText("c", "z")} << "delete" << "a" << 1 << 1 << "" << "a:paragraph[x] c:code=z" << "none";

        // "\r\n" counts as one line break. The block is split at 1, "a" joins "x" and "b" goes
        // before "y", with the caret behind the pasted "b".
        QTest::newRow("paste two lines")
            << xy << "paste" << "p" << 1 << 1 << "a\r\nb" << "p:paragraph[xa] new:paragraph[by]" << "new@1";
        // The text after the final break is an empty last line, so "y" alone moves to the new
        // block.
        QTest::newRow("paste ending in a line break")
            << xy << "paste" << "p" << 1 << 1 << "a\n" << "p:paragraph[xa] new:paragraph[y]" << "new@0";
        // Offset 8 is the end of "here" (4 + 4), and a single pasted line takes on the link of the
        // run before it. The tab becomes four spaces, so 6 characters go in and the caret ends at
        // 14.
        QTest::newRow("paste one line behind a link")
            << Blocks {para("p", {run("see "), run("here", {}, "L"), run(".")})} << "paste" << "p" << 8 << 8 << "x\ty"
            << "p:paragraph[see |herex    y<L>|.]" << "p@14";
        // With no run before the caret, the pasted text takes the marks of the run after it.
        QTest::newRow("paste one line at the start")
            << hello << "paste" << "p" << 0 << 0 << "z" << "p:paragraph[zHello{bold}]" << "p@1";
        QTest::newRow("paste nothing over a selection")
            << Blocks {para("p", {run("abcd")})} << "paste" << "p" << 1 << 3 << "" << "p:paragraph[ad]" << "p@1";
        // Unlike a single line, several lines come in without marks or link. The empty middle line
        // still makes a bullet of its own.
        QTest::newRow("paste lines into a bullet")
            << Blocks {textBlock("b", "bullet", {run("ab", {"bold"}, "L")})} << "paste" << "b" << 1 << 1 << "x\n\ny"
            << "b:bullet[a{bold}<L>|x] new:bullet[] new:bullet[y|b{bold}<L>]" << "new@1";
        // Only the first line joins the heading; the next one becomes a paragraph, as with Return.
        QTest::newRow("paste lines into a heading")
            << Blocks {heading("h", 1, {run("ab")})} << "paste" << "h" << 2 << 2 << "c\nd" << "h:heading/1[abc] new:paragraph[d]"
            << "new@1";
        QTest::newRow("paste on an image") << Blocks {image("i", "m")} << "paste" << "i" << 0 << 0 << "x" << "none" << "";
    }
    void editsAtTheCaret()
    {
        QFETCH(QList<WriterBlock>, blocks);
        QFETCH(QString, key);
        QFETCH(QString, id);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QString, focus);
        std::optional<WriterEditResult> edit;
        if (key == "enter")
            edit = WriterEdits::enter(blocks, id, start, end);
        else if (key == "backspace")
            edit = WriterEdits::backspaceAtStart(blocks, id);
        else if (key == "delete")
            edit = WriterEdits::deleteAtEnd(blocks, id, start);
        else
            edit = WriterEdits::paste(blocks, id, start, end, text);
        // An empty optional means the operation does not apply. It must be tested before the
        // result is read below.
        if (result == "none") {
            QVERIFY(!edit);
            return;
        }
        QVERIFY(edit);
        QCOMPARE(describe(edit->blocks, blocks), result);
        QCOMPARE(focusText(edit->focus, blocks), focus);
    }

    void convertsBlocks_data()
    {
        QTest::addColumn<WriterBlock>("block");
        QTest::addColumn<WriterTextType>("type");
        QTest::addColumn<QString>("result");
        QTest::newRow("code text to paragraph") << codeText("c", "let x") << WriterTextType::paragraph << "c:paragraph[let x]";
        QTest::newRow("empty code to h2") << codeText("c", "") << WriterTextType::h2 << "c:heading/2[]";
        // Code holds plain text, so the runs are joined to "ab" and their marks and link are lost.
        QTest::newRow("bold paragraph to code")
            << para("p", {run("a", {"bold"}), run("b", {}, "L")}) << WriterTextType::code << "p:code=ab";
        QTest::newRow("heading to quote keeps runs")
            << heading("h", 3, {run("q", {"italic", "x-new"})}) << WriterTextType::quote << "h:quote[q{italic,x-new}]";
        // The alternative text "A" is not carried over as text: the new item is empty.
        QTest::newRow("image to numbered") << image("i", "m", "A") << WriterTextType::numbered << "i:numbered[]";
    }
    void convertsBlocks()
    {
        QFETCH(WriterBlock, block);
        QFETCH(WriterTextType, type);
        QFETCH(QString, result);
        QCOMPARE(describe({WriterEdits::convert(block, type)}), result);
    }

    void insertsDividersAndImages()
    {
        const QList<WriterBlock> blocks {para("a"), para("b")};
        const WriterEditResult divided = WriterEdits::insertDivider(blocks, QString("a"));
        QCOMPARE(describe(divided.blocks, blocks), QStringLiteral("a:paragraph[] new:divider new:paragraph[] b:paragraph[]"));
        // Both added blocks are written as "new", so the caret's block is checked by its real id:
        // the paragraph behind the divider, not the divider.
        QCOMPARE(divided.focus->id, divided.blocks[2].id);
        QCOMPARE(divided.focus->start, 0);
        QVERIFY(divided.blocks[1].id != divided.blocks[2].id);

        // Without a block to insert after, the image goes to the end, again followed by an empty
        // paragraph for the caret.
        const WriterEditResult pictured = WriterEdits::insertImage(blocks, std::nullopt, "img-9");
        QCOMPARE(describe(pictured.blocks, blocks), QStringLiteral("a:paragraph[] b:paragraph[] new:image#img-9'' new:paragraph[]"));
        QCOMPARE(focusText(pictured.focus, blocks), QStringLiteral("new@0"));
        QCOMPARE(pictured.focus->id, pictured.blocks.last().id);

        const WriterEditResult described = WriterEdits::setAlt(pictured.blocks, pictured.blocks[2].id, "A chart");
        // The expected text is the old description with only the image's part exchanged, so a
        // change to any other block would show.
        QCOMPARE(describe(described.blocks, pictured.blocks),
                 describe(pictured.blocks, pictured.blocks).replace("#img-9''", "#img-9'A chart'"));
        QVERIFY(!described.focus);
    }

    void replacesAndInsertsBlocks()
    {
        const QList<WriterBlock> one {para("only", {run("x")})};
        // Replacing the only block with nothing still leaves one new, empty paragraph rather than
        // an empty list.
        const QList<WriterBlock> emptied = WriterEdits::replace(one, "only", {});
        QCOMPARE(describe(emptied, one), QStringLiteral("new:paragraph[]"));
        QCOMPARE(WriterEdits::replace(one, "gone", {}), one);
        const QList<WriterBlock> two {para("a"), para("b")};
        QCOMPARE(describe(WriterEdits::replace(two, "a", {divider("d"), para("c")})), QStringLiteral("d:divider c:paragraph[] b:paragraph[]"));
        // An unknown id is handled differently by the two functions: replace() returns the list as
        // it was, insertAfter() appends at the end.
        QCOMPARE(describe(WriterEdits::insertAfter(two, QString("gone"), {divider("d")})),
                 QStringLiteral("a:paragraph[] b:paragraph[] d:divider"));
        QCOMPARE(describe(WriterEdits::insertAfter(two, QString("a"), {divider("d")})),
                 QStringLiteral("a:paragraph[] d:divider b:paragraph[]"));
    }
};

IVRA_TEST(TestWriterEdits)
#include "tst_writeredits.moc"
