// The items of list validations: their own values, or the texts of the cells a range names.
import { parseRangeText } from './range-text.js';
import { sheetIdNamed } from './sheet-data.js';

const MAX_ITEMS = 1000;

// The options a validation offers, for a sheet of the loaded book: the rule's own values for a
// "list" rule, the distinct non-empty display texts of its source range, in reading order, for
// a "listRange" rule, and none for other rules or a source that names no range.
export function listOptions(book, sheetId, validation) {
  const rule = validation?.rule;
  if (!rule || typeof rule !== 'object') return [];
  if (rule.kind === 'list') return Array.isArray(rule.values) ? rule.values.filter((v) => typeof v === 'string') : [];
  if (rule.kind !== 'listRange') return [];
  const ref = parseRangeText(rule.source);
  if (!ref) return [];
  const sid = ref.sheet === undefined ? sheetId : sheetIdNamed(book, ref.sheet);
  if (sid === undefined) return [];
  const { rows, cols } = book.extent(sid);
  const seen = new Set();
  const out = [];
  for (let r = ref.r1; r <= Math.min(ref.r2, rows - 1); r++) {
    for (let c = ref.c1; c <= Math.min(ref.c2, cols - 1); c++) {
      const t = book.text(sid, r, c);
      if (t === '' || seen.has(t)) continue;
      seen.add(t);
      out.push(t);
      if (out.length >= MAX_ITEMS) return out;
    }
  }
  return out;
}
