// Engine operations of this module, by name: reading an .xlsx file ("xlsx.read", then
// "xlsx.result") and writing the loaded workbook as one ("book.xlsx").
import { decodeBase64, encodeBase64 } from './xlsx/base64.js';
import { readXlsx } from './xlsx/read.js';
import { writeXlsx } from './xlsx/write.js';
import { XlsxError, NOT_XLSX } from './xlsx/errors.js';
import { currentBook } from './book.js';

// The reply of the last "xlsx.read", handed out once by "xlsx.result".
let lastRead = null;

// Reads a file given in base64. Never throws: what went wrong is kept for "xlsx.result".
function read(base64) {
  lastRead = null;
  try {
    const bytes = decodeBase64(base64);
    if (bytes === null) throw new XlsxError(NOT_XLSX);
    lastRead = { sheets: readXlsx(bytes) };
  } catch (e) {
    lastRead = { error: e instanceof XlsxError ? e.message : NOT_XLSX };
  }
  return null;
}

function result() {
  const reply = lastRead ?? { error: NOT_XLSX };
  lastRead = null;
  return reply;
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
  'xlsx.read': read,
  'xlsx.result': result,
  'book.xlsx': xlsx,
};
