#include <QTest>
#include <cmath>

#include "sheets/SheetChartDense.h"
#include "support/TestMain.h"

using SheetChartDense::Span;

namespace {

// A noisy run of `count` points over x 10 … 260, y around 100.
QList<QPointF> noisyRun(int count)
{
    QList<QPointF> run;
    for (int k = 0; k < count; ++k)
        run.append({10 + 250.0 * k / (count - 1), 100 + 40 * std::sin(k / 60.0) + double((k * 7919) % 41) - 20});
    return run;
}

} // namespace

// The per-column outlines that stand in for lines and bars packed tighter than the pixels.
class TestSheetChartDense : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void densityCountsPointsPerColumn()
    {
        QVERIFY(SheetChartDense::isDense(noisyRun(999), 1));
        QVERIFY(SheetChartDense::isDense(noisyRun(251), 1));
        QVERIFY(!SheetChartDense::isDense(noisyRun(120), 1));
        // Half-pixel columns of a high-density screen take twice the points.
        QVERIFY(!SheetChartDense::isDense(noisyRun(300), 0.5));
        QVERIFY(!SheetChartDense::isDense({{1, 1}}, 1));
    }

    void lineSpansFollowTheSegmentsAcrossColumns()
    {
        // From (0.5, 10) up to (1.5, 20), then down to (2.5, 0).
        const QList<Span> spans = SheetChartDense::lineSpans({{0.5, 10}, {1.5, 20}, {2.5, 0}}, 1);
        const QList<Span> expected {{0.5, 1, 10, 15}, {1, 2, 10, 20}, {2, 2.5, 0, 10}};
        QCOMPARE(spans, expected);
        // A segment ending on a column's edge does not reach into that column.
        QCOMPARE(SheetChartDense::lineSpans({{0.5, 0}, {2, 10}}, 1).size(), 2);
    }

    // Every point is inside its column's stroke by nearly the pen's half width, and no column
    // reaches further than the pen from the line within its reach.
    void theStrokeCoversTheLineAndNoMore()
    {
        const QList<QPointF> run = noisyRun(999);
        const QList<Span> stroke = SheetChartDense::stroke(run, 1, 1);
        QVERIFY(!stroke.isEmpty());
        for (const QPointF &point : run) {
            const auto span = std::ranges::find_if(stroke, [&point](const Span &s) { return s.from <= point.x() && point.x() < s.to; });
            QVERIFY(span != stroke.end());
            QVERIFY2(span->low <= point.y() - 0.85 && span->high >= point.y() + 0.85, qPrintable(QString::number(point.x())));
        }
        for (const Span &span : stroke) {
            double low = 1e9, high = -1e9;
            for (const QPointF &point : run)
                if (point.x() >= span.from - 2 && point.x() <= span.to + 2) {
                    low = std::min(low, point.y());
                    high = std::max(high, point.y());
                }
            QVERIFY(span.low >= low - 1 && span.high <= high + 1);
        }
        // The ends reach out by the half width, as round caps do.
        QCOMPARE(stroke.first().from, 9.0);
        QCOMPARE(stroke.last().to, 261.0);
    }

    void theAreaShowsBetweenTheLineAndTheBase()
    {
        const QList<Span> line {{0, 1, 20, 30}, {1, 2, 80, 120}, {2, 3, 150, 160}};
        const QList<Span> expected {{0, 1, 30, 100}, {2, 3, 100, 150}};
        QCOMPARE(SheetChartDense::areaSpans(line, 100), expected);
    }

    void barsJoinPerColumnAndKeepTheirGaps()
    {
        // Three thin columns over x 0.2 … 1.8 of different heights, then one past a gap.
        const QList<QRectF> bars {{0.2, 50, 0.5, 50}, {0.6, 30, 0.5, 70}, {1.3, 60, 0.5, 40}, {4.2, 10, 0.5, 90}};
        const QList<Span> spans = SheetChartDense::barSpans(bars, 1, false);
        const QList<Span> expected {{0.2, 1, 30, 100}, {1, 1.8, 30, 100}, {4.2, 4.7, 10, 100}};
        QCOMPARE(spans, expected);
        const QList<QPolygonF> outlines = SheetChartDense::outlines(spans, 0, false);
        QCOMPARE(outlines.size(), 2);
        QCOMPARE(outlines[1], QPolygonF({{4.2, 10}, {4.7, 10}, {4.7, 100}, {4.2, 100}}));
        // Horizontal bars run along y and spread along x.
        const QList<Span> across = SheetChartDense::barSpans({{5, 0.2, 40, 0.5}, {5, 0.6, 60, 0.5}}, 1, true);
        QCOMPARE(across, QList<Span>({{0.2, 1, 5, 65}, {1, 1.1, 5, 65}}));
        QCOMPARE(SheetChartDense::outlines(across, 0, true).first().first(), QPointF(5, 0.2));
    }
};

IVRA_TEST(TestSheetChartDense)
#include "tst_sheetchartdense.moc"
