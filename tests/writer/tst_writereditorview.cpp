// The editor view: the toolbar's pressed type and tooltips, the link form's keys and buttons,
// dividers, images and their descriptions, comment bubbles, list numbers, scrolling to a block,
// the image upload and the lazy block list on a long document.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "WriterFixtures.h"
#include "service/APIClient.h"
#include "support/FakeTransport.h"
#include "support/Images.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/SuiteFiles.h"
#include "writer/WriterCommentBubble.h"
#include "writer/WriterEditorList.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterEditorRow.h"
#include "writer/WriterEditorView.h"
#include "writer/WriterImages.h"
#include "writer/WriterTextView.h"

using namespace WriterFixtures;

namespace {

// An editor on a small document, shown, over a fake server that holds image uploads until told.
struct EditorViewRig {
    // Needs the blocks twice: the model takes them as its document, and given records their ids so
    // that ids() can later tell the test's own blocks from those an edit created.
    explicit EditorViewRig(const QList<WriterBlock> &blocks, QSize size = QSize(760, 560))
        : model(QStringLiteral("Plan"), blocks, &timers)
    {
        for (const WriterBlock &block : blocks)
            given.insert(block.id);
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Handles what showing the window left in the queue, so a test can ask for rows right
        // after construction.
        QCoreApplication::processEvents();
    }
    // The body runs before any member is destroyed, so the transport is settled while the view,
    // the images and the client still exist. The handler is emptied first, so settling cannot call
    // a lambda that a test installed.
    ~EditorViewRig()
    {
        transport->handler = {};
        transport->settle();
    }

    // Searches by accessible name, which can differ from the text on the button: "Bulleted list"
    // shows "• List". The search covers the whole editor and gives null when nothing matches.
    QAbstractButton *tool(const QString &name) const
    {
        for (QAbstractButton *button : view.findChildren<QAbstractButton *>())
            if (button->accessibleName() == name)
                return button;
        return nullptr;
    }
    // Gives null for a block whose row is not built, which in a long document is true of those far
    // from the visible part.
    WriterEditorRow *row(const QString &id) const { return view.list()->row(id); }
    // Puts the caret (or a selection) into a block the way a click does.
    void select(const QString &id, int start, int end)
    {
        // The block must have a built row with a text view, so this does not work for dividers,
        // images or rows far out of sight.
        WriterTextView *text = row(id)->textView();
        text->placeCaret(start, end);
        // The model is told directly, so the block is active as soon as select() returns and no
        // test has to wait for the focus first.
        model.selected(text);
    }
    // "id:type" per block, with "new" for the id of a block the test did not make.
    QStringList ids() const
    {
        // After a divider is inserted behind "p1", the list reads "p1:paragraph", "new:divider",
        // "new:paragraph" and so on. Generated ids differ from run to run, so they cannot be
        // compared themselves.
        QStringList out;
        for (const WriterBlock &block : model.blocks())
            out.append((given.contains(block.id) ? block.id : QStringLiteral("new")) + QLatin1Char(':') + block.type);
        return out;
    }

    // The members depend on each other in this order: the client needs the transport, the model
    // the timers, the images the client, and the view both model and images. They are built from
    // top to bottom and destroyed in reverse, so the view goes before what it points to.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    WriterEditorModel model;
    WriterImages images {api, QStringLiteral("doc1")};
    WriterEditorView view {&model, &images};
    QSet<QString> given;
};

QList<WriterBlock> editorViewParagraphs()
{
    // The tests count on these lengths: "First" is 0 to 5, "Second" is 0 to 6, and "First line"
    // ends at 10.
    return {para("p1", {run("First line")}), para("p2", {run("Second line")}), para("p3", {run("Third line")})};
}

// Reads the pressed state as assistive technology sees it, not from the button's own property. A
// widget without an accessible interface counts as not checked.
bool editorViewChecked(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible && accessible->state().checked;
}

// Inside the visible part of the list.
bool editorViewShows(WriterEditorList *list, QWidget *row)
{
    // Rows are placed in the coordinates of the scrolled content, so the visible part starts at
    // the scroll bar's value. With a value of 1000 and a viewport 500 high it spans 1000 to 1499,
    // and a row must lie in it completely. A row that is not built counts as not shown.
    const QRect shown(QPoint(0, list->verticalScrollBar()->value()), list->viewport()->size());
    return row && shown.contains(row->geometry());
}

} // namespace

