// SheetWorkbook: the formatting commands. Each is a change of one cell's format, run over the
// worked selection by formatSelection, which writes every visited cell in one bulk write.
#include <algorithm>
#include <cmath>

#include "sheets/SheetGeometry.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Changes the formats of the selected cells. A command supplies a function that edits one
// SheetFormat; formatSelection runs it on a copy of each visited cell's format, along with flags
// for the sides that lie on the rim of the selection, and passes the results to write. setSize
// also raises row heights, in the same undo group as the format. The painter keeps a format in
// m_painter from togglePainter until paint, which uses it up.
std::optional<bool> SheetFormat::*styleField(SheetWorkbook::TextStyle style)
{
    switch (style) {
    case SheetWorkbook::TextStyle::bold:
        return &SheetFormat::bold;
    case SheetWorkbook::TextStyle::italic:
        return &SheetFormat::italic;
    case SheetWorkbook::TextStyle::underline:
        return &SheetFormat::underline;
    case SheetWorkbook::TextStyle::strike:
        return &SheetFormat::strike;
    }
    return &SheetFormat::bold;
}

bool isNumericType(const std::optional<QString> &type)
{
    static const QStringList numeric {QStringLiteral("number"), QStringLiteral("currency"),
                                      QStringLiteral("accounting"), QStringLiteral("percent"),
                                      QStringLiteral("scientific")};
    return type && numeric.contains(*type);
}

// Narrower than isNumericType: percent and scientific are numeric but take no thousands separator
// here.
bool hasThousands(const std::optional<QString> &type)
{
    static const QStringList grouped {QStringLiteral("number"), QStringLiteral("currency"),
                                      QStringLiteral("accounting")};
    return type && grouped.contains(*type);
}

// These bounds serve both the number of decimals and the indent.
constexpr qint64 formatLimitLow = 0;
constexpr qint64 formatLimitHigh = 10;

} // namespace

void SheetWorkbook::formatSelection(const FormatChange &change)
{
    const SheetMeta current = sheet();
    const SheetRange selected = selection();
    // The limit is tested on the whole selection, before it is cut down to its used part.
    if (tooMany(selected))
        return;
    const SheetRange worked = usedSel(selected);
    QList<SheetRange> merges;
    for (const SheetRange &merge : current.merges)
        if (meets(merge, selected))
            merges.append(merge);

    QList<SheetEdit> edits;
    // The maximum keeps the first row in the loop even when the used part ends above it; the
    // columns work the same way.
    for (qint64 row = selected.r1; row <= std::max(selected.r1, worked.r2); ++row) {
        for (qint64 col = selected.c1; col <= std::max(selected.c1, worked.c2); ++col) {
            const std::optional<SheetRange> merge = SheetGeometry::mergeAt(merges, row, col);
            // A merge is visited once, at its top-left cell, and its covered cells are left alone.
            if (merge && (merge->r1 != row || merge->c1 != col))
                continue;
            // A merge reaches the rim with its far side: when the used part ends at row 5, a merge
            // of rows 4 and 5 counts as bottom although it is visited at row 4. It may also reach
            // past the end, hence the comparison with >=.
            const Edges edges {row == selected.r1, (merge ? merge->r2 : row) >= worked.r2, col == selected.c1,
                               (merge ? merge->c2 : col) >= worked.c2};
            const std::optional<SheetCell> stored = cell(current.id, row, col);
            SheetFormat format = stored && stored->format ? *stored->format : SheetFormat();
            change(format, edges);
            // The input is passed back unchanged, because an empty one would clear the cell.
            edits.append({row, col, stored ? stored->input : QString(), format, std::nullopt});
        }
    }
    write(edits, std::nullopt, true);
}

void SheetWorkbook::setFormat(const std::function<void(SheetFormat &)> &change)
{
    formatSelection([&change](SheetFormat &format, const Edges &) { change(format); });
}

void SheetWorkbook::toggle(TextStyle style)
{
    const auto field = styleField(style);
    const SheetPos pos = active();
    const std::optional<SheetCell> stored = cell(sheet().id, pos.r, pos.c);
    // The active cell alone decides, and the whole selection gets the opposite of its state, so a
    // mixed selection ends up uniform.
    const bool on = stored && stored->format && (*stored->format.*field).value_or(false);
    setFormat([field, on](SheetFormat &format) { format.*field = !on; });
}

void SheetWorkbook::setNumberType(const std::optional<QString> &type)
{
    const QString currency = m_orgCurrency;
    const bool withCurrency = type == QStringLiteral("currency") || type == QStringLiteral("accounting");
    // Capturing by reference works because setFormat runs the function on all cells before it
    // returns.
    setFormat([&type, &currency, withCurrency](SheetFormat &format) {
        format.type = type;
        // A cell that already has a currency keeps it; the organisation's fills only the gap.
        if (withCurrency && !format.currency)
            format.currency = currency;
    });
}

void SheetWorkbook::toggleThousands()
{
    setFormat([](SheetFormat &format) {
        if (hasThousands(format.type)) {
            // The grouping types show the separator until it is switched off.
            format.thousands = !format.thousands.value_or(true);
            return;
        }
        // Any other type, percent included, turns into a number, with no decimals unless the cell
        // already has a count.
        format.type = QStringLiteral("number");
        format.decimals = format.decimals.value_or(0);
        format.thousands = true;
    });
}

