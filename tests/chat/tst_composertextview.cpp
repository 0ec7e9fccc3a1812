/*
 * Tests the composer's text view by itself, with callbacks standing in for the composer that owns
 * it. Keys and pastes are offered to the owner first, and the view acts on them only if the owner
 * declines. The tests also cover input methods, the character limit, the height that follows the
 * text, and edits made from code. Most of them use a small shown field that records the offered
 * keys; the two table tests take their cases from the matching _data slots.
 */
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include "chat/ComposerTextView.h"
#include "support/TestMain.h"

// QTest columns pass their values through QVariant, so the types used in addColumn and QFETCH have
// to be known to the meta-type system.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// A shown text view whose owner records the keys it is offered and declines or takes them.
struct Field {
    // With take set, the owner claims each offered key; otherwise it only records it. The callback
    // captures this, so a Field must stay where it was built and not be copied or moved.
    explicit Field(bool take = false)
    {
        view.onKey = [this, take](ComposerKey key) {
            offered.append(static_cast<int>(key));
            return take;
        };
        host.resize(320, 200);
        view.resize(300, 100);
        host.show();
        view.setFocus();
    }

    QWidget host;
    // Has the host as its parent, yet is a member. Being declared after the host it is destroyed
    // first and leaves the host's child list, so the host does not delete it again.
    ComposerTextView view {&host};
    QList<int> offered;
};

// Hands ownership of the data to the clipboard; the caller must not delete it or keep using it
// after a later call has replaced it.
void setClipboard(QMimeData *data)
{
    QApplication::clipboard()->setMimeData(data);
}

} // namespace

