/*
 * Carries plain text between the workbook and the clipboard; because copy empties the clipboard
 * before asking the workbook, a copy that yields no text leaves nothing of the earlier content for
 * paste to pick up.
 */
#include "sheets/SheetClipboard.h"

#include <QClipboard>
#include <QMimeData>

#include "sheets/SheetWorkbook.h"

void SheetClipboard::copy(SheetWorkbook &book, QClipboard &clipboard, bool cut)
{
    clipboard.clear();
    const std::optional<QString> text = book.copy(cut);
    if (!text)
        return;
    auto *data = new QMimeData;
    data->setText(*text);
    clipboard.setMimeData(data);
}

void SheetClipboard::paste(SheetWorkbook &book, QClipboard &clipboard)
{
    if (book.isViewer())
        return;
    const QMimeData *data = clipboard.mimeData();
    if (data && data->hasText()) {
        book.paste(data->text());
        return;
    }
    if (book.clip())
        book.paste(book.clip()->text);
}