void SheetWorkbook::stepDecimals(qint64 step)
{
    setFormat([step](SheetFormat &format) {
        if (!isNumericType(format.type))
            format.type = QStringLiteral("number");
        // Without a stored count the step starts from 2, or from 0 for percent, so one step up
        // gives 3 or 1. A type that is not numeric has become a number by now and starts from 2.
        const qint64 base = format.decimals.value_or(format.type == QStringLiteral("percent") ? 0 : 2);
        format.decimals = std::clamp(base + step, formatLimitLow, formatLimitHigh);
    });
}

void SheetWorkbook::indent(qint64 step)
{
    setFormat([step](SheetFormat &format) {
        format.indent = std::clamp(format.indent.value_or(0) + step, formatLimitLow, formatLimitHigh);
    });
}

void SheetWorkbook::applyBorders(const QString &mode, const QString &style, const QString &color)
{
    const auto is = [&mode](const char *name) { return mode == QLatin1StringView(name); };
    const bool all = is("all");
    const bool outer = is("outer");
    const bool inner = is("inner");
    const bool none = is("none");
    const bool top = is("top"), bottom = is("bottom"), left = is("left"), right = is("right");
    const bool horizontal = is("horizontal"), vertical = is("vertical");
    const SheetBorderEdge edge {style, color};
    formatSelection([=](SheetFormat &format, const Edges &edges) {
        if (none) {
            format.borders.reset();
            return;
        }
        SheetMap<SheetBorderEdge> borders = format.borders.value_or(SheetMap<SheetBorderEdge>());
        // Only adds or replaces sides; those the mode does not name keep the border they had.
        const auto put = [&borders, &edge](const char *key, bool set) {
            if (set)
                borders.insert(QString::fromLatin1(key), edge);
        };
        put("t", all || ((outer || top) && edges.top));
        // The modes for inner lines use the bottom and right sides only, so each line belongs to
        // one cell. On rows 1 to 3, horizontal sets the bottom of rows 1 and 2 and leaves row 3
        // alone.
        put("b", all || ((outer || bottom) && edges.bottom) || ((inner || horizontal) && !edges.bottom));
        put("l", all || ((outer || left) && edges.left));
        put("r", all || ((outer || right) && edges.right) || ((inner || vertical) && !edges.right));
        format.borders = borders;
    });
}

void SheetWorkbook::setSize(qint64 size)
{
    if (size < 6 || size > 72) {
        setError(QStringLiteral("Font sizes run from 6 to 72."));
        return;
    }
    // A refused format raises no rows either.
    if (tooMany(selection()))
        return;
    // Grouping makes the format and the row heights one undo step.
    m_history.grouped([this, size] {
        setFormat([size](SheetFormat &format) {
            // Size 13 is stored as no size at all, the same as in a cell that was never given one.
            if (size == 13)
                format.size.reset();
            else
                format.size = size;
        });
        // ⌈1.45 × size + 8⌉ in whole numbers, so that 1.45 × 20 is exactly 29.
        const qint64 height = (145 * size + 800 + 99) / 100;
        // Size 13 gives 27 and size 14 gives 29, so rows are raised from size 14 on.
        if (height < 29)
            return;
        const SheetMeta current = sheet();
        const SheetRange selected = selection();
        // Raises at most 501 rows, and none below the used part of the selection.
        const qint64 last = std::min(selected.r1 + 500, usedSel(selected).r2);
        SheetMap<qint64> raised;
        for (qint64 row = selected.r1; row <= last; ++row) {
            const QString key = QString::number(row);
            const auto found = current.rowHeights.constFind(key);
            // Heights only go up: a row already tall enough is left out, and a smaller font never
            // lowers one.
            if (found == current.rowHeights.cend() || *found < height)
                raised.insert(key, height);
        }
        if (raised.isEmpty())
            return;
        MetaPatch patch;
        patch.rowHeights = raised;
        setSheetMeta(current.id, patch, true);
    });
}

SheetWorkbook::FormatChange SheetWorkbook::clearing()
{
    return [](SheetFormat &format, const Edges &) { format = SheetFormat(); };
}

// The format is copied into the returned function, which may run after the caller's reference is
// gone. It replaces the cell's format as a whole, so attributes missing from it are removed.
SheetWorkbook::FormatChange SheetWorkbook::painting(const SheetFormat &painted)
{
    return [painted](SheetFormat &format, const Edges &) { format = painted; };
}

void SheetWorkbook::togglePainter()
{
    if (m_painter) {
        setPainter(std::nullopt);
        return;
    }
    const SheetPos pos = active();
    const std::optional<SheetCell> stored = cell(sheet().id, pos.r, pos.c);
    // A cell without a format still arms the painter, with an empty format that clears the cells
    // it is painted on.
    setPainter(stored && stored->format ? *stored->format : SheetFormat());
}

void SheetWorkbook::paint()
{
    if (!m_painter)
        return;
    // Copied first, because the painter is switched off before the cells are painted. It is used
    // up even when formatSelection refuses the selection.
    const SheetFormat painted = *m_painter;
    setPainter(std::nullopt);
    formatSelection(painting(painted));
}
