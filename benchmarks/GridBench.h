// The seeded workbook of the grid benchmark and of its screenshots: one sheet of 50,000 filled
// cells (2,564 rows by 20 columns less the empty odd rows of column F, and two header extras)
// with mixed number formats, fonts, fills, colours, borders, wrapped and spilling text, merges,
// a frozen header row and label column, a colour scale, a list validation, a filter and a note.
#pragma once

#include <QString>

#include "sheets/SheetMeta.h"

namespace GridBench {

// Builds a workbook in memory whose content follows from row and column arithmetic alone, so every
// call gives the same cells. workbook() sets up the sheet and its ranges, then walks the table row
// by row, asking filled() whether a cell exists, inputAt() for its text and cellFormat() for its
// look. The three share zero-based indexes and some row cycles, so a change to one cycle, such as
// the remarks' every fourth row, has to be made in each place that uses it.
inline constexpr qint64 rows = 2564;
inline constexpr qint64 cols = 20;
inline const QString sheetId = QStringLiteral("s1");

// Row 0 returns before the column rules, so a header never takes the currency, percent or date
// format of its column. Columns 5 to 7 match no rule and keep the default format.
inline SheetFormat cellFormat(qint64 r, qint64 c)
{
    static const QStringList fonts {"serif", "code", "humanist", "", "narrow"};
    static const QStringList fills {"yellow", "green", "blue", "#fde2e4", "gray"};
    SheetFormat format;
    if (r == 0) {
        format.bold = true;
        format.fill = QStringLiteral("#1f3a5f");
        format.color = QStringLiteral("#ffffff");
        format.align = QStringLiteral("center");
        return format;
    }
    switch (c) {
    case 0:
        format.bold = r % 5 == 0;
        break;
    case 1:
        format.type = QStringLiteral("currency");
        format.currency = QStringLiteral("USD");
        format.thousands = true;
        break;
    case 2:
        format.type = QStringLiteral("percent");
        format.decimals = 1;
        break;
    case 3:
        format.type = QStringLiteral("date");
        break;
    case 4:
        if (r % 4 == 0)
            format.wrap = QStringLiteral("wrap");
        format.valign = QStringLiteral("top");
        break;
    case 8:
        // The cycles of 5, 3 and 7 rows have no common factor, so a combination of fill, italic
        // and colour recurs only after 105 rows.
        format.fill = fills.at(r % fills.size());
        format.italic = r % 3 == 0;
        format.color = r % 7 == 0 ? QStringLiteral("#c92a2a") : QString();
        // An empty string would still count as a set colour; the reset leaves the field without a
        // value.
        if (format.color->isEmpty())
            format.color.reset();
        break;
    case 9:
        format.borders = SheetMap<SheetBorderEdge>();
        format.borders->insert(QStringLiteral("b"), {r % 2 ? QStringLiteral("thin") : QStringLiteral("double"),
                                                     QStringLiteral("#364fc7")});
        format.borders->insert(QStringLiteral("r"), {QStringLiteral("dashed"), QStringLiteral("#868e96")});
        break;
    default:
        if (c >= 10) {
            // Columns 13 and 18 land on the empty entry (13 % 5 = 3) and keep the font unset.
            if (!fonts.at(c % fonts.size()).isEmpty())
                format.font = fonts.at(c % fonts.size());
            // Sizes run from 11 to 16, shifting by one along both rows and columns.
            format.size = 11 + (r + c) % 6;
            format.align = c % 3 == 0 ? QStringLiteral("center") : QString();
            if (format.align->isEmpty())
                format.align.reset();
            format.underline = c == 13 && r % 4 == 0;
            format.indent = c == 11 ? 1 : 0;
        }
        break;
    }
    return format;
}

// The column must lie in 0 to 19, since the header lookup does not check it.
inline QString inputAt(qint64 r, qint64 c)
{
    static const QStringList headers {"Item", "Amount", "Share", "Due", "Notes", "Code", "Score", "Total",
                                      "Status", "Ref", "Q1", "Q2", "Q3", "Q4", "North", "South",
                                      "East", "West", "Target", "Gap"};
    if (r == 0)
        return headers.at(c);
    // Formulas and labels count rows from 1, so index 1 is row 2.
    const QString n = QString::number(r + 1);
    switch (c) {
    case 0:
        return QStringLiteral("Item ") + n;
    case 1:
        return QString::number(double((r * 7919) % 100000) / 7);
    case 2:
        return QString::number(double((r * 37) % 1000) / 1000);
    case 3:
        // Days stop at 28, so the date is valid in every month; row 1 gives 2024-02-02.
        return QStringLiteral("2024-%1-%2").arg(1 + r % 12, 2, 10, QLatin1Char('0')).arg(1 + r % 28, 2, 10, QLatin1Char('0'));
    case 4:
        // The same every-fourth-row test switches on wrapping in cellFormat().
        return r % 4 == 0 ? QStringLiteral("A longer remark that wraps onto a second line in its cell")
                          : QStringLiteral("Spills into the empty cell beside it");
    case 5:
        return QStringLiteral("C-%1").arg(r * 13 % 9973);
    case 6:
        return QString::number((r * 53) % 997);
    case 7:
        // Each %1 takes the same row number: index 1 gives =B2*C2+G2, or about 1131.29 * 0.037 +
        // 53 = 94.86.
        return QStringLiteral("=B%1*C%1+G%1").arg(n);
    case 8:
        return QStringList {"Open", "Done", "Late", "Hold"}.at(r % 4);
    case 9:
        return QStringLiteral("R%1").arg(r);
    default:
        return QString::number(double((r * 31 + c * 17) % 5000) / 4);
    }
}

// Column F (5) is empty on odd rows, so that the remarks of column E spill into it.
inline bool filled(qint64 r, qint64 c)
{
    return !(c == 5 && r % 2 == 1);
}

inline WorkbookDTO workbook()
{
    WorkbookDTO dto;
    dto.workbook.id = QStringLiteral("w1");
    dto.workbook.name = QStringLiteral("Regional plan");
    dto.workbook.owner = {QStringLiteral("u1"), QStringLiteral("Asha")};
    dto.workbook.access = QStringLiteral("owner");
    dto.workbook.sheetCount = 1;
    dto.workbook.updatedAt = QStringLiteral("2024-01-01T00:00:00Z");
    dto.workbook.revision = 1;
    SheetMeta sheet;
    sheet.id = sheetId;
    sheet.name = QStringLiteral("Plan");
    sheet.frozenRows = 1;
    sheet.frozenCols = 1;
    // Keys are zero-based column indexes written as text, so "4" is column E.
    sheet.colWidths.insert(QStringLiteral("4"), 170);
    sheet.colWidths.insert(QStringLiteral("1"), 120);
    // Gives the wrapped remarks taller rows; it starts at 4 because row 0 is the header.
    for (qint64 r = 4; r < rows; r += 4)
        sheet.rowHeights.insert(QString::number(r), 44);
    // Blocks of two rows by three columns start at 10, 35 and so on up to 2560; the bound keeps
    // the second row inside the table.
    for (qint64 r = 10; r + 1 < rows; r += 25)
        sheet.merges.append({r, 10, r + 1, 12});
    SheetConditionalFormat scale;
    scale.range = {1, 6, rows - 1, 6};
    scale.rule.kind = QStringLiteral("scale");
    scale.rule.min = QStringLiteral("#f8696b");
    scale.rule.mid = QStringLiteral("#ffeb84");
    scale.rule.max = QStringLiteral("#63be7b");
    sheet.conditionalFormats = {scale};
    SheetValidation status;
    status.range = {1, 8, rows - 1, 8};
    status.rule.kind = QStringLiteral("list");
    // Must list the same words as column 8 of inputAt(), or seeded cells would break their own
    // rule.
    status.rule.values = QStringList {"Open", "Done", "Late", "Hold"};
    sheet.validations = {status};
    SheetFilter filter;
    filter.range = {0, 0, rows - 1, cols - 1};
    sheet.filter = filter;
    // Copies the sheet, so every change to it has to come before this line.
    dto.workbook.sheets = {sheet};
    dto.cells.reserve(rows * cols);
    for (qint64 r = 0; r < rows; ++r)
        for (qint64 c = 0; c < cols; ++c)
            if (filled(r, c))
                dto.cells.append({sheetId, r, c, inputAt(r, c), cellFormat(r, c),
                                  r == 3 && c == 1 ? std::optional<QString>(QStringLiteral("Checked with finance"))
                                                   : std::nullopt,
                                  qint64(1)});
    // Two notes past the table bring the count to 50,000.
    dto.cells.append({sheetId, 0, cols, QStringLiteral("Updated weekly"), std::nullopt, std::nullopt, qint64(1)});
    // 51,280 positions less 1,282 odd rows of column F, plus these two, make 50,000.
    dto.cells.append({sheetId, 0, cols + 1, QStringLiteral("by the finance team"), std::nullopt, std::nullopt, qint64(1)});
    return dto;
}

} // namespace GridBench
