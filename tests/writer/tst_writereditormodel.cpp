// The editing model: revisions across edits and typing, the word count's pause, the keyboard and
// shortcut rules (digits by scan code), type changes, marks, links and where the caret goes.
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "WriterFixtures.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterTextView.h"

using namespace WriterFixtures;

namespace {

// A window holding one shown text view per text or code block of the model.
struct EditorRig {
    // Blocks get their views in model order, and dividers and images get none because they hold no
    // text to put a caret in. A view is made just once, here, so a block the model adds later has
    // no entry in views.
    explicit EditorRig(WriterEditorModel &model)
    {
        auto *layout = new QVBoxLayout(&window);
        for (const WriterItem &item : model.items()) {
            if (item.b.type == QLatin1StringView("divider") || item.b.type == QLatin1StringView("image"))
                continue;
            // The window is the parent and so owns the view; views keeps plain pointers for lookup
            // by block id. The same label serves each type, as the model tests do not look at it.
            WriterTextView *view = WriterBlockText::make(item, QStringLiteral("Paragraph"), true, &model, &window);
            layout->addWidget(view);
            views.insert(item.b.id, view);
        }
        // Reloads the views whose blocks the model replaced, as the editor does.
        QObject::connect(&model, &WriterEditorModel::itemsChanged, &window, [this, &model] {
            // Walks the model's current items, so the view of a removed block is left alone and an
            // added block, for which value() gives null, is skipped. The connection has the window
            // as its context and ends with it, so it cannot call into a rig whose window is gone.
            for (const WriterItem &item : model.items()) {
                if (WriterTextView *view = views.value(item.b.id))
                    WriterBlockText::of(view)->update(item, QStringLiteral("Paragraph"), true);
            }
        });
        window.resize(500, 400);
        window.show();
        // Tests move the keyboard focus between the views right after construction, so the window
        // has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    WriterTextView *view(const QString &id) const { return views.value(id); }

    QWidget window;
    QHash<QString, WriterTextView *> views;
};

// Selects from start to end and leaves the caret at end; equal numbers give a bare caret. In
// "Title", 1 and 3 select "it". Nothing here calls the model: the tests rely on the view, which
// was made with the model, to report its focus and selection.
void selectIn(WriterTextView *view, int start, int end)
{
    view->setFocus();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(start);
    // KeepAnchor leaves the anchor at start from the line before. Without it the selection would
    // collapse to a caret at end.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

// Lists the revision of each item in document order, so one comparison shows which blocks were
// renumbered and which kept their number.
QList<qint64> revisions(const WriterEditorModel &model)
{
    QList<qint64> revs;
    for (const WriterItem &item : model.items())
        revs.append(item.rev);
    return revs;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row.
class TestWriterEditorModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A revision marks content that came from outside the block's own view. The numbers come from
    // one counter for the whole model: three blocks start as 1, 2, 3, the first replaced block
    // gets 4, and the next new one gets 5.
    void revisionsFollowOutsideChangesOnly()
    {
        ManualTimers timers;
        WriterEditorModel model(QStringLiteral("T"), {para("a", {run("one")}), para("b", {run("two")}), para("c", {run("three")})}, &timers);
        QCOMPARE(revisions(model), (QList<qint64> {1, 2, 3}));
        int changes = 0;
        model.setOnChange([&] { ++changes; });

        // An edit that yields no result must not report a change, or a key that did nothing would
        // count as an edit.
        model.apply(std::nullopt);
        QCOMPARE(changes, 0);

        QList<WriterBlock> blocks = model.blocks();
        // blocks is a copy, so the model still holds "two" until apply() compares the lists. Just
        // "b" differs, so it goes from 2 to 4 while its neighbours keep 1 and 3.
        blocks[1].runs = QList<WriterRun> {run("TWO")};
        model.apply(WriterEditResult {blocks, std::nullopt});
        QCOMPARE(revisions(model), (QList<qint64> {1, 4, 3}));
        QCOMPARE(changes, 1);

        // Typing keeps the revision; the same content again is no change at all.
        model.typed(QStringLiteral("c"), QList<WriterRun> {run("three!")}, std::nullopt);
        QCOMPARE(revisions(model), (QList<qint64> {1, 4, 3}));
        QCOMPARE(changes, 2);
        model.typed(QStringLiteral("c"), QList<WriterRun> {run("three!")}, std::nullopt);
        // An id the model does not hold is dropped without a change, so a late report from the
        // view of a removed block does no harm.
        model.typed(QStringLiteral("gone"), QList<WriterRun> {run("x")}, std::nullopt);
        QCOMPARE(changes, 2);
        // Several changes have gone by, yet one timer is pending: a new change replaces the wait
        // already running instead of adding another.
        QCOMPARE(timers.pending().size(), 1);

        // A block that left and came back is new.
        model.apply(WriterEditResult {{blocks[0]}, std::nullopt});
        // This list was copied before the typing, so "c" returns as "three". Its id was absent for
        // one apply(), so it gets the next number, 5, and not its old 3.
        model.apply(WriterEditResult {{blocks[0], blocks[2]}, std::nullopt});
        QCOMPARE(revisions(model), (QList<qint64> {1, 5}));
    }

    void wordCountFollowsTheLastChange()
    {
        ManualTimers timers;
        WriterEditorModel model(QStringLiteral("T"), {para("a", {run("one two")})}, &timers);
        // The first count is there at once, without the timer being advanced.
        QCOMPARE(model.words(), 2);
        QSignalSpy counted(&model, &WriterEditorModel::wordsChanged);
        // Time starts here. The second change comes at 200 ms, and at 400 ms the count is still 2,
        // although the first change is 400 ms old. At 500 ms, 300 ms after the second change, it
        // becomes 4. Each change therefore starts the pause again.
        model.typed(QStringLiteral("a"), QList<WriterRun> {run("one two three")}, std::nullopt);
        timers.advance(std::chrono::milliseconds(200));
        model.typed(QStringLiteral("a"), QList<WriterRun> {run("one two three four")}, std::nullopt);
        timers.advance(std::chrono::milliseconds(200));
        QCOMPARE(model.words(), 2);
        timers.advance(std::chrono::milliseconds(100));
        QCOMPARE(model.words(), 4);
        // One signal for two changes: the count for "one two three" was skipped, not just delayed.
        QCOMPARE(counted.size(), 1);
    }

    // Each row puts the selection start to end into block "in", presses one key and gives the
    // blocks expected after it. These are written as id:type[runs], with "|" between runs and the
    // style in braces. focus is "id@position" for the expected caret, or "none" where the caret is
    // not sent to another block. "new" stands for an id the key created.
    void keys_data()
    {
        QTest::addColumn<QList<WriterBlock>>("blocks");
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("focus");
        using Blocks = QList<WriterBlock>;
        // The second paragraph is bold so that a join shows whether the runs keep their own style:
        // "ab" and "cd" must become two runs, not one.
        const Blocks two {para("a", {run("ab")}), para("b", {run("cd", {"bold"})})};
        const Blocks code {codeText("k", "x"), para("p", {run("ab")})};

        // The caret at 1 cuts "ab" into "a" and "b". The first half keeps the id, the second gets
        // a new one, and the caret goes to its start.
        QTest::newRow("return splits") << two << "a" << 1 << 1 << int(Qt::Key_Return) << false << true
                                       << "a:paragraph[a] new:paragraph[b] b:paragraph[cd{bold}]" << "new@0";
        // The selection 1 to 2 covers "d", which the line break replaces. The break takes the bold
        // of the "c" before it, so one run remains, and the caret stands behind the break at 2.
        QTest::newRow("shift return is a soft break in the style before it")
            << two << "b" << 1 << 2 << int(Qt::Key_Return) << true << true
            << "a:paragraph[ab] b:paragraph[c\n{bold}]" << "b@2";
        QTest::newRow("return in code is the view's") << code << "k" << 1 << 1 << int(Qt::Key_Return) << false << false
                                                      << "k:code=x p:paragraph[ab]" << "none";
        // There is nothing to join with, yet the key counts as handled, so the caller does not
        // pass it on to the view.
        QTest::newRow("backspace at the very start is consumed") << two << "a" << 0 << 0 << int(Qt::Key_Backspace) << false
                                                                 << true << "a:paragraph[ab] b:paragraph[cd{bold}]" << "none";
        // The caret goes to the seam, which is the old length of the block before: "ab" gives 2.
        QTest::newRow("backspace at a start joins") << two << "b" << 0 << 0 << int(Qt::Key_Backspace) << false << true
                                                    << "a:paragraph[ab|cd{bold}]" << "a@2";
        QTest::newRow("backspace inside is the view's") << two << "b" << 1 << 1 << int(Qt::Key_Backspace) << false << false
                                                        << "a:paragraph[ab] b:paragraph[cd{bold}]" << "none";
        // Empty code changes its type before any join is tried, so it keeps its id "k" and the
        // caret stays in it at 0.
        QTest::newRow("backspace in empty code makes a paragraph")
            << Blocks {codeText("k", ""), para("p", {run("ab")})} << "k" << 0 << 0 << int(Qt::Key_Backspace) << false << true
            << "k:paragraph[] p:paragraph[ab]" << "k@0";
        // Gives the same blocks and caret as Backspace at the start of "b", reached from the other
        // side of the seam.
        QTest::newRow("delete at the end joins the next") << two << "a" << 2 << 2 << int(Qt::Key_Delete) << false << true
                                                          << "a:paragraph[ab|cd{bold}]" << "a@2";
        QTest::newRow("delete at the end of the last is the view's")
            << two << "b" << 2 << 2 << int(Qt::Key_Delete) << false << false << "a:paragraph[ab] b:paragraph[cd{bold}]" << "none";
        QTest::newRow("down at the end moves on") << two << "a" << 2 << 2 << int(Qt::Key_Down) << false << true
                                                  << "a:paragraph[ab] b:paragraph[cd{bold}]" << "b@0";
        // A divider and an image have no place for a caret, so the search goes on to the next
        // block with text.
        QTest::newRow("down skips dividers and images")
            << Blocks {para("a", {run("ab")}), divider("d"), image("i", "img"), para("b", {run("cd")})} << "a" << 2 << 2
            << int(Qt::Key_Down) << false << true << "a:paragraph[ab] d:divider i:image#img'' b:paragraph[cd]" << "b@0";
        QTest::newRow("down in the last block is the view's") << two << "b" << 2 << 2 << int(Qt::Key_Down) << false << false
                                                               << "a:paragraph[ab] b:paragraph[cd{bold}]" << "none";
        QTest::newRow("up at the start goes to the end before") << two << "b" << 0 << 0 << int(Qt::Key_Up) << false << true
                                                                << "a:paragraph[ab] b:paragraph[cd{bold}]" << "a@2";
        QTest::newRow("up in the first block is the view's") << two << "a" << 0 << 0 << int(Qt::Key_Up) << false << false
                                                             << "a:paragraph[ab] b:paragraph[cd{bold}]" << "none";
        // What counts for Up is where the selection starts, not that it is empty: 0 to 1 begins at
        // the start of the block, so the caret leaves for the end of "ab". Code follows the same
        // rule here, though Return inside code is left to the view.
        QTest::newRow("up in code with a selection from the start") << Blocks {para("p", {run("ab")}), codeText("k", "xy")}
                                                                    << "k" << 0 << 1 << int(Qt::Key_Up) << false << true
                                                                    << "p:paragraph[ab] k:code=xy" << "p@2";
        // With Shift the key extends the selection, which lives inside one view, so the model
        // leaves it alone even at the start of a block.
        QTest::newRow("shift up is the view's") << two << "b" << 0 << 0 << int(Qt::Key_Up) << true << false
                                                << "a:paragraph[ab] b:paragraph[cd{bold}]" << "none";
    }

    void keys()
    {
        QFETCH(QList<WriterBlock>, blocks);
        QFETCH(QString, in);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, key);
        QFETCH(bool, shift);
        WriterEditorModel model(QStringLiteral("T"), blocks);
        EditorRig rig(model);
        WriterTextView *view = rig.view(in);
        selectIn(view, start, end);

        // The event goes straight to handleKey() and is never sent to the view. In the rows that
        // are the view's, the blocks therefore stay as they were, and handled alone tells whether
        // the key would be passed on.
        QKeyEvent event(QEvent::KeyPress, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QTEST(model.handleKey(view, &event), "handled");
        // The original blocks are passed along so that an id not among them can be written as
        // "new".
        QTEST(describe(model.blocks(), blocks), "after");
        QFETCH(QString, focus);
        const std::optional<QString> target = model.scrollTarget();
        if (focus == QLatin1StringView("none")) {
            // Without a move the model may name no target or the block the caret is already in.
            // Any other id would mean the caret was sent away.
            QVERIFY(!target || *target == in);
            return;
        }
        // The caret lands in the named block once its view exists.
        const QString id = focus.section(QLatin1Char('@'), 0, 0);
        // "a@2" is cut at the sign into the id "a" and the position 2.
        const int at = focus.section(QLatin1Char('@'), 1).toInt();
        QVERIFY(target);
        // The rig makes no view for a block created by the key, so for "new" the test stops at
        // checking that a target was set.
        if (id != QLatin1StringView("new")) {
            QCOMPARE(*target, id);
            QTRY_VERIFY(rig.view(id)->hasFocus() && rig.view(id)->selectionStart() == at);
        }
    }

    // While an input method is composing, Return and shortcuts belong to it. At the end of "ab"
    // Return would otherwise split the block, so two blocks at the end show that nothing was done.
    void keysWaitForTheInputMethod()
    {
        WriterEditorModel model(QStringLiteral("T"), {para("a", {run("ab")}), para("b", {run("cd")})});
        EditorRig rig(model);
        WriterTextView *view = rig.view(QStringLiteral("a"));
        selectIn(view, 2, 2);
        // A preedit string without a commit string is shown at the caret but is not yet part of
        // the text.
        QInputMethodEvent preedit(QStringLiteral("ka"), {});
        QCoreApplication::sendEvent(view, &preedit);
        QVERIFY(view->hasMarkedText());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(!model.handleKey(view, &enter));
        QKeyEvent bold(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!model.handleShortcut(view, &bold));
        QCOMPARE(model.blocks().size(), 2);
    }

    // Digits count by their key's place on the keyboard: the scan code, whatever the layout prints.
    void shortcuts_data()
    {
        QTest::addColumn<bool>("code");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The digit row runs from 10 for the 1 key to 19 for the 0 key, so 2 is 11 and 7 is 16. A
        // row with 0 has no scan code.
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after");
        // The modifiers are separate bits, so adding different ones gives the same value as
        // combining them with "or".
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("ctrl b") << false << int(Qt::Key_B) << ctrl << 0 << true << "p:paragraph[a|bc{bold}]";
        QTest::newRow("ctrl shift x") << false << int(Qt::Key_X) << ctrl + shift << 0 << true << "p:paragraph[a|bc{strike}]";
        QTest::newRow("ctrl alt shift x does nothing") << false << int(Qt::Key_X) << ctrl + alt + shift << 0 << false << "p:paragraph[abc]";
        QTest::newRow("ctrl alt 2 on a layout printing another sign")
            << false << int(Qt::Key_Eacute) << ctrl + alt << 11 << true << "p:heading/2[abc]";
        // Without a scan code the key value decides, so Key_1 still makes a heading 1.
        QTest::newRow("ctrl alt 1 without a scan code") << false << int(Qt::Key_1) << ctrl + alt << 0 << true << "p:heading/1[abc]";
        QTest::newRow("ctrl shift 7 on a layout printing a slash")
            << false << int(Qt::Key_Slash) << ctrl + shift << 16 << true << "p:numbered[abc]";
        // The list digits allow Alt on top of Ctrl and Shift, while the row for X above shows that
        // a mark does not.
        QTest::newRow("ctrl alt shift 8") << false << int(Qt::Key_Asterisk) << ctrl + alt + shift << 17 << true << "p:bullet[abc]";
        QTest::newRow("ctrl alt 4 is not ours") << false << int(Qt::Key_4) << ctrl + alt << 13 << false << "p:paragraph[abc]";
        QTest::newRow("ctrl shift s is not ours") << false << int(Qt::Key_S) << ctrl + shift << 0 << false << "p:paragraph[abc]";
        QTest::newRow("alt 1 without ctrl") << false << int(Qt::Key_1) << alt << 10 << false << "p:paragraph[abc]";
        // Inside code the headings and marks are refused. The 0 key is the one digit tested that
        // works there, as it turns the code back into a paragraph.
        QTest::newRow("ctrl alt 1 in code") << true << int(Qt::Key_1) << ctrl + alt << 10 << false << "p:code=abc";
        QTest::newRow("ctrl b in code") << true << int(Qt::Key_B) << ctrl << 0 << false << "p:code=abc";
        QTest::newRow("ctrl alt 0 in code makes a paragraph") << true << int(Qt::Key_0) << ctrl + alt << 19 << true
                                                              << "p:paragraph[abc]";
    }

    void shortcuts()
    {
        QFETCH(bool, code);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, scanCode);
        WriterEditorModel model(QStringLiteral("T"), {code ? codeText("p", "abc") : para("p", {run("abc")})});
        EditorRig rig(model);
        WriterTextView *view = rig.view(QStringLiteral("p"));
        selectIn(view, 1, 3);
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), quint32(scanCode), 0, 0);
        // Asked before handling, because handling may change the answer: Ctrl+Alt+0 turns code
        // into a paragraph, where other shortcuts apply. Both calls must agree, or a key would be
        // claimed and then do nothing, or act unclaimed.
        const bool accepts = model.acceptsShortcut(view, &event);
        QCOMPARE(model.handleShortcut(view, &event), accepts);
        QTEST(accepts, "handled");
        QTEST(describe(model.blocks()), "after");
    }

