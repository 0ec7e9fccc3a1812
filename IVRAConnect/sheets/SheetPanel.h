// SheetPanel: the panels of an open workbook, at most one open at a time; each is known on the
// wire and in requests by its raw text.
#pragma once

#include <QList>
#include <QString>
#include <optional>

enum class SheetPanel { share, versions, csv, find, replace, sort, validation, conditional };

namespace SheetPanels {

// Every panel, in the order of the panel buttons.
const QList<SheetPanel> &all();
QString raw(SheetPanel panel);
// None for a text that names no panel.
std::optional<SheetPanel> fromRaw(const QString &raw);
// The panel button's title; empty for `replace`, which has no button.
QString title(SheetPanel panel);

} // namespace SheetPanels
