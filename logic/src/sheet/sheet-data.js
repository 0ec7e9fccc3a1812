// Reading the loaded workbook for the queries of this module: sheet lookup and cell values.
import { currentBook } from './book.js';

export function requireBook() {
  const book = currentBook();
  if (!book) throw new Error('no workbook is loaded');
  return book;
}

export function requireSheet(book, sheetId) {
  if (typeof sheetId !== 'string' || !Array.from(book.sheetIds()).includes(sheetId)) throw new Error(`unknown sheet ${sheetId}`);
  return sheetId;
}

// The id of a sheet named in a reference: its exact name first, then ignoring case.
export function sheetIdNamed(book, name) {
  const id = book.sheetIdByName(name);
  if (id !== undefined) return id;
  const lower = name.toLowerCase();
  for (const sid of book.sheetIds()) if (String(book.sheetName(sid)).toLowerCase() === lower) return sid;
  return undefined;
}

export function valueAt(book, sheetId, row, col) {
  const v = book.cell(sheetId, row, col)?.value;
  return v === undefined ? null : v;
}
