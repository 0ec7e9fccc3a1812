/*
 * Turns a chart record and its data into a picture, then PNG bytes, then a file. The save function
 * drives the chain: it asks for a place under the proposed name, calls png, which calls image, and
 * writes the bytes. A picture that cannot be made travels as a null image, becomes an APIError in
 * png and ends as a failed outcome in save.
 */
#include "sheets/SheetChartExport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include "sheets/SheetChartRenderer.h"
#include "sheets/SheetChartText.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

// 2 pixels per point, as a 144 dpi picture says it.
constexpr int pixelsPerPoint = 2;
// 144 dots per inch divided by 0.0254 metres per inch is 5669.3, cut to a whole number.
constexpr int dotsPerMeter = 5669;
// Larger than any chart the layer lets a user make, small enough to allocate.
constexpr qint64 largestSide = 8000;

bool isNameBreak(QChar c)
{
    return QStringView(u"\\/:*?\"<>|").contains(c);
}

bool isEndBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

namespace SheetChartExport {

QString fileName(const SheetChart &chart)
{
    const QString base = chart.title.isEmpty() ? SheetChartText::type(chart.type) + QStringLiteral(" chart") : chart.title;
    QString name;
    name.reserve(base.size());
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (!isNameBreak(base[i])) {
            name.append(base[i]);
            continue;
        }
        name.append(u' ');
        while (i + 1 < base.size() && isNameBreak(base[i + 1]))
            ++i;
    }
    qsizetype start = 0, end = name.size();
    while (start < end && isEndBlank(name[start]))
        ++start;
    while (end > start && isEndBlank(name[end - 1]))
        --end;
    name = name.sliced(start, end - start);
    return name.isEmpty() ? QStringLiteral("chart") : name;
}

QImage image(const SheetChart &chart, const SheetChartData &data, const SheetChartLayout::Ticks &ticks)
{
    // Tested before the casts and the doubling: at the limit a side is 16000 pixels, which fits an
    // int.
    if (chart.width < 1 || chart.height < 1 || chart.width > largestSide || chart.height > largestSide)
        return {};
    QImage picture(int(chart.width) * pixelsPerPoint, int(chart.height) * pixelsPerPoint,
                   QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return {};
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // The renderer keeps working in points: a 400 × 300 chart fills 800 × 600 pixels.
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    const SheetChartRenderer renderer(chart, data, QSizeF(chart.width, chart.height), false, ticks,
                                      SheetChartColors::of(Theme::lightPalette()));
    renderer.draw(painter);
    painter.end();
    return picture;
}

QByteArray png(const SheetChart &chart, const SheetChartData &data, const SheetChartLayout::Ticks &ticks)
{
    const QImage picture = image(chart, data, ticks);
    if (picture.isNull())
        throw APIError::client(QStringLiteral("Couldn't draw the chart at %1 × %2 points.")
                                   .arg(chart.width)
                                   .arg(chart.height));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        throw APIError::client(QStringLiteral("Couldn't make the PNG image (%1).").arg(writer.errorString()));
    return bytes;
}

ActionOutcome save(const SheetChart &chart, const SheetChartData &data, const SheetChartLayout::Ticks &ticks,
                   QWidget *parent)
{
    ActionOutcome outcome;
    const std::optional<QString> target = SuiteFiles::saveLocation(fileName(chart) + QStringLiteral(".png"), parent);
    if (!target)
        return outcome;
    try {
        // The bytes are complete before writeFile is called, so a drawing or encoding error leaves
        // the chosen file untouched.
        SuiteFiles::writeFile(*target, png(chart, data, ticks));
        outcome.done = true;
    } catch (const std::exception &error) {
        ActionOutcomes::fail(outcome, error);
    }
    return outcome;
}

} // namespace SheetChartExport
