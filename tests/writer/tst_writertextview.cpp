// The block text view driven by keys: typing reaches the model without a reload, edits made by
// the model reload only their blocks, shortcuts format, pastes split into blocks, undo stays per
// block; placeholders, plain-text pastes into code, the focus tint and the height for a width.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "WriterFixtures.h"
#include "support/TestMain.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterSpelling.h"
#include "writer/WriterStyle.h"
#include "writer/WriterTextView.h"

using namespace WriterFixtures;

namespace {

// One view per block, reloaded on the model's changes the way the editor reloads its rows.
struct TextViewRig {
    // The views are children of the window and go with it. Tests look them up by block id, so
    // their order in the layout does not matter.
    explicit TextViewRig(const QList<WriterBlock> &blocks)
        : model(QStringLiteral("T"), blocks)
    {
        auto *layout = new QVBoxLayout(&window);
        QObject::connect(&model, &WriterEditorModel::itemsChanged, &window, [this, layout] {
            for (const WriterItem &item : model.items()) {
                WriterTextView *view = views.value(item.b.id);
                // A view is made either for code or for text and cannot switch, so a block that
                // changes to or from code gets a new one. A paragraph that becomes a bullet keeps
                // its view.
                if (view && view->isCode() != (item.b.type == QLatin1StringView("code"))) {
                    delete view;
                    view = nullptr;
                }
                if (!view) {
                    view = WriterBlockText::make(item, QStringLiteral("Paragraph"), true, &model, &window);
                    layout->addWidget(view);
                    // A child added to a window that is already visible stays hidden until it is
                    // shown. The first views need no such call, because window.show() comes after
                    // them.
                    view->show();
                    views.insert(item.b.id, view);
                } else {
                    // This runs for every block that keeps its view, changed or not. The tests
                    // count on an untouched block keeping its undo history through it.
                    WriterBlockText::of(view)->update(item, QStringLiteral("Paragraph"), true);
                }
            }
        });
        for (const WriterItem &item : model.items()) {
            WriterTextView *view = WriterBlockText::make(item, QStringLiteral("Paragraph"), true, &model, &window);
            layout->addWidget(view);
            views.insert(item.b.id, view);
        }
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    WriterTextView *view(const QString &id) { return views.value(id); }
    // Gives null when nothing or some other widget has the focus, so tests can wait on it.
    WriterTextView *focused() { return qobject_cast<WriterTextView *>(QApplication::focusWidget()); }

    // Declared before the window so that it is destroyed after it: the views in the window were
    // given a pointer to this model.
    WriterEditorModel model;
    QWidget window;
    // The guarded pointers turn null when a view is deleted, so view() gives null both for an
    // unknown id and for a view that is gone.
    QHash<QString, QPointer<WriterTextView>> views;
};

} // namespace

class TestWriterTextView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typeSelectFormatPasteAndUndo()
    {
        TextViewRig rig({para("a"), para("b", {run("other")})});
        WriterTextView *a = rig.view(QStringLiteral("a"));
        a->setFocus();
        QTest::keyClicks(a, QStringLiteral("Hello"));
        QCOMPARE(describe(rig.model.blocks()), QStringLiteral("a:paragraph[Hello] b:paragraph[other]"));
        QCOMPARE(rig.model.items().first().rev, 1);  // typing never reloads its own view
        QVERIFY(a->document()->isUndoAvailable());

