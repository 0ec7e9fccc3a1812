// SheetVisibility: whether a workbook's window can be seen (shown, not minimised, exposed), kept
// in the store's `visible` so that the change poll only runs while someone can see its results.
#pragma once

class QWidget;
class SheetWorkbook;

namespace SheetVisibility {

// The window of `widget` is shown, not minimised and exposed on screen.
bool seen(const QWidget *widget);
// Keeps `book.setVisible` in step with the window of `host` from now until `host` ends; follows
// the host into another window.
void follow(QWidget *host, SheetWorkbook &book);

} // namespace SheetVisibility
