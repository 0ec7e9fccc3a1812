// The presentation rules: default elements by kind, the text and marks of a text box and their
// rewriting, slide labels, element descriptions, the labels, image types, and the limits with
// their messages.
#include <QTest>

#include "show/ShowRules.h"
#include "support/TestMain.h"

namespace {

// Checks the presentation rules as plain functions: a value goes in, a value or text comes out,
// with no window or editor involved. textBox() turns a compact list of runs into an element, and
// shape() flattens the result of a rule back into lines that are easy to compare. Rules that
// change an element return a new one, so the tests compare that result with an expected list.
// Several cases sit right at a limit, where cutting by code units and cutting by visible
// characters give different results.
ShowElement textBox(const QList<QList<ShowRun>> &paragraphs, bool firstBullet = false)
{
    // Starts from the rule's own default element, so the fields other than the paragraphs hold the
    // values a real text box has.
    ShowElement element = ShowRules::newElement("text", "t1");
    // A new element comes with one empty paragraph. If it stayed, it would stand in front of the
    // given ones and the bullet below would never be set.
    element.paragraphs.clear();
    // The list is empty only while the first paragraph is being built, so only that one can get
    // the bullet.
    for (const QList<ShowRun> &runs : paragraphs)
        element.paragraphs.append(ShowParagraph {runs, element.paragraphs.isEmpty() && firstBullet});
    return element;
}

// The paragraphs as "text[marks]" lines, a leading "• " for a bullet.
QStringList shape(const ShowElement &element)
{
    // A paragraph without runs gives an empty line, while a run without marks still shows its
    // brackets, as in "A[]". The two can therefore be told apart in the expected lists.
    QStringList lines;
    for (const ShowParagraph &paragraph : element.paragraphs) {
        QString line = paragraph.bullet ? QStringLiteral("• ") : QString();
        for (const ShowRun &run : paragraph.runs)
            line += run.text + QLatin1Char('[') + run.marks.join(QLatin1Char(',')) + QLatin1Char(']');
        lines.append(line);
    }
    return lines;
}

} // namespace

