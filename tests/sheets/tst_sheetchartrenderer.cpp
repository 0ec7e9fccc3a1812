#include <QImage>
#include <QPainter>
#include <QTest>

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
};

IVRA_TEST(TestSheetChartRenderer)
#include "tst_sheetchartrenderer.moc"
