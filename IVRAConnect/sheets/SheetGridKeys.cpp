// The grid's keyboard while no cell is edited: moving and extending the selection, starting an
// edit, the Ctrl shortcuts, and the clipboard.
#include "sheets/SheetGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

#include "sheets/SheetGeometry.h"
#include "sheets/SheetGridMoves.h"

namespace {

// On macOS Qt reports the Command key as Control and the Control key as Meta, so both count.
constexpr Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::MetaModifier;

// One typed character that starts an edit: no control character, no function-key private use.
bool printable(const QString &text)
{
    // Counts code points, not UTF-16 units: a character stored as two units still counts as one,
    // and the empty text of a bare modifier key fails.
    const QList<uint> scalars = text.toUcs4();
    if (scalars.size() != 1)
        return false;
    const uint first = scalars.first();
    return first >= 0x20 && first != 0x7f && (first < 0xf700 || first > 0xf8ff);
}

} // namespace

// After false, Qt delivers Tab as an ordinary key press, which navigate() turns into a move.
bool SheetGrid::focusNextPrevChild(bool)
{
    // Tab moves the active cell, never the focus out of the grid.
    return false;
}

// The order decides who gets a key: navigation first, so that Ctrl+Home works; then the Ctrl
// shortcuts; the editing keys last, so that a Ctrl combination never starts an edit with its
// letter.
void SheetGrid::keyPressEvent(QKeyEvent *event)
{
    if (m_model.editing()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (navigate(event))
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & commandKeys) {
        // Only the bare key is named here, so Ctrl+Shift+Z arrives as "z" and Shift is passed on
        // separately.
        const QString key = QKeySequence(event->key()).toString().toLower();
        if (key == QLatin1StringView("a"))
            selectAll();
        else if (key == QLatin1StringView("c"))
            copy();
        else if (key == QLatin1StringView("x"))
            cut();
        else if (key == QLatin1StringView("v"))
            paste();
        else if (!shortcut(key, mods & Qt::ShiftModifier))
            QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A viewer's editing keys are swallowed.
    if (m_model.isViewer() || editKey(event))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

bool SheetGrid::navigate(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
        move(0, 1, false);
        return true;
    // Qt reports Shift+Tab as this key. Shift is part of the key here, so it does not extend the
    // selection.
    case Qt::Key_Backtab:
        move(0, -1, false);
        return true;
    case Qt::Key_Home:
        goTo(SheetGridMoves::home(m_model.sheet(), m_model.active(), mods & commandKeys), shift);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const qint64 rows = SheetGridMoves::pageRows(viewport()->height());
        move(event->key() == Qt::Key_PageUp ? -rows : rows, 0, shift);
        return true;
    }
    case Qt::Key_Left:
        move(0, -1, shift);
        return true;
    case Qt::Key_Right:
        move(0, 1, shift);
        return true;
    case Qt::Key_Down: {
        const SheetPos active = m_model.active();
        // Alt+Down opens the list only on a cell that has one, and elsewhere moves down as usual.
        // For a viewer on such a cell the key is used up without a pop-up or a move.
        if ((mods & Qt::AltModifier) && m_blocks.view(active.r, active.c).list) {
            if (!m_model.isViewer())
                showFloating({SheetFloating::List {active, {}}});
            return true;
        }
        move(1, 0, shift);
        return true;
    }
    case Qt::Key_Up:
        // Alt+Up is no movement; it is handed back to keyPressEvent().
        if (mods & Qt::AltModifier)
            return false;
        move(-1, 0, shift);
        return true;
    case Qt::Key_Escape:
        // Escape counts as handled whether or not a painter was set.
        m_model.setPainter(std::nullopt);
        return true;
    case Qt::Key_Menu: {
        const SheetPos active = m_model.active();
        // contextMenu() takes a point of view space, which is what cellRect() returns, so nothing
        // is translated.
        contextMenu(cellRect(active.r, active.c).topLeft());
        return true;
    }
    default:
        return false;
    }
}

bool SheetGrid::editKey(QKeyEvent *event)
{
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_F2 && !shift)) {
        // Enter and F2 pass no starting text, while a typed character passes itself. refresh()
        // then runs placeEditor(), so the field is up before the next key arrives.
        m_model.beginEditing(std::nullopt, QStringLiteral("cell"));
        refresh();
    } else if (key == Qt::Key_F2) {
        showFloating({SheetFloating::Note {m_model.active(), {}}});
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        m_model.clear();
    } else if (printable(event->text())) {
        m_model.beginEditing(event->text(), QStringLiteral("cell"));
        refresh();
    } else {
        return false;
    }
    return true;
}