        // Select the word and make it bold: the block reloads with the mark and a fresh history.
        QTest::keyClick(a, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(a, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(describe(rig.model.blocks()), QStringLiteral("a:paragraph[Hello{bold}] b:paragraph[other]"));
        // The rev of the reloaded block rises past the one b holds, while b keeps its own and is
        // not reloaded.
        QVERIFY(rig.model.items().first().rev > 2);
        QCOMPARE(rig.model.items().last().rev, 2);
        QVERIFY(!a->document()->isUndoAvailable());
        QTextCursor probe(a->document());
        probe.setPosition(2);
        QVERIFY(probe.charFormat().font().bold());

        // A list by shortcut, on the selection kept through the reload.
        QTRY_COMPARE(a->selectionEnd() - a->selectionStart(), 5);
        QTest::keyClick(a, Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(describe(rig.model.blocks()), QStringLiteral("a:bullet[Hello{bold}] b:paragraph[other]"));

        // Pasting lines makes blocks; the text never passes through the view.
        QTRY_VERIFY(a->hasFocus());
        QTest::keyClick(a, Qt::Key_End);
        // The pair of return and newline counts as one break. "one" joins the block at the caret,
        // without its bold, and "two" becomes a new block that is a bullet like the first.
        QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
        QTest::keyClick(a, Qt::Key_V, Qt::ControlModifier);
        // The pasted block's id cannot be known beforehand. Blocks passed as the second argument
        // keep their ids in the text and the other one is written as "new".
        QCOMPARE(describe(rig.model.blocks(), {rig.model.blocks().first(), para("b")}),
                 QStringLiteral("a:bullet[Hello{bold}|one] new:bullet[two] b:paragraph[other]"));

        // Undo in one block leaves the other's typing alone.
        WriterTextView *b = rig.view(QStringLiteral("b"));
        b->setFocus();
        QTest::keyClick(b, Qt::Key_End);
        QTest::keyClicks(b, QStringLiteral("!"));
        QTRY_VERIFY(rig.focused());
        WriterTextView *second = rig.view(rig.model.items()[1].b.id);
        second->setFocus();
        QTest::keyClick(second, Qt::Key_End);
        QTest::keyClicks(second, QStringLiteral("s"));
        // Takes back only the "s" typed into this block. The "!" typed earlier in b must stay.
        QTest::keyClick(second, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rig.model.blocks()[1].plainText(), QStringLiteral("two"));
        QCOMPARE(rig.model.blocks()[2].plainText(), QStringLiteral("other!"));
    }

    void returnReloadsOnlyTheBlocksItChanged()
    {
        TextViewRig rig({para("a", {run("abcd")}), para("b", {run("keep")})});
        WriterTextView *b = rig.view(QStringLiteral("b"));
        b->setFocus();
        QTest::keyClick(b, Qt::Key_End);
        // Gives b an undo history before a is split. A reload would clear it, so finding it
        // afterwards shows that b was left alone.
        QTest::keyClicks(b, QStringLiteral("s"));
        WriterTextView *a = rig.view(QStringLiteral("a"));
        a->setFocus();
        QTextCursor cursor = a->textCursor();
        // The caret stands between b and c, so Return leaves "ab" here and moves "cd" into a new
        // block.
        cursor.setPosition(2);
        a->setTextCursor(cursor);
        QTest::keyClick(a, Qt::Key_Return);
        QCOMPARE(rig.model.blocks().size(), 3);
        QCOMPARE(rig.model.items().last().rev, 2);
        QVERIFY(b->document()->isUndoAvailable());
        QCOMPARE(a->toPlainText(), QStringLiteral("ab"));
        // The caret goes into the new block once its view is there.
        QTRY_COMPARE(rig.focused(), rig.view(rig.model.items()[1].b.id));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("paragraph") << "Paragraph" << true << "Type here";
        // A heading shows its own label as the placeholder, where a paragraph shows a prompt.
        QTest::newRow("heading") << "Heading 1" << true << "Heading 1";
        QTest::newRow("read only") << "Paragraph" << false << "";
    }

    void placeholders()
    {
        QFETCH(QString, label);
        QFETCH(bool, editable);
        // Declared before the view, so the model outlives the view that points to it.
        WriterEditorModel model(QStringLiteral("T"), {para("a")});
        std::unique_ptr<WriterTextView> view(WriterBlockText::make(model.items().first(), label, editable, &model));
        QTEST(view->placeholderText(), "placeholder");
        QCOMPARE(view->accessibleName(), label);
        QCOMPARE(view->isReadOnly(), !editable);
    }

    void codeTakesPlainLinesAndNoTint()
    {
        TextViewRig rig({codeText("k", "x"), para("p", {run("ab")})});
        WriterTextView *code = rig.view(QStringLiteral("k"));
        code->setFocus();
        QTest::keyClick(code, Qt::Key_End);
        auto *mime = new QMimeData;
        // The clipboard offers both forms, and code has to take the plain one. setMimeData takes
        // over the object, so it is not deleted here.
        mime->setHtml(QStringLiteral("<b>ignored</b>"));
        mime->setText(QStringLiteral("\r\n1\r2\n3"));
        QApplication::clipboard()->setMimeData(mime);
        code->paste();
        // Each kind of line end, the pair, the lone return and the newline, becomes one newline,
        // and the lines stay in the same block.
        QCOMPARE(rig.model.blocks().first().text, QStringLiteral("x\n1\n2\n3"));
        QVERIFY(!code->viewport()->autoFillBackground());
        QVERIFY(!code->acceptDrops());
        // Spelling is checked in text, never in code.
        QVERIFY(!code->document()->findChild<WriterSpelling *>());
        QVERIFY(rig.view(QStringLiteral("p"))->document()->findChild<WriterSpelling *>());

        WriterTextView *text = rig.view(QStringLiteral("p"));
        // The tint comes and goes with the focus, which may settle a little later, hence the
        // waits. The code block above had the focus too and got none.
        text->setFocus();
        QTRY_VERIFY(text->viewport()->autoFillBackground());
        code->setFocus();
        QTRY_VERIFY(!text->viewport()->autoFillBackground());
    }

    void heightFollowsTheText()
    {
        WriterEditorModel model(QStringLiteral("T"), {para("a", {run(QStringLiteral("word ").repeated(60))})});
        std::unique_ptr<WriterTextView> view(WriterBlockText::make(model.items().first(), QStringLiteral("Paragraph"), true, &model));
        const int wide = view->heightForWidth(1200);
        const int narrow = view->heightForWidth(300);
        QVERIFY(narrow > wide);
        QVERIFY(view->heightForWidth(10) >= narrow);  // never narrower than 20 for the text
        WriterEditorModel empty(QStringLiteral("T"), {para("b")});
        std::unique_ptr<WriterTextView> small(WriterBlockText::make(empty.items().first(), QStringLiteral("Paragraph"), true, &empty));
        QVERIFY(small->heightForWidth(400) < wide);
        // An empty block still keeps room for a line to click and type in.
        QVERIFY(small->heightForWidth(400) >= 20);
    }
};

IVRA_TEST(TestWriterTextView)
#include "tst_writertextview.moc"
