// SheetChartExport: a chart saved as a PNG picture at two pixels per point, drawn in the light
// colours on white whatever the appearance, to a place the user chooses.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "sheets/SheetChart.h"
#include "sheets/SheetChartLayout.h"
#include "viewkit/ActionOutcome.h"

class QWidget;

namespace SheetChartExport {

// The name proposed for the file, without ".png": the title, else the type's label and " chart";
// each run of \ / : * ? " < > | becomes one space; blanks off the ends; "chart" when nothing is left.
QString fileName(const SheetChart &chart);

// The chart drawn at 2 × its size on white; a null image when it cannot be made (no size, or one
// too large to hold).
QImage image(const SheetChart &chart, const SheetChartData &data, const SheetChartLayout::Ticks &ticks);

// The PNG bytes of the drawn chart. Throws APIError when it cannot be drawn or encoded.
QByteArray png(const SheetChart &chart, const SheetChartData &data, const SheetChartLayout::Ticks &ticks);

// Asks where to save (SuiteFiles' dialog), draws and writes the file in one step. Cancelling is
// neither done nor failed; a picture that cannot be made or written is a failure with its text.
ActionOutcome save(const SheetChart &chart, const SheetChartData &data, const SheetChartLayout::Ticks &ticks,
                   QWidget *parent = nullptr);

} // namespace SheetChartExport
