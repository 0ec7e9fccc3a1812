// Engine operations of this module, by name: the loaded workbook and the formula helpers.
import { currentBook, setCurrentBook } from './book.js';
import { Workbook } from './workbook.js';
import { valueJSON } from './values.js';
import { setDefaultCurrency } from './format.js';
import { cellView, totals } from './view.js';
import { findCells, replacedInput } from './find.js';
import { functionList } from './formula/functions.js';
import { shiftFormula, shiftStructure } from './formula/shift.js';

function parseCells(text) {
  if (Array.isArray(text)) return text;
  if (typeof text !== 'string' || text === '') return [];
  const cells = JSON.parse(text);
  return Array.isArray(cells) ? cells : [];
}

function workbook() {
  const book = currentBook();
  return book instanceof Workbook ? book : null;
}

const int = (v) => (Number.isInteger(v) ? v : Number.isFinite(v) ? Math.trunc(v) : 0);

export const operations = {
  'book.load': (sheets, cellsText, fixed) => {
    void fixed;
    const book = new Workbook();
    setCurrentBook(book);
    book.load(Array.isArray(sheets) ? sheets : [], parseCells(cellsText));
    return null;
  },

  'book.currency': (code) => {
    setDefaultCurrency(code);
    return null;
  },

  'book.extent': (sheetId) => {
    const book = currentBook();
    return book ? book.extent(sheetId) : { rows: 0, cols: 0 };
  },

  'book.read': (sheetId, positions) => {
    const book = currentBook();
    if (!Array.isArray(positions)) return [];
    return positions.map((p) => {
      const [row, col] = Array.isArray(p) ? p : [];
      const cell = book && Number.isInteger(row) && Number.isInteger(col) ? book.cell(sheetId, row, col) : undefined;
      if (!cell) return [null, ''];
      return [valueJSON(cell.value ?? null), book.text(sheetId, row, col)];
    });
  },

  'book.view': (sheetId, r1, r2, c1, c2, rules, validations) =>
    cellView(currentBook(), sheetId, int(r1), int(r2), int(c1), int(c2), rules, validations),

  'book.set': (cells) => {
    const book = workbook();
    if (book) book.set(Array.isArray(cells) ? cells : []);
    return null;
  },

  'book.setSheets': (sheets) => {
    const book = workbook();
    if (book) book.setSheets(Array.isArray(sheets) ? sheets : []);
    return null;
  },

  'book.totals': (sheetId, r1, c1, r2, c2, hiddenRows) =>
    totals(currentBook(), sheetId, int(r1), int(c1), int(r2), int(c2), hiddenRows),

  'book.find': (sheetIds, find, matchCase, whole, formulas) =>
    findCells(currentBook(), sheetIds, find, matchCase, whole, formulas),

  'book.replaced': (input, find, replacement, matchCase, whole, formulas) =>
    replacedInput(input, find, replacement, matchCase, whole, formulas),

  sheetFunctions: () => functionList(),

  sheetShiftFormulaMany: (items) =>
    (Array.isArray(items) ? items : []).map((item) => {
      const [input, dr, dc] = Array.isArray(item) ? item : [];
      if (typeof input !== 'string') return '';
      return shiftFormula(input, int(dr), int(dc));
    }),

  sheetShiftStructureMany: (items, shift) =>
    (Array.isArray(items) ? items : []).map((item) => {
      const [input, onSheet] = Array.isArray(item) ? item : [];
      if (typeof input !== 'string') return '';
      return shiftStructure(input, onSheet === true, shift);
    }),
};
