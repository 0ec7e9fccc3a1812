// Finding cells by text and replacing text in cell inputs.
import { escapeRe } from './formula/lib.js';

function isFormulaInput(input) {
  return typeof input === 'string' && input.length > 1 && input[0] === '=';
}

function matcher(find, matchCase, whole) {
  if (whole) {
    return matchCase ? (s) => s === find : (s) => s.toLowerCase() === find.toLowerCase();
  }
  if (matchCase) return (s) => s.includes(find);
  const low = find.toLowerCase();
  return (s) => s.toLowerCase().includes(low);
}

// Cells of the given sheets, in that order and row by row, whose shown text holds the text, or
// also whose formula does when `formulas` is set: [[sheetId, row, col], …].
export function findCells(book, sheetIds, find, matchCase, whole, formulas) {
  if (!book || typeof find !== 'string' || find === '' || !Array.isArray(sheetIds)) return [];
  const test = matcher(find, !!matchCase, !!whole);
  const hits = [];
  for (const id of sheetIds) {
    if (typeof id !== 'string' || book.sheetName(id) === undefined) continue;
    const found = [];
    for (const [row, col, cell] of book.cells(id)) {
      if (cell.input === '') continue;
      const hit = test(book.text(id, row, col)) || (formulas && isFormulaInput(cell.input) && test(cell.input));
      if (hit) found.push([id, row, col]);
    }
    found.sort((a, b) => a[1] - b[1] || a[2] - b[2]);
    for (const h of found) hits.push(h);
  }
  return hits;
}

// A cell input with the text replaced, or null when nothing in it is to change. Formulas are
// left alone unless `formulas` is set.
export function replacedInput(input, find, replacement, matchCase, whole, formulas) {
  if (typeof input !== 'string' || typeof find !== 'string' || find === '' || typeof replacement !== 'string') return null;
  if (isFormulaInput(input) && !formulas) return null;
  if (whole) return matcher(find, !!matchCase, true)(input) ? replacement : null;
  const re = new RegExp(escapeRe(find), matchCase ? 'g' : 'gi');
  if (!re.test(input)) return null;
  re.lastIndex = 0;
  const out = input.replace(re, () => replacement);
  return out === input ? null : out;
}
