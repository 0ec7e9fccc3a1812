// The read-only view and its parts: comment bubbles only with a comment action, list markers and
// the quotation look of the text row, empty text and code, the heading's accessible role, links
// that may open and those that may not, selection and copy, entries kept across a change, the
// image view's fitting and states, and a long document built quickly.
#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "WriterFixtures.h"
#include "WriterShots.h"
#include "service/APIClient.h"
#include "support/FakeTransport.h"
#include "support/Images.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "writer/WriterCommentBubble.h"
#include "writer/WriterImageView.h"
#include "writer/WriterImages.h"
#include "writer/WriterReadText.h"
#include "writer/WriterReadView.h"
#include "writer/WriterStyle.h"
#include "writer/WriterTextRow.h"

using namespace WriterFixtures;
using TestSupport::awaitTask;

namespace {

// Images of document "doc-1" from a fake server: an image id "<w>x<h>" is a PNG of that size,
// "broken" is refused, "slow" never comes while `hold` is on.
struct ReadRig {
    // Held by a shared pointer because the client uses it too, while the tests go on changing its
    // handler and reading its requests. The order of the three members matters: the client is
    // built from the transport, and the images from the client.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    WriterImages images {api, QStringLiteral("doc-1")};

    ReadRig()
    {
        transport->handler = [](const HTTPRequest &request) {
            // The last part of the path is the image id. "640x480" splits into two numbers and
            // gets a picture; "broken", "slow" and the empty id do not split in two and get a 404.
            // A test that wants "slow" to arrive as a picture has to put in its own handler first.
            const QString id = request.url.path().section(u'/', -1);
            const QStringList size = id.split(u'x');
            if (size.size() != 2)
                return FakeTransport::reply(404, QByteArray());
            return FakeTransport::reply(200, TestSupport::pngOf(QSize(size[0].toInt(), size[1].toInt()), Qt::darkCyan));
        };
        // Decides which requests stay unanswered until the transport is told to release them.
        transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith(QStringLiteral("/slow")); };
    }
    // Runs while the client and the images still exist, since a destructor's body comes before its
    // members are destroyed.
    ~ReadRig() { transport->settle(); }
    // Waits until the image has been answered for. A view made afterwards can have its picture at
    // once, without turning the event loop.
    void preload(const QString &imageId) { awaitTask(images.load(imageId)); }
};

WriterBlock writerItem(const QString &id, const QString &type, const QString &text)
{
    return textBlock(id, type, {run(text)});
}

// Finds the text of a block's view, which is either inside a text row or, as for code, the view
// itself. Gives null for views without text, so callers can check the result.
WriterReadText *textOf(QWidget *view)
{
    if (auto *row = qobject_cast<WriterTextRow *>(view))
        return qobject_cast<WriterReadText *>(row->content());
    return qobject_cast<WriterReadText *>(view);
}

