// Text styles: style keys both ways, fonts, colours and spacing by block type, runs through a
// text document and back, read-only links, padding and accessible labels.
#include <QFontDatabase>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "WriterFixtures.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"
#include "writer/WriterStyle.h"

using namespace WriterFixtures;

namespace {

using OptionalText = std::optional<QString>;
using OptionalLevel = std::optional<int>;

// Writes the runs into a fresh document with append and reads them back with runs, so comparing
// the result with the input checks that the two directions agree. No level is passed, not even
// when the type is a heading.
QList<WriterRun> roundTrip(const QList<WriterRun> &runs, const QString &type = QStringLiteral("paragraph"))
{
    QTextDocument document;
    QTextCursor cursor(&document);
    WriterStyle::append(cursor, runs, type, std::nullopt);
    return WriterStyle::runs(document);
}

} // namespace

// Lets the optionals travel as test data columns. The macro specialises a template of the global
// namespace, so it has to stand outside the unnamed namespace that holds the aliases.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalLevel)

class TestWriterStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A key is the marks joined by commas, then a bar, then the link as it is. The bar is written
    // even when both sides are empty, which lets decode tell a key for plain text from a text that
    // is no key.
    void keys()
    {
        QCOMPARE(WriterStyle::key({}, std::nullopt), QStringLiteral("|"));
        QCOMPARE(WriterStyle::key({"bold", "italic"}, std::nullopt), QStringLiteral("bold,italic|"));
        // The bar inside the link is not escaped. That works because decode splits at the first
        // bar only, and no mark contains one.
        QCOMPARE(WriterStyle::key({"strike"}, QStringLiteral("https://e.org/a|b")),
                 QStringLiteral("strike|https://e.org/a|b"));
    }

    // The value is a QVariant because decode is given a format property, which may be absent or
    // hold something other than text.
    void decodes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<OptionalText>("href");
        // Nothing after the bar means no link at all, not a link with an empty address.
        QTest::newRow("bar alone") << QVariant(QStringLiteral("|")) << QStringList {} << OptionalText {};
        // The marks come back in a fixed order whatever order the key has, so two keys with the
        // same marks decode to equal lists.
        QTest::newRow("canonical order")
            << QVariant(QStringLiteral("strike,italic,bold|")) << QStringList {"bold", "italic", "strike"} << OptionalText {};
        // The left side splits into "bold", "", "word" and "bold". The empty and the unknown piece
        // are dropped and the second "bold" adds nothing, which leaves one mark and the link "x".
        QTest::newRow("empty, unknown and repeated pieces")
            << QVariant(QStringLiteral("bold,,word,bold|x")) << QStringList {"bold"} << OptionalText(u"x"_qs);
        // The split at the first bar leaves "a|b|" as the link, its closing bar included.
        QTest::newRow("later bars belong to the link")
            << QVariant(QStringLiteral("underline|a|b|")) << QStringList {"underline"} << OptionalText(u"a|b|"_qs);
        // Without a bar the text does not count as a key, so even a known mark name gives no mark.
        QTest::newRow("no bar") << QVariant(QStringLiteral("bold")) << QStringList {} << OptionalText {};
        QTest::newRow("not a text") << QVariant(42) << QStringList {} << OptionalText {};
        QTest::newRow("missing") << QVariant() << QStringList {} << OptionalText {};
    }
    void decodes()
    {
        QFETCH(QVariant, value);
        QFETCH(QStringList, marks);
        QFETCH(OptionalText, href);
        // The outer parentheses keep the comma inside the braces from being taken as a separator
        // of macro arguments.
        QCOMPARE(WriterStyle::decode(value), (WriterStyle::Decoded {marks, href}));
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<OptionalLevel>("level");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        // The weight column is an int and QTest checks each streamed value against its column's
        // type, so the enum values are turned into ints first.
        const int normal = QFont::Normal, semibold = QFont::DemiBold, bold = QFont::Bold;
        QTest::newRow("paragraph") << "paragraph" << OptionalLevel {} << QStringList {} << 17 << normal << false;
        QTest::newRow("bold italic bullet") << "bullet" << OptionalLevel {} << QStringList {"bold", "italic"} << 17 << bold << true;
        // A quote is italic by its type alone; no mark is needed.
        QTest::newRow("quote") << "quote" << OptionalLevel {} << QStringList {} << 17 << normal << true;
        // A missing level and level 0 both give the size 30, so callers need not fill in a level
        // before asking for a font.
        QTest::newRow("heading without level") << "heading" << OptionalLevel {} << QStringList {} << 30 << semibold << false;
        QTest::newRow("heading 0") << "heading" << OptionalLevel(0) << QStringList {} << 30 << semibold << false;
        // The mark raises the heading's own semibold to bold and leaves the size to the level: 24
        // for level 2.
        QTest::newRow("bold heading 2") << "heading" << OptionalLevel(2) << QStringList {"bold"} << 24 << bold << false;
        // Level 5 still looks like a heading, with 19 against the paragraph's 17, although its
        // label in paddingAndLabels_data is "Paragraph".
        QTest::newRow("heading 5") << "heading" << OptionalLevel(5) << QStringList {} << 19 << semibold << false;
        // Code takes bold but ignores italic, so only one of the two marks shows here.
        QTest::newRow("bold italic code") << "code" << OptionalLevel {} << QStringList {"italic", "bold"} << 14 << bold << false;
    }
    void fonts()
    {
        QFETCH(QString, type);
        QFETCH(OptionalLevel, level);
        QFETCH(QStringList, marks);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        const QFont font = WriterStyle::font(type, level, marks);
        QCOMPARE(font.pixelSize(), size);
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.italic(), italic);
        // Only the family is taken from these two fonts; size, weight and slant are checked above
        // against the row.
        const QFont expected = type == u"code" ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                               : Theme::font(Theme::TextStyle::body);
        QCOMPARE(font.family(), expected.family());
    }

    // The colour column names a role, since the colour itself is known only once charFormats has
    // its palette.
    void charFormats_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<OptionalText>("href");
        QTest::addColumn<QString>("colour");  // "text", "link" or "secondary"
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strike");
        QTest::newRow("plain") << "paragraph" << QStringList {} << OptionalText {} << "text" << false << false;
        QTest::newRow("underline and strike")
            << "paragraph" << QStringList {"underline", "strike"} << OptionalText {} << "text" << true << true;
        QTest::newRow("quote") << "quote" << QStringList {} << OptionalText {} << "secondary" << false << false;
        // The link wins over the quote's secondary colour and brings an underline that no mark
        // asked for.
        QTest::newRow("linked quote") << "quote" << QStringList {} << OptionalText(u"x:y"_qs) << "link" << true << false;
        // A link that is present but empty is drawn as plain text, so the underline depends on the
        // address and not just on the optional being set.
        QTest::newRow("empty link") << "paragraph" << QStringList {} << OptionalText(u""_qs) << "text" << false << false;
    }
    void charFormats()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, marks);
        QFETCH(OptionalText, href);
        QFETCH(QString, colour);
        QFETCH(bool, underline);
        QFETCH(bool, strike);
        const QPalette palette = Theme::darkPalette();
        const QTextCharFormat format = WriterStyle::charFormat(type, std::nullopt, marks, href, palette);
        const QColor expected = colour == u"link"        ? palette.color(QPalette::Link)
                                : colour == u"secondary" ? Theme::secondaryText(palette)
                                                         : palette.color(QPalette::Text);
        QCOMPARE(format.foreground().color(), expected);
        QCOMPARE(format.fontUnderline(), underline);
        QCOMPARE(format.fontStrikeOut(), strike);
        // Comparing with the type alone is enough because no row has the italic mark; a row with
        // that mark would need a column for it.
        QCOMPARE(format.fontItalic(), type == u"quote");
        // The key records the marks and the link that were passed in, not the look. For the linked
        // quote it is the key of no marks and "x:y", so neither the quote's slant nor the link's
        // underline turns into a mark when the text is read back.
        QCOMPARE(format.property(WriterStyle::styleProperty).toString(), WriterStyle::key(marks, href));
    }

    void lineSpacing()
    {
        // The first pair is spelled out because it fixes the element type of the list; the bare
        // braces after it could not be deduced. "other" stands for a type without spacing of its
        // own, which gets the same 5 as a quote.
        for (const auto &[type, height] : {std::pair {"heading", 2}, {"code", 2}, {"quote", 5}, {"other", 5}}) {
            const QTextBlockFormat format = WriterStyle::blockFormat(QString::fromLatin1(type));
            QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
            QCOMPARE(format.lineHeight(), qreal(height));
        }
    }

    void runsSurviveTheDocument_data()
    {
        QTest::addColumn<QList<WriterRun>>("runs");
        // Even an empty document has one block, and that block must not come back as an empty run.
        QTest::newRow("none") << QList<WriterRun> {};
        QTest::newRow("marks and links")
            << QList<WriterRun> {run("Hi "), run("there", {"bold", "italic"}, "https://e.org/?a|b"), run("!", {"strike"})};
        // The first and last run have the same key but are not neighbours. Joining by key alone
        // would give "ac" and lose the order.
        QTest::newRow("same key, different neighbours")
            << QList<WriterRun> {run("a", {"bold"}), run("b"), run("c", {"bold"})};
        // Each break has to return to the run it came from: the first one is underlined, the
        // second opens the plain run.
        QTest::newRow("line breaks") << QList<WriterRun> {run("one\ntwo", {"underline"}), run("\nthree")};
    }
    void runsSurviveTheDocument()
    {
        QFETCH(QList<WriterRun>, runs);
        QCOMPARE(roundTrip(runs), runs);
        // A heading is semibold by its type. The second pass shows that this weight does not come
        // back as a bold mark.
        QCOMPARE(roundTrip(runs, QStringLiteral("heading")), runs);
    }

    void runsReadTheKeyAlone()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        WriterStyle::append(cursor, {run("ab", {"bold"})}, QStringLiteral("quote"), std::nullopt);
        // Text styled otherwise but with the same key joins; a line separator is a line break;
        // an attachment's placeholder is dropped; text without a key is plain.
        QTextCharFormat restyled = WriterStyle::charFormat(QStringLiteral("code"), 2, {}, std::nullopt);
        // Replaces the key that charFormat wrote, so the look says code without marks while the
        // key says bold.
        restyled.setProperty(WriterStyle::styleProperty, QStringLiteral("bold|"));
        cursor.insertText(QString(u'c') + QChar::LineSeparator + u'd', restyled);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), restyled);
        cursor.insertText(QStringLiteral("typed"), QTextCharFormat());
        // This text has the key "|" and "typed" has none. Both read as plain, yet the expected
        // list keeps them as two runs, because a missing key and "|" are not the same key.
        cursor.insertText(QStringLiteral("|"), WriterStyle::charFormat(QStringLiteral("quote"), {}, {}, std::nullopt));
        const QList<WriterRun> expected {run("abc\nd", {"bold"}), run("typed"), run("|")};
        QCOMPARE(WriterStyle::runs(document), expected);
        // A line separator breaks the line without starting a block, so the first block holds the
        // whole text.
        QCOMPARE(WriterStyle::runs(document.firstBlock()), expected);
        // The end is exclusive: a is at 0, b at 1, c at 2, the separator at 3 and d at 4, so 1 to
        // 4 gives "bc" and the break.
        QCOMPARE(WriterStyle::runs(document, 1, 4), (QList<WriterRun> {run("bc\n", {"bold"})}));
    }

    // The newline starts a second block. The spacing has to reach both the block the empty
    // document came with and the one append inserted.
    void appendSpacesEveryBlock()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        WriterStyle::append(cursor, {run("one\ntwo")}, QStringLiteral("code"), std::nullopt);
        QCOMPARE(document.blockCount(), 2);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            QCOMPARE(block.blockFormat().lineHeight(), qreal(2));
    }

    void readOnlyLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://e.org/page" << true;
        QTest::newRow("http") << "http://e.org" << true;
        QTest::newRow("mailto") << "mailto:ann@e.org" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no scheme") << "e.org" << false;
        // Here "/x" is the path and the host is empty, so a matching scheme is not enough to make
        // the link openable.
        QTest::newRow("http without host") << "http:/x" << false;
    }
    void readOnlyLinks()
    {
        QFETCH(QString, href);
        QFETCH(bool, openable);
        const QPalette palette = Theme::lightPalette();
        QTextDocument document;
        QTextCursor cursor(&document);
        WriterStyle::text(cursor, {run("see", {"italic"}, href), run(" more")}, QStringLiteral("quote"), 1, palette);
        QCOMPARE(document.toPlainText(), QStringLiteral("see more"));
        // A cursor reports the format of the character before it. Position 2 lies inside "see" and
        // position 6 inside " more".
        cursor.setPosition(2);
        const QTextCharFormat linked = cursor.charFormat();
        QCOMPARE(linked.isAnchor(), openable);
        QCOMPARE(linked.anchorHref(), openable ? href : QString());
        // The underline stays when the link cannot be opened; the anchor, its address and the link
        // colour go.
        QCOMPARE(linked.fontUnderline(), true);
        QCOMPARE(linked.foreground().color(), openable ? palette.color(QPalette::Link) : Theme::secondaryText(palette));
        QVERIFY(!linked.hasProperty(WriterStyle::styleProperty));
        cursor.setPosition(6);
        QCOMPARE(cursor.charFormat().fontUnderline(), false);
        QCOMPARE(cursor.charFormat().foreground().color(), Theme::secondaryText(palette));
    }

    void paddingAndLabels_data()
    {
        QTest::addColumn<WriterBlock>("block");
        QTest::addColumn<OptionalLevel>("number");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QString>("label");
        // Builds a block without runs, as padding and label depend on type, level and number.
        auto block = [](const QString &type, OptionalLevel level = {}) {
            WriterBlock result = textBlock(QStringLiteral("b"), type, {});
            result.level = level;
            return result;
        };
        QTest::newRow("heading without level") << block("heading") << OptionalLevel {} << 12 << "Heading 1";
        QTest::newRow("heading 2") << block("heading", 2) << OptionalLevel {} << 8 << "Heading 2";
        QTest::newRow("heading 3") << block("heading", 3) << OptionalLevel {} << 4 << "Heading 3";
        // Levels 3 and 5 share the padding 4, but level 5 has no heading label and falls back to
        // "Paragraph", as the image does below.
        QTest::newRow("heading 5") << block("heading", 5) << OptionalLevel {} << 4 << "Paragraph";
        QTest::newRow("bullet") << block("bullet") << OptionalLevel {} << 0 << "Bulleted list item";
        // A numbered item without a number is read out as the first one.
        QTest::newRow("numbered, no number") << block("numbered") << OptionalLevel {} << 0 << "Numbered list item 1";
        QTest::newRow("numbered 12") << block("numbered") << OptionalLevel(12) << 0 << "Numbered list item 12";
        QTest::newRow("quote") << block("quote") << OptionalLevel {} << 0 << "Quote";
        QTest::newRow("code") << block("code") << OptionalLevel {} << 0 << "Code";
        QTest::newRow("paragraph") << block("paragraph") << OptionalLevel {} << 0 << "Paragraph";
        QTest::newRow("image") << block("image") << OptionalLevel {} << 0 << "Paragraph";
    }
    void paddingAndLabels()
    {
        QFETCH(WriterBlock, block);
        QFETCH(OptionalLevel, number);
        QFETCH(int, padding);
        QFETCH(QString, label);
        QCOMPARE(WriterStyle::topPadding(block), padding);
        QCOMPARE(WriterStyle::label(block, number), label);
    }
};

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included below
// it.
IVRA_TEST(TestWriterStyle)
#include "tst_writerstyle.moc"
