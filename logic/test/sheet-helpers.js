// Small workbooks for the engine tests, written as { 'A1': input } per sheet.
import { Workbook } from '../src/sheet/workbook.js';
import { columnIndex } from '../src/sheet/formula/refs.js';

export function pos(a1) {
  const m = /^([A-Z]+)(\d+)$/.exec(a1);
  return { row: Number(m[2]) - 1, col: columnIndex(m[1]) };
}

export function cellsOf(sheetId, map) {
  return Object.entries(map).map(([a1, input]) => ({ sheetId, ...pos(a1), input, format: null }));
}

// sheets: { 'Sheet name': { A1: '1', … } }; sheet ids are s1, s2, … in the given order.
export function makeBook(sheets) {
  const book = new Workbook();
  const list = Object.keys(sheets).map((name, i) => ({ id: `s${i + 1}`, name }));
  book.load(list, list.flatMap((s) => cellsOf(s.id, sheets[s.name])));
  return book;
}

export function valueAt(book, a1, sheetId = 's1') {
  const { row, col } = pos(a1);
  const cell = book.cell(sheetId, row, col);
  return cell ? cell.value : null;
}

export function setCells(book, map, sheetId = 's1') {
  book.set(cellsOf(sheetId, map));
}

// Compares a computed value with an expected one: numbers to 1e-9 relative, errors by code.
export function same(actual, expected) {
  if (typeof expected === 'number' && typeof actual === 'number') {
    return Math.abs(actual - expected) <= 1e-9 * Math.max(1, Math.abs(expected));
  }
  if (typeof expected === 'string' && expected.startsWith('#') && actual && typeof actual === 'object') {
    return actual.error === expected;
  }
  return actual === expected;
}
