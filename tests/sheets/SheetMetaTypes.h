// Values the sheets tests carry in QVariants (data tables), declared once for every test file.
#pragma once

#include <QList>
#include <QMetaType>
#include <optional>

#include "sheets/SheetCell.h"
#include "sheets/SheetFormat.h"
#include "sheets/SheetPanel.h"

Q_DECLARE_METATYPE(SheetPos)
Q_DECLARE_METATYPE(SheetPanel)
Q_DECLARE_METATYPE(SheetRange)
Q_DECLARE_METATYPE(std::optional<SheetRange>)
Q_DECLARE_METATYPE(QList<SheetRange>)
Q_DECLARE_METATYPE(std::optional<CellKey>)
Q_DECLARE_METATYPE(std::optional<qint64>)