class TestComposerTextView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a key, the code the owner should see, and the text left when the view handles
    // the key alone. Modifiers generally keep a key from being offered; Escape is the exception,
    // being offered with Shift too.
    void keysGoToTheOwnerFirst_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("offered");  // -1: not offered
        QTest::addColumn<QString>("declined");  // the text after the view handled it itself

        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const int enter = int(ComposerKey::enter), tab = int(ComposerKey::tab), up = int(ComposerKey::up),
                  down = int(ComposerKey::down), escape = int(ComposerKey::escape);
        QTest::newRow("Return") << Qt::Key_Return << none << enter << "ab\n";
        // The keypad modifier says where the key sits and does not count as held down, so this
        // Enter is offered like Return.
        QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << enter << "ab\n";
        QTest::newRow("Shift+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier) << -1 << "ab\n";
        // Not offered, yet it still breaks the line, as Shift+Return does. The plain key alone can
        // therefore mean sending.
        QTest::newRow("Ctrl+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << -1 << "ab\n";
        QTest::newRow("Alt+Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::AltModifier) << -1 << "ab\n";
        QTest::newRow("Tab") << Qt::Key_Tab << none << tab << "ab\t";
        // Neither offered nor typed: with Ctrl held, Tab leaves no tab character in the text.
        QTest::newRow("Ctrl+Tab") << Qt::Key_Tab << Qt::KeyboardModifiers(Qt::ControlModifier) << -1 << "ab";
        QTest::newRow("Shift+Tab") << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ShiftModifier) << -1 << "ab";
        QTest::newRow("Up") << Qt::Key_Up << none << up << "ab";
        QTest::newRow("Shift+Up") << Qt::Key_Up << Qt::KeyboardModifiers(Qt::ShiftModifier) << -1 << "ab";
        QTest::newRow("Down") << Qt::Key_Down << none << down << "ab";
        QTest::newRow("Meta+Down") << Qt::Key_Down << Qt::KeyboardModifiers(Qt::MetaModifier) << -1 << "ab";
        QTest::newRow("Escape") << Qt::Key_Escape << none << escape << "ab";
        QTest::newRow("Shift+Escape") << Qt::Key_Escape << Qt::KeyboardModifiers(Qt::ShiftModifier) << escape << "ab";
    }

    void keysGoToTheOwnerFirst()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, offered);
        QFETCH(QString, declined);

        Field declining;
        QTest::keyClicks(&declining.view, "ab");
        QTest::keyClick(&declining.view, key, modifiers);
        // Turns -1 into an empty list, so the comparison also catches a key that is offered twice.
        QCOMPARE(declining.offered, offered < 0 ? QList<int>() : QList<int> {offered});
        QCOMPARE(declining.view.text(), declined);

        // Taken by the owner, the key leaves the text alone.
        Field taking(true);
        QTest::keyClicks(&taking.view, "ab");
        QTest::keyClick(&taking.view, key, modifiers);
        // For keys that are not offered, the owner's willingness to take them changes nothing, so
        // the text is the same as in the declining field.
        QCOMPARE(taking.view.text(), offered < 0 ? declined : QString("ab"));
    }

    void anInputMethodKeepsItsKeys()
    {
        // This owner would take any key, so an empty record afterwards proves that it was not
        // asked.
        Field field(true);
        // A preedit string without a commit leaves the view composing. Return and Escape then
        // belong to the input method, where they accept or drop the candidate; offering them could
        // send a half-written message.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QApplication::sendEvent(&field.view, &composing);
        QVERIFY(field.view.composing());
        QTest::keyClick(&field.view, Qt::Key_Return);
        QTest::keyClick(&field.view, Qt::Key_Escape);
        QVERIFY(field.offered.isEmpty());

        QInputMethodEvent committed;
        // The commit ends the composition, and the very next Return is offered again.
        committed.setCommitString(QStringLiteral("你"));
        QApplication::sendEvent(&field.view, &committed);
        QVERIFY(!field.view.composing());
        QVERIFY(field.view.text().endsWith("你"));
        QTest::keyClick(&field.view, Qt::Key_Return);
        QCOMPARE(field.offered, QList<int>({int(ComposerKey::enter)}));
    }

    // The limit is 4000 characters as a reader sees them, not UTF-16 units. Starting from 3999
    // leaves room for exactly one more, whatever its length in units.
    void theTextStopsAtTheCharacterLimit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");  // what stays of `typed`

        const QString family = QStringLiteral("👨‍👩‍👧");
        const QString accented = QStringLiteral("e\u0301");
        const QString thumb = QStringLiteral("👍🏽");
        QTest::newRow("one more letter") << QString(4000, 'a') << "b" << "";
        QTest::newRow("an emoji as the last character") << QString(3999, 'a') << "😀x" << "😀";
        // Three emoji and two joiners, eight units in all, count as one character. The first
        // family is kept whole and the second is dropped whole; a cut by units would leave a
        // broken sequence.
        QTest::newRow("a joined sequence stays whole") << QString(3999, 'a') << family + family << family;
        QTest::newRow("a letter keeps its accent") << QString(3999, 'a') << accented + accented << accented;
        QTest::newRow("flags are pairs") << QString(3999, 'a') << "🇫🇷🇩🇪" << "🇫🇷";
        // The text is already full, but the accent merges with the last "a" and the count stays at
        // 4000, so it is accepted.
        QTest::newRow("an accent joins the last letter") << QString(4000, 'a') << "\u0301" << "\u0301";
        // Each thumb with its skin tone is four units, so 16000 units remain of the 20000
        // inserted.
        QTest::newRow("a long paste") << QString() << thumb.repeated(5000) << thumb.repeated(4000);
    }

    void theTextStopsAtTheCharacterLimit()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Field field;
        field.view.insertPlainText(before);
        int edits = 0;
        connect(&field.view, &ComposerTextView::edited, this, [&] { ++edits; });
        field.view.insertPlainText(typed);
        QCOMPARE(field.view.text(), before + kept);
        // Inserting and cutting back count as one edit. The signal also comes when nothing is
        // kept, as with the one letter too many.
        QCOMPARE(edits, 1);
        // The caret counts UTF-16 units and must end up behind the kept part: 4001 for 3999
        // letters and one two-unit emoji.
        QCOMPARE(field.view.caret(), field.view.text().size());
    }

    void pastingOffersFilesFirstAndElsePastesPlainText()
    {
        Field field;
        QList<QStringList> offered;
        bool take = false;
        field.view.onPasteFiles = [&](const QMimeData *data) {
            offered.append(data->formats());
            return take;
        };

        auto *styled = new QMimeData;
        styled->setHtml("<b>bold</b> <a href='https://example.com'>link</a>");
        styled->setText("bold link");
        setClipboard(styled);
        field.view.paste();
        // The owner declined, so the view pastes by itself and takes the plain text; the bold type
        // and the link of the HTML are lost.
        QCOMPARE(field.view.text(), QString("bold link"));
        QCOMPARE(offered.size(), 1);

        take = true;
        field.view.paste();
        // The same clipboard again, but now the owner takes it, so the text must not appear a
        // second time.
        QCOMPARE(field.view.text(), QString("bold link"));

        // A picture alone on the clipboard can be pasted into plain text.
        auto *picture = new QMimeData;
        // These few bytes are no complete picture. canPaste has to answer from the format on
        // offer, without decoding anything.
        picture->setData("image/png", "\x89PNG");
        setClipboard(picture);
        QVERIFY(field.view.canPaste());
        auto *file = new QMimeData;
        file->setUrls({QUrl::fromLocalFile("/tmp/report.pdf")});
        setClipboard(file);
        QVERIFY(field.view.canPaste());
        auto *empty = new QMimeData;
        // A format that is neither text, picture nor file cannot be pasted.
        empty->setData("application/x-other", "x");
        setClipboard(empty);
        QVERIFY(!field.view.canPaste());
    }

    void growsWithItsTextBetweenTwoHeights()
    {
        Field field;
        // The casts give std::max and QCOMPARE plain int temporaries to bind to, of the same type
        // as the measured height.
        QCOMPARE(field.view.height(), std::max(field.view.contentHeight(), int(ComposerTextView::minimumTextHeight)));
        const int oneLine = field.view.height();
        QVERIFY(oneLine <= 40);

        field.view.insertPlainText("one\ntwo\nthree");
        QVERIFY(field.view.height() > oneLine);
        QCOMPARE(field.view.height(), field.view.contentHeight());

        // Thirty lines on top of three exceed the maximum, so the height stops there and the rest
        // is reached by scrolling.
        field.view.insertPlainText(QString("\nline").repeated(30));
        QCOMPARE(field.view.height(), int(ComposerTextView::maximumTextHeight));
        QVERIFY(field.view.verticalScrollBar()->maximum() > 0);

        field.view.replaceText(QString(), 0);
        QCOMPARE(field.view.height(), oneLine);

        // Wrapping counts: a long line in a narrow field takes several.
        field.view.insertPlainText(QString("word ").repeated(20));
        const int wide = field.view.height();
        // Passes the current height along, so any growth comes from the view's own response to the
        // narrower width, where the 100 characters need more lines.
        field.view.resize(120, field.view.height());
        QVERIFY(field.view.height() > wide);
    }

    // A replacement from code sets text and caret together and reports one edit, so listeners do
    // not see the new text with a stale caret as a separate step.
    void theComposersOwnEditsMoveTheCaret()
    {
        Field field;
        int edits = 0;
        connect(&field.view, &ComposerTextView::edited, this, [&] { ++edits; });
        field.view.replaceText("hello there", 5);
        QCOMPARE(field.view.text(), QString("hello there"));
        QCOMPARE(field.view.caret(), 5);
        QCOMPARE(edits, 1);
        field.view.setPlaceholder("Message Launch plan");
        QCOMPARE(field.view.placeholderText(), QString("Message Launch plan"));
        // The placeholder also serves as the accessible name, so both change in one call.
        QCOMPARE(field.view.accessibleName(), QString("Message Launch plan"));
    }
};

IVRA_TEST(TestComposerTextView)
#include "tst_composertextview.moc"
