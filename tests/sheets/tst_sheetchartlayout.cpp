/*
 * Checks the chart layout arithmetic by comparing boxes, rectangles, points and texts with values
 * worked out by hand, so nothing is painted. Small helpers build a chart and its data; the tests
 * pass them to Layout::frame, which yields title, legend and plot box, or to Layout::pie and
 * Layout::axes, which here get their box directly. Layout::axes also takes a scale function, for
 * which a spy stands in: it hands back the raw data range, which keeps expected positions simple,
 * and records what was asked. Expected text widths rest on 6.4 per character.
 */
#include <QLocale>
#include <QTest>
#include <cmath>
#include <numbers>

#include "sheets/SheetChartLayout.h"
#include "support/TestMain.h"

namespace Layout = SheetChartLayout;
using LayoutValues = QList<std::optional<double>>;

namespace {

// The fixed values return in expected results: the range text in the message "No numbers in
// A1:C4", and the default palette as #6366f1 for the first colour and #167645 for the second.
// Changing either here breaks those comparisons.
SheetChart layoutChart(const QString &type, const QString &legend = QStringLiteral("none"))
{
    SheetChart chart;
    chart.type = type;
    chart.legend = legend;
    chart.range = QStringLiteral("A1:C4");
    chart.palette = QStringLiteral("default");
    return chart;
}

// Series are named S1, S2 and so on, and their values are neither padded nor cut. Tests rely on
// this to pass lists shorter or longer than the categories. An std::nullopt marks a category
// without a number.
SheetChartData layoutData(const QStringList &categories, const QList<LayoutValues> &series)
{
    SheetChartData data;
    data.categories = categories;
    for (qsizetype i = 0; i < series.size(); ++i)
        data.series.append({QStringLiteral("S%1").arg(i + 1), series[i]});
    return data;
}

// A scale that gives back the range asked for and remembers each request.
struct LayoutScaleSpy {
    // One entry per call, in call order: low, high and the number of ticks wanted.
    QList<std::tuple<double, double, qint64>> asked;
    // Returned unchanged for every request, even if they lie outside the range asked for, so a
    // test has to choose ticks that suit its data.
    QList<double> ticks {};
    // The lambda captures this, so the spy must outlive the layout call and must not be copied or
    // moved in between. It reads ticks when called, so ticks set after operation() still count.
    Layout::Ticks operation()
    {
        return [this](double low, double high, qint64 count) {
            asked.append({low, high, count});
            return SheetLogic::Ticks {low, high, ticks};
        };
    }
};

// Each name repeats one letter, and the letters start again after 26 names: with length 2, the
// 28th name is "bb" like the second. Long lists therefore hold duplicates.
QStringList layoutNames(qsizetype count, qsizetype length)
{
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(QString(length, QChar(char16_t(u'a' + i % 26))));
    return list;
}

QStringList layoutTexts(const QList<Layout::Text> &list)
{
    QStringList out;
    for (const Layout::Text &text : list)
        out.append(text.text);
    return out;
}

} // namespace

