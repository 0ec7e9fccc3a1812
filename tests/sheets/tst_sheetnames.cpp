/*
 * Checks the functions that turn columns and A1 references into numbers and back, find merges and
 * lines on the grid, compute colours and suggest function names. No workbook or rig is needed: a
 * test passes plain values and compares the result, often from a table. Rows and columns are
 * zero-based, and a missing result is an empty optional. Where merges overlap, their order in the
 * list matters.
 */
#include <QTest>
#include <cmath>

#include "SheetMetaTypes.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetSuggest.h"
#include "support/TestMain.h"

// Lets the expected suggestions, including the empty optional, be stored as a QTest column.
Q_DECLARE_METATYPE(std::optional<SheetSuggest::Suggestions>)

// Column letters, A1 references, merged-cell geometry, colours and function suggestions.
class TestSheetNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The letters count in base 26 without a zero digit, so the steps in length are the cases to
    // watch: Z is 25 and AA is 26, ZZ is 26 × 26 + 26 - 1 = 701 and AAA is 702.
    void columnLetters_data()
    {
        QTest::addColumn<qint64>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("A") << qint64(0) << "A";
        QTest::newRow("Z") << qint64(25) << "Z";
        QTest::newRow("AA") << qint64(26) << "AA";
        QTest::newRow("AZ") << qint64(51) << "AZ";
        QTest::newRow("BA") << qint64(52) << "BA";
        QTest::newRow("GR") << qint64(199) << "GR";
        QTest::newRow("ZZ") << qint64(701) << "ZZ";
        QTest::newRow("AAA") << qint64(702) << "AAA";
        QTest::newRow("negative") << qint64(-1) << "";
    }
    void columnLetters()
    {
        QFETCH(qint64, column);
        QFETCH(QString, letters);
        QCOMPARE(SheetNames::column(column), letters);
        // columnIndex counts from 1 while column counts from 0, so "A" goes back to 1 and not 0.
        // The negative case gives no letters and has nothing to convert back.
        if (column >= 0)
            QCOMPARE(SheetNames::columnIndex(letters), column + 1);
    }

    void parseRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<SheetRange>>("range");
        const std::optional<SheetRange> none;
        QTest::newRow("blanks around") << " a1\n" << std::optional(SheetRange {0, 0, 0, 0});
        // Dollar signs are dropped and the corners sorted, so the range starts at A1 although B3
        // was written first.
        QTest::newRow("dollars, reversed") << "$B$3:A1" << std::optional(SheetRange {0, 0, 2, 1});
        QTest::newRow("last cell") << "GR10000" << std::optional(SheetRange {9999, 199, 9999, 199});
        // GS is index 200, one past the last column 199. Input outside the grid is refused, not
        // cut to fit.
        QTest::newRow("column 200") << "GS1" << none;
        QTest::newRow("row 10,001") << "A10001" << none;
        QTest::newRow("row 0") << "A0" << none;
        QTest::newRow("lone colon") << "A1:" << none;
        QTest::newRow("sheet name") << "Sheet1!A1" << none;
        QTest::newRow("four letters") << "AAAA1" << none;
        QTest::newRow("six digits") << "A123456" << none;
        // Blanks are accepted around the whole text, as in the first case, but not within it.
        QTest::newRow("inner space") << "A1 :B2" << none;
    }
    void parseRange()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<SheetRange>, range);
        QCOMPARE(SheetNames::parseRange(text), range);
    }

    void selectionGrowsOverMerges_data()
    {
        QTest::addColumn<QList<SheetRange>>("merges");
        QTest::addColumn<SheetRange>("covered");
        QTest::newRow("no merges") << QList<SheetRange> {} << SheetRange {0, 0, 1, 1};
        QTest::newRow("merge elsewhere") << QList<SheetRange> {{5, 5, 6, 6}} << SheetRange {0, 0, 1, 1};
        QTest::newRow("chained, in order") << QList<SheetRange> {{1, 1, 2, 2}, {2, 2, 5, 2}} << SheetRange {0, 0, 5, 2};
        // The selection starts as A1:B2 and does not touch the first merge in the list. Only after
        // the second has widened it to {0, 0, 2, 2} does the first overlap, so one pass over the
        // list is not enough.
        QTest::newRow("chained, second pass") << QList<SheetRange> {{2, 2, 5, 2}, {1, 1, 2, 2}} << SheetRange {0, 0, 5, 2};
    }
    void selectionGrowsOverMerges()
    {
        QFETCH(QList<SheetRange>, merges);
        QFETCH(SheetRange, covered);
        QCOMPARE(SheetGeometry::selection({1, 1}, {0, 0}, merges), covered);
    }

    void lineUnderCoordinate()
    {
        const QList<qint64> edges {0, 28, 56, 84};
        const QList<std::pair<qint64, qint64>> cases {{-5, 0}, {0, 0}, {27, 0}, {28, 1}, {83, 2}, {84, 2}, {500, 2}};
        for (const auto &[coordinate, line] : cases)
            QCOMPARE(SheetGeometry::index(edges, coordinate), line);
        QCOMPARE(SheetGeometry::index({0, 28}, 40), 0);
        // 10,000 rows of different heights: every row's start and end land on that row.
        QList<qint64> rows {0};
        // Heights run from 20 to 26 in turn, so a lookup that divides by one fixed height would
        // miss. Steps of 997 sample 11 rows, from 0 to 9970.
        for (qint64 row = 0; row < 10000; ++row)
            rows.append(rows.last() + 20 + row % 7);
        for (qint64 row = 0; row < 10000; row += 997) {
            QCOMPARE(SheetGeometry::index(rows, rows[row]), row);
            QCOMPARE(SheetGeometry::index(rows, rows[row + 1] - 1), row);
        }
    }

    void mergeLookups()
    {
        // The two merges overlap in C3 and D3, so the lookups show which one wins: for (2, 2) it
        // is the first in the list.
        const QList<SheetRange> merges {{1, 1, 2, 3}, {2, 2, 4, 4}};
        QCOMPARE(SheetGeometry::mergeAt(merges, 2, 2), (std::optional(SheetRange {1, 1, 2, 3})));
        QCOMPARE(SheetGeometry::mergeAt(merges, 4, 4), (std::optional(SheetRange {2, 2, 4, 4})));
        QVERIFY(!SheetGeometry::mergeAt(merges, 0, 0));
        // The top left cell of a merge is the one that stays visible, so it does not count as
        // hidden. Neither does a cell outside every merge, as in the last check.
        QVERIFY(!SheetGeometry::mergeHides(merges, 1, 1));
        QVERIFY(SheetGeometry::mergeHides(merges, 2, 3));
        QVERIFY(SheetGeometry::mergeHides(merges, 2, 2));  // the first merge holding it decides
        QVERIFY(!SheetGeometry::mergeHides(merges, 0, 5));
    }

    void colours()
    {
        QCOMPARE(SheetGeometry::textOn("#ffffff"), QStringLiteral("#1b1f2a"));
        QCOMPARE(SheetGeometry::textOn("#000000"), QStringLiteral("#ffffff"));
        QCOMPARE(SheetGeometry::textOn(SheetGeometry::fills().value("yellow")), QStringLiteral("#1b1f2a"));
        QCOMPARE(SheetGeometry::textOn("#1c7ed6"), QStringLiteral("#ffffff"));
        // Text that is no colour is read as black, and the text colour for black is white.
        QCOMPARE(SheetGeometry::textOn("#zzzzzz"), QStringLiteral("#ffffff"));
        // Only hexadecimal digits read, within 64 bits: anything else counts as black.
        for (const char *malformed : {"# ffffff", "#0xffffff", "#+ffffff", "#ffffff ", "#", "", "#ffffffffffffffff"})
            QCOMPARE(SheetGeometry::textOn(malformed), QStringLiteral("#ffffff"));
        // A fraction of 0 returns the first colour, so this shows that mix also reads malformed
        // input as black.
        QCOMPARE(SheetGeometry::mix("#0xffffff", "#ffffff", 0), QStringLiteral("#000000"));
        // A fraction beyond 0 … 1 still gives a colour: each channel stops at its end.
        QCOMPARE(SheetGeometry::mix("#000000", "#ffffff", 1e30), QStringLiteral("#ffffff"));
        QCOMPARE(SheetGeometry::mix("#ffffff", "#000000", 1e30), QStringLiteral("#000000"));
        QCOMPARE(SheetGeometry::mix("#000000", "#ffffff", -1e30), QStringLiteral("#000000"));
        QCOMPARE(SheetGeometry::mix("#808080", "#ffffff", 2), QStringLiteral("#ffffff"));
        // NaN is neither above nor below any limit, so clamping alone would not settle it; each
        // channel has to come out as 0.
        QCOMPARE(SheetGeometry::mix("#808080", "#ffffff", std::nan("")), QStringLiteral("#000000"));
        // Channels are rounded, not cut: halfway between 0 and 255 is 127.5, which becomes 128, or
        // 80 in hexadecimal.
        QCOMPARE(SheetGeometry::mix("#000000", "#ffffff", 0.5), QStringLiteral("#808080"));
        QCOMPARE(SheetGeometry::mix("#123456", "#ffffff", 0), QStringLiteral("#123456"));
        QCOMPARE(SheetGeometry::mix("#123456", "#abcdef", 1), QStringLiteral("#abcdef"));
        // Red falls from 255 to 191.25, rounded to 191 or bf, and blue rises to 63.75, rounded to
        // 64 or 40.
        QCOMPARE(SheetGeometry::mix("#ff0000", "#0000ff", 0.25), QStringLiteral("#bf0040"));
        QCOMPARE(SheetGeometry::fills().size(), 7);
        QCOMPARE(SheetGeometry::fills().value("gray"), QStringLiteral("#e9ecef"));
    }

    // The number in a result is where the typed word starts, counted from 0 with the "=" included.
    // In "=SUM(A1, s" the final s is at 9.
    void suggestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("caret");  // -1: at the end
        QTest::addColumn<std::optional<SheetSuggest::Suggestions>>("result");
        const QStringList sums {"SUM", "SUMIF", "SUMPRODUCT"};
        const std::optional<SheetSuggest::Suggestions> none;
        QTest::newRow("start of a name") << "=su" << qint64(-1) << std::optional(SheetSuggest::Suggestions {1, sums});
        QTest::newRow("inside arguments") << "=SUM(A1, s" << qint64(-1) << std::optional(SheetSuggest::Suggestions {9, sums});
        QTest::newRow("cell reference") << "=A1" << qint64(-1) << none;
        QTest::newRow("inside a text") << "=\"su" << qint64(-1) << none;
        QTest::newRow("after a closed text") << "=\"a\"&su" << qint64(-1) << std::optional(SheetSuggest::Suggestions {5, sums});
        QTest::newRow("sheet-qualified") << "=Sheet1!su" << qint64(-1) << none;
        QTest::newRow("absolute") << "=$su" << qint64(-1) << none;
        QTest::newRow("not a formula") << "su" << qint64(-1) << none;
        // The caret stands between the F and the bracket. A complete name that already has its
        // bracket gets no suggestion, while the same name at the end of the text, in the next
        // case, still does.
        QTest::newRow("complete name before (") << "=SUMIF(" << qint64(6) << none;
        QTest::newRow("complete name at the end") << "=SUMIF" << qint64(-1)
                                                  << std::optional(SheetSuggest::Suggestions {1, {"SUMIF"}});
        // Only the text before the caret counts: "su" matches three names although the whole word
        // "sumx" matches none.
        QTest::newRow("caret mid-word") << "=sumx" << qint64(3) << std::optional(SheetSuggest::Suggestions {1, sums});
        // The accented letter takes two UTF-16 units after the replacement in the test, yet the
        // word still starts at 5 and not 6, because positions count visible characters.
        QTest::newRow("clusters count as one") << "=\"é\"&su" << qint64(-1) << std::optional(SheetSuggest::Suggestions {5, sums});
        QTest::newRow("nothing matches") << "=xyz" << qint64(-1) << none;
    }
    void suggestions()
    {
        QFETCH(QString, text);
        QFETCH(qint64, caret);
        QFETCH(std::optional<SheetSuggest::Suggestions>, result);
        // "é" written as e and a combining accent: one character.
        text.replace(QStringLiteral("é"), QStringLiteral("e\u0301"));
        // For -1 the caret is put at 1000, far beyond the text, which at() has to treat as the
        // end.
        const qint64 at = caret < 0 ? 1000 : caret;
        QCOMPARE(SheetSuggest::at(text, at, {"SUM", "SUMIF", "SUMPRODUCT", "AVERAGE"}), result);
    }

    void suggestionsStopAtEight()
    {
        QStringList names;
        // Makes CAX to CLX, twelve names that all match "c". The first eight, up to CHX, have to
        // come back in the order given.
        for (int i = 0; i < 12; ++i)
            names.append(QStringLiteral("C%1X").arg(QChar(u'A' + i)));
        const auto found = SheetSuggest::at("=c", 2, names);
        QVERIFY(found);
        QCOMPARE(found->items, names.mid(0, 8));
    }
};

IVRA_TEST(TestSheetNames)
#include "tst_sheetnames.moc"
