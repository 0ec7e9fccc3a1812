// What the grid shows of a block of cells: display text, value kind, conditional style and the
// validation flags; and the footer's totals of a selection.
import { isError } from './values.js';
import { displayText } from './format.js';
import { conditionMatches, ruleStyle, mergeStyles } from './rules.js';
import { listOptions } from './lists.js';
import { numberText, clock } from './formula/evaluate.js';
import { ROWS, COLS } from './formula/refs.js';

export function kindOf(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return 'n';
  if (typeof value === 'string') return 's';
  if (typeof value === 'boolean') return 'b';
  if (isError(value)) return 'e';
  return '';
}

function validRange(r) {
  return r && typeof r === 'object' && [r.r1, r.c1, r.r2, r.c2].every(Number.isInteger);
}

function inside(r, row, col) {
  return row >= r.r1 && row <= r.r2 && col >= r.c1 && col <= r.c2;
}

// Calls fn(row, col, cell) for the filled cells of a rectangle: position by position when the
// rectangle is small, else over the sheet's cells.
export function eachIn(book, sheetId, r, fn) {
  const area = (r.r2 - r.r1 + 1) * (r.c2 - r.c1 + 1);
  if (area <= 65536) {
    for (let row = r.r1; row <= r.r2; row++) {
      for (let col = r.c1; col <= r.c2; col++) {
        const cell = book.cell(sheetId, row, col);
        if (cell) fn(row, col, cell);
      }
    }
    return;
  }
  for (const [row, col, cell] of book.cells(sheetId)) if (inside(r, row, col)) fn(row, col, cell);
}

// The values of a rectangle of a sheet, empty cells left out.
function rangeValues(book, sheetId, r) {
  const out = [];
  eachIn(book, sheetId, r, (row, col, cell) => {
    if (cell.value !== null && cell.value !== undefined) out.push(cell.value);
  });
  return out;
}

// What rules need of whole ranges is kept while no value of the workbook changes: the grid asks
// for many blocks of one sheet in a row.
let memoBook = null;
let memoGen = -1;
const memo = new Map();

function remember(book, key, make) {
  if (book !== memoBook || clock.gen !== memoGen) {
    memo.clear();
    memoBook = book;
    memoGen = clock.gen;
  }
  if (!memo.has(key)) memo.set(key, make());
  return memo.get(key);
}

// The values of a rule's whole range, which duplicates, top values, averages, scales and bars
// are judged against.
function ruleValues(book, sheetId, rule) {
  const { r1, c1, r2, c2 } = rule.range;
  return remember(book, `r|${sheetId}|${r1},${c1},${r2},${c2}`, () => rangeValues(book, sheetId, rule.range));
}

// The elements of "book.view": [row, col, text, kind, style or null, flags] for each cell of the
// rectangle that shows something. Conditions are judged by the rules module with a context of
// { values: every value of the rule's range, text: the cell's shown text } for conditional
// formats and { options: the list's items, text } for validations.
export function cellView(book, sheetId, r1, r2, c1, c2, rules, validations) {
  if (!book || book.sheetName(sheetId) === undefined) return [];
  r1 = Math.max(0, r1); c1 = Math.max(0, c1);
  r2 = Math.min(ROWS - 1, r2); c2 = Math.min(COLS - 1, c2);
  const overlaps = (x) => x && validRange(x.range) && x.rule && typeof x.rule === 'object'
    && x.range.r1 <= r2 && x.range.r2 >= r1 && x.range.c1 <= c2 && x.range.c2 >= c1;
  const rulesIn = (Array.isArray(rules) ? rules : []).filter(overlaps);
  const checks = (Array.isArray(validations) ? validations : []).filter(overlaps);
  const values = new Map();
  const options = new Map();
  const out = [];
  for (let row = r1; row <= r2; row++) {
    for (let col = c1; col <= c2; col++) {
      const cell = book.cell(sheetId, row, col);
      const value = cell ? cell.value : null;
      const text = cell ? displayText(value, book.displayFormat ? book.displayFormat(cell) : cell.format) : '';
      let style = null;
      if (rulesIn.length) {
        const styles = [];
        for (const f of rulesIn) {
          if (!inside(f.range, row, col)) continue;
          if (!values.has(f)) values.set(f, ruleValues(book, sheetId, f));
          styles.push(ruleStyle(f.rule, value, { values: values.get(f), text }));
        }
        style = mergeStyles(styles);
      }
      let flags = 0;
      for (const v of checks) {
        if (!inside(v.range, row, col)) continue;
        const kind = v.rule.kind;
        if (kind === 'list' || kind === 'listRange') flags |= 1;
        if (value !== null && value !== undefined && !(flags & 2)) {
          if (!options.has(v)) {
            options.set(v, kind === 'listRange'
              ? remember(book, `l|${sheetId}|${v.rule.source}`, () => listOptions(book, sheetId, v))
              : listOptions(book, sheetId, v));
          }
          if (!conditionMatches(v.rule, value, { options: options.get(v), text })) flags |= 2;
        }
      }
      if (text === '' && !style && !flags && (!cell || cell.input === '')) continue;
      out.push([row, col, text, kindOf(value), style, flags]);
    }
  }
  return out;
}

// The footer's summary of a selection: sum, average, minimum and maximum of its numbers and the
// count of its filled cells; rows listed in `hidden` are left out. null when nothing is filled.
export function totals(book, sheetId, r1, c1, r2, c2, hidden) {
  if (!book || book.sheetName(sheetId) === undefined) return null;
  r1 = Math.max(0, r1); c1 = Math.max(0, c1);
  r2 = Math.min(ROWS - 1, r2); c2 = Math.min(COLS - 1, c2);
  const skip = new Set(Array.isArray(hidden) ? hidden : []);
  let count = 0;
  let n = 0;
  let sum = 0;
  let min = Infinity;
  let max = -Infinity;
  let format = null;
  eachIn(book, sheetId, { r1, c1, r2, c2 }, (row, col, cell) => {
    const v = cell.value;
    if (skip.has(row) || v === null || v === undefined) return;
    count++;
    if (typeof v === 'number') {
      const f = book.displayFormat ? book.displayFormat(cell) : cell.format;
      // Figures take the number format their cells share; mixed formats show plain numbers.
      if (n === 0) format = f;
      else if (format && (f?.type !== format.type || f?.currency !== format.currency)) format = null;
      n++;
      sum += v;
      if (v < min) min = v;
      if (v > max) max = v;
    }
  });
  if (count === 0) return null;
  if (n === 0) return `Count: ${count}`;
  const show = (x) => {
    const rounded = Number(x.toPrecision(15));
    const t = displayText(rounded, format);
    return t === '' ? numberText(rounded) : t;
  };
  return `Sum: ${show(sum)} · Average: ${show(sum / n)} · Min: ${show(min)} · Max: ${show(max)} · Count: ${count}`;
}