    void saveShortcutCallsTheOwner()
    {
        WriterEditorModel model(QStringLiteral("T"), {codeText("k", "x")});
        EditorRig rig(model);
        int saves = 0;
        model.setOnSaveNow([&] { ++saves; });
        // This key goes through the view itself, so the test covers the way from the view to the
        // model as well, and from a code block, where most shortcuts are refused.
        QTest::keyClick(rig.view(QStringLiteral("k")), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
    }

    void typesToggleAndNeedABlock()
    {
        WriterEditorModel model(QStringLiteral("T"), {heading("h", 2, {run("Title")}), divider("d")});
        // No text has had the caret yet, so there is no block to change. The model sets a hint and
        // leaves the document as it is.
        model.setType(WriterTextType::h1);
        QCOMPARE(model.hint(), WriterEditorModel::clickIntoParagraphHint());
        EditorRig rig(model);
        selectIn(rig.view(QStringLiteral("h")), 1, 3);
        // Placing the caret is enough to clear the hint; no command has to succeed first.
        QVERIFY(!model.hint());
        QCOMPARE(model.activeType(), WriterTextType::h2);
        // Choosing the type a block already has turns it into a paragraph. Choosing quote next
        // starts from that paragraph, so it applies in the normal way.
        model.setType(WriterTextType::h2);
        QCOMPARE(describe(model.blocks()), QStringLiteral("h:paragraph[Title] d:divider"));
        model.setType(WriterTextType::quote);
        QCOMPARE(describe(model.blocks()), QStringLiteral("h:quote[Title] d:divider"));
        // The caret keeps the selection after the reload.
        QTRY_COMPARE(rig.view(QStringLiteral("h"))->selectionEnd(), 3);
        QCOMPARE(rig.view(QStringLiteral("h"))->selectionStart(), 1);
    }

    void marksToggleOverTheSelection()
    {
        WriterEditorModel model(QStringLiteral("T"), {para("p", {run("ab", {"bold"}), run("cd")}), codeText("k", "x")});
        // Nothing is selected yet, so the mark changes no text and a hint asks for a selection.
        model.applyMark(QStringLiteral("bold"));
        QCOMPARE(model.hint(), WriterEditorModel::selectTextHint());
        EditorRig rig(model);
        selectIn(rig.view(QStringLiteral("p")), 1, 3);
        // The selection "bc" is bold only in part, so the mark is first set on the whole of it:
        // bold then covers "abc". The second call finds it bold throughout and takes it off "bc",
        // which joins "d" in one plain run.
        model.applyMark(QStringLiteral("bold"));
        QCOMPARE(describe(model.blocks()), QStringLiteral("p:paragraph[abc{bold}|d] k:code=x"));
        model.applyMark(QStringLiteral("bold"));
        QCOMPARE(describe(model.blocks()), QStringLiteral("p:paragraph[a{bold}|bcd] k:code=x"));
        // Code has no runs to mark.
        selectIn(rig.view(QStringLiteral("k")), 0, 1);
        model.applyMark(QStringLiteral("bold"));
        QCOMPARE(describe(model.blocks()), QStringLiteral("p:paragraph[a{bold}|bcd] k:code=x"));
    }

    void links_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("after");
        // Space around the address is cut off before the check. The scheme is matched without
        // regard to case, but the address is stored with the capitals as typed.
        QTest::newRow("capital scheme and spaces") << "  HTTPS://example.org/a \n" << true
                                                   << "p:paragraph[a|bc<HTTPS://example.org/a>|d]";
        QTest::newRow("mailto") << "mailto:ada@example.org" << true << "p:paragraph[a|bc<mailto:ada@example.org>|d]";
        QTest::newRow("ftp") << "ftp://example.org" << false << "p:paragraph[abcd]";
        QTest::newRow("inner space") << "https://exa mple.org" << false << "p:paragraph[abcd]";
        QTest::newRow("bare scheme") << "https://" << false << "p:paragraph[abcd]";
        QTest::newRow("too long") << "https://e.org/" + QString(1987, QLatin1Char('a')) << false << "p:paragraph[abcd]";
        QTest::newRow("as long as allowed") << "https://e.org/" + QString(1986, QLatin1Char('a')) << true << "";
    }