// Nothing is kept between the tests, so their order doesn't matter.
class TestShowRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lists the defaults that differ between kinds. The ones they have in common are checked once
    // in the test itself.
    void newElementsByKind_data()
    {
        QTest::addColumn<QString>("kind");
        // In the order x, y, width, height.
        QTest::addColumn<QList<qint64>>("box");
        QTest::addColumn<QStringList>("fields");  // type, shape, fill, stroke, placeholder
        QTest::addColumn<qint64>("strokeWidth");
        QTest::addColumn<qint64>("fontSize");
        QTest::addColumn<qsizetype>("rows");
        // The only kind here that comes with a placeholder, which describe() shows as long as
        // nothing has been typed.
        QTest::newRow("text") << "text" << QList<qint64> {200, 200, 800, 160}
                              << QStringList {"text", "rect", "accent", "none", "Type in the panel"} << qint64(0)
                              << qint64(36) << qsizetype(1);
        // Centred at 600 + 400 / 2 = 800 across and 300 + 300 / 2 = 450 down. The ellipse and the
        // line share that centre: 650 + 150 and 400 + 400 across, 300 + 150 and 450 + 0 down.
        QTest::newRow("rect") << "rect" << QList<qint64> {600, 300, 400, 300}
                              << QStringList {"shape", "rect", "accent", "none", ""} << qint64(0) << qint64(36) << qsizetype(1);
        QTest::newRow("ellipse") << "ellipse" << QList<qint64> {650, 300, 300, 300}
                                 << QStringList {"shape", "ellipse", "secondary", "none", ""} << qint64(0) << qint64(36)
                                 << qsizetype(1);
        // A line has no height and no fill, so it is drawn by its stroke alone, and the stroke
        // needs a width above zero.
        QTest::newRow("line") << "line" << QList<qint64> {400, 450, 800, 0}
                              << QStringList {"shape", "line", "none", "text", ""} << qint64(6) << qint64(36) << qsizetype(1);
        // Anything that isn't one of the four names above becomes a table, and that includes
        // "Text" with a capital and the empty text.
        for (const char *kind : {"table", "image", "Text", ""})
            QTest::newRow(qPrintable(QStringLiteral("table from \"") + kind + '"'))
                << kind << QList<qint64> {200, 220, 1200, 420} << QStringList {"table", "rect", "accent", "none", ""}
                << qint64(0) << qint64(28) << qsizetype(3);
    }
    void newElementsByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QList<qint64>, box);
        QFETCH(QStringList, fields);
        QFETCH(qint64, strokeWidth);
        QFETCH(qint64, fontSize);
        QFETCH(qsizetype, rows);
        const ShowElement element = ShowRules::newElement(kind, "new-id");
        QCOMPARE(element.id, QStringLiteral("new-id"));
        QCOMPARE((QList<qint64> {element.x, element.y, element.w, element.h}), box);
        QCOMPARE((QStringList {element.type, element.shape, element.fill, element.stroke, element.placeholder}), fields);
        QCOMPARE(element.strokeWidth, strokeWidth);
        QCOMPARE(element.fontSize, fontSize);
        QCOMPARE(element.rows.size(), rows);
        // Only the table fills its cells, three by three with titles in the first row. The other
        // kinds carry a single empty cell.
        if (rows == 3)
            QCOMPARE(element.rows, (QList<QStringList> {{"Column 1", "Column 2", "Column 3"}, {"", "", ""}, {"", "", ""}}));
        else
            QCOMPARE(element.rows, QList<QStringList> {QStringList {""}});
        QCOMPARE(element.paragraphs, QList<ShowParagraph> {ShowParagraph()});
        QCOMPARE((QStringList {element.color, element.align, element.valign, element.font, element.fit}),
                 (QStringList {"text", "left", "top", "body", "contain"}));
        QVERIFY(!element.imageId);
        QVERIFY(!element.flip);
        QVERIFY(element.header);
    }

    void textAndCommonMarks()
    {
        // "bold" is in all three runs. "glow" is missing from the first run and "italic" from the
        // other two, so neither is common, and the order of marks within a run plays no part.
        const ShowElement element = textBox({{ShowRun {"a", {"italic", "bold"}}, ShowRun {"b", {"bold", "glow"}}},
                                             {ShowRun {"c", {"glow", "bold"}}}});
        // Runs are joined without a gap and paragraphs with a line break.
        QCOMPARE(ShowRules::text(element), QStringLiteral("ab\nc"));
        QCOMPARE(ShowRules::marks(element), QStringList {"bold"});
        ShowElement none = element;
        // Two paragraphs without runs still have one break between them. With no run to look at,
        // the common marks are none rather than all.
        none.paragraphs = {ShowParagraph(), ShowParagraph()};
        QCOMPARE(ShowRules::text(none), QStringLiteral("\n"));
        QCOMPARE(ShowRules::marks(none), QStringList());
        none.paragraphs.clear();
        QCOMPARE(ShowRules::text(none), QString());
    }

    void setTextRebuildsTheParagraphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("empty keeps the first bullet") << "" << QStringList {"• "};
        // The text splits at its three line breaks into four paragraphs, the last one empty
        // because of the break at the end. Empty lines get no run, and so no marks.
        QTest::newRow("lines with an empty one") << "one\n\ntwo\n" << QStringList {"• one[bold]", "• ", "• two[bold]", "• "};
    }
    void setTextRebuildsTheParagraphs()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, paragraphs);
        // The first paragraph's bullet goes to every paragraph; the second one had none.
        const ShowElement element = textBox({{ShowRun {"x", {"bold"}}}, {ShowRun {"y", {"bold"}}}}, true);
        // No marks are passed in, so the new runs take the "bold" that the old ones had in common.
        QCOMPARE(shape(ShowRules::setText(element, text)), paragraphs);
    }

    void setTextKeepsAtMostAHundredParagraphs()
    {
        QStringList lines;
        // 150 lines, 50 more than the paragraphs that may be kept.
        for (int line = 1; line <= 150; ++line)
            lines.append(QString::number(line));
        // The box has no runs to take marks from, so "strike" is passed in as the third argument.
        const ShowElement element = ShowRules::setText(textBox({}), lines.join('\n'), QStringList {"strike"});
        QCOMPARE(element.paragraphs.size(), 100);
        QCOMPARE(element.paragraphs[98].runs.first().text, QStringLiteral("99"));
        // Nothing is thrown away: the lines from index 99 on, "100" to "150", are joined with
        // spaces into the hundredth paragraph.
        QCOMPARE(element.paragraphs.last().runs.first(), (ShowRun {lines.mid(99).join(' '), {"strike"}}));
        // Exactly 100 lines fit as they are, so the last paragraph holds its own line only.
        QCOMPARE(ShowRules::setText(textBox({}), lines.mid(0, 100).join('\n')).paragraphs.last().runs.first().text,
                 QStringLiteral("100"));
    }

    void toggleSetsAMarkOnTheWholeText_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("paragraphs");
        // Both runs end up with the same marks in the same order, although the second one had
        // "bold" before "italic".
        QTest::newRow("italic on goes first") << "italic" << true << QStringList {"A[italic,bold]", "B[italic,bold]"};
        // The result is built from the common marks, here just "bold". Taking it away leaves
        // nothing, so the second run loses its own "italic" as well.
        QTest::newRow("bold off") << "bold" << false << QStringList {"A[]", "B[]"};
        // Switching off a mark that isn't there still evens out the text: "bold" is common and
        // stays, the second run's "italic" goes.
        QTest::newRow("underline off, absent") << "underline" << false << QStringList {"A[bold]", "B[bold]"};
    }
    void toggleSetsAMarkOnTheWholeText()
    {
        QFETCH(QString, mark);
        QFETCH(bool, on);
        QFETCH(QStringList, paragraphs);
        // The runs differ on purpose: only the second has "italic", so the rows show what happens
        // to a mark that part of the text has.
        const ShowElement element = textBox({{ShowRun {"A", {"bold"}}}, {ShowRun {"B", {"bold", "italic"}}}});
        QCOMPARE(shape(ShowRules::toggle(element, mark, on)), paragraphs);
    }

    void slideLabels_data()
    {
        QTest::addColumn<QList<ShowElement>>("elements");
        QTest::addColumn<QString>("label");
        // Holds 59 characters, not 60, so that the next one is the last to fit.
        const QString sixty = QString(59, QLatin1Char('x'));
        ShowElement caption = ShowRules::newElement("table", "t");
        // A text box with nothing in it adds nothing to the label, not even the colon.
        QTest::newRow("empty text box") << QList<ShowElement> {textBox({{ShowRun {"", {}}}})} << "Slide 3";
        // The table and the box without paragraphs are passed over. The first box with text gives
        // the label, its paragraphs joined by a space.
        QTest::newRow("two paragraphs")
            << QList<ShowElement> {caption, textBox({}), textBox({{ShowRun {"A", {}}}, {ShowRun {"B", {}}}})}
            << "Slide 3: A B";
        // 59 + 2 = 61 units, one too many, so the "z" is dropped.
        QTest::newRow("cut at 60 units") << QList<ShowElement> {textBox({{ShowRun {sixty + "yz", {}}}})}
                                         << "Slide 3: " + sixty + "y";
        // The emoji takes two UTF-16 units, the 60th and the 61st. Cutting between them would
        // leave half a character, so the label is allowed to run to 61 units.
        QTest::newRow("an emoji at the cut stays whole")
            << QList<ShowElement> {textBox({{ShowRun {sixty + "😀z", {}}}})} << "Slide 3: " + sixty + "😀";
    }
    void slideLabels()
    {
        QFETCH(QList<ShowElement>, elements);
        QFETCH(QString, label);
        // The position passed in is zero-based: 2 gives "Slide 3".
        QCOMPARE(ShowRules::slideLabel(ShowSlide {"s", "blank", "background", elements, ""}, 2), label);
    }

    void descriptions_data()
    {
        QTest::addColumn<ShowElement>("element");
        QTest::addColumn<QString>("description");
        // Nothing has been typed yet, so the placeholder is shown in place of the text.
        QTest::newRow("new text box") << ShowRules::newElement("text", "t") << "Text box: Type in the panel";
        ShowElement blank = ShowRules::newElement("text", "t");
        blank.placeholder.clear();
        QTest::newRow("empty text box") << blank << "Text box: empty";
        // The accented letter is made of more than one code point but counts as one character: 39
        // + 1 = 40. The "b" and the second paragraph no longer fit.
        QTest::newRow("text cut to 40 characters")
            << textBox({{ShowRun {QString(39, 'a') + "é̃b", {}}}, {ShowRun {"c", {}}}}) << "Text box: " + QString(39, 'a') + "é̃";
        // newElement() makes no images, so a table is turned into one by changing its type. Its
        // leftover cells have no effect on the description.
        ShowElement image = ShowRules::newElement("table", "i");
        image.type = QStringLiteral("image");
        QTest::newRow("empty image spot") << image << "Empty image spot";
        // A row keeps its own copy of the element, so changing it here doesn't reach the row for
        // the empty spot above.
        image.imageId = QStringLiteral("img");
        QTest::newRow("image, no alt") << image << "Image";
        image.alt = QStringLiteral("Team photo");
        QTest::newRow("image with alt") << image << "Image: Team photo";
        QTest::newRow("ellipse") << ShowRules::newElement("ellipse", "e") << "Ellipse";
        QTest::newRow("line") << ShowRules::newElement("line", "l") << "Line";
        ShowElement star = ShowRules::newElement("rect", "s");
        // A shape without a name of its own gets the general word instead of its key.
        star.shape = QStringLiteral("star");
        QTest::newRow("other shape") << star << "Shape";
        ShowElement table = ShowRules::newElement("table", "t");
        // The header flag is still set from the default, so the header row is part of the count.
        table.rows = {{"only"}};
        QTest::newRow("table of one row") << table << "Table, 1 rows";
    }
    void descriptions()
    {
        QFETCH(ShowElement, element);
        QFETCH(QString, description);
        QCOMPARE(ShowRules::describe(element), description);
    }

    // A key without a label comes back unchanged, so the user sees something even for a value this
    // program doesn't know. "Bold" is such a key, because case counts.
    void labelsFallBackToTheKey_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("mark") << "mark" << "strike" << "Strikethrough";
        QTest::newRow("role") << "role" << "secondary" << "Second accent";
        // "none" has a label here, although looking it up as a colour gives no value.
        QTest::newRow("role none") << "role" << "none" << "None";
        QTest::newRow("layout") << "layout" << "image-caption" << "Image with caption";
        QTest::newRow("access") << "access" << "edit" << "Can edit";
        QTest::newRow("unknown access") << "access" << "admin" << "admin";
        QTest::newRow("unknown mark") << "mark" << "Bold" << "Bold";
    }
    void labelsFallBackToTheKey()
    {
        QFETCH(QString, map);
        QFETCH(QString, key);
        QFETCH(QString, label);
        // The functions share one signature, which lets a row pick one by name.
        const QHash<QString, QString (*)(const QString &)> maps {{"mark", ShowRules::markLabel},
                                                                   {"role", ShowRules::roleLabel},
                                                                   {"layout", ShowRules::layoutLabel},
                                                                   {"access", ShowRules::accessLabel}};
        // The name has to be one of the four above: value() gives a null pointer for any other,
        // and it is called at once.
        QCOMPARE(maps.value(map)(key), label);
    }

    void imageTypesByExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("type");  // empty: refused
        QTest::newRow("png") << "png" << QByteArray("image/png");
        // Case is ignored, unlike in the label lookups.
        QTest::newRow("PNG in capitals") << "PNG" << QByteArray("image/png");
        QTest::newRow("jpg") << "jpg" << QByteArray("image/jpeg");
        QTest::newRow("jpeg") << "Jpeg" << QByteArray("image/jpeg");
        QTest::newRow("webp") << "webp" << QByteArray("image/webp");
        // A refused extension gives no type, which the test turns into an empty byte array so that
        // one column covers both outcomes.
        QTest::newRow("gif refused") << "gif" << QByteArray();
        QTest::newRow("svg refused") << "svg" << QByteArray();
    }
    void imageTypesByExtension()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, type);
        QCOMPARE(ShowRules::imageType(extension).value_or(QByteArray()), type);
    }

    // Pairs a limit with its message where there is one, so that changing a number without its
    // wording fails. The casts bring the limits to the column's type, which a row has to match.
    void limitsAndTheirMessages_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expectedMessage");
        QTest::newRow("elements") << qint64(ShowRules::elementsPerSlide) << qint64(50) << ShowRules::slideFullMessage()
                                  << "That slide now holds 50 elements, so the image was not added.";
        // 10 * 1024 * 1024, so the "10 MB" of the message are counted in steps of 1024.
        QTest::newRow("image bytes") << ShowRules::imageBytes << qint64(10485760) << ShowRules::imageSizeMessage()
                                     << "Choose an image smaller than 10 MB.";
        // A round million, counted in decimal, unlike the image limit above.
        QTest::newRow("body bytes") << ShowRules::bodyBytes << qint64(1000000) << ShowRules::tooBigMessage()
                                    << "This presentation is too big to save. Remove some slides or text, or split it "
                                       "into two presentations.";
        // This message names no number, so both limit columns are zero and just the texts are
        // compared.
        QTest::newRow("image type") << qint64(0) << qint64(0) << ShowRules::imageTypeMessage()
                                    << "Choose a PNG, JPEG or WebP image.";
        QTest::newRow("empty title") << qint64(0) << qint64(0) << ShowRules::emptyTitleMessage()
                                     << "Add a title to save your changes.";
        // From here on the limits have no message in this table, and the two empty texts compare
        // equal.
        QTest::newRow("slides") << qint64(ShowRules::slidesPerDeck) << qint64(100) << QString() << QString();
        QTest::newRow("title") << qint64(ShowRules::titleCharacters) << qint64(160) << QString() << QString();
        QTest::newRow("text") << qint64(ShowRules::textCharacters) << qint64(5000) << QString() << QString();
        QTest::newRow("alt") << qint64(ShowRules::altCharacters) << qint64(300) << QString() << QString();
        QTest::newRow("cell") << qint64(ShowRules::cellCharacters) << qint64(500) << QString() << QString();
        QTest::newRow("rows") << qint64(ShowRules::tableRows) << qint64(20) << QString() << QString();
        QTest::newRow("columns") << qint64(ShowRules::tableColumns) << qint64(10) << QString() << QString();
        QTest::newRow("notes") << qint64(ShowRules::notesCharacters) << qint64(10000) << QString() << QString();
    }
    void limitsAndTheirMessages()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, expected);
        QFETCH(QString, message);
        QFETCH(QString, expectedMessage);
        QCOMPARE(limit, expected);
        QCOMPARE(message, expectedMessage);
    }

    // Typed texts are cut by characters as the user sees them.
    void cutKeepsCharactersWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("kept");
        // A text below the limit comes back unchanged, with nothing added to fill it up.
        QTest::newRow("short") << "Roadmap" << qsizetype(160) << "Roadmap";
        QTest::newRow("plain") << "abcdef" << qsizetype(4) << "abcd";
        // The flag is two code points and four UTF-16 units, and the accented letter is a letter
        // with combining marks. Each counts as one, so a limit of 3 keeps flag, letter and "x".
        // Counting units would have cut within the flag.
        QTest::newRow("flag and accents count one each") << "🇩🇪é̃xy" << qsizetype(3) << "🇩🇪é̃x";
    }
    void cutKeepsCharactersWhole()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QString, kept);
        QCOMPARE(ShowRules::cut(text, limit), kept);
    }
};

// The class is defined in this source file and not in a header, so its moc output is included
// after it, where the full definition is known.
IVRA_TEST(TestShowRules)
#include "tst_showrules.moc"