// Title, legend, plot box, value scale, bars, lines, points and slices of charts, without pixels.
class TestSheetChartLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row. A default-constructed QLocale follows this setting, so expected
    // texts such as "25.0%" and labels such as "1,000" do not hang on the machine's own locale.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    // Qt Test calls this even after a failed check, so the locale does not leak into whatever runs
    // next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void shortening_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("room");
        QTest::addColumn<QString>("clipped");
        QTest::addColumn<QString>("legend");
        // Five letters at 6.4 need exactly 32, so a text just as wide as the room stays whole.
        QTest::newRow("fits") << "Sales" << 32.0 << "Sales" << "Sales";
        // 32 / 6.4 leaves 5 characters, and the ellipsis takes one of them.
        QTest::newRow("cut to the room") << "Quarterly" << 32.0 << "Quar…" << "Quarterly";
        // Not even one character fits in 5, yet a letter and the ellipsis remain, so the result
        // can be wider than the room.
        QTest::newRow("no room keeps a letter") << "Sales" << 5.0 << "S…" << "Sales";
        // A room of 200 holds 19 characters (121.6) easily, so clip changes nothing in this row
        // and the next; only the legend's own limit of 18 characters shows.
        QTest::newRow("18 characters whole") << QString(18, u'x') << 200.0 << QString(18, u'x') << QString(18, u'x');
        QTest::newRow("19 characters cut") << QString(19, u'x') << 200.0 << QString(19, u'x') << QString(17, u'x') + "…";
        // A thumb with its skin tone is four UTF-16 units but one visible character. A room of 13
        // holds two characters, a thumb and the ellipsis; counting units would split the emoji.
        QTest::newRow("emoji count as one") << "👍🏽👍🏽👍🏽" << 13.0 << "👍🏽…" << "👍🏽👍🏽👍🏽";
    }
    void shortening()
    {
        QFETCH(QString, text);
        QFETCH(double, room);
        QFETCH(QString, clipped);
        QFETCH(QString, legend);
        QCOMPARE(Layout::clip(text, room), clipped);
        QCOMPARE(Layout::legendName(text), legend);
    }

    void titleAndLegend_data()
    {
        // Qt Test requires each row value to have exactly its column's type. That is why the rows
        // write qsizetype(2): a plain 2 would be an int.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("legend");
        QTest::addColumn<qsizetype>("series");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<Layout::Box>("box");
        QTest::addColumn<qsizetype>("shown");
        QTest::addColumn<QPointF>("firstAt");
        // 300 by 200; an 18-letter entry is 137.2 wide, so two share a row of 280.
        QTest::newRow("no title, no legend") << "" << "none" << qsizetype(2) << qsizetype(2) << Layout::Box {10, 290, 10, 190}
                                             << qsizetype(0) << QPointF();
        // The title takes 24 off the top, moving the box from 10 to 34.
        QTest::newRow("title") << "Sales" << "none" << qsizetype(2) << qsizetype(2) << Layout::Box {10, 290, 34, 190}
                               << qsizetype(0) << QPointF();
        // A two-letter entry is 22 + 2 × 6.4 = 34.8 wide, and the centred pair starts at 115.2.
        // The row is 18 high, so its middle is at 10 + 9 = 19, and a space of 6 follows before the
        // plot.
        QTest::newRow("top, one row") << "" << "top" << qsizetype(2) << qsizetype(2) << Layout::Box {10, 290, 34, 190}
                                      << qsizetype(2) << QPointF((300 - 2 * 34.8) / 2, 19);
        // Eight entries at two per row need four rows, but three are kept. That shows 6 entries
        // and starts the box at 70.
        QTest::newRow("top wraps, fourth row left out")
            << "" << "top" << qsizetype(8) << qsizetype(18) << Layout::Box {10, 290, 10 + 3 * 18 + 6, 190} << qsizetype(6)
            << QPointF((300 - 2 * 137.2) / 2, 19);
        // Title and legend shrink the box from opposite ends. The legend row runs from 172 to 190,
        // with its middle at 181.
        QTest::newRow("bottom") << "T" << "bottom" << qsizetype(1) << qsizetype(2) << Layout::Box {10, 290, 34, 190 - 24}
                                << qsizetype(1) << QPointF((300 - 34.8) / 2, 190 - 18 + 9);
        // Two rows of 18 are centred on y 100, so the first starts at 82 and has its middle at 91.
        // The box gives up the entry's 22 + 3 × 6.4 = 41.2 and a space of 8.
        QTest::newRow("left") << "" << "left" << qsizetype(2) << qsizetype(3) << Layout::Box {10 + 41.2 + 8, 290, 10, 190}
                              << qsizetype(2) << QPointF(10, 100 - 18 + 9);
        QTest::newRow("right") << "" << "right" << qsizetype(1) << qsizetype(3) << Layout::Box {10, 290 - 41.2 - 8, 10, 190}
                               << qsizetype(1) << QPointF(290 - 41.2, 100);
        QTest::newRow("an unknown key is right") << "" << "centre" << qsizetype(1) << qsizetype(3)
                                                 << Layout::Box {10, 290 - 41.2 - 8, 10, 190} << qsizetype(1) << QPointF(290 - 41.2, 100);
        // The height of 180 holds 10 rows of 18, so half the entries are left out. Thirty letters
        // would need 22 + 192 = 214, but the column stops at 140 and leaves the plot its room.
        QTest::newRow("side legend holds what its height does")
            << "" << "right" << qsizetype(20) << qsizetype(30) << Layout::Box {10, 290 - 140 - 8, 10, 190} << qsizetype(10)
            << QPointF(290 - 140, 100 - 90 + 9);
    }
    void titleAndLegend()
    {
        QFETCH(QString, title);
        QFETCH(QString, legend);
        QFETCH(qsizetype, series);
        QFETCH(qsizetype, length);
        QFETCH(Layout::Box, box);
        QFETCH(qsizetype, shown);
        QFETCH(QPointF, firstAt);
        SheetChart chart = layoutChart("column", legend);
        chart.title = title;
        // Every series gets a number in the single category. Without one, frame could report a
        // message, as in nothingToPlot, instead of the axes expected at the end.
        SheetChartData data = layoutData({"a"}, QList<LayoutValues>(series, LayoutValues {1.0}));
        const QStringList seriesNames = layoutNames(series, length);
        // The legend's width follows from the name length, so the two-character names from
        // layoutData are replaced.
        for (qsizetype i = 0; i < series; ++i)
            data.series[i].name = seriesNames[i];
        const Layout::Frame frame = Layout::frame(chart, data, {300, 200}, false);
        // QRectF compares fuzzily.
        const auto rect = [](const Layout::Box &b) { return QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)); };
        QCOMPARE(rect(frame.box), rect(box));
        QCOMPARE(frame.legend.size(), shown);
        QCOMPARE(frame.title.has_value(), !title.isEmpty());
        if (frame.title)
            QCOMPARE(frame.title->at, QPointF(150, 19));
        // first() must not be called on an empty list, and firstAt is only a filler in rows
        // without a legend.
        if (shown > 0) {
            QCOMPARE(frame.legend.first().at, firstAt);
            QCOMPARE(frame.legend.first().color, QStringLiteral("#6366f1"));
        }
        QCOMPARE(frame.plot, Layout::Plot::axes);
    }

    void nothingToPlot_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QList<LayoutValues>>("series");
        QTest::newRow("only nulls") << QStringList {"a", "b"} << QList<LayoutValues> {{std::nullopt, std::nullopt}};
        QTest::newRow("no categories") << QStringList {} << QList<LayoutValues> {{1.0}};
        // The 4 is the second value of a chart with one category, so it belongs to no category and
        // does not count.
        QTest::newRow("values only past the categories") << QStringList {"a"} << QList<LayoutValues> {{std::nullopt, 4.0}};
    }
    void nothingToPlot()
    {
        QFETCH(QStringList, categories);
        QFETCH(QList<LayoutValues>, series);
        // A pie's legend lists categories, not series: two categories with one series give two
        // entries, and no categories give none.
        const Layout::Frame frame = Layout::frame(layoutChart("pie", "bottom"), layoutData(categories, series), {300, 200}, false);
        QCOMPARE(frame.plot, Layout::Plot::message);
        QCOMPARE(frame.message->text, QStringLiteral("No numbers in A1:C4"));
        QCOMPARE(frame.legend.size(), categories.size());  // the legend is still drawn
    }

    void pieSlices_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<LayoutValues>("values");
        QTest::addColumn<QList<qsizetype>>("positions");
        QTest::addColumn<QStringList>("labels");
        // Only positive values share the circle, here 1 and 3 out of 4. Positions remain those of
        // the categories, so the second slice has position 3, not 1.
        QTest::newRow("nulls and negatives take no room")
            << "pie" << LayoutValues {1.0, std::nullopt, -2.0, 3.0} << QList<qsizetype> {0, 3} << QStringList {"25.0%", "75.0%"};
        // The 3 % slice still exists, so both positions are expected; only its label is dropped.
        QTest::newRow("a slice under 4 % has no label")
            << "doughnut" << LayoutValues {3.0, 97.0} << QList<qsizetype> {0, 1} << QStringList {"97.0%"};
        QTest::newRow("fewer values than categories") << "pie" << LayoutValues {2.0} << QList<qsizetype> {0} << QStringList {"100.0%"};
        QTest::newRow("nothing positive") << "doughnut" << LayoutValues {0.0, -1.0, std::nullopt} << QList<qsizetype> {} << QStringList {};
    }
    void pieSlices()
    {
        QFETCH(QString, type);
        QFETCH(LayoutValues, values);
        QFETCH(QList<qsizetype>, positions);
        QFETCH(QStringList, labels);
        SheetChart chart = layoutChart(type);
        chart.dataLabels = true;
        // The box is 200 by 100 and the shorter side decides: 100 / 2 less a margin of 4 gives the
        // radius 46.
        const Layout::Pie pie = Layout::pie(chart, layoutData({"a", "b", "c", "d"}, {values}), {10, 210, 10, 110}, false);
        QCOMPARE(pie.centre, QPointF(110, 60));
        QCOMPARE(pie.outer, 46.0);
        QCOMPARE(pie.inner, type == "doughnut" ? 0.58 * 46 : 0.0);
        QList<qsizetype> seen;
        QStringList shown;
        for (const Layout::Slice &slice : pie.slices) {
            seen.append(slice.position);
            if (slice.label)
                shown.append(slice.label->text);
        }
        QCOMPARE(seen, positions);
        QCOMPARE(shown, labels);
        // A message is expected exactly when there are no slices.
        QCOMPARE(pie.message.has_value(), positions.isEmpty());
        // The slices must fill the circle, so the last one ends at 2π within rounding. Reading
        // last() needs at least one slice, which this branch ensures.
        if (positions.isEmpty())
            QCOMPARE(pie.message->text, QStringLiteral("No positive numbers to show"));
        else
            QVERIFY(std::abs(pie.slices.last().end - 2 * std::numbers::pi) < 1e-9);
    }

    void pieGeometry()
    {
        SheetChart chart = layoutChart("pie");
        chart.dataLabels = true;
        // Colours go by category position, not by slice number: category d is the second slice but
        // takes the fourth colour. An std::nullopt falls back to the palette.
        chart.seriesColors = {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("#ff0000")};
        const Layout::Pie pie = Layout::pie(chart, layoutData({"a", "b", "c", "d"}, {{1.0, std::nullopt, -2.0, 3.0}}),
                                              {0, 200, 0, 200}, false);
        // The first slice runs from 12 o'clock to 3 o'clock, its label on the 0.62 radius.
        const Layout::Slice &quarter = pie.slices.first();
        QCOMPARE(quarter.color, QStringLiteral("#6366f1"));
        QCOMPARE(pie.slices.last().color, QStringLiteral("#ff0000"));
        // The outer radius is 200 / 2 − 4 = 96 and the slice's middle angle is π/4. Angles run
        // clockwise from 12 o'clock and y grows downwards, so x adds the sine and y subtracts the
        // cosine: about (142.1, 57.9).
        const double r = 0.62 * 96;
        QVERIFY(QLineF(quarter.label->at, QPointF(100 + r * std::sin(std::numbers::pi / 4), 100 - r * std::cos(std::numbers::pi / 4))).length() < 1e-9);
        const QPolygonF outline = Layout::outline(pie, quarter);
        // 40 × π/2 gives 62 segments: 63 points on the circle, the centre, and the closing point.
        QCOMPARE(outline.size(), 63 + 2);
        // Points 0 to 62 form the arc, from the top of the circle to its right edge. Distances get
        // a small tolerance because sine and cosine round.
        QVERIFY(QLineF(outline.first(), QPointF(100, 4)).length() < 1e-9);
        QVERIFY(QLineF(outline[62], QPointF(196, 100)).length() < 1e-9);
    }

    // The range asked of the scale: lines keep theirs, other types reach 0, stacks add up.
    void valueRange_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<LayoutValues>>("series");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("line") << "line" << QList<LayoutValues> {{50.0, 80.0, 65.0}} << 50.0 << 80.0;
        QTest::newRow("column") << "column" << QList<LayoutValues> {{50.0, 80.0, 65.0}} << 0.0 << 80.0;
        // The largest value is −5, but columns start from 0, so 0 becomes the upper end.
        QTest::newRow("negative column") << "column" << QList<LayoutValues> {{-20.0, -5.0, std::nullopt}} << -20.0 << 0.0;
        // Values are added category by category: 3 + 2 = 5 in a, and −1 − 4 = −5 in b.
        QTest::newRow("stacked") << "stackedColumn" << QList<LayoutValues> {{3.0, -1.0}, {2.0, -4.0}} << -5.0 << 5.0;
        QTest::newRow("values past the categories are ignored") << "line" << QList<LayoutValues> {{50.0, 80.0, 65.0, 999.0}} << 50.0 << 80.0;
    }
    void valueRange()
    {
        QFETCH(QString, type);
        QFETCH(QList<LayoutValues>, series);
        QFETCH(double, low);
        QFETCH(double, high);
        LayoutScaleSpy spy;
        const Layout::Axes axes = Layout::axes(layoutChart(type), layoutData({"a", "b", "c"}, series), {0, 400, 0, 218},
                                                 false, spy.operation());
        // These types ask for a value scale only; scatter makes a second request for x.
        QCOMPARE(spy.asked.size(), 1);
        QCOMPARE(std::get<0>(spy.asked[0]), low);
        QCOMPARE(std::get<1>(spy.asked[0]), high);
        QCOMPARE(std::get<2>(spy.asked[0]), qint64(5));  // a box 218 high wants 5 ticks
    }

    void stackedBars()
    {
        LayoutScaleSpy spy;
        // The ticks span the stacked range of −5 to 5, which puts zero halfway down the plot, at y
        // 100.
        spy.ticks = {-5, 0, 5};
        SheetChart chart = layoutChart("stackedColumn");
        chart.dataLabels = true;
        // Layout::Plot: gutter 8 + "-5" 12.8, so L = 20.8, R = 396, T = 0, B = 200; 20 points per unit.
        const Layout::Axes axes = Layout::axes(chart, layoutData({"a", "b"}, {{3.0, -1.0}, {2.0, -4.0}}), {0, 400, 0, 218},
                                                 false, spy.operation());
        QCOMPARE(axes.plot, QRectF(20.8, 0, 375.2, 200));
        // Bars come series by series, and category by category within a series, so indexes 2 and 3
        // are the second series in a and b.
        QCOMPARE(axes.bars.size(), 4);
        QCOMPARE(axes.baseLine, QLineF(20.8, 100, 396, 100));
        // Series 2 in category a sits on series 1: from 3 to 5, its label in the middle.
        const Layout::Bar &upper = axes.bars[2];
        // A slot is 375.2 / 2 = 187.6 wide. The bar starts after 11 % of it and takes 78 % less 1.
        // The value 5 is at y 0 and 3 is at y 40.
        QCOMPARE(upper.rect, QRectF(20.8 + 0.11 * 187.6, 0, 0.78 * 187.6 - 1, 40));
        QCOMPARE(upper.label->at.y(), 20.0);
        QCOMPARE(upper.color, QStringLiteral("#167645"));
        // Series 2 in category b goes below series 1's −1, to −5.
        const Layout::Bar &lower = axes.bars[3];
        QCOMPARE(lower.rect.top(), 120.0);
        QCOMPARE(lower.rect.bottom(), 200.0);
        // Grid entries keep the order of the ticks, so index 0 is −5 and index 2 is 5.
        QCOMPARE(layoutTexts({axes.valueGrid[0].label, axes.valueGrid[2].label}), (QStringList {"-5", "5"}));
    }

    void categoryStep()
    {
        LayoutScaleSpy spy;
        QStringList labels;
        // Padding to three digits makes every label four characters, 25.6 wide, so the step does
        // not depend on which label is measured.
        for (int i = 0; i < 100; ++i)
            labels.append(QStringLiteral("c%1").arg(i, 3, 10, QChar(u'0')));
        // No ticks: the gutter is 8, so a box from 0 to 312 leaves a plot 300 wide.
        const Layout::Axes axes = Layout::axes(layoutChart("column"), layoutData(labels, {{1.0}}), {0, 312, 0, 200}, false,
                                                 spy.operation());
        QCOMPARE(axes.plot.width(), 300.0);
        QCOMPARE(axes.slot, 3.0);
        // With 3 per category, a label covers more than 8 slots, so only every 12th is drawn, 36
        // apart. From 0 to 96 that makes 9 labels.
        QCOMPARE(axes.step, qint64(12));
        QCOMPARE(axes.categoryLabels.size(), 9);
        QCOMPARE(axes.categoryLabels[1].text, QStringLiteral("c012"));
        // The label stands in the middle of slot 12, at x 45.5, and 9 below the plot's bottom edge
        // at 182.
        QCOMPARE(axes.categoryLabels[1].at, QPointF(8 + 12.5 * 3, 191));
        // A series shorter than the categories gives one bar and no more.
        QCOMPARE(axes.bars.size(), 1);
    }

    void horizontalBars()
    {
        LayoutScaleSpy spy;
        // These are also the lowest and highest values, so −2 lies on the plot's left edge and 4
        // on its right edge.
        spy.ticks = {-2, 4};
        const QString longLabel(30, u'q');
        const Layout::Axes axes = Layout::axes(layoutChart("bar"), layoutData({"a", longLabel}, {{4.0, -2.0}}), {0, 400, 0, 218},
                                                 false, spy.operation());
        // Width 400 → 5 ticks wanted; the gutter is the 120 cap plus 8.
        QCOMPARE(std::get<2>(spy.asked[0]), qint64(5));
        // The long label would need 30 × 6.4 = 192, hence the cap. With 128 taken on the left and
        // 12 on the right, 260 of 400 remain.
        QCOMPARE(axes.plot, QRectF(128, 0, 260, 200));
        QCOMPARE(axes.valueGrid[1].line, QLineF(388, 0, 388, 200));
        QCOMPARE(axes.valueGrid[1].label.at, QPointF(388, 209));
        QCOMPARE(axes.categoryLabels[1].anchor, Layout::Anchor::end);
        // 120 / 6.4 is 18.75, so 18 characters stay, the ellipsis included.
        QCOMPARE(axes.categoryLabels[1].text, QString(17, u'q') + "…");
        // The text ends 6 left of the plot, at the middle of the second slot, which runs from 100
        // to 200.
        QCOMPARE(axes.categoryLabels[1].at, QPointF(122, 150));
        // 4 runs from 0 to the right edge, −2 from the left edge to 0.
        QCOMPARE(axes.bars[0].rect.right(), 388.0);
        QCOMPARE(axes.bars[1].rect.left(), 128.0);
        // Six units share 260, so zero lies at 128 + 2 × 43.33 = 214.67. Both bars and the base
        // line must meet there.
        QCOMPARE(axes.bars[1].rect.right(), axes.bars[0].rect.left());
        QCOMPARE(axes.baseLine.x1(), axes.bars[0].rect.left());
    }

    void linesAndPoints_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qsizetype>("categories");
        QTest::addColumn<LayoutValues>("values");
        QTest::addColumn<QList<qsizetype>>("runs");
        QTest::addColumn<qsizetype>("markers");
        QTest::addColumn<double>("radius");
        QTest::newRow("a gap splits the line") << "line" << qsizetype(5) << LayoutValues {1.0, 2.0, std::nullopt, 3.0, 4.0}
                                               << QList<qsizetype> {2, 2} << qsizetype(4) << 3.0;
        // A value between gaps still forms a run, of a single point, and keeps its marker.
        QTest::newRow("area runs") << "area" << qsizetype(4) << LayoutValues {std::nullopt, 1.0, std::nullopt, 2.0}
                                   << QList<qsizetype> {1, 1} << qsizetype(2) << 3.0;
        // This row and the next fix both sides of the limit: at 61 the marker list is empty and
        // the radius is 0.
        QTest::newRow("60 categories have markers") << "line" << qsizetype(60) << LayoutValues(60, 1.0)
                                                    << QList<qsizetype> {60} << qsizetype(60) << 3.0;
        QTest::newRow("61 do not") << "line" << qsizetype(61) << LayoutValues(61, 1.0) << QList<qsizetype> {61} << qsizetype(0) << 0.0;
        QTest::newRow("fewer values leave a gap at the end") << "line" << qsizetype(4) << LayoutValues {1.0, 2.0}
                                                             << QList<qsizetype> {2} << qsizetype(2) << 3.0;
        QTest::newRow("more values are left out") << "line" << qsizetype(2) << LayoutValues {1.0, 2.0, 3.0, 4.0}
                                                  << QList<qsizetype> {2} << qsizetype(2) << 3.0;
        // Scatter still yields one line entry for its series, but without runs; it only carries
        // the markers, with radius 4 instead of 3.
        QTest::newRow("scatter draws no lines") << "scatter" << qsizetype(3) << LayoutValues {1.0, 2.0, std::nullopt}
                                                << QList<qsizetype> {} << qsizetype(2) << 4.0;
    }
    void linesAndPoints()
    {
        QFETCH(QString, type);
        QFETCH(qsizetype, categories);
        QFETCH(LayoutValues, values);
        QFETCH(QList<qsizetype>, runs);
        QFETCH(qsizetype, markers);
        QFETCH(double, radius);
        LayoutScaleSpy spy;
        const Layout::Axes axes = Layout::axes(layoutChart(type), layoutData(layoutNames(categories, 1), {values}), {0, 400, 0, 218},
                                                 false, spy.operation());
        QCOMPARE(axes.lines.size(), 1);
        const Layout::Line &line = axes.lines.first();
        // Comparing run lengths shows where a line breaks: 2 and 2 means the null ended the first
        // run and was not bridged.
        QList<qsizetype> sizes;
        for (const QList<QPointF> &run : line.runs)
            sizes.append(run.size());
        QCOMPARE(sizes, runs);
        QCOMPARE(line.markers.size(), markers);
        QCOMPARE(line.radius, radius);
        QCOMPARE(line.area, type == "area");
        QVERIFY(axes.bars.isEmpty());
    }

    void comboSplitsBarsAndLines()
    {
        LayoutScaleSpy spy;
        const Layout::Axes axes = Layout::axes(layoutChart("combo"), layoutData({"a", "b"}, {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}),
                                                 {0, 400, 0, 218}, false, spy.operation());
        // Only the first series becomes bars, one per category; the other two become lines.
        QCOMPARE(axes.bars.size(), 2);
        QCOMPARE(axes.lines.size(), 2);
        // This index counts within the data, not within axes.lines, so the line takes the
        // palette's second colour.
        QCOMPARE(axes.lines[0].series, qsizetype(1));
        QCOMPARE(axes.lines[0].color, QStringLiteral("#167645"));
        // An unknown type has a scale and labels but neither bars nor lines.
        const Layout::Axes other = Layout::axes(layoutChart("radar"), layoutData({"a"}, {{2.0}}), {0, 400, 0, 218}, false,
                                                  spy.operation());
        QVERIFY(other.bars.isEmpty() && other.lines.isEmpty());
        // The spy served both layouts, so the last request is the radar one. Its only value is 2,
        // and a low of 0 shows that an unknown type reaches down to zero as columns do.
        QCOMPARE(std::get<0>(spy.asked.last()), 0.0);
    }

    void scatterPositions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("x");
        QTest::newRow("grouped") << "1,000" << 1000.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("fraction and sign") << "-2.5" << -2.5;
        // A label that is no number falls back to its place counted from 1: position 2 gives 3.
        // The rows below show that infinity, a leading blank, hexadecimal and a number too large
        // for a double count as text too.
        QTest::newRow("text") << "n/a" << 3.0;
        QTest::newRow("infinity") << "inf" << 3.0;
        QTest::newRow("blank before") << " 5" << 3.0;
        QTest::newRow("empty") << "" << 3.0;
        QTest::newRow("hexadecimal") << "0x10" << 3.0;
        QTest::newRow("too large") << "1e999" << 3.0;
    }
    void scatterPositions()
    {
        QFETCH(QString, label);
        QFETCH(double, x);
        QCOMPARE(Layout::scatterX(label, 2), x);
    }

    void scatterAsksForAnXScale()
    {
        LayoutScaleSpy spy;
        // Both scales get these ticks. The 0 lies below the x range, yet all three grid lines are
        // expected.
        spy.ticks = {0, 1000, 2500};
        const Layout::Axes axes = Layout::axes(layoutChart("scatter"), layoutData({"1,000", "2,500", "n/a"}, {{1.0, 2.0, 3.0}}),
                                                 {0, 400, 0, 218}, false, spy.operation());
        QCOMPARE(spy.asked.size(), 2);
        // The third label, "n/a", counts as 3 and so becomes the low end of the x range, below
        // 1000 and 2500.
        QCOMPARE(spy.asked[1], (std::tuple<double, double, qint64> {3, 2500, 5}));
        QCOMPARE(axes.xGrid.size(), 3);
        QVERIFY(axes.categoryLabels.isEmpty());
        // Markers keep the order of the categories and are not sorted by x: "n/a" is points[2]
        // although it lies furthest left.
        const QList<QPointF> &points = axes.lines.first().markers;
        QCOMPARE(points[0].x(), axes.plot.left() + (1000.0 - 3) / 2497 * axes.plot.width());
        QCOMPARE(points[2].x(), axes.plot.left());
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the generated meta-object code would be missing at link time.
IVRA_TEST(TestSheetChartLayout)
#include "tst_sheetchartlayout.moc"
