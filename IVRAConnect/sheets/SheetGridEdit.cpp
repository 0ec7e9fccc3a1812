// The grid's in-cell editor: placed over the edited cell from the store's open edit on every
// refresh and scroll; its typing goes to the store, its end keys commit or cancel.
#include "sheets/SheetGrid.h"

#include <QApplication>

#include "service/Graphemes.h"
#include "sheets/SheetFonts.h"
#include "sheets/SheetGeometry.h"

// Called again and again during one edit, so repeating it must not disturb typing: the text is set
// only when it differs, and the focus and caret only when the field appears.
void SheetGrid::placeEditor()
{
    const std::optional<SheetWorkbook::Editing> &editing = m_model.editing();
    if (!editing || editing->place != QLatin1StringView("cell") || !m_layout.ready()) {
        if (!m_editor->isHidden()) {
            // Read before hide(), which moves the focus. The grid takes the keyboard back only if
            // the field had it or nobody does; a control the user clicked keeps it.
            const bool held = m_editor->hasFocus() || !QApplication::focusWidget();
            m_editor->hide();
            if (held)
                setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    const SheetPos pos = editing->pos;
    const SheetMeta sheet = m_model.sheet();
    const QRect cell = cellRect(pos.r, pos.c, SheetGeometry::mergeAt(sheet.merges, pos.r, pos.c))
                           .translated(-visibleRect().topLeft());
    m_editor->setGeometry(cell.x(), cell.y(), SheetCellEditor::widthFor(cell.width(), Graphemes::count(editing->text)),
                          cell.height());
    const std::optional<SheetCell> stored = m_model.cell(sheet.id, pos.r, pos.c);
    m_editor->setFont(SheetFonts::font(stored ? stored->format : std::nullopt));
    // setText() puts the caret at the end, so writing back text that was just typed would break
    // typing in the middle.
    if (m_editor->text() != editing->text)
        m_editor->setText(editing->text);
    if (m_editor->isHidden()) {
        m_editor->show();
        m_editor->raise();
        m_editor->setFocus(Qt::OtherFocusReason);
        // With the caret at the end and nothing selected, the next key adds to the character that
        // started the edit instead of replacing it.
        m_editor->setCursorPosition(int(m_editor->text().size()));
        m_editor->deselect();
    }
}

// textEdited reports the user's typing only, so the setText() in placeEditor() does not come back
// here.
void SheetGrid::editorTyped(const QString &text)
{
    const std::optional<SheetWorkbook::Editing> &editing = m_model.editing();
    if (editing)
        m_model.setEditing(SheetWorkbook::Editing {editing->pos, text, editing->place});
}

void SheetGrid::editorCommand(SheetCellEditor::Command command)
{
    if (!m_model.editing())
        return;
    const QString text = m_editor->text();
    switch (command) {
    case SheetCellEditor::Command::down:
        // The numbers are a row step and a column step: down is (1, 0), left is (0, -1).
        m_model.commit(text, 1, 0);
        break;
    case SheetCellEditor::Command::up:
        m_model.commit(text, -1, 0);
        break;
    case SheetCellEditor::Command::right:
        m_model.commit(text, 0, 1);
        break;
    case SheetCellEditor::Command::left:
        m_model.commit(text, 0, -1);
        break;
    case SheetCellEditor::Command::cancel:
        m_model.setEditing(std::nullopt);
        break;
    }
    // A refused commit leaves the edit open, and the field with it.
    if (!m_model.editing())
        setFocus(Qt::OtherFocusReason);
}