void SheetGrid::move(qint64 dr, qint64 dc, bool extend)
{
    goTo(SheetGridMoves::step(m_model.sheet(), m_model.filtered(), m_model.active(), dr, dc), extend);
}

// Without `extend` the anchor moves along and the selection shrinks to the target. With it the
// anchor stays: from B2 to D5 the selection is B2:D5.
void SheetGrid::goTo(SheetPos target, bool extend)
{
    if (!extend)
        m_model.setAnchor(target);
    m_model.setRawActive(target);
    // Needed although follow() scrolls too: when the target already is the active cell,
    // scrollForActive() returns early, and a cell scrolled out of sight would stay there.
    reveal();
}

// The order of the branches carries the rule on rights: those above the isViewer() test run for
// viewers too, those below it only for people who may edit.
bool SheetGrid::shortcut(const QString &key, bool shift)
{
    if (key == QLatin1StringView("z")) {
        shift ? redo() : undo();
    } else if (key == QLatin1StringView("y")) {
        redo();
    } else if (key == QLatin1StringView("f")) {
        showFloating({SheetFloating::Panel {QStringLiteral("find")}});
    } else if (key == QLatin1StringView("h")) {
        showFloating({SheetFloating::Panel {m_model.isViewer() ? QStringLiteral("find") : QStringLiteral("replace")}});
    } else if (m_model.isViewer()) {
        return false;
    } else if (key == QLatin1StringView("b")) {
        m_model.toggle(SheetWorkbook::TextStyle::bold);
    } else if (key == QLatin1StringView("i")) {
        m_model.toggle(SheetWorkbook::TextStyle::italic);
    } else if (key == QLatin1StringView("u")) {
        m_model.toggle(SheetWorkbook::TextStyle::underline);
    } else if (key == QLatin1StringView("5")) {
        m_model.toggle(SheetWorkbook::TextStyle::strike);
    } else if (key == QLatin1StringView("d") || key == QLatin1StringView("r")) {
        // For B2:D5, "d" fills from B2:D2 and "r" from B2:B5. A single row or column has nothing
        // to fill, but the key still counts as handled.
        const SheetRange used = m_model.usedSel();
        if (key == QLatin1StringView("d") && used.r2 > used.r1)
            m_model.fill(used, SheetRange {used.r1, used.c1, used.r1, used.c2});
        else if (key == QLatin1StringView("r") && used.c2 > used.c1)
            m_model.fill(used, SheetRange {used.r1, used.c1, used.r2, used.c1});
    } else if (key == QLatin1StringView("\\")) {
        m_model.formatSelection(SheetWorkbook::clearing());
    } else {
        return false;
    }
    return true;
}

void SheetGrid::copy()
{
    // When the store has nothing to copy, the clipboard keeps what it held.
    if (const std::optional<QString> text = m_model.copy(false))
        QApplication::clipboard()->setText(*text);
}

void SheetGrid::cut()
{
    if (m_model.isViewer())
        return;
    if (const std::optional<QString> text = m_model.copy(true))
        QApplication::clipboard()->setText(*text);
}

void SheetGrid::paste()
{
    if (m_model.isViewer())
        return;
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // The system clipboard comes first, so text copied in another program wins; the store's own
    // clip serves only when there is no text there.
    if (data && data->hasText())
        m_model.paste(data->text());
    else if (m_model.clip())
        m_model.paste(m_model.clip()->text);
}

// The active cell becomes the last one of the sheet, yet the view stays put, because reveal()
// leaves both axes alone for a selection of the whole sheet.
void SheetGrid::selectAll()
{
    m_model.setAnchor({0, 0});
    m_model.setRawActive({SheetGridMoves::lastRow, SheetGridMoves::lastCol});
}

void SheetGrid::undo()
{
    // The store outlives the grid and runs one history step at a time.
    QCoro::Task<> step = m_model.history(true);
}

void SheetGrid::redo()
{
    // A QCoro task starts at once and runs on after its handle is dropped, so the step does not
    // end with this method.
    QCoro::Task<> step = m_model.history(false);
}
