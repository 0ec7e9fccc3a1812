/*
 * Converts charts and their computed series to and from JSON objects. Reading and writing name
 * each key separately, so a new member has to be added to both functions, and to the equality and
 * hash in the header where those list members by hand. Lists that may hold nulls go through the
 * SheetJSON helpers, while the other members use the reader and writer directly.
 */
#include "sheets/SheetChart.h"

#include "sheets/SheetJSON.h"

SheetChart SheetChart::fromJson(const JsonObject &json)
{
    SheetChart chart;
    chart.id = json.required<QString>("id");
    chart.workbookId = json.required<QString>("workbookId");
    chart.sheetId = json.required<QString>("sheetId");
    chart.type = json.required<QString>("type");
    chart.title = json.required<QString>("title");
    chart.range = json.required<QString>("range");
    chart.seriesIn = json.required<QString>("seriesIn");
    chart.seriesNames = json.required<bool>("seriesNames");
    chart.categoryLabels = json.required<bool>("categoryLabels");
    chart.legend = json.required<QString>("legend");
    chart.xAxisTitle = json.required<QString>("xAxisTitle");
    chart.yAxisTitle = json.required<QString>("yAxisTitle");
    chart.palette = json.required<QString>("palette");
    // An entry's position says which series it colours, so nulls must stay in the list rather than
    // be dropped.
    chart.seriesColors = SheetJSON::readNullableList<QString>(json, "seriesColors");
    chart.dataLabels = json.required<bool>("dataLabels");
    chart.anchor = json.required<Anchor>("anchor");
    chart.offsetX = json.required<qint64>("offsetX");
    chart.offsetY = json.required<qint64>("offsetY");
    chart.width = json.required<qint64>("width");
    chart.height = json.required<qint64>("height");
    return chart;
}

QJsonObject SheetChart::toJson() const
{
    QJsonObject object = JsonWriter()
                             .set("id", id)
                             .set("workbookId", workbookId)
                             .set("sheetId", sheetId)
                             .set("type", type)
                             .set("title", title)
                             .set("range", range)
                             .set("seriesIn", seriesIn)
                             .set("seriesNames", seriesNames)
                             .set("categoryLabels", categoryLabels)
                             .set("legend", legend)
                             .set("xAxisTitle", xAxisTitle)
                             .set("yAxisTitle", yAxisTitle)
                             .set("palette", palette)
                             .set("dataLabels", dataLabels)
                             .set("anchor", anchor)
                             .set("offsetX", offsetX)
                             .set("offsetY", offsetY)
                             .set("width", width)
                             .set("height", height)
                             .object();
    // Added after the writer has produced its object, because this list is written by its own
    // helper.
    object.insert(QStringLiteral("seriesColors"), SheetJSON::writeNullableList(seriesColors));
    return object;
}

SheetChartData::Series SheetChartData::Series::fromJson(const JsonObject &json)
{
    // The values fill the struct in the order its members are declared, so name must stay before
    // values there.
    return {json.required<QString>("name"), SheetJSON::readNullableList<double>(json, "values")};
}

QJsonObject SheetChartData::Series::toJson() const
{
    // Built in two steps like the chart: the name by the writer, then the list, where a null
    // stands for a point without a number.
    QJsonObject object = JsonWriter().set("name", name).object();
    object.insert(QStringLiteral("values"), SheetJSON::writeNullableList(values));
    return object;
}