// Catches the links handed to the desktop while it lives.
class WriterLinkCatcher : public QObject {
    Q_OBJECT

public:
    // Sends links of these schemes to open() instead of to the desktop. "javascript" and "file"
    // are among them so that a link which must not open would be recorded and fail the test, not
    // start a program. Qt calls the slot by its name, so renaming open() means changing the string
    // here as well.
    WriterLinkCatcher()
    {
        for (const char *scheme : {"http", "https", "mailto", "javascript", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers hold for the whole process, so they are removed before the next test.
    ~WriterLinkCatcher() override
    {
        for (const char *scheme : {"http", "https", "mailto", "javascript", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// The middle of the first character of `text` in a read text, in widget coordinates.
QPoint writerCharacterPoint(WriterReadText *text, int position)
{
    // A cursor needs a document it may change, though this one is only used for reading.
    QTextCursor cursor(const_cast<QTextDocument *>(text->document()));
    cursor.setPosition(position);
    // A text layout counts from the start of its block, so the block's own position is taken off.
    // Asking for the line by position also works for wrapped text.
    const QTextLine line = cursor.block().layout()->lineForTextPosition(position - cursor.block().position());
    const qreal x = line.cursorToX(position - cursor.block().position());
    const QPointF origin = cursor.block().layout()->position();
    // Three pixels right of the character's left edge, at half the height of its line. The
    // layout's position adds where the block stands in the document. The text must have been laid
    // out before, which is why callers show it and wait first.
    return (origin + QPointF(x + 3, line.y() + line.height() / 2)).toPoint();
}

} // namespace

// Most tests build a ReadRig, hand its images to a view, and then check widgets found by block id.
// Sizes and positions are compared as exact pixels at a fixed width, so the views are resized to
// their own heightForWidth and shown first. Whatever comes later, such as pictures, added entries
// or the rest of a long document, is waited for with QTRY checks.
class TestWriterReadView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bubblesComeOnlyWithACommentAction()
    {
        ReadRig rig;
        const QList<WriterBlock> blocks {para("p1", {run("One")}), divider("d1"), codeText("c1", "x = 1")};
        const QHash<QString, int> counts {{"p1", 2}};
        // The last argument is an empty action. Even "p1", which has two open comments, must get
        // no bubble then.
        WriterReadView preview(blocks, &rig.images, counts, {});
        for (const WriterBlock &block : blocks) {
            QVERIFY(preview.blockView(block.id));
            QVERIFY(!preview.bubble(block.id));
        }
        QVERIFY(preview.findChildren<WriterCommentBubble *>().isEmpty());

        QStringList asked;
        // The same blocks and counts with an action: now every block has a bubble, including the
        // divider and the code.
        WriterReadView view(blocks, &rig.images, counts, [&asked](const QString &id) { asked.append(id); });
        WriterCommentBubble *open = view.bubble("p1");
        WriterCommentBubble *quiet = view.bubble("d1");
        QVERIFY(open && quiet && view.bubble("c1"));
        QCOMPARE(open->count(), 2);
        // A bubble with open comments is fully opaque, and one without is faint at 0.4, so blocks
        // that have comments stand out.
        QCOMPARE(open->contentOpacity(), 1.0);
        QCOMPARE(open->toolTip(), QStringLiteral("Comments on this block (2 open)"));
        QCOMPARE(open->accessibleName(), open->toolTip());
        QCOMPARE(quiet->count(), 0);
        QCOMPARE(quiet->contentOpacity(), 0.4);
        QCOMPARE(quiet->toolTip(), QStringLiteral("Comment on this block"));
        // The number takes up room, and the bubble without one must still be large enough to
        // click.
        QVERIFY(open->sizeHint().width() > quiet->sizeHint().width());
        QVERIFY(quiet->sizeHint().width() >= 26 && quiet->sizeHint().height() >= 24);
        QCOMPARE(quiet->property("symbol").toString(), QStringLiteral("text.bubble"));

        // Clicked in the opposite order to the blocks, so the list shows that each bubble passes
        // on its own block's id.
        quiet->click();
        open->click();
        QCOMPARE(asked, QStringList({"d1", "p1"}));

        // The new counts replace the old ones as a whole: "p1" is not among them, so it falls back
        // to 0.
        view.setCounts({{"d1", 1}});
        QCOMPARE(view.bubble("p1")->count(), 0);
        QCOMPARE(view.bubble("d1")->toolTip(), QStringLiteral("Comments on this block (1 open)"));
    }

    void aFaintBubbleLightsUpUnderThePointer()
    {
        WriterCommentBubble bubble;
        QCOMPARE(bubble.contentOpacity(), 0.4);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The event is sent straight to the widget, so the bubble need not be on screen and the
        // real pointer has no effect on the test.
        QCoreApplication::sendEvent(&bubble, &enter);
        QCOMPARE(bubble.contentOpacity(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&bubble, &leave);
        QCOMPARE(bubble.contentOpacity(), 0.4);
    }

    void listMarkersFollowTheNumbering()
    {
        ReadRig rig;
        const QList<WriterBlock> blocks {
            writerItem("n1", "numbered", "a"), writerItem("n2", "numbered", "b"), writerItem("n3", "numbered", "c"),
            writerItem("b1", "bullet", "d"),   writerItem("n4", "numbered", "e"), writerItem("q1", "quote", "f"),
            heading("h1", 2, {run("g")}),      para("p1", {run("h")}),
        };
        WriterReadView view(blocks, &rig.images, {}, {});
        QStringList markers;
        // Each of these block types is shown in a text row, so the cast holds. Rows without a
        // marker give an empty string.
        for (const WriterBlock &block : blocks)
            markers.append(qobject_cast<WriterTextRow *>(view.blockView(block.id))->marker());
        // The bullet ends the first run of numbers, so the next numbered item is 1 and not 4.
        QCOMPARE(markers, QStringList({"1.", "2.", "3.", QStringLiteral("•"), "1.", "", "", ""}));

        // A new block between the numbered ones renumbers them.
        QList<WriterBlock> split = blocks;
        // The order becomes n1, p0, n2, n3. The blocks n2 and n3 have not changed themselves, but
        // their numbers depend on what stands before them, so rows that are kept must still get
        // new markers.
        split.insert(1, para("p0"));
        view.setBlocks(split);
        QCOMPARE(qobject_cast<WriterTextRow *>(view.blockView("n2"))->marker(), QStringLiteral("1."));
        QCOMPARE(qobject_cast<WriterTextRow *>(view.blockView("n3"))->marker(), QStringLiteral("2."));
    }

    void theTextRowPlacesMarkerBarAndContent_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("number");  // 0: none
        QTest::addColumn<QString>("marker");
        QTest::addColumn<int>("contentLeft");
        QTest::addColumn<bool>("bar");
        QTest::newRow("paragraph") << "paragraph" << 0 << "" << 0 << false;
        QTest::newRow("bullet") << "bullet" << 0 << QStringLiteral("•") << 30 << false;
        // Without a number the row falls back to "1." and does not leave the marker out.
        QTest::newRow("numbered without a number") << "numbered" << 0 << "1." << 30 << false;
        QTest::newRow("twelfth item") << "numbered" << 12 << "12." << 30 << false;
        // A quotation has a bar in place of a marker, and its text is indented less than a list
        // item's.
        QTest::newRow("quote") << "quote" << 0 << "" << 14 << true;
        // The number is given but must be ignored: a type the row does not know looks like a plain
        // paragraph.
        QTest::newRow("unknown type") << "callout" << 3 << "" << 0 << false;
    }
    void theTextRowPlacesMarkerBarAndContent()
    {
        QFETCH(QString, type);
        QFETCH(int, number);
        QFETCH(QString, marker);
        QFETCH(int, contentLeft);
        QFETCH(bool, bar);
        auto *label = new QLabel(QStringLiteral("Words that wrap onto more lines when the row is narrow enough."));
        label->setWordWrap(true);
        // Turns the table's 0 into no number at all.
        WriterTextRow row(writerItem("x", type, "x"), number ? std::optional<int>(number) : std::nullopt, label);
        QCOMPARE(row.content(), label);
        QCOMPARE(row.marker(), marker);
        // The content's own height for the width it gets.
        for (const int width : {400, 160}) {
            // The content is measured at the width left beside the indent: a bullet row 160 wide
            // gives its label 130. The row's minimum height still applies when the text is shorter
            // than that.
            QCOMPARE(row.heightForWidth(width), qMax(label->heightForWidth(width - contentLeft), row.minimumSizeHint().height()));
        }
        row.resize(300, row.heightForWidth(300));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // In a row 300 wide, a list item's text starts at 30 and is 270 wide, and a quotation's
        // starts at 14 and is 286 wide.
        QCOMPARE(label->geometry(), QRect(contentLeft, 0, 300 - contentLeft, label->heightForWidth(300 - contentLeft)));
        // The bar is 4 pixels wide and runs the full height of the row; other types report an
        // empty rectangle.
        QCOMPARE(row.quoteBarRect(), bar ? QRect(0, 0, 4, row.height()) : QRect());
        // The marker's column is 24 wide, which leaves 6 pixels before the text at 30. It starts 2
        // pixels below the top.
        if (!marker.isEmpty())
            QCOMPARE(row.markerRect(), QRect(0, 2, 24, QFontMetrics(row.markerFont()).height()));
        QCOMPARE(row.markerFont().pixelSize(), 17);

        // Right to left, everything mirrors: marker and bar on the right.
        row.setLayoutDirection(Qt::RightToLeft);
        // The change of direction is laid out through the event loop, so pending events are
        // handled before positions are read.
        QCoreApplication::processEvents();
        QCOMPARE(label->geometry().left(), 0);
        // The right edge of a QRect is its last pixel, hence 299 in a row 300 wide.
        if (bar)
            QCOMPARE(row.quoteBarRect().right(), 299);
    }

    void aRowFollowsItsBlock()
    {
        WriterTextRow row(writerItem("x", "paragraph", "x"), std::nullopt, new QLabel(QStringLiteral("x")));
        // One row is turned from paragraph to numbered item to quotation, keeping its content
        // widget. Marker and bar must follow the block given last.
        row.setBlock(writerItem("x", "numbered", "x"), 4);
        QCOMPARE(row.marker(), QStringLiteral("4."));
        QVERIFY(!row.isQuote());
        row.setBlock(writerItem("x", "quote", "x"), std::nullopt);
        QCOMPARE(row.marker(), QString());
        QVERIFY(row.isQuote());
        row.resize(200, 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The indent must also be that of the last type, not of the paragraph the row began as.
        QCOMPARE(row.content()->x(), 14);
    }

    void emptyTextAndCodeKeepTheirShape()
    {
        ReadRig rig;
        WriterBlock bare = para("p1");
        // Here the runs are absent, while the heading below has an empty list of them. Both must
        // show as empty text, and so must code whose text is absent.
        bare.runs.reset();
        WriterBlock emptyCode = codeText("c1", QString());
        emptyCode.text.reset();
        WriterReadView view({bare, heading("h1", 1, {}), emptyCode, codeText("c2", "int x;\nint y;")}, &rig.images, {}, {});
        WriterReadText *paragraph = textOf(view.blockView("p1"));
        WriterReadText *title = textOf(view.blockView("h1"));
        auto *code = qobject_cast<WriterReadText *>(view.blockView("c1"));
        auto *twoLines = qobject_cast<WriterReadText *>(view.blockView("c2"));
        QVERIFY(paragraph && title && code && twoLines);
        QCOMPARE(paragraph->text(), QString());
        // An empty paragraph is still at least one line high, so it does not vanish from the page.
        QVERIFY(paragraph->heightForWidth(300) >= QFontMetrics(WriterStyle::font("paragraph", {}, {})).height());
        QVERIFY(title->heightForWidth(300) > paragraph->heightForWidth(300));
        QCOMPARE(code->look(), WriterReadText::Look::codeBox);
        QCOMPARE(code->text(), QString());
        // An empty box is as tall as one of a single line: the margins and one line.
        WriterReadText oneLine({run("x")}, "code", {}, 0, WriterReadText::Look::codeBox);
        const int line = QFontMetrics(WriterStyle::font("code", {}, {})).height();
        // Compared with a box built from one real character, so the check does not depend on the
        // fonts of the machine.
        QCOMPARE(code->heightForWidth(300), oneLine.heightForWidth(300));
        // The box has a margin of 10 above and below the line.
        QVERIFY(code->heightForWidth(300) >= 10 + line + 10);
        QCOMPARE(twoLines->text(), QStringLiteral("int x;\nint y;"));
        // The second line of code must add at least one full line of height.
        QVERIFY(twoLines->heightForWidth(300) >= code->heightForWidth(300) + line);
        // Either answer will do: the font as asked for, or the one the system found for it.
        QVERIFY(twoLines->document()->defaultFont().fixedPitch() || QFontInfo(twoLines->document()->defaultFont()).fixedPitch());
        // Lines of code stand without extra spacing, while paragraphs get 5 pixels and this
        // heading 2.
        QCOMPARE(twoLines->lineSpacing(), 0);
        QCOMPARE(paragraph->lineSpacing(), 5);
        QCOMPARE(title->lineSpacing(), 2);
    }

    void aHeadingIsAnnouncedAsOne()
    {
        ReadRig rig;
        WriterReadView view({heading("h1", 2, {run("Plan")}), para("p1", {run("Body")})}, &rig.images, {}, {});
        // The role is asked of the text widget inside the row, because that is what carries the
        // words.
        QAccessibleInterface *title = QAccessible::queryAccessibleInterface(textOf(view.blockView("h1")));
        QAccessibleInterface *body = QAccessible::queryAccessibleInterface(textOf(view.blockView("p1")));
        QVERIFY(title && body);
        QCOMPARE(title->role(), QAccessible::Heading);
        QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Plan"));
        QCOMPARE(body->role(), QAccessible::StaticText);
    }

    void onlyWebAndMailLinksOpen_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("mailto") << "mailto:ada@example.com" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // A link without a scheme is not completed to a web address; it simply does not open.
        QTest::newRow("no scheme") << "example.com" << false;
    }
    void onlyWebAndMailLinksOpen()
    {
        QFETCH(QString, href);
        QFETCH(bool, opens);
        WriterLinkCatcher catcher;
        // "Go " takes positions 0 to 2 and "there" takes 3 to 7, so position 4 lies within the
        // link.
        WriterReadText text({run("Go "), run("there", {}, href), run(" now")}, "paragraph", {}, 5);
        text.resize(400, text.heightForWidth(400));
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        const QPoint onLink = writerCharacterPoint(&text, 4);
        // A link that may not open is not reported as an anchor either.
        QCOMPARE(text.anchorAt(onLink), opens ? href : QString());
        QTest::mouseClick(&text, Qt::LeftButton, {}, onLink);
        // The click must hand over exactly one link or none, whatever the scheme.
        QCOMPARE(catcher.opened, opens ? QList<QUrl>({QUrl(href)}) : QList<QUrl>());
        // The link looks like one only when it opens.
        QTextCursor cursor(const_cast<QTextDocument *>(text.document()));
        // A cursor reports the format of the character before it, so position 5 reads the one at
        // 4, inside "there".
        cursor.setPosition(5);
        QCOMPARE(cursor.charFormat().isAnchor(), opens);
        // The underline is there in both cases; only the anchor depends on the scheme.
        QVERIFY(cursor.charFormat().fontUnderline());
    }

    void textIsSelectedAndCopiedNotEdited()
    {
        WriterLinkCatcher catcher;
        WriterReadText text({run("Hello "), run("world", {}, QStringLiteral("https://example.com"))}, "paragraph", {}, 5);
        text.resize(400, text.heightForWidth(400));
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        // A drag that ends on a link selects, it does not open the link.
        QTest::mousePress(&text, Qt::LeftButton, {}, writerCharacterPoint(&text, 0) - QPoint(3, 0));
        // The press before this took back the 3 pixels that the helper adds, so the selection
        // starts at the left edge of "H". This event carries the left button as held down, which
        // makes the move a drag.
        QMouseEvent move(QEvent::MouseMove, writerCharacterPoint(&text, 8), text.mapToGlobal(writerCharacterPoint(&text, 8)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&text, &move);
        QTest::mouseRelease(&text, Qt::LeftButton, {}, writerCharacterPoint(&text, 8));
        // The drag ends 3 pixels into the character at position 8, nearer to its left edge, so the
        // characters 0 to 7 are selected.
        QCOMPARE(text.selectedText(), QStringLiteral("Hello wo"));
        // The button was released over the link, and still nothing may open.
        QVERIFY(catcher.opened.isEmpty());

        // Emptied first, so the text found below can only come from this copy.
        QGuiApplication::clipboard()->clear();
        text.setFocus();
        QTest::keySequence(&text, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hello wo"));
        // In an editor this key would replace the selected words. The full text selected and read
        // afterwards shows that it did nothing.
        QTest::keyClick(&text, Qt::Key_X);
        QTest::keySequence(&text, QKeySequence::SelectAll);
        QCOMPARE(text.selectedText(), QStringLiteral("Hello world"));
        QCOMPARE(text.text(), QStringLiteral("Hello world"));
    }

    void unchangedEntriesAreKept()
    {
        ReadRig rig;
        QList<WriterBlock> blocks {para("p1", {run("One")}), para("p2", {run("Two")}), divider("d1")};
        WriterReadView view(blocks, &rig.images, {}, [](const QString &) {});
        view.resize(500, view.heightForWidth(500));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *first = view.blockView("p1");
        QWidget *second = view.blockView("p2");
        // One block is changed and one added, while "p1" and the divider stay as they are.
        blocks[1].runs = QList<WriterRun> {run("Two, edited")};
        blocks.append(para("p3", {run("Three")}));
        view.setBlocks(blocks);
        // The same widget must still stand for an unchanged block, so a small change does not
        // rebuild the view. The edited block gets a new one.
        QCOMPARE(view.blockView("p1"), first);
        QVERIFY(view.blockView("p2") != second);
        QCOMPARE(textOf(view.blockView("p2"))->text(), QStringLiteral("Two, edited"));
        // Entries added to a view on screen are shown, and stacked below the others.
        QTRY_VERIFY(view.blockView("p3")->isVisible());
        QVERIFY(view.bubble("p3")->isVisible());
        QVERIFY(view.blockView("p3")->y() > view.blockView("d1")->y());
        view.setBlocks({});
        // Old entries need not be gone the moment setBlocks returns, so their removal is waited
        // for.
        QTRY_VERIFY(view.findChildren<WriterTextRow *>().isEmpty());
    }

    void entriesStackWithSpacingAndHeadingRoom()
    {
        ReadRig rig;
        WriterReadView view({heading("h1", 1, {run("Title")}), para("p1", {run("Body")}), heading("h3", 3, {run("Small")}),
                             divider("d1")},
                            &rig.images, {}, [](const QString &) {});
        view.resize(500, view.heightForWidth(500));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *title = view.blockView("h1");
        QWidget *body = view.blockView("p1");
        QWidget *small = view.blockView("h3");
        QWidget *rule = view.blockView("d1");
        WriterCommentBubble *bubble = view.bubble("p1");
        // A heading of level 1 has 12 pixels of extra room above it, even as the first entry.
        QCOMPARE(title->y(), 12);
        // The bottom of a QRect is its last pixel, so 1 is added to reach the next free one; 10 is
        // the space between entries.
        QCOMPARE(body->y(), title->geometry().bottom() + 1 + 10);
        // An entry is as tall as the taller of its block and its bubble. The next one starts 10
        // below that, and a heading of level 3 adds only 4 of its own.
        QCOMPARE(small->y(), qMax(body->geometry().bottom(), bubble->geometry().bottom()) + 1 + 10 + 4);
        QCOMPARE(rule->height(), 13);
        QCOMPARE(view.height(), view.heightForWidth(500));
        // The divider is 13 high and its bubble at least 24, so here the bubble sets the end of
        // the view. Counting only the blocks would cut it off.
        QCOMPARE(view.heightForWidth(500), qMax(rule->geometry().bottom(), view.bubble("d1")->geometry().bottom()) + 1);
        // The bubble stands at the trailing edge, top-aligned with its block.
        QCOMPARE(bubble->geometry().right(), 499);
        QCOMPARE(bubble->y(), body->y());
        // The block gets what the bubble and a gap of 6 pixels leave of the 500.
        QCOMPARE(body->width(), 500 - bubble->width() - 6);
    }

    void anImageFitsItsFrame_data()
    {
        QTest::addColumn<QString>("imageId");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("shown");
        // Scaled by 400 / 1000, so 500 becomes 200.
        QTest::newRow("wide, scaled to the width") << "1000x500" << 400 << QSize(400, 200);
        QTest::newRow("small, never enlarged") << "120x80" << 400 << QSize(120, 80);
        // The height is the tighter limit: 384 / 1200 = 0.32, and 300 × 0.32 = 96.
        QTest::newRow("tall, held at 384") << "300x1200" << 400 << QSize(96, 384);
        // Fitting the width gives 1600 × 0.2 = 320, which is under 384, so the limit on height
        // does not come in.
        QTest::newRow("wide and tall") << "2000x1600" << 400 << QSize(400, 320);
        // A picture exactly at the limit is shown at its own size.
        QTest::newRow("exactly 384 high") << "200x384" << 400 << QSize(200, 384);
    }
    void anImageFitsItsFrame()
    {
        QFETCH(QString, imageId);
        QFETCH(int, width);
        QFETCH(QSize, shown);
        ReadRig rig;
        // With the picture already loaded, the view below is in its loaded state as soon as it is
        // built, and its size can be checked without waiting.
        rig.preload(imageId);
        WriterImageView view(&rig.images, imageId, QString());
        QCOMPARE(view.state(), WriterImageView::State::loaded);
        QCOMPARE(view.heightForWidth(width), shown.height());
        view.resize(width, view.heightForWidth(width));
        QCOMPARE(view.pictureRect(), QRect(QPoint(0, 0), shown));
        view.setLayoutDirection(Qt::RightToLeft);
        // Reading right to left, a narrow picture moves to the right edge: one 96 wide in a view
        // of 400 starts at 304.
        QCOMPARE(view.pictureRect(), QRect(QPoint(width - shown.width(), 0), shown));
        // Without a description, assistive tools still get a general name.
        QCOMPARE(view.accessibleName(), QStringLiteral("Image"));
    }

    void anImageShowsItsProgressAndFailure()
    {
        ReadRig rig;
        auto *host = new QWidget;
        // Declared after the rig, so the view is destroyed first, while the images it was given
        // still exist.
        QScopedPointer<QWidget> owner(host);
        auto *layout = new QVBoxLayout(host);
        auto *view = new WriterImageView(&rig.images, QStringLiteral("slow"), QStringLiteral("Team photo"));
        layout->addWidget(view);
        // The stretch takes the spare height of the host, so the view is only as tall as it asks
        // to be.
        layout->addStretch();
        host->resize(400, 300);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QCOMPARE(view->state(), WriterImageView::State::loading);
        // While no picture is there, the view keeps a fixed height of 60.
        QCOMPARE(view->heightForWidth(400), 60);
        // Waits until the request has reached the transport and is being held there, so the
        // loading state stays as long as the test needs it.
        QTRY_COMPARE(rig.transport->held(), 1);
        QCOMPARE(view->accessibleName(), QStringLiteral("Team photo"));
        QAccessibleInterface *announced = QAccessible::queryAccessibleInterface(view);
        QCOMPARE(announced->role(), QAccessible::Graphic);
        // The view is announced as one picture; its inner parts are not offered separately.
        QCOMPARE(announced->childCount(), 0);

        // Another image: asked for at once; a refusal shows the failure line.
        view->setImage(QStringLiteral("broken"), QString());
        // The request for "slow" is still held, so this failure belongs to the new image.
        QTRY_COMPARE(view->state(), WriterImageView::State::failed);
        QCOMPARE(view->property("symbol").toString(), QStringLiteral("photo"));
        QCOMPARE(view->accessibleName(), QStringLiteral("Image"));
        QVERIFY(view->pictureRect().isEmpty());

        // An image that arrives makes the view as tall as the picture; the host's layout follows.
        view->setImage(QStringLiteral("200x150"), QString());
        QTRY_COMPARE(view->state(), WriterImageView::State::loaded);
        // At 150 high the picture fits without scaling. The host has to give the view that height
        // by itself, since the test does not resize anything.
        QTRY_COMPARE(view->height(), 150);
        // Showing the picture and laying it out again must not ask for it a second time.
        QCOMPARE(rig.transport->count(QStringLiteral("/200x150")), 1);
    }

    void aFailedImageIsTriedAgainWhenShownAgain()
    {
        ReadRig rig;
        bool down = true;
        // Reads `down` by reference, so the test can bring the server back without changing the
        // handler again.
        rig.transport->handler = [&down](const HTTPRequest &) {
            return down ? FakeTransport::reply(500, QByteArray())
                        : FakeTransport::reply(200, TestSupport::pngOf(QSize(10, 10), Qt::red));
        };
        WriterImageView view(&rig.images, QStringLiteral("img-1"), QString());
        view.resize(200, 100);
        view.show();
        QTRY_COMPARE(view.state(), WriterImageView::State::failed);
        down = false;
        // Being shown again is what starts the new attempt; the test does not ask for one.
        view.hide();
        view.show();
        QTRY_COMPARE(view.state(), WriterImageView::State::loaded);
        // One request failed and one worked, so there was no other attempt in between.
        QCOMPARE(rig.transport->requests.size(), 2);
    }

    void anImageBlockWithoutAnIdAsksForTheEmptyId()
    {
        ReadRig rig;
        WriterBlock block = image("i1", QString());
        // The id is absent, not just empty, and the view must still be made and show an ordinary
        // failure.
        block.imageId.reset();
        block.alt.reset();
        WriterReadView view({block}, &rig.images, {}, {});
        auto *shown = qobject_cast<WriterImageView *>(view.blockView("i1"));
        QVERIFY(shown);
        QCOMPARE(shown->imageId(), QString());
        view.resize(300, 100);
        view.show();
        QTRY_COMPARE(shown->state(), WriterImageView::State::failed);
        // With an empty id, nothing follows the last slash of the path. Using value(0) fails the
        // check cleanly if no request was made.
        QVERIFY(rig.transport->requests.value(0).url.path().endsWith(QStringLiteral("/doc-1/images/")));
    }

    void anArrivingImageMakesRoom()
    {
        ReadRig rig;
        WriterReadView view({image("i1", QStringLiteral("slow")), para("p1", {run("Below")})}, &rig.images, {}, {});
        view.resize(500, view.heightForWidth(500));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *below = view.blockView("p1");
        // The waiting image is 60 high and 10 pixels of spacing follow. The position is mapped to
        // the view because an entry need not be its direct child.
        QCOMPARE(below->mapTo(&view, QPoint()).y(), 60 + 10);
        // The request must have arrived before it can be released.
        QTRY_COMPARE(rig.transport->held(), 1);
        // The picture arrives: the entry grows to its height and the text below moves down.
        rig.transport->handler = [](const HTTPRequest &) {
            return FakeTransport::reply(200, TestSupport::pngOf(QSize(300, 200), Qt::red));
        };
        // The held request is answered by the handler set just above; the rig's own would have
        // refused "slow".
        rig.transport->release();
        QTRY_COMPARE(below->mapTo(&view, QPoint()).y(), 200 + 10);
        // The view's height grows with the entry: 200 for the picture, 10 of spacing and the
        // paragraph.
        QCOMPARE(view.heightForWidth(500), 210 + below->height());
    }

    void aLongDocumentBuildsQuickly()
    {
        ReadRig rig;
        QList<WriterBlock> blocks;
        const QString sentence = QStringLiteral("A line of ordinary prose that wraps once the column is narrow enough to need it. ");
        for (int index = 0; index < 5000; ++index) {
            const QString id = QStringLiteral("b%1").arg(index);
            // Every ten blocks hold one each of seven kinds and three paragraphs of mixed runs.
            // The headings go through the levels 1, 2 and 3, as with index 0, 10 and 20.
            switch (index % 10) {
            case 0: blocks.append(heading(id, 1 + index % 3, {run(QStringLiteral("Section %1").arg(index))})); break;
            case 1: blocks.append(writerItem(id, "numbered", sentence)); break;
            case 2: blocks.append(writerItem(id, "bullet", sentence)); break;
            case 3: blocks.append(writerItem(id, "quote", sentence)); break;
            case 4: blocks.append(codeText(id, QStringLiteral("for (int i = 0; i < 10; ++i)\n    run(i);"))); break;
            case 5: blocks.append(divider(id)); break;
            case 6: blocks.append(image(id, QStringLiteral("640x480"), QStringLiteral("Chart"))); break;
            default: blocks.append(para(id, {run(sentence), run(QStringLiteral("bold"), {"bold"}), run(sentence + sentence)}));
            }
        }
        // Loaded beforehand, so the time measured is that of building the view and not of fetching
        // and decoding the picture.
        rig.preload(QStringLiteral("640x480"));
        QElapsedTimer timer;
        timer.start();
        auto *view = new WriterReadView(blocks, &rig.images, {{"b7", 3}}, [](const QString &) {});
        // Covers only the constructor, which must return quickly even though the entries are not
        // all built yet.
        const qint64 built = timer.elapsed();
        QScrollArea area;
        area.setWidgetResizable(true);
        // The scroll area takes ownership of the view, so the test does not delete it.
        area.setWidget(view);
        area.resize(800, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const qint64 shown = timer.elapsed();
        // The event loop keeps turning while the rest is built: the longest wait between two turns.
        qint64 longest = 0;
        QElapsedTimer turn;
        turn.start();
        QTimer ticks;
        ticks.setInterval(0);
        // A timer with an interval of 0 fires on each turn of the event loop. restart() gives the
        // milliseconds since the turn before, and the largest of them is the longest time in which
        // the window could not have reacted.
        connect(&ticks, &QTimer::timeout, &ticks, [&] { longest = qMax(longest, turn.restart()); });
        ticks.start();
        // Turns the event loop until the last entry is built. The positions below are only final
        // after that.
        QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), 30000);
        ticks.stop();
        const qint64 complete = timer.elapsed();
        qInfo("5,000 blocks: built in %lld ms, on screen at %lld ms, complete at %lld ms, longest stall %lld ms",
              built, shown, complete, longest);
        QVERIFY2(built < 300, qPrintable(QStringLiteral("built in %1 ms").arg(built)));
        QVERIFY2(longest < 500, qPrintable(QStringLiteral("stalled for %1 ms").arg(longest)));
        // The scroll area's layout may still have to catch up with the height the finished view
        // asks for.
        QTRY_COMPARE(view->height(), view->heightForWidth(view->width()));
        // A rough lower bound: at least 100,000 pixels for 5,000 entries.
        QVERIFY(view->height() > 5000 * 20);
        // Every entry is there, in order, with its bubble.
        QWidget *last = view->blockView(QStringLiteral("b4999"));
        QVERIFY(last && last->isVisible());
        QVERIFY(last->mapTo(view, QPoint()).y() > view->blockView(QStringLiteral("b4998"))->mapTo(view, QPoint()).y());
        // The last entry ends exactly where the view does, so no space is left over from the
        // building in steps.
        QCOMPARE(last->mapTo(view, QPoint()).y() + last->height(), view->height());
        // The count was passed in at the start and must reach the bubble whenever its entry was
        // built.
        QCOMPARE(view->bubble(QStringLiteral("b7"))->count(), 3);
    }

    // Not a check: with IVRA_WRITER_SHOTS=<folder> it saves a view of every block type, light and dark.
    void screenshots();
};

void TestWriterReadView::screenshots()
{
    const QString folder = WriterShots::folder();
    if (folder.isEmpty())
        QSKIP("IVRA_WRITER_SHOTS is not set");
    ReadRig rig;
    rig.preload(QStringLiteral("520x180"));
    // Waiting for this one ends too, since it is refused. "slow" is not loaded here because it
    // would never be answered, and it shows the waiting state in the picture.
    rig.preload(QStringLiteral("broken"));
    const QList<WriterBlock> blocks {
        heading("h1", 1, {run("Launch plan")}),
        para("p1", {run("We launch the "), run("new client", {"bold"}), run(" in the "), run("third quarter", {"italic"}),
                    run(". The brief is on the "), run("project page", {}, QStringLiteral("https://example.com/launch")),
                    run(". Old dates are "), run("struck", {"strike"}), run(" and "), run("underlined", {"underline"}),
                    run(" words stand out.")}),
        heading("h2", 2, {run("Milestones")}),
        writerItem("n1", "numbered", "Feature freeze"),
        writerItem("n2", "numbered", "Testing with a group of customers, which takes a few weeks and ends with a review"),
        writerItem("n3", "numbered", "Release"),
        writerItem("b1", "bullet", "The launch stays in the third quarter"),
        writerItem("b2", "bullet", "Support is briefed a week before"),
        writerItem("q1", "quote", "Ship it when it is ready, not a day sooner, and tell everyone the day before."),
        heading("h3", 3, {run("Details")}),
        codeText("c1", QStringLiteral("release --channel stable\n  --notes notes.md")),
        divider("d1"),
        image("i1", QStringLiteral("520x180"), QStringLiteral("Timeline")),
        image("i2", QStringLiteral("broken")),
        image("i3", QStringLiteral("slow")),
        para("p2", {run("Questions go to "), run("the team", {}, QStringLiteral("mailto:team@example.com")), run(".")}),
    };
    WriterShots::inBothSchemes([&](const QString &suffix) {
        QWidget host;
        host.setAutoFillBackground(true);
        host.setBackgroundRole(QPalette::Base);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(28, 20, 28, 20);
        layout->addWidget(new WriterReadView(blocks, &rig.images, {{"p1", 2}, {"q1", 1}}, [](const QString &) {}));
        // Sized once before showing. The height is taken again after a short wait, because entries
        // can change their height once they are on screen.
        host.resize(720, host.heightForWidth(720));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::qWait(50);
        host.resize(720, host.heightForWidth(720));
        QCoreApplication::processEvents();
        QVERIFY(host.grab().save(folder + "/writer-read" + suffix));
    });
}

IVRA_TEST(TestWriterReadView)
#include "tst_writerreadview.moc"
