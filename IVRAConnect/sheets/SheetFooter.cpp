/*
 * Fills the two labels of the footer from the workbook. Each connected signal of the store leads
 * to `refresh`, which rebuilds both texts from the current state, so the widget holds no copy that
 * could fall behind. `cellText` and `totalsText` are static and need just the store, while
 * `shownCell` and `shownTotals` return what the labels hold after shortening.
 */
#include "sheets/SheetFooter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/OneLineLabel.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The commas keep the numbers apart: 1, 12 and 11, 2 would otherwise both read as 112.
QString joined(const QList<qint64> &numbers)
{
    QStringList parts;
    parts.reserve(numbers.size());
    for (const qint64 number : numbers)
        parts.append(QString::number(number));
    return parts.join(u',');
}

} // namespace

SheetFooter::SheetFooter(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("selectionFooter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_cell = new OneLineLabel(QString(), this);
    m_cell->setObjectName(QStringLiteral("footerCell"));
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("footerTotals"));
    // Keeps the label from guessing the format, so text that looks like markup appears literally.
    m_totals->setTextFormat(Qt::PlainText);
    for (QLabel *label : {static_cast<QLabel *>(m_cell), m_totals}) {
        label->setFont(Theme::font(Theme::TextStyle::caption));
        Shade::set(label, Shade::secondary);
    }
    row->addWidget(m_cell, 1);
    row->addWidget(m_totals, 0, Qt::AlignRight | Qt::AlignVCenter);

    for (const auto changed : {&SheetWorkbook::metaChanged, &SheetWorkbook::activeIdChanged, &SheetWorkbook::anchorChanged,
                               &SheetWorkbook::rawActiveChanged, &SheetWorkbook::versionChanged})
        connect(&model, changed, this, &SheetFooter::refresh);
    refresh();
}

QString SheetFooter::cellText(SheetWorkbook &model)
{
    const SheetPos active = model.active();
    const QString sheetId = model.sheet().id;
    const QList<SheetLogic::ReadValue> read = model.logic().read(sheetId, {active});
    const QString shown = read.isEmpty() ? QString() : read.first().text;
    // Positions count from 0 and names from 1, so row 6, column 2 holding 42 gives "C7, 42". No
    // answer and an empty text both read "empty".
    QString text = SheetNames::column(active.c) + QString::number(active.r + 1) + QStringLiteral(", ")
        + (shown.isEmpty() ? QStringLiteral("empty") : shown);
    const std::optional<SheetCell> cell = model.cell(sheetId, active.r, active.c);
    if (cell && cell->note)
        text += QStringLiteral(" · Note: ") + *cell->note;
    return text;
}

std::optional<QString> SheetFooter::totalsText(SheetWorkbook &model)
{
    const SheetRange range = model.usedSel();
    // Both corners belong to the range, hence the + 1: A1:C10 has 10 * 3 = 30 cells. Exactly
    // `totalsLimit` cells still get totals.
    const qint64 count = (range.r2 - range.r1 + 1) * (range.c2 - range.c1 + 1);
    if (count <= 1 || count > totalsLimit)
        return std::nullopt;
    const SheetMeta sheet = model.sheet();
    QSet<qint64> hidden(sheet.hiddenRows.begin(), sheet.hiddenRows.end());
    // A row both hidden and filtered out appears once in the set.
    hidden.unite(model.filtered());
    // A set has no fixed order, so without sorting the same hidden rows could give different keys
    // and the kept totals would be missed. Rows 3 and 5 hidden under A1:C10 end the key with
    // "|0,0,9,2|3,5".
    QList<qint64> sorted(hidden.begin(), hidden.end());
    std::sort(sorted.begin(), sorted.end());
    // The key spells out the sheet, the rectangle and the hidden rows.
    const QString key = sheet.id + u'|' + joined({range.r1, range.c1, range.r2, range.c2}) + u'|' + joined(sorted);
    // The function refers to locals of this call, so it may run only before `totalsText` returns.
    return model.derive<std::optional<QString>>(QStringLiteral("totals"), key, [&model, &sheet, &range, &hidden] {
        return model.logic().totals(sheet.id, range, hidden);
    });
}

QString SheetFooter::shownCell() const
{
    return m_cell->text();
}

QString SheetFooter::shownTotals() const
{
    return m_totals->text();
}

void SheetFooter::refresh()
{
    // A note of several lines shows its first.
    const QString text = cellText(m_model);
    // The break may also come from the cell's shown text. "C7, a" followed by a second line
    // becomes "C7, a…", with the whole text in the tooltip; an uncut text clears the tooltip left
    // by the cell before.
    const qsizetype lineBreak = text.indexOf(u'\n');
    m_cell->setText(lineBreak < 0 ? text : text.left(lineBreak) + QStringLiteral("…"));
    m_cell->setToolTip(lineBreak < 0 ? QString() : text);
    const std::optional<QString> totals = totalsText(m_model);
    // Emptied as well as hidden, so that `shownTotals` does not return the totals of an earlier
    // selection.
    m_totals->setText(totals.value_or(QString()));
    m_totals->setVisible(totals.has_value());
}
