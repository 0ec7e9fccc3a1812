// SheetChartEditing: what the chart editor sends for each control, worked out without widgets:
// the one-key patches with their local changes, the commits of the typed fields, the colour list
// after one colour is set or reset, how many colour rows a chart has, and the editor's labels.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "service/JSONValue.h"
#include "sheets/SheetChart.h"
#include "sheets/SheetChartStore.h"

namespace SheetChartEditing {

// One change of one chart member: the body sent and the same change made to the record in place.
struct Patch {
    JSONValue body;
    SheetChartStore::Local local;
};

// The text members a patch can set: "type", "title", "range", "seriesIn", "legend",
// "xAxisTitle", "yAxisTitle", "palette".
Patch text(const QString &key, const QString &value);
// The switches: "seriesNames", "categoryLabels", "dataLabels".
Patch flag(const QString &key, bool value);
// The whole colour list, absent entries as null.
Patch colors(const QList<std::optional<QString>> &colors);

// The chart's text member `key` (one of those of `text`); empty for another key.
QString member(const SheetChart &chart, const QString &key);
// Blanks (spaces of every kind and tabs, not line breaks) off both ends.
QString trimBlanks(const QString &text);

// Commit of a title field: the trimmed text as a patch, none when it equals the member already.
std::optional<Patch> commitText(const SheetChart &chart, const QString &key, const QString &typed);

// Commit of the data range field.
struct RangeCommit {
    enum class Kind { unchanged, invalid, changed };
    Kind kind = Kind::unchanged;
    std::optional<Patch> patch;  // when changed
};
inline const QString rangeProblem = QStringLiteral("Use a range such as A1:C10");
RangeCommit commitRange(const SheetChart &chart, const QString &typed);
// "B2:D9" for any text that reads as a range, corners in order and always both written.
std::optional<QString> normalRange(const QString &text);

// The colour list with entry `position` set to `color` (none resets it): padded with absent
// entries to reach it, absent entries at the end dropped.
QList<std::optional<QString>> colorsWith(QList<std::optional<QString>> colors, qsizetype position,
                                         const std::optional<QString> &color);

bool isPie(const SheetChart &chart);
// How many series (slices for a pie) the range gives, 1 to 20; 1 for a range that does not read.
qsizetype colorRows(const SheetChart &chart);

// The captions of the controls that depend on the chart.
QString seriesNamesLabel(const SheetChart &chart);
QString categoryLabelsLabel(const SheetChart &chart);
QString xTitleLabel(const SheetChart &chart);
QString yTitleLabel(const SheetChart &chart);
QString placement(const SheetChart &chart);

} // namespace SheetChartEditing
