// Rewriting the references of formula inputs: when a formula is copied or moved by an offset,
// and when rows or columns are inserted or deleted.
import { tokenize } from '@borgar/fx';
import { parseRef, formatRef, ROWS, COLS } from './refs.js';

const REF_ERROR = '#REF!';

function isFormulaText(input) {
  return typeof input === 'string' && input.length > 1 && input[0] === '=';
}

// Rewrites every reference token of a formula with fn(parsed reference) → new text, or
// undefined to keep the token as written.
function rewrite(input, fn) {
  if (!isFormulaText(input)) return input;
  let tokens;
  try {
    tokens = tokenize(input);
  } catch {
    return input;
  }
  let out = '';
  let changed = false;
  for (const t of tokens) {
    if (t.type === 'range' || t.type === 'range_beam') {
      const ref = parseRef(t.value);
      const next = ref ? fn(ref) : undefined;
      if (next !== undefined && next !== t.value) {
        out += next;
        changed = true;
        continue;
      }
    }
    out += t.value;
  }
  return changed ? out : input;
}

// The formula as it reads when copied dr rows down and dc columns right: relative parts move,
// absolute parts stay, a reference pushed off the sheet becomes #REF!.
export function shiftFormula(input, dr, dc) {
  if (!dr && !dc) return input;
  return rewrite(input, (ref) => {
    const r = { ...ref };
    if (r.kind !== 'cols') {
      if (!r.ar1) r.r1 += dr;
      if (r.two && !r.ar2) r.r2 += dr;
    }
    if (r.kind !== 'rows') {
      if (!r.ac1) r.c1 += dc;
      if (r.two && !r.ac2) r.c2 += dc;
    }
    const rowsOk = (x) => x === null || x === undefined || (x >= 0 && x < ROWS);
    const colsOk = (x) => x === null || x === undefined || (x >= 0 && x < COLS);
    if (!rowsOk(r.r1) || !rowsOk(r.r2) || !colsOk(r.c1) || !colsOk(r.c2)) return REF_ERROR;
    return formatRef(r);
  });
}

// The pair lo … hi of one axis after inserting (count > 0) or deleting (count < 0) lines at
// `at`; null when every line of it was deleted or it was pushed off the sheet.
function moveSpan(lo, hi, at, count, size) {
  if (count > 0) {
    const a = lo >= at ? lo + count : lo;
    const b = hi >= at ? hi + count : hi;
    if (a >= size) return null;
    return [a, Math.min(b, size - 1)];
  }
  const n = -count;
  const end = at + n; // first line after the deleted block
  const a = lo < at ? lo : lo >= end ? lo - n : at;
  const b = hi < at ? hi : hi >= end ? hi - n : at - 1;
  return b < a ? null : [a, b];
}

// The formula after rows or columns of one sheet were inserted or deleted. `onSheet` tells
// whether the formula's own cell lies on that sheet (its unqualified references point there);
// shift is { sheet: name, axis: "row" | "col", at, count } with a negative count for a deletion.
export function shiftStructure(input, onSheet, shift) {
  if (!shift || typeof shift !== 'object') return input;
  const { axis, at, count } = shift;
  if (!Number.isInteger(at) || !Number.isInteger(count) || count === 0 || (axis !== 'row' && axis !== 'col')) return input;
  const target = String(shift.sheet ?? '').toLowerCase();
  const rows = axis === 'row';
  return rewrite(input, (ref) => {
    const here = ref.sheet === null ? onSheet : ref.sheet.toLowerCase() === target;
    if (!here) return undefined;
    if ((rows && ref.kind === 'cols') || (!rows && ref.kind === 'rows')) return undefined;
    const r = { ...ref };
    const size = rows ? ROWS : COLS;
    const k1 = rows ? 'r1' : 'c1';
    const k2 = rows ? 'r2' : 'c2';
    const a1 = rows ? 'ar1' : 'ac1';
    const a2 = rows ? 'ar2' : 'ac2';
    if (!r.two) {
      const span = moveSpan(r[k1], r[k1], at, count, size);
      if (!span) return REF_ERROR;
      r[k1] = span[0];
      return formatRef(r);
    }
    if (r[k1] > r[k2]) {
      [r[k1], r[k2]] = [r[k2], r[k1]];
      [r[a1], r[a2]] = [r[a2], r[a1]];
    }
    const span = moveSpan(r[k1], r[k2], at, count, size);
    if (!span) return REF_ERROR;
    [r[k1], r[k2]] = span;
    return formatRef(r);
  });
}
