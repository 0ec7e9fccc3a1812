/*
 * Ties each panel to its raw text and title in one table, which every lookup scans from the top. A
 * new panel needs a row here as well as its enum value.
 */
#include "sheets/SheetPanel.h"

namespace {

struct Row {
    SheetPanel panel;
    const char *raw;
    const char *title;
};

// The order of the rows is the order `all` returns.
constexpr Row rows[] = {
    {SheetPanel::share, "share", "Share"},
    {SheetPanel::versions, "versions", "Versions"},
    {SheetPanel::csv, "csv", "Import and export"},
    {SheetPanel::find, "find", "Find"},
    {SheetPanel::replace, "replace", ""},
    {SheetPanel::sort, "sort", "Sort range"},
    {SheetPanel::validation, "validation", "Data validation"},
    {SheetPanel::conditional, "conditional", "Conditional formatting"},
};

const Row &rowOf(SheetPanel panel)
{
    for (const Row &row : rows)
        if (row.panel == panel)
            return row;
    // A panel without a row would be treated as the first one, `share`.
    return rows[0];
}

} // namespace

namespace SheetPanels {

const QList<SheetPanel> &all()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<SheetPanel> panels = [] {
        QList<SheetPanel> list;
        for (const Row &row : rows)
            list.append(row.panel);
        return list;
    }();
    return panels;
}

QString raw(SheetPanel panel)
{
    return QString::fromLatin1(rowOf(panel).raw);
}

std::optional<SheetPanel> fromRaw(const QString &raw)
{
    // The comparison is exact, including case: "Share" names no panel.
    for (const Row &row : rows)
        if (raw == QLatin1String(row.raw))
            return row.panel;
    return std::nullopt;
}

QString title(SheetPanel panel)
{
    return QString::fromLatin1(rowOf(panel).title);
}

} // namespace SheetPanels
