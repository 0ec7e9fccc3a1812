// The workbook loaded into the engine ("book.load"), and what other modules may ask of it.
// currentBook() gives null before the first load, else an object with:
//   sheetIds() -> ids in tab order; sheetName(id); sheetIdByName(name) -> id or undefined
//   cell(sheetId, row, col) -> { input, format, value } or undefined for an empty cell
//   text(sheetId, row, col) -> the display text ('' when empty)
//   cells(sheetId) -> iterable of [row, col, { input, format, value }]
//   extent(sheetId) -> { rows, cols }: one past the last used row and column
let book = null;

export function currentBook() {
  return book;
}

export function setCurrentBook(next) {
  book = next;
}
