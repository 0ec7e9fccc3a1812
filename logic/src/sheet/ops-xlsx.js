// Engine operations of this module, by name: writing the loaded workbook as an .xlsx file
// ("book.xlsx"), and reading one, an operation on bytes ("xlsx.read").
import { encodeBase64 } from './xlsx/base64.js';
import { readXlsx } from './xlsx/read.js';
import { writeXlsx } from './xlsx/write.js';
import { XlsxError, NOT_XLSX } from './xlsx/errors.js';
import { currentBook } from './book.js';
import { packSheets } from './xlsx-reply.js';

// Reads a file given as a Uint8Array; the sheets packed as xlsx-reply.js describes, or
// [reason] when the file cannot be read. Never throws.
function read(bytes) {
  if (Object.prototype.toString.call(bytes) !== '[object Uint8Array]') return [NOT_XLSX];
  try {
    return packSheets(readXlsx(bytes));
  } catch (e) {
    return [e instanceof XlsxError ? e.message : NOT_XLSX];
  }
}

// The loaded workbook as an .xlsx file in base64; `sheets` gives the tab order, the names and
// the layout of each sheet.
function xlsx(sheets) {
  const book = currentBook();
  if (!book) throw new Error('no workbook is loaded');
  if (!Array.isArray(sheets)) throw new Error('the sheets must be a list');
  return encodeBase64(writeXlsx(book, sheets));
}

export const operations = {
  'book.xlsx': xlsx,
};

export const byteOperations = {
  'xlsx.read': read,
};
