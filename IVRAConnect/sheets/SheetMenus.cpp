/*
 * Builds the context menus of the sheet grid for a row header, a column header or a cell. The menu
 * is put together from the store's state at that moment: labels, counts and disabled entries are
 * settled then. Each entry holds a closure that acts later, so it captures a guarded pointer to
 * the workbook and its own copies of the indexes, and does nothing if the workbook is gone.
 * Entries that need further input hand a description of a pop-up to the floating callback instead
 * of changing the workbook. A viewer gets the clipboard entries alone.
 */
#include "sheets/SheetMenus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

using SheetMenus::Item;
using SheetMenus::Menu;

namespace {

using Book = QPointer<SheetWorkbook>;
using Axis = SheetWorkbook::Axis;

// Stands in for the cell's own rectangle; the grid anchors the pop-up at the active cell.
const QRect placeholder(0, 0, 1, 1);

// Only 1 takes the singular: "1 row", "3 rows".
QString counted(qint64 n, const QString &one, const QString &many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

Item entry(const QString &label, std::function<void()> run, bool disabled = false)
{
    return Item {label, disabled, std::move(run)};
}

// Inserts or deletes on the server in a task of its own; the menu does not wait for it, and a
// failure leaves its message in the store.
std::function<void()> structure(Book book, const QString &op, qint64 at, qint64 count)
{
    return [book, op, at, count] {
        if (!book)
            return;
        // A QCoro task starts at once and runs on after its Task object is destroyed, so letting
        // it go out of scope does not cancel the change.
        QCoro::Task<bool> running = book->restructure(StructureOp {op, at, count}, true);
        Q_UNUSED(running);
    };
}

// Unhides the hidden lines from one before `first` to one after `last`, read when it runs.
std::function<void()> showHidden(Book book, Axis axis, qint64 first, qint64 last)
{
    return [book, axis, first, last] {
        if (!book)
            return;
        // A copy of the sheet, so the hidden list referred to below stays valid while the patch is
        // built and applied. It is the sheet current at the click, not the one the menu was built
        // for.
        const SheetMeta sheet = book->sheet();
        const QList<qint64> &hidden = axis == Axis::row ? sheet.hiddenRows : sheet.hiddenCols;
        QSet<qint64> kept(hidden.begin(), hidden.end());
        for (qint64 index = std::max<qint64>(first - 1, 0); index <= last + 1; ++index)
            kept.remove(index);
        // The set loses the order, so the list is sorted again before it is stored.
        QList<qint64> sorted(kept.begin(), kept.end());
        std::sort(sorted.begin(), sorted.end());
        MetaPatch patch;
        if (axis == Axis::row)
            patch.hiddenRows = sorted;
        else
            patch.hiddenCols = sorted;
        book->setSheetMeta(sheet.id, patch, true);
    };
}

// Tests the same span as showHidden, one line past each end; the two must change together, or the
// menu would offer an entry that unhides nothing.
bool hiddenNear(const QList<qint64> &hidden, qint64 first, qint64 last)
{
    return std::any_of(hidden.begin(), hidden.end(), [&](qint64 i) { return i >= first - 1 && i <= last + 1; });
}

// The insert, delete, hide and show entries of the selected rows, or of its columns.
Menu lineEntries(Book book, Axis axis, const SheetRange &s, const SheetMeta &sheet)
{
    // From here on one code path serves both axes: each value that differs between rows and
    // columns is picked once by this flag.
    const bool row = axis == Axis::row;
    const qint64 first = row ? s.r1 : s.c1;
    const qint64 last = row ? s.r2 : s.c2;
    const qint64 count = row ? SheetNames::rowCount : SheetNames::columnCount;
    const QString one = row ? QStringLiteral("row") : QStringLiteral("column");
    const QString many = one + u's';
    // Completes the operation names, such as "insertRows" or "deleteCols", so these spellings must
    // match what restructure expects.
    const QString ops = row ? QStringLiteral("Rows") : QStringLiteral("Cols");
    const auto name = [row](qint64 index) { return row ? QString::number(index + 1) : SheetNames::column(index); };
    const qint64 n = last - first + 1;
    const QString lines = counted(n, one, many);
    const QString deleted = n == 1 ? QStringLiteral("Delete %1 %2").arg(one, name(first))
                                   : QStringLiteral("Delete %1 %2–%3").arg(many, name(first), name(last));
    // The counts are limited to the lines left in the grid. In a grid of 10 lines with 6 to 8
    // selected, inserting before passes min(10 - 6, 3) = 3 and inserting after passes min(10 - 1 -
    // 8, 3) = 1. With the last line selected nothing fits after it, so that entry is disabled.
    Menu menu {
        entry(QStringLiteral("Insert %1 %2").arg(lines, row ? QStringLiteral("above") : QStringLiteral("left")),
              structure(book, QStringLiteral("insert") + ops, first, std::min(count - first, n))),
        entry(QStringLiteral("Insert %1 %2").arg(lines, row ? QStringLiteral("below") : QStringLiteral("right")),
              structure(book, QStringLiteral("insert") + ops, last + 1, std::min(count - 1 - last, n)), last + 1 > count - 1),
        entry(deleted, structure(book, QStringLiteral("delete") + ops, first, n)),
        entry(QStringLiteral("Hide ") + lines,
              [book, axis, first, last] {
                  if (book)
                      book->setHidden(axis, first, last, true);
              }),
    };
    if (hiddenNear(row ? sheet.hiddenRows : sheet.hiddenCols, first, last))
        menu.append(entry(QStringLiteral("Show hidden ") + many, showHidden(book, axis, first, last)));
    return menu;
}

std::function<void()> copying(Book book, bool cut)
{
    return [book, cut] {
        if (!book)
            return;
        // When copy returns nothing the system clipboard keeps what it had.
        if (const std::optional<QString> text = book->copy(cut))
            QGuiApplication::clipboard()->setText(*text);
    };
}

Menu clipboardEntries(Book book, bool viewer)
{
    // Text on the system clipboard goes first, since it may be newer and from another program. The
    // workbook's own clip is used only when the clipboard offers no text.
    const auto paste = [book] {
        if (!book)
            return;
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (data && data->hasText())
            book->paste(data->text());
        else if (book->clip())
            book->paste(book->clip()->text);
    };
    // For a viewer Cut and Paste stay visible but disabled; Copy changes no cell and stays usable.
    return {entry(QStringLiteral("Cut"), copying(book, true), viewer), entry(QStringLiteral("Copy"), copying(book, false)),
            entry(QStringLiteral("Paste"), paste, viewer)};
}

// An absent column is passed on as it is and leaves the choice of the column to quickSort; the
// column menu names one.
std::function<void()> sorting(Book book, bool desc, std::optional<qint64> col)
{
    return [book, desc, col] {
        if (book)
            book->quickSort(desc, col);
    };
}

Menu clearEntries(Book book)
{
    return {entry(QStringLiteral("Clear contents"),
                  [book] {
                      if (book)
                          book->clear();
                  }),
            entry(QStringLiteral("Clear formatting"), [book] {
                if (book)
                    book->formatSelection(SheetWorkbook::clearing());
            })};
}

std::function<void()> fitting(Book book, Axis axis, qint64 first, qint64 last)
{
    return [book, axis, first, last] {
        // The pointer is tested on each round and not once, so the loop ends if the workbook goes
        // away during a fit.
        for (qint64 index = first; book && index <= last; ++index)
            book->autoFit(axis, index);
    };
}

std::function<void()> floatingSize(const SheetMenus::Floating &floating, const QString &axis, qint64 from, qint64 to)
{
    // The callback is captured by copy, because the entry runs after the function that built the
    // menu has returned.
    return [floating, axis, from, to] { floating(SheetFloating {SheetFloating::Size {axis, from, to, placeholder}}); };
}

std::function<void()> floatingPanel(const SheetMenus::Floating &floating, const QString &name)
{
    return [floating, name] { floating(SheetFloating {SheetFloating::Panel {name}}); };
}

// Reads the store directly for the state shown now, and the guarded pointer in the entries that
// run later.
Menu noteEntries(Book book, SheetWorkbook &store, const SheetMenus::Floating &floating)
{
    const SheetPos active = store.active();
    const std::optional<SheetCell> cell = store.cell(store.sheet().id, active.r, active.c);
    // An empty note counts as none. This agrees with Delete note, which stores an empty text, so
    // afterwards the menu offers to insert a note again.
    const bool noted = cell && cell->note && !cell->note->isEmpty();
    Menu menu {entry(noted ? QStringLiteral("Edit note") : QStringLiteral("Insert note"), [book, floating] {
        if (book)
            floating(SheetFloating {SheetFloating::Note {book->active(), placeholder}});
    })};
    if (noted)
        menu.append(entry(QStringLiteral("Delete note"), [book] {
            if (book)
                book->setNote(book->active(), QString());
        }));
    menu.append(entry(QStringLiteral("Data validation…"), floatingPanel(floating, QStringLiteral("validation"))));
    menu.append(entry(QStringLiteral("Conditional formatting…"), floatingPanel(floating, QStringLiteral("conditional"))));
    return menu;
}

} // namespace

// The result lists entries in display order, with an absent item as a separator. Building it
// changes nothing in the store.
Menu SheetMenus::items(SheetWorkbook &store, Kind kind, Floating floating)
{
    const Book book(&store);
    const bool viewer = store.isViewer();
    Menu menu = clipboardEntries(book, viewer);
    // All that follows changes the workbook, so leaving here is what keeps those entries from a
    // viewer.
    if (viewer)
        return menu;

    const SheetMeta sheet = store.sheet();
    const SheetRange s = store.selection();
    // Whole columns offer no row entries and whole rows no column entries.
    const bool rows = !(s.r1 == 0 && s.r2 == SheetNames::rowCount - 1);
    const bool cols = !(s.c1 == 0 && s.c2 == SheetNames::columnCount - 1);
    const std::optional<Item> separator;
    menu.append(separator);
    switch (kind) {
    case Kind::row:
        if (rows)
            menu.append(lineEntries(book, Axis::row, s, sheet));
        menu.append(entry(QStringLiteral("Row height…"), floatingSize(floating, QStringLiteral("row"), s.r1, s.r2)));
        // At most 201 rows are fitted, which bounds the work when a very long selection is made:
        // rows 10 to 5000 fit only 10 to 210. Columns have no such limit, as the grid has far
        // fewer of them.
        menu.append(entry(QStringLiteral("Fit row to its contents"),
                          fitting(book, Axis::row, s.r1, std::min(s.r2, s.r1 + 200))));
        menu.append(separator);
        menu.append(clearEntries(book));
        break;
    case Kind::col:
        if (cols)
            menu.append(lineEntries(book, Axis::col, s, sheet));
        menu.append(entry(QStringLiteral("Column width…"), floatingSize(floating, QStringLiteral("col"), s.c1, s.c2)));
        menu.append(entry(QStringLiteral("Fit column to its contents"), fitting(book, Axis::col, s.c1, s.c2)));
        menu.append(separator);
        // With several columns selected, the leftmost one is the key.
        menu.append(entry(QStringLiteral("Sort sheet A to Z by this column"), sorting(book, false, s.c1)));
        menu.append(entry(QStringLiteral("Sort sheet Z to A by this column"), sorting(book, true, s.c1)));
        menu.append(separator);
        menu.append(clearEntries(book));
        break;
    case Kind::cell:
        // With whole rows selected only the row entries appear, with whole columns only the column
        // entries, and with the entire grid neither.
        if (rows)
            menu.append(lineEntries(book, Axis::row, s, sheet));
        if (cols)
            menu.append(lineEntries(book, Axis::col, s, sheet));
        menu.append(separator);
        menu.append(entry(QStringLiteral("Sort A to Z"), sorting(book, false, std::nullopt)));
        menu.append(entry(QStringLiteral("Sort Z to A"), sorting(book, true, std::nullopt)));
        menu.append(clearEntries(book));
        menu.append(separator);
        menu.append(noteEntries(book, store, floating));
        break;
    }
    return menu;
}
