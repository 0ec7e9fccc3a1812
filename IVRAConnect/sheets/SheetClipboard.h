// SheetClipboard: the grid's copy, cut and paste between a workbook and a clipboard. Other
// programs exchange plain text with us; the store's own copy fills in when the clipboard has none.
#pragma once

class QClipboard;
class SheetWorkbook;

namespace SheetClipboard {

// Copies (or cuts) the selection and puts its text on the emptied clipboard; the clipboard stays
// empty when the store copied nothing.
void copy(SheetWorkbook &book, QClipboard &clipboard, bool cut);
// Pastes the clipboard's plain text, else the text of the store's own copy. Not for viewers.
void paste(SheetWorkbook &book, QClipboard &clipboard);

} // namespace SheetClipboard