    void links()
    {
        QFETCH(QString, href);
        QFETCH(bool, accepted);
        WriterEditorModel model(QStringLiteral("T"), {para("p", {run("abcd")})});
        // Without a selection there is no text to link, so a hint is set and no form opens.
        model.openLink();
        QCOMPARE(model.hint(), WriterEditorModel::selectLinkTextHint());
        QVERIFY(!model.link());
        EditorRig rig(model);
        selectIn(rig.view(QStringLiteral("p")), 1, 3);
        model.openLink();
        // The selected text has no link, so the form starts with the scheme already filled in.
        QCOMPARE(model.link()->href, QStringLiteral("https://"));
        model.setLinkHref(href);
        selectIn(rig.view(QStringLiteral("p")), 0, 4);  // the form keeps the range it was opened for
        model.applyLink();
        // The form and the error go together: both are there after a refusal and both are gone
        // after success.
        QCOMPARE(model.link().has_value(), !accepted);
        QCOMPARE(model.linkError().has_value(), !accepted);
        QFETCH(QString, after);
        // An empty expectation skips this comparison, which spares the longest row from spelling
        // out its 2000 characters. The checks on form and error still run.
        if (!after.isEmpty())
            QCOMPARE(describe(model.blocks()), after);
        if (!accepted) {
            QCOMPARE(*model.linkError(), WriterEditorModel::linkRefusedMessage());
            // After a refusal the form holds the text as it was entered, ready to be corrected.
            QCOMPARE(model.link()->href, href);
        }
    }