class TestWriterEditorView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test and each data row. The file dialogs are set for the whole
    // process, so without the reset the fake chooser of an upload test would stay in place for the
    // next one.
    void cleanup() { SuiteFiles::setDialogs(SuiteFiles::systemDialogs()); }

    void toolTipsNameTheShortcuts()
    {
        EditorViewRig rig({para("p1")});
        // Pairs a tool's accessible name with its full tooltip. Tools without a shortcut show
        // their name alone, except Image, which lists the accepted formats.
        const QList<std::pair<const char *, const char *>> tools {
            {"Bold", "Bold (Ctrl+B)"},
            {"Italic", "Italic (Ctrl+I)"},
            {"Underline", "Underline (Ctrl+U)"},
            {"Strikethrough", "Strikethrough (Ctrl+Shift+X)"},
            {"Link", "Link (Ctrl+K)"},
            {"Paragraph", "Paragraph (Ctrl+Alt+0)"},
            {"Heading 1", "Heading 1 (Ctrl+Alt+1)"},
            {"Heading 3", "Heading 3 (Ctrl+Alt+3)"},
            {"Bulleted list", "Bulleted list (Ctrl+Shift+8)"},
            {"Numbered list", "Numbered list (Ctrl+Shift+7)"},
            {"Quote", "Quote"},
            {"Insert divider", "Insert divider"},
            {"Image", "Insert an image (PNG, JPEG or WebP)"},
        };
        for (const auto &[name, tip] : tools) {
            QAbstractButton *tool = rig.tool(QString::fromLatin1(name));
            // Stops at a missing tool and prints its name, before the next line would use a null
            // pointer.
            QVERIFY2(tool, name);
            QCOMPARE(tool->toolTip(), QString::fromLatin1(tip));
            // A tool never takes the focus from the text whose selection it formats.
            QCOMPARE(tool->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(rig.tool("Bulleted list")->text(), QStringLiteral("• List"));
        QWidget *bar = rig.view.findChild<QWidget *>(QStringLiteral("toolbar"));
        QCOMPARE(bar->accessibleName(), QStringLiteral("Formatting"));
        // Only the beginning is compared, so the rest of the list of shortcuts can change without
        // breaking this test.
        QVERIFY(bar->accessibleDescription().startsWith(QStringLiteral("Shortcuts: Ctrl B bold")));
    }

    void pressedToolFollowsTheActiveType()
    {
        EditorViewRig rig({para("p1", {run("Text")}), heading("h", 2, {run("Title")})});
        const QStringList types {"Paragraph", "Heading 1", "Heading 2", "Heading 3", "Bulleted list",
                                 "Numbered list", "Quote", "Code"};
        // Before a caret has been placed there is no active block, so no type may look pressed,
        // not even Paragraph.
        for (const QString &name : types)
            QVERIFY2(!editorViewChecked(rig.tool(name)), qPrintable(name));

        rig.select("h", 1, 1);
        // Going through the whole list shows two things at once: the right tool is pressed and the
        // seven others are not.
        for (const QString &name : types)
            QCOMPARE(editorViewChecked(rig.tool(name)), name == QLatin1String("Heading 2"));

        // Choosing the pressed type again makes a paragraph, and the pressed tool follows.
        QTest::mouseClick(rig.tool("Heading 2"), Qt::LeftButton);
        QCOMPARE(rig.model.blocks()[1].type, QStringLiteral("paragraph"));
        for (const QString &name : types)
            QCOMPARE(editorViewChecked(rig.tool(name)), name == QLatin1String("Paragraph"));
    }

    void linkFormClosesWithoutChanges_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << "escape";
        QTest::newRow("cancel") << "cancel";
    }
    void linkFormClosesWithoutChanges()
    {
        QFETCH(QString, how);
        EditorViewRig rig(editorViewParagraphs());
        // Kept to show at the end that opening, typing and closing left the document equal to what
        // it was.
        const QList<WriterBlock> before = rig.model.blocks();
        auto *form = rig.view.findChild<QWidget *>(QStringLiteral("linkForm"));
        // The form exists from the start and is just hidden, so it can be found by name before it
        // is first opened.
        QVERIFY(form->isHidden());
        rig.select("p2", 0, 6);
        QTest::mouseClick(rig.tool("Link"), Qt::LeftButton);
        QVERIFY(form->isVisible());
        auto *field = form->findChild<QLineEdit *>();
        QCOMPARE(field->text(), QStringLiteral("https://"));
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, "example.test");
        QCOMPARE(rig.model.link()->href, QStringLiteral("https://example.test"));

        if (how == QLatin1String("escape")) {
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            for (QPushButton *button : form->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("Cancel"))
                    QTest::mouseClick(button, Qt::LeftButton);
        }
        // Closing has two sides, the model dropping its link and the form hiding. Both ways of
        // closing must do both.
        QVERIFY(!rig.model.link());
        QVERIFY(form->isHidden());
        // Typing into the field once the form is closed reaches nothing.
        QTest::keyClicks(field, "more");
        // The field still takes keys when sent to it directly, and its text may change. The model
        // has no open link at this point, so it drops the new address and does not open the form
        // again.
        QVERIFY(!rig.model.link());
        QCOMPARE(rig.model.blocks(), before);
    }

    void linkFormAppliesOnReturnAndShowsRefusals()
    {
        EditorViewRig rig(editorViewParagraphs());
        auto *form = rig.view.findChild<QWidget *>(QStringLiteral("linkForm"));
        auto *field = form->findChild<QLineEdit *>();
        rig.select("p1", 0, 5);
        // Opened through the model and not with the toolbar button: the form appears because it
        // follows the model's state.
        rig.model.openLink();
        auto *error = form->findChild<ErrorText *>();
        QVERIFY(error->isHidden());

        field->selectAll();
        QTest::keyClicks(field, "ftp://files.test");
        QTest::keyClick(field, Qt::Key_Return);
        // A refused address keeps the form open with the message beside it, so the second attempt
        // below goes on in the same form.
        QVERIFY(form->isVisible());
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), WriterEditorModel::linkRefusedMessage());

        field->selectAll();
        QTest::keyClicks(field, "https://ivra.test/a");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(form->isHidden());
        // The run starts with "First", the text selected before the refused attempt, so the
        // refusal did not lose the range the link is meant for.
        QCOMPARE(rig.model.blocks()[0].runs->first().href, QStringLiteral("https://ivra.test/a"));
        QCOMPARE(rig.model.blocks()[0].runs->first().text, QStringLiteral("First"));
    }

    void dividerGoesBehindTheCaretsBlock_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QStringList>("ids");
        // Without a caret in any block the divider goes behind the last one. In both rows it
        // brings a new paragraph with it, even when other paragraphs follow.
        QTest::newRow("no anchor: at the end")
            << "" << QStringList {"p1:paragraph", "p2:paragraph", "p3:paragraph", "new:divider", "new:paragraph"};
        QTest::newRow("behind the caret's block")
            << "p1" << QStringList {"p1:paragraph", "new:divider", "new:paragraph", "p2:paragraph", "p3:paragraph"};
    }
    void dividerGoesBehindTheCaretsBlock()
    {
        QFETCH(QString, anchor);
        QFETCH(QStringList, ids);
        EditorViewRig rig(editorViewParagraphs());
        // An empty anchor leaves the editor as it was opened, with no active block.
        if (!anchor.isEmpty())
            rig.select(anchor, 2, 2);
        QTest::mouseClick(rig.tool("Insert divider"), Qt::LeftButton);
        QCOMPARE(rig.ids(), ids);
    }

    void removeButtonsDropTheirBlock_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("id");
        QTest::newRow("divider") << "Remove divider" << "d";
        QTest::newRow("image") << "Remove image" << "i";
    }
    void removeButtonsDropTheirBlock()
    {
        QFETCH(QString, button);
        QFETCH(QString, id);
        EditorViewRig rig({para("p1", {run("a")}), divider("d"), image("i", "img1", "A cat"), para("p2", {run("b")})});
        QAbstractButton *remove = nullptr;
        // Looks only inside the row of this block, so a button with the same name in another row
        // could not be pressed by mistake.
        for (QAbstractButton *candidate : rig.row(id)->findChildren<QAbstractButton *>())
            if (candidate->accessibleName() == button)
                remove = candidate;
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), button);
        QTest::mouseClick(remove, Qt::LeftButton);
        QStringList left;
        for (const WriterBlock &block : rig.model.blocks())
            left.append(block.id);
        QVERIFY(!left.contains(id));
        // Four blocks less one: the neighbours stay, and no empty paragraph takes the place of the
        // removed block.
        QCOMPARE(left.size(), 3);
        // The model has already changed, but the row may be taken away a little later, so this
        // waits for it. The count after it shows that the widget itself is gone and not just its
        // entry in the list.
        QTRY_VERIFY(!rig.row(id));
        QTRY_COMPARE(rig.view.list()->findChildren<WriterEditorRow *>().size(), 3);
    }

    void altTextKeepsTheFirst300Characters()
    {
        EditorViewRig rig({image("i", "img1", QString())});
        QLineEdit *field = rig.row("i")->altField();
        QCOMPARE(field->placeholderText(), QStringLiteral("Image description (alt text)"));
        // 299 letters, a thumbs-up with a skin tone (one character of four UTF-16 units), one more letter.
        const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD");
        // Inserted in one go, like a paste: 299 letters and the thumb make 300 characters, and "b"
        // would be the 301st. Counted in UTF-16 units the kept text is 303 long, so a limit of 300
        // units would have cut the thumb apart.
        field->insert(QString(299, u'a') + thumb + QStringLiteral("b"));
        QCOMPARE(*rig.model.blocks()[0].alt, QString(299, u'a') + thumb);
        // The field must show the shortened text too, or it would differ from what the model
        // stores.
        QCOMPARE(field->text(), QString(299, u'a') + thumb);
        field->end(false);
        // One step back with marking selects the whole thumb, all four units of it. Deleting the
        // selection therefore leaves the 299 letters and no stray half of the sign.
        field->cursorBackward(true, 1);
        field->del();
        QCOMPARE(*rig.model.blocks()[0].alt, QString(299, u'a'));
    }

    void bubblesShowCountsAndAskForComments()
    {
        EditorViewRig rig(editorViewParagraphs());
        // The map holds only blocks with open comments. "p1" is missing from it and gets the
        // tooltip without a number.
        rig.view.setCounts({{"p2", 2}});
        QCOMPARE(rig.row("p1")->bubble()->toolTip(), QStringLiteral("Comment on this block"));
        QCOMPARE(rig.row("p2")->bubble()->toolTip(), QStringLiteral("Comments on this block (2 open)"));
        // Each call replaces the counts as a whole, so an empty map also clears the number on
        // "p2".
        rig.view.setCounts({});
        QCOMPARE(rig.row("p2")->bubble()->toolTip(), QStringLiteral("Comment on this block"));

        QSignalSpy asked(&rig.view, &WriterEditorView::commentRequested);
        QTest::mouseClick(rig.row("p3")->bubble(), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        // The signal carries the id of the block whose bubble was clicked, which need not be the
        // block with the caret.
        QCOMPARE(asked.first().first().toString(), QStringLiteral("p3"));
    }

    void numberedRowsAreNumberedAndRenumbered()
    {
        const auto numbered = [](const char *id, const char *text) {
            return textBlock(QString::fromLatin1(id), QStringLiteral("numbered"), {run(QString::fromLatin1(text))});
        };
        // The paragraph interrupts the list, so numbering starts again behind it: 1, 2, then 1 for
        // "n3".
        EditorViewRig rig({numbered("n1", "one"), numbered("n2", "two"), para("p1", {run("break")}), numbered("n3", "x")});
        // Looks the row up again at each call, since an edit may have replaced a row or its view
        // since the last one.
        const auto label = [&](const char *id) { return rig.row(QString::fromLatin1(id))->textView()->accessibleName(); };
        QCOMPARE(label("n1"), QStringLiteral("Numbered list item 1"));
        QCOMPARE(label("n2"), QStringLiteral("Numbered list item 2"));
        QCOMPARE(label("n3"), QStringLiteral("Numbered list item 1"));
        QCOMPARE(label("p1"), QStringLiteral("Paragraph"));

        // Making the paragraph a list item joins the two lists; the rows keep their views.
        WriterTextView *third = rig.row("n3")->textView();
        // With "p1" numbered the four rows form one list, so it becomes 3 and "n3" goes from 1 to
        // 4. The block "n3" itself did not change, which is why its view must be kept and only
        // given a new label.
        rig.select("p1", 0, 0);
        QTest::mouseClick(rig.tool("Numbered list"), Qt::LeftButton);
        QCOMPARE(label("p1"), QStringLiteral("Numbered list item 3"));
        QCOMPARE(label("n3"), QStringLiteral("Numbered list item 4"));
        QCOMPARE(rig.row("n3")->textView(), third);
    }

    void rowsKeepTheirViewsUntilTheKindChanges()
    {
        EditorViewRig rig(editorViewParagraphs());
        // A QPointer turns null when its view is deleted, so the comparisons below stay valid
        // whether or not the old view still exists.
        QPointer<WriterTextView> first = rig.row("p1")->textView();
        QPointer<WriterTextView> second = rig.row("p2")->textView();
        rig.select("p1", 0, 0);
        QTest::mouseClick(rig.tool("Code"), Qt::LeftButton);
        // Text and code use different views, so this change of type does need a new one. The text
        // has to be carried over into it, as the last check shows.
        QVERIFY(rig.row("p1")->textView()->isCode());
        QVERIFY(rig.row("p1")->textView() != first);
        // Had the second view been rebuilt, the pointer would be null or name another object. An
        // edit to one block must leave the view of its neighbour alone, along with its caret.
        QCOMPARE(rig.row("p2")->textView(), second.data());
        QCOMPARE(rig.row("p1")->textView()->toPlainText(), QStringLiteral("First line"));
    }

    void typingMovesTheRowsBelow()
    {
        EditorViewRig rig(editorViewParagraphs());
        // QRect's bottom() is the last pixel inside the row, so this is one more than the empty
        // space between the rows. That does not matter, as the same sum is compared before and
        // after.
        const int gap = rig.row("p2")->geometry().top() - rig.row("p1")->geometry().bottom();
        const int before = rig.row("p1")->height();
        rig.select("p1", 10, 10);
        // Position 10 is the end of "First line". The 12 spaces and 12 times 15 characters add
        // 192, enough to wrap over further lines at this width.
        QTest::keyClicks(rig.row("p1")->textView(), QString(12, u' ') + QStringLiteral("and more words ").repeated(12));
        QVERIFY(rig.row("p1")->height() > before + 20);
        // Checked without waiting: the rows below must have moved by the time the key events
        // return, or they would overlap the growing one.
        QCOMPARE(rig.row("p2")->geometry().top() - rig.row("p1")->geometry().bottom(), gap);
        QVERIFY(rig.model.blocks()[0].runs->first().text.endsWith(QStringLiteral("words ")));
    }

    void scrollTargetScrollsAndClears()
    {
        QList<WriterBlock> blocks;
        for (int i = 0; i < 300; ++i)
            blocks.append(para(QStringLiteral("b%1").arg(i), {run(QStringLiteral("Block number %1").arg(i))}));
        EditorViewRig rig(blocks);
        WriterEditorList *list = rig.view.list();
        // Shows that the target has no row yet, so the edit below has to build it before it can
        // scroll to it.
        QVERIFY(!list->row("b290"));

        // An edit whose caret goes to a far block scrolls there and puts the caret in it.
        rig.model.apply(WriterEditResult {rig.model.blocks(), WriterFocus {"b290", 3, {}}});
        // The target is used up within apply(). If it stayed set, a later update could scroll back
        // to a block the user has already left.
        QVERIFY(!rig.model.scrollTarget());
        QVERIFY(editorViewShows(list, list->row("b290")));
        QTRY_COMPARE(QApplication::focusWidget(), list->row("b290")->textView());
        QCOMPARE(list->row("b290")->textView()->selectionStart(), 3);
        // Checked again after the focus has arrived, since setting the focus and the caret may
        // scroll as well and must not move the row out of view.
        QVERIFY(editorViewShows(list, list->row("b290")));

        // An id that is not in the document only resets the target.
        const int value = list->verticalScrollBar()->value();
        // The blocks are unchanged and the id matches none of them. The target must still be
        // cleared, and the scroll position must stay where it was.
        rig.model.apply(WriterEditResult {rig.model.blocks(), WriterFocus {"gone", 0, {}}});
        QVERIFY(!rig.model.scrollTarget());
        QCOMPARE(list->verticalScrollBar()->value(), value);
    }

    void uploadInsertsBehindTheCaretWhenTheReplyArrives()
    {
        EditorViewRig rig(editorViewParagraphs());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("photo.png"));
        SuiteFiles::writeFile(file, TestSupport::pngOf(QSize(4, 4), Qt::red));
        SuiteFiles::Dialogs dialogs;
        // Answers at once with the prepared path, where the system's dialog would wait for a user.
        dialogs.chooseFileToOpen = [file](QWidget *, const QStringList &) { return std::optional(file); };
        SuiteFiles::setDialogs(dialogs);
        // Holds each request until release(), which gives the test time to look at the editor
        // during the upload and to move the caret.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data(QByteArrayLiteral("{\"id\":\"img9\"}")); };
        auto *spinner = rig.view.findChild<ProgressSpinner *>();

        rig.select("p1", 0, 0);
        QTest::mouseClick(rig.tool("Image"), Qt::LeftButton);
        QVERIFY(rig.view.isUploading());
        // The disabled tool keeps a second upload from starting while the first is under way.
        QVERIFY(!rig.tool("Image")->isEnabled());
        QVERIFY(spinner->isVisible());
        QCOMPARE(spinner->accessibleName(), QStringLiteral("Uploading the image"));
        // The request may leave after the click has returned, so the test waits until the
        // transport holds it.
        QTRY_COMPARE(rig.transport->held(), 1);
        const HTTPRequest &sent = rig.transport->requests.first();
        QCOMPARE(sent.method, QByteArrayLiteral("POST"));
        QVERIFY(sent.url.path().endsWith(QStringLiteral("/writer/documents/doc1/images")));

        // Moves the caret from "p1" to "p2" while the reply is still held back. The image must end
        // up behind "p2", so the place is chosen when the reply arrives and not when the upload
        // starts.
        rig.select("p2", 1, 1);
        rig.transport->release();
        QTRY_VERIFY(!rig.view.isUploading());
        QCOMPARE(rig.ids(), (QStringList {"p1:paragraph", "p2:paragraph", "new:image", "new:paragraph", "p3:paragraph"}));
        // The block refers to the image by the id from the server's reply, so it cannot be
        // inserted before the reply is there.
        QCOMPARE(*rig.model.blocks()[2].imageId, QStringLiteral("img9"));
        QVERIFY(rig.tool("Image")->isEnabled());
        QVERIFY(spinner->isHidden());
        QVERIFY(!rig.view.uploadProblem());
    }

    void uploadFailuresShowInTheErrorLine_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // A message in the error body is shown as it is. An empty body falls back to a general
        // sentence. An unreadable file fails before anything is sent, so its status of 0 is not
        // used.
        QTest::newRow("server refuses") << true << 413 << "That image is too large.";
        QTest::newRow("server says nothing") << true << 500 << "Something went wrong. Try again.";
        QTest::newRow("file cannot be read") << false << 0 << "That file could not be read.";
    }
    void uploadFailuresShowInTheErrorLine()
    {
        QFETCH(bool, readable);
        QFETCH(int, status);
        QFETCH(QString, message);
        EditorViewRig rig(editorViewParagraphs());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("photo.png"));
        // For the unreadable case the file is simply not written, so the chooser returns a path
        // where nothing exists.
        if (readable)
            SuiteFiles::writeFile(file, TestSupport::pngOf(QSize(4, 4), Qt::red));
        SuiteFiles::Dialogs dialogs;
        dialogs.chooseFileToOpen = [file](QWidget *, const QStringList &) { return std::optional(file); };
        SuiteFiles::setDialogs(dialogs);
        rig.transport->handler = [status](const HTTPRequest &) {
            const QByteArray body = status == 413
                                        ? QByteArrayLiteral("{\"error\":{\"code\":\"TOO_LARGE\",\"message\":\"That image is too large.\"}}")
                                        : QByteArray();
            return FakeTransport::reply(status, body);
        };
        const QList<WriterBlock> before = rig.model.blocks();

        QTest::mouseClick(rig.tool("Image"), Qt::LeftButton);
        QTRY_VERIFY(!rig.view.isUploading());
        QTRY_COMPARE(rig.view.uploadProblem().value_or(QString()), message);
        auto *line = rig.view.findChild<ErrorText *>(QStringLiteral("uploadError"));
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), message);
        // A failed upload leaves no trace in the document, neither an image block nor the
        // paragraph that comes with one.
        QCOMPARE(rig.model.blocks(), before);
        // A failed upload is not repeated by itself: one request for the server's errors, and none
        // at all when the file could not be read.
        QCOMPARE(rig.transport->requests.size(), readable ? 1 : 0);
        QVERIFY(rig.tool("Image")->isEnabled());
    }

    void longDocumentBuildsOnlyTheRowsNearTheView()
    {
        QList<WriterBlock> blocks;
        const QString words = QStringLiteral("Words of a long document that wrap over a few lines of the editor. ");
        for (int i = 0; i < 5000; ++i) {
            const QString id = QStringLiteral("b%1").arg(i);
            // Repeats a pattern of ten blocks so that rows of different kinds and heights lie in
            // each stretch. Dividers and images take turns at 7: block 7 is a divider, 17 an
            // image, 27 a divider again.
            switch (i % 10) {
            case 3:
                blocks.append(heading(id, 1 + i % 3, {run(QStringLiteral("Heading %1").arg(i))}));
                break;
            case 5:
                blocks.append(codeText(id, QStringLiteral("let x = %1;\nreturn x;").arg(i)));
                break;
            case 7:
                blocks.append(i % 20 == 7 ? divider(id) : image(id, QStringLiteral("img%1").arg(i)));
                break;
            default:
                blocks.append(textBlock(id, i % 10 == 8 ? QStringLiteral("bullet") : QStringLiteral("paragraph"),
                                        {run(words.repeated(1 + i % 4))}));
            }
        }
        EditorViewRig rig(blocks);
        WriterEditorList *list = rig.view.list();
        // Counts the text views that exist under the list now. With 5000 blocks, a number below
        // 150 shows that rows are built for the part near the view and not for the whole document.
        const auto views = [&] { return list->findChildren<WriterTextView *>().size(); };
        QVERIFY(list->row("b0"));
        QVERIFY(views() > 3);
        QVERIFY2(views() < 150, qPrintable(QString::number(views())));

        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // Building the rows at the end can change the height of the content, and with it the
        // maximum, so the bar is sent to the end a second time.
        bar->setValue(bar->maximum());
        // A widget dropped with deleteLater() stays a child until its deferred delete runs, which
        // processEvents() does not ensure here. Sending these events now keeps such views out of
        // the counts below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(list->row("b4999"));
        QVERIFY(editorViewShows(list, list->row("b4999")));
        QVERIFY(!list->row("b0"));
        QVERIFY2(views() < 150, qPrintable(QString::number(views())));
        // No two rows overlap.
        QList<QRect> places;
        // Hidden rows are left out, as their geometry says nothing about what is on the screen.
        for (WriterEditorRow *row : list->findChildren<WriterEditorRow *>())
            if (row->isVisible())
                places.append(row->geometry());
        std::sort(places.begin(), places.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
        // After sorting by the top edge, comparing neighbours is enough. bottom() is the last
        // pixel inside a row, so a row may begin directly below another: 50 after 49 passes, 49
        // after 49 fails.
        for (qsizetype i = 1; i < places.size(); ++i)
            QVERIFY(places[i].top() > places[i - 1].bottom());

        // Typing in the middle makes and drops no rows: those at the edges of the built range stay.
        rig.view.resize(1280, 900);
        // These four are paragraphs, as their last digits 4, 1, 4 and 0 fall under the default
        // case, so each has a text view to type in. Several starting points are tried because the
        // edges of the built range fall on different rows for each.
        for (const QString &id : {QStringLiteral("b2504"), QStringLiteral("b2511"), QStringLiteral("b2534"), QStringLiteral("b2540")}) {
            rig.model.apply(WriterEditResult {rig.model.blocks(), WriterFocus {id, 0, std::nullopt}});
            // Waits until the row is built and has the focus, so that the scrolling is over before
            // counting begins.
            QTRY_VERIFY(list->row(id) && list->row(id)->textView()->hasFocus());
            // Counts the children added to the watched widget. The comparison adds 1 for a
            // ChildAdded event and 0 for others, and returning false lets each event go on to its
            // receiver.
            struct RowsMade : QObject {
                int count = 0;
                bool eventFilter(QObject *, QEvent *event) override
                {
                    count += event->type() == QEvent::ChildAdded;
                    return false;
                }
            } made;
            // Watches the widget that holds the rows, and only from here on, so the rows built by
            // the jump to this block are not counted.
            list->widget()->installEventFilter(&made);
            QTest::keyClicks(list->row(id)->textView(), QStringLiteral("more words to type in"));
            // Work that typing has put off into the queue may also build rows, so it has to run
            // while the filter is still in place.
            QCoreApplication::processEvents();
            list->widget()->removeEventFilter(&made);
            QCOMPARE(made.count, 0);
        }
    }
};

IVRA_TEST(TestWriterEditorView)
#include "tst_writereditorview.moc"
