#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <cmath>

#include "sheets/SheetChartLayout.h"
#include "sheets/SheetChartRenderer.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

namespace {

SheetChartLayout::Ticks rendererScale()
{
    return [](double, double, qint64) { return SheetLogic::Ticks {0, 4, {0, 2, 4}}; };
}

// The chart drawn on white in the light colours.
QImage renderedChart(const SheetChart &chart, const SheetChartData &data)
{
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    SheetChartRenderer(chart, data, image.size(), false, rendererScale(), SheetChartColors::of(Theme::lightPalette()))
        .draw(painter);
    return image;
}

SheetChartData manyPoints(int count)
{
    SheetChartData data;
    SheetChartData::Series series {QStringLiteral("S1"), {}};
    for (int k = 0; k < count; ++k) {
        data.categories.append(QString::number(k + 1));
        series.values.append(2 + 1.5 * std::sin(k / 50.0) + double((k * 7919) % 13) / 26);
    }
    data.series = {series};
    return data;
}

// How far each pixel whose alpha reaches `solid` lies from the nearest pixel of `other` whose
// alpha reaches `covered`, at most 3.
int farthest(const QImage &image, const QImage &other, int solid, int covered)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) < solid)
                continue;
            int best = 99;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (other.valid(x + dx, y + dy) && qAlpha(other.pixel(x + dx, y + dy)) >= covered)
                        best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
            worst = std::max(worst, best);
        }
    return worst;
}

} // namespace

// The painting follows the computed geometry, with the series colours or the accent instead.
class TestSheetChartRenderer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void barsAndSlicesInTheirColours()
    {
        SheetChart chart;
        chart.type = QStringLiteral("column");
        chart.legend = QStringLiteral("none");
        chart.palette = QStringLiteral("default");
        chart.seriesColors = {std::nullopt, QStringLiteral("#zzzzzz")};
        SheetChartData data;
        data.categories = {"a", "b"};
        data.series = {{"S1", {2.0, 4.0}}, {"S2", {3.0, std::nullopt}}};

        const SheetChartLayout::Frame frame = SheetChartLayout::frame(chart, data, {300, 200}, false);
        const SheetChartLayout::Axes axes = SheetChartLayout::axes(chart, data, frame.box, false, rendererScale());
        const QImage image = renderedChart(chart, data);
        QCOMPARE(image.pixelColor(axes.bars[1].rect.center().toPoint()), QColor("#6366f1"));
        // Not a colour text: drawn in the accent.
        QCOMPARE(image.pixelColor(axes.bars[2].rect.center().toPoint()), Theme::lightPalette().color(QPalette::Highlight));
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));

        chart.type = QStringLiteral("pie");
        const QImage pie = renderedChart(chart, data);
        const SheetChartLayout::Pie slices = SheetChartLayout::pie(chart, data, frame.box, false);
        // The first slice (a third) holds 2 o'clock, the second (two thirds) 8 o'clock.
        const QPointF c = slices.centre;
        const double r = slices.outer / 2;
        QCOMPARE(pie.pixelColor(QPointF(c.x() + r * 0.8, c.y() - r * 0.5).toPoint()), QColor("#6366f1"));
        QCOMPARE(pie.pixelColor(QPointF(c.x() - r * 0.8, c.y() + r * 0.5).toPoint()), Theme::lightPalette().color(QPalette::Highlight));
    }

    // A line of a thousand points in a few hundred pixels is drawn as the columns it covers: the
    // same pixels, give or take one, as stroking every segment with the 2-point round pen.
    void aDenseLineCoversWhatItsStrokeCovers()
    {
        SheetChart chart;
        chart.type = QStringLiteral("line");
        chart.legend = QStringLiteral("none");
        chart.palette = QStringLiteral("default");
        const SheetChartData data = manyPoints(1000);
        // Grid lines only at the plot's top and bottom edges, which the comparison leaves out.
        const SheetChartLayout::Ticks scale = [](double, double, qint64) { return SheetLogic::Ticks {0, 4, {0, 4}}; };
        const SheetChartLayout::Frame frame = SheetChartLayout::frame(chart, data, {300, 200}, false);
        const SheetChartLayout::Axes axes = SheetChartLayout::axes(chart, data, frame.box, false, scale);
        const QRect inside = axes.plot.adjusted(1, 3, -1, -3).toAlignedRect();
        QCOMPARE(axes.lines.size(), 1);
        const QList<QPointF> &run = axes.lines.first().runs.first();

        QImage stroked(300, 200, QImage::Format_ARGB32_Premultiplied);
        stroked.fill(Qt::transparent);
        QPainter painter(&stroked);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path(run.first());
        for (const QPointF &point : run)
            path.lineTo(point);
        painter.strokePath(path, QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.end();

        // Only the line: drawn over a transparent image, without the axes' lines and texts.
        QImage drawn(300, 200, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter line(&drawn);
        line.setClipRect(inside);
        SheetChartRenderer(chart, data, drawn.size(), false, scale, SheetChartColors::of(Theme::lightPalette())).draw(line);
        line.end();
        stroked = stroked.copy(inside);
        drawn = drawn.copy(inside);
        // Solid pixels of either have a pixel of the other at most one away that is at least half covered.
        QVERIFY(farthest(stroked, drawn, 200, 128) <= 1);
        QVERIFY(farthest(drawn, stroked, 200, 128) <= 1);
    }

    // Slices thinner than their outline are still seen: the outline would have covered them all.
    void aPieOfManySlicesShowsItsSlices()
    {
        SheetChart chart;
        chart.type = QStringLiteral("pie");
        chart.legend = QStringLiteral("none");
        chart.palette = QStringLiteral("default");
        const QImage pie = renderedChart(chart, manyPoints(600));
        const SheetChartLayout::Pie slices =
            SheetChartLayout::pie(chart, manyPoints(600), SheetChartLayout::frame(chart, manyPoints(600), {300, 200}, false).box, false);
        int white = 0, all = 0;
        for (int y = 0; y < pie.height(); ++y)
            for (int x = 0; x < pie.width(); ++x)
                if (std::hypot(x + 0.5 - slices.centre.x(), y + 0.5 - slices.centre.y()) < slices.outer - 2) {
                    ++all;
                    white += pie.pixelColor(x, y) == QColor(Qt::white);
                }
        QVERIFY(all > 1000);
        QVERIFY2(white < all / 50, qPrintable(QStringLiteral("%1 of %2 white").arg(white).arg(all)));
    }
};

IVRA_TEST(TestSheetChartRenderer)
#include "tst_sheetchartrenderer.moc"
