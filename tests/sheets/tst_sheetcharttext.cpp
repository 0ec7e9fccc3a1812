/*
 * Checks the lookups that turn a chart's stored keys and numbers into what is shown: labels,
 * colours and number texts. Most checks are tables of rows, each naming an input and the exact
 * text expected, with the fallbacks for unknown keys among them. The number texts follow the
 * default locale, which is state shared by the whole process, so it is set before each test and
 * put back afterwards.
 */
#include <QLocale>
#include <QTest>

#include "sheets/SheetChart.h"
#include "sheets/SheetChartText.h"
#include "sheets/SheetHex.h"
#include "support/TestMain.h"

// Type labels, palettes, series colours and the number texts of charts.
class TestSheetChartText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row as well, so a row that switches the locale does not affect the
    // next one.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Keys match by exact case, and a key without a label comes back as it is, so an unknown type
    // still shows some text.
    void typeLabels()
    {
        QCOMPARE(SheetChartText::type("combo"), QStringLiteral("Column and line"));
        QCOMPARE(SheetChartText::type("stackedColumn"), QStringLiteral("Stacked column"));
        QCOMPARE(SheetChartText::type("radar"), QStringLiteral("radar"));
        QCOMPARE(SheetChartText::type(""), QString());
        QCOMPARE(SheetChartText::type("Pie"), QStringLiteral("Pie"));  // no row: unchanged
        QCOMPARE(SheetChartText::types().size(), 9);
        QCOMPARE(SheetChartText::legends().last(), (SheetChartText::Pair {"none", "Hidden"}));
    }

    // Only some palettes have dark colours of their own: "default" changes with the flag, "warm"
    // does not. An unknown, differently cased or empty key falls back to "default" and still
    // follows the flag.
    void palettes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("default light") << "default" << false << "#6366f1" << "#006c9b";
        QTest::newRow("default dark") << "default" << true << "#8b8cfb" << "#7ec8f2";
        QTest::newRow("warm light") << "warm" << false << "#dc2626" << "#a16207";
        QTest::newRow("warm dark is the same") << "warm" << true << "#dc2626" << "#a16207";
        QTest::newRow("mono dark") << "mono" << true << "#312e81" << "#c7d2fe";
        QTest::newRow("Warm reads as default") << "Warm" << false << "#6366f1" << "#006c9b";
        QTest::newRow("empty key dark") << "" << true << "#8b8cfb" << "#7ec8f2";
    }
    void palettes()
    {
        QFETCH(QString, key);
        QFETCH(bool, dark);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const auto &colors = SheetChartText::palette(key, dark);
        QCOMPARE(colors.front(), first);
        QCOMPARE(colors.back(), last);
        // Every entry must parse as a colour and be lower case, not only the two ends compared
        // above.
        for (const QString &color : colors)
            QVERIFY2(SheetHex::color(color) && color == color.toLower(), qPrintable(color));
    }

    void seriesColors_data()
    {
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("color");
        // Positions count from 0. Position 9 lies past the chart's four entries and wraps round to
        // the palette's second colour, while position 1 gives the chart's own #ff0000.
        QTest::newRow("null entry: palette") << qsizetype(0) << false << "#2563eb";
        QTest::newRow("own colour") << qsizetype(1) << false << "#ff0000";
        QTest::newRow("past the list: palette") << qsizetype(2) << false << "#059669";
        QTest::newRow("ninth repeats the second") << qsizetype(9) << false << "#0e7490";
        QTest::newRow("invalid text comes back unchecked") << qsizetype(3) << true << "red";
        QTest::newRow("negative position stays in the palette") << qsizetype(-1) << false << "#0f766e";
    }
    void seriesColors()
    {
        QFETCH(qsizetype, position);
        QFETCH(bool, dark);
        QFETCH(QString, color);
        SheetChart chart;
        chart.palette = "cool";
        // The nulls at 0 and 2 leave those series to the palette. "red" is returned as it stands,
        // so whoever paints with it has to handle text that is not a hex colour.
        chart.seriesColors = {std::nullopt, QStringLiteral("#ff0000"), std::nullopt, QStringLiteral("red")};
        QCOMPARE(SheetChartText::color(chart, position, dark), color);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("full");
        QTest::newRow("zero") << "en_US" << 0.0 << "0" << "0";
        QTest::newRow("thousands") << "en_US" << 1500.0 << "1.5K" << "1,500";
        QTest::newRow("grouped with a fraction") << "en_US" << 1234.5 << "1.23K" << "1,234.5";
        // The two forms round differently: 0.123456 keeps two fraction digits in the compact text
        // and four in the full one, where 0.12346 rounds up to 0.1235.
        QTest::newRow("four fraction digits at most") << "en_US" << 0.123456 << "0.12" << "0.1235";
        QTest::newRow("millions, negative") << "en_US" << -2000000.0 << "-2M" << "-2,000,000";
        QTest::newRow("no trailing zeros") << "en_US" << 12.5 << "12.5" << "12.5";
        // In German the compact text of 1234.5 is neither shortened nor grouped, unlike the
        // English 1.23K.
        QTest::newRow("German separators") << "de_DE" << 1234.5 << "1234,5" << "1.234,5";
    }
    void numbers()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, compact);
        QFETCH(QString, full);
        // Neither function takes a locale, so the row's locale reaches them through the default,
        // replacing the one set in `init()`.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(SheetChartText::compact(value), compact);
        QCOMPARE(SheetChartText::full(value), full);
    }
};

IVRA_TEST(TestSheetChartText)
#include "tst_sheetcharttext.moc"
