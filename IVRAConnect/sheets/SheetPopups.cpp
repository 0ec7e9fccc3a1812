/*
 * Builds the widget for a pop-up request and connects its signals to the workbook. content picks
 * the builder by the type held in the request variant, and an unmatched type gives null. Each
 * handler captures a QPointer to the workbook, because the widget may outlive it, and uses the
 * widget as context, so the connection ends with the widget.
 */
#include "sheets/SheetPopups.h"

#include <QPointer>

#include "sheets/SheetListPicker.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetNoteEditor.h"
#include "sheets/SheetSizeForm.h"

namespace {

using Book = QPointer<SheetWorkbook>;
using Close = std::function<void()>;

QWidget *noteEditor(SheetWorkbook &book, SheetPos pos, const Close &close, QWidget *parent)
{
    const std::optional<SheetCell> cell = book.cell(book.sheet().id, pos.r, pos.c);
    const QString note = cell ? cell->note.value_or(QString()) : QString();
    auto *editor = new SheetNoteEditor(SheetNames::cell(pos), note, parent);
    // Saving only writes the note; closing hangs on the separate closeRequested signal.
    QObject::connect(editor, &SheetNoteEditor::saveRequested, editor, [target = Book(&book), pos](const QString &text) {
        if (target)
            target->setNote(pos, text);
    });
    QObject::connect(editor, &SheetNoteEditor::closeRequested, editor, close);
    return editor;
}

QWidget *listPicker(SheetWorkbook &book, SheetPos pos, const Close &close, QWidget *parent)
{
    const std::optional<SheetValidation> validation = book.validation(pos.r, pos.c);
    if (!validation)
        return nullptr;
    auto *picker = new SheetListPicker(book.optionsOf(*validation), parent);
    QObject::connect(picker, &SheetListPicker::picked, picker, [target = Book(&book), pos, close](const QString &text) {
        // Closing may take the picker with it, so nothing here touches it afterwards.
        close();
        if (!target)
            return;
        // The cell is read when the value is picked, not when the list opens, so the format
        // written back with the text is the current one.
        const std::optional<SheetCell> cell = target->cell(target->sheet().id, pos.r, pos.c);
        const std::optional<SheetFormat> format = cell ? cell->format : std::nullopt;
        target->write({SheetEdit {pos.r, pos.c, text, format, std::nullopt}}, std::nullopt, true);
    });
    return picker;
}

QWidget *sizeForm(SheetWorkbook &book, const SheetFloating::Size &size, const Close &close, QWidget *parent)
{
    // Everything other than "row" is taken as a column.
    const auto axis = size.axis == u"row" ? SheetWorkbook::Axis::row : SheetWorkbook::Axis::col;
    auto *form = new SheetSizeForm(axis, book.lineSize(axis, size.from), parent);
    QObject::connect(form, &SheetSizeForm::applied, form,
                     [target = Book(&book), axis, from = size.from, to = size.to, close](qint64 value) {
                         // Resizing comes before closing, and the form is not used after close.
                         if (target)
                             target->resizeLines(axis, from, to, value);
                         close();
                     });
    return form;
}

} // namespace

QWidget *SheetPopups::content(SheetWorkbook &book, const SheetFloating &floating, std::function<void()> close,
                              QWidget *parent)
{
    if (const auto *note = std::get_if<SheetFloating::Note>(&floating.request))
        return noteEditor(book, note->pos, close, parent);
    if (const auto *list = std::get_if<SheetFloating::List>(&floating.request))
        return listPicker(book, list->pos, close, parent);
    if (const auto *size = std::get_if<SheetFloating::Size>(&floating.request))
        return sizeForm(book, *size, close, parent);
    return nullptr;
}
