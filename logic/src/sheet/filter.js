// Filters: which rows of a filtered block the column criteria hide, and which values a column
// offers in the filter menu.
import { conditionMatches } from './rules.js';
import { readRange } from './range-text.js';
import { compareValues } from './order.js';
import { valueAt } from './sheet-data.js';

const FILTER_OPS = new Set([
  'empty', 'notEmpty', 'contains', 'notContains', 'startsWith', 'endsWith',
  'eq', 'neq', 'gt', 'gte', 'lt', 'lte', 'between', 'notBetween',
]);

const ONE_OPERAND = new Set(['contains', 'notContains', 'startsWith', 'endsWith', 'eq', 'neq', 'gt', 'gte', 'lt', 'lte']);
const TWO_OPERANDS = new Set(['between', 'notBetween']);

function given(text) {
  return typeof text === 'string' && text !== '';
}

// A condition counts once its operands are typed; until then it hides nothing.
function usableCondition(c) {
  if (!c || typeof c !== 'object' || !FILTER_OPS.has(c.op)) return null;
  if (ONE_OPERAND.has(c.op) && !given(c.a)) return null;
  if (TWO_OPERANDS.has(c.op) && !(given(c.a) && given(c.b))) return null;
  return c;
}

function readFilter(filter) {
  const range = readRange(filter?.range);
  if (!range) throw new TypeError('the filter has no valid range');
  const criteria = [];
  const given = filter.criteria && typeof filter.criteria === 'object' ? filter.criteria : {};
  for (const key of Object.keys(given)) {
    const col = Number(key);
    const c = given[key];
    if (!/^\d+$/.test(key) || !c || typeof c !== 'object') continue;
    const hidden = Array.isArray(c.hidden) ? new Set(c.hidden.filter((h) => typeof h === 'string')) : null;
    const condition = usableCondition(c.condition);
    if (hidden?.size || condition) criteria.push({ col, hidden, condition });
  }
  return { range, criteria };
}

// The rows under the header row of the filter's block; the block reaches down to the sheet's
// last used row, so that rows added under a filtered table belong to it.
function dataRows(book, sheetId, range) {
  const last = Math.max(range.r2, book.extent(sheetId).rows - 1);
  return { first: range.r1 + 1, last };
}

function hides(book, sheetId, row, criterion) {
  const text = book.text(sheetId, row, criterion.col);
  if (criterion.hidden?.has(text)) return true;
  if (criterion.condition) return !conditionMatches(criterion.condition, valueAt(book, sheetId, row, criterion.col), { text });
  return false;
}

export function filterHidden(book, sheetId, filter) {
  const { range, criteria } = readFilter(filter);
  if (!criteria.length) return [];
  const { first, last } = dataRows(book, sheetId, range);
  const out = [];
  for (let r = first; r <= last; r++) if (criteria.some((c) => hides(book, sheetId, r, c))) out.push(r);
  return out;
}

// The distinct display texts of a column over the rows that the other columns' criteria leave
// visible (the column's own criterion does not narrow its list), in value order with the empty
// text last.
export function filterValues(book, sheetId, filter, col) {
  if (!Number.isInteger(col) || col < 0) throw new TypeError('the column must be a whole number');
  const { range, criteria } = readFilter(filter);
  const others = criteria.filter((c) => c.col !== col);
  const { first, last } = dataRows(book, sheetId, range);
  const byText = new Map();
  for (let r = first; r <= last; r++) {
    if (others.some((c) => hides(book, sheetId, r, c))) continue;
    const text = book.text(sheetId, r, col);
    if (!byText.has(text)) byText.set(text, text === '' ? null : valueAt(book, sheetId, r, col));
  }
  return [...byText.entries()].sort((x, y) => compareValues(x[1], y[1]) || (x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : 0)).map((e) => e[0]);
}