    void linkFormStartsFromTheLinkAndRemovesIt()
    {
        WriterEditorModel model(QStringLiteral("T"), {para("p", {run("ab", {}, QStringLiteral("https://x.org")), run("cd")})});
        EditorRig rig(model);
        // The selection covers the linked "ab" and the plain "c". The form still takes the address
        // from the linked part, and removing it leaves runs of equal style, which merge into
        // "abcd".
        selectIn(rig.view(QStringLiteral("p")), 0, 3);
        model.openLink();
        QCOMPARE(model.link()->href, QStringLiteral("https://x.org"));
        model.removeLink();
        QVERIFY(!model.link());
        QCOMPARE(describe(model.blocks()), QStringLiteral("p:paragraph[abcd]"));
        model.setLinkHref(QStringLiteral("https://y.org"));  // no form: dropped
        QVERIFY(!model.link());
    }

    void focusWaitsForItsViewAndIsClamped()
    {
        // No rig here: the test makes the views itself, to control when the block that should get
        // the caret has one.
        WriterEditorModel model(QStringLiteral("T"), {para("a", {run("abc")})});
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QList<WriterBlock> blocks = model.blocks();
        blocks.append(para("b", {run("xy")}));
        // The end 9 lies beyond "xy", which has 2 characters. It is kept until a view exists and
        // then cut to 2, so the selection covers "y".
        model.apply(WriterEditResult {blocks, WriterFocus {QStringLiteral("b"), 1, 9}});
        QCOMPARE(model.scrollTarget(), QStringLiteral("b"));
        QTest::qWait(10);  // nothing to place the caret in yet

        WriterTextView *view = WriterBlockText::make(model.items().last(), QStringLiteral("Paragraph"), true, &model, &window);
        layout->addWidget(view);
        view->show();
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(view->selectionStart(), 1);
        QCOMPARE(view->selectionEnd(), 2);

        // An old view of the block going away leaves the newer one registered.
        auto *old = WriterBlockText::make(model.items().last(), QStringLiteral("Paragraph"), true, &model, &window);
        auto *fresh = WriterBlockText::make(model.items().last(), QStringLiteral("Paragraph"), true, &model, &window);
        layout->addWidget(fresh);
        delete old;
        // The blocks are unchanged, so this apply() serves only to place the caret. It must land
        // in fresh, which shows that deleting old did not remove the newer entry.
        model.apply(WriterEditResult {model.blocks(), WriterFocus {QStringLiteral("b"), 0, std::nullopt}});
        QTRY_VERIFY(fresh->hasFocus());
        delete view;
    }
};

IVRA_TEST(TestWriterEditorModel)
#include "tst_writereditormodel.moc"
