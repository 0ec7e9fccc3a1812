// Charts: one chart as the server stores it, and the data the engine computes from its range.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/JSON.h"

// One chart. Every member is required when read and always written; `seriesColors` keeps a
// null entry for a series drawn in its palette colour, so set colours stay at their index.
struct SheetChart {
    // The cell whose top-left corner the chart is placed from.
    struct Anchor {
        qint64 row = 0;
        qint64 col = 0;

        static constexpr auto fields = JSON::fields(
            JSON::required("row", &Anchor::row),
            JSON::required("col", &Anchor::col));
        friend bool operator==(const Anchor &, const Anchor &) = default;
    };

    QString id;
    QString workbookId;
    QString sheetId;
    QString type;  // "column", "bar", "stackedColumn", "line", "area", "pie", "doughnut", "scatter", "combo"
    QString title;
    QString range;     // A1 notation
    QString seriesIn;  // "rows" or "columns"
    bool seriesNames = false;
    bool categoryLabels = false;
    QString legend;  // "top", "bottom", "left", "right", "none"
    QString xAxisTitle;
    QString yAxisTitle;
    QString palette;  // "default", "cool", "warm", "mono"
    QList<std::optional<QString>> seriesColors;
    bool dataLabels = false;
    Anchor anchor;
    qint64 offsetX = 0;
    qint64 offsetY = 0;
    qint64 width = 0;
    qint64 height = 0;

    static SheetChart fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const SheetChart &, const SheetChart &) = default;
    friend size_t qHash(const SheetChart &chart, size_t seed = 0)
    {
        return hashFields(seed, chart.id, chart.workbookId, chart.sheetId, chart.type, chart.title, chart.range,
                          chart.seriesIn, chart.seriesNames, chart.categoryLabels, chart.legend, chart.xAxisTitle,
                          chart.yAxisTitle, chart.palette, chart.seriesColors, chart.dataLabels, chart.anchor,
                          chart.offsetX, chart.offsetY, chart.width, chart.height);
    }
};

// The categories and numeric series of one chart; the n-th value of a series belongs to the n-th
// category, and a missing value is a point without a number.
struct SheetChartData {
    struct Series {
        QString name;
        QList<std::optional<double>> values;

        static Series fromJson(const JsonObject &json);
        QJsonObject toJson() const;
        friend bool operator==(const Series &, const Series &) = default;
    };

    QStringList categories;
    QList<Series> series;

    static constexpr auto fields = JSON::fields(
        JSON::required("categories", &SheetChartData::categories),
        JSON::required("series", &SheetChartData::series));
    friend bool operator==(const SheetChartData &, const SheetChartData &) = default;
};
