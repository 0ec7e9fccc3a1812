// Lookup, reference and financial functions.
import { def, N, T, B, int, numbers, fin, E, Range, isRange, scalar, toMatrix, compare, isError, convert } from './lib.js';
import { wildcardMatcher } from './wildcard.js';
import { parseRef, refBounds, columnName, quoteSheet, ROWS, COLS } from './refs.js';
import { clock } from './evaluate.js';

// ---- one-dimensional views of ranges and arrays ----

function vector(v) {
  if (isRange(v)) {
    if (v.cols === 1) return { n: v.rows, at: (i) => v.at(i, 0), range: v, axis: 'row' };
    if (v.rows === 1) return { n: v.cols, at: (i) => v.at(0, i), range: v, axis: 'col' };
    return null;
  }
  const m = toMatrix(v);
  if (m[0].length === 1) return { n: m.length, at: (i) => m[i][0] };
  if (m.length === 1) return { n: m[0].length, at: (i) => m[0][i] };
  return null;
}

function keyOf(v) {
  if (typeof v === 'number') return v;
  if (typeof v === 'string') return 's' + v.toLowerCase();
  if (typeof v === 'boolean') return v ? 'bT' : 'bF';
  return undefined;
}

// Exact matches over a long range use an index of first positions, kept per sheet and rebuilt
// when a column of the range has changed since it was made.
function exactIndex(vec) {
  const r = vec.range;
  const sheet = r.sheet;
  if (!sheet.lookups) sheet.lookups = new Map();
  const key = `${r.r1},${r.c1},${r.r2},${r.c2}`;
  let entry = sheet.lookups.get(key);
  let fresh = !!entry;
  if (entry) {
    for (let c = r.c1; c <= r.c2 && fresh; c++) if (sheet.colGen(c) > entry.gen) fresh = false;
  }
  if (!fresh) {
    const map = new Map();
    const last = Math.min(vec.n - 1, (vec.axis === 'row' ? sheet.lastRow() - r.r1 : vec.n - 1));
    for (let i = 0; i <= last; i++) {
      const k = keyOf(vec.at(i));
      if (k !== undefined && !map.has(k)) map.set(k, i);
    }
    entry = { gen: clock.gen, map };
    if (sheet.lookups.size >= 256) sheet.lookups.clear();
    sheet.lookups.set(key, entry);
  }
  return entry.map;
}

function wildcardTest(x) {
  if (typeof x !== 'string' || !/[*?~]/.test(x)) return null;
  const matches = wildcardMatcher(x);
  return (v) => typeof v === 'string' && matches(v);
}

// Position of the first item equal to x (-1 when none); text matches ignore case and allow
// wildcards.
function findExact(vec, x, reverse = false) {
  const wild = wildcardTest(x);
  if (wild) {
    for (let k = 0; k < vec.n; k++) {
      const i = reverse ? vec.n - 1 - k : k;
      if (wild(vec.at(i))) return i;
    }
    return -1;
  }
  const key = keyOf(x);
  if (key === undefined) return -1;
  if (!reverse && vec.range && vec.n > 32) {
    const i = exactIndex(vec).get(key);
    return i === undefined ? -1 : i;
  }
  for (let k = 0; k < vec.n; k++) {
    const i = reverse ? vec.n - 1 - k : k;
    const v = vec.at(i);
    if (v !== null && typeof v === typeof x && compare(v, x) === 0) return i;
  }
  return -1;
}

const sameKind = (a, b) => typeof a === typeof b;

// Binary search of a sorted vector: the last position whose item is at most x (ascending) or
// at least x (descending); -1 when none.
function findSorted(vec, x, descending = false) {
  let lo = 0;
  let hi = vec.n - 1;
  if (vec.range && vec.axis === 'row') hi = Math.min(hi, vec.range.sheet.lastRow() - vec.range.r1);
  let ans = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const v = vec.at(mid);
    let c = v === null ? 1 : compare(v, x);
    if (descending && v !== null) c = -c;
    if (c <= 0) { ans = mid; lo = mid + 1; } else hi = mid - 1;
  }
  if (ans >= 0 && !sameKind(vec.at(ans), x)) return -1;
  return ans;
}

function lookupValue(v, ctx) {
  const x = scalar(v, ctx);
  return x === null ? 0 : x;
}

function tableLookup(horizontal) {
  return (args, ctx) => {
    const x = lookupValue(args[0], ctx);
    if (isError(x)) return x;
    const table = args[1];
    if (!isRange(table) && !Array.isArray(table)) return E.VALUE;
    const idx = int(args[2], ctx);
    if (isError(idx)) return idx;
    const approx = args.length > 3 && args[3] !== null ? B(args[3], ctx) : true;
    if (isError(approx)) return approx;
    const m = isRange(table) ? table : toMatrix(table);
    const rows = isRange(m) ? m.rows : m.length;
    const cols = isRange(m) ? m.cols : m[0].length;
    if (idx < 1 || idx > (horizontal ? rows : cols)) return idx < 1 ? E.VALUE : E.REF;
    const first = isRange(m)
      ? horizontal ? new Range(m.sheet, m.r1, m.c1, m.r1, m.c2) : new Range(m.sheet, m.r1, m.c1, m.r2, m.c1)
      : horizontal ? [m[0]] : m.map((r) => [r[0]]);
    const vec = vector(first);
    const i = approx ? findSorted(vec, x) : findExact(vec, x);
    if (i < 0) return E.NA;
    const at = (r, c) => (isRange(m) ? m.at(r, c) : m[r][c]);
    const v = horizontal ? at(idx - 1, i) : at(i, idx - 1);
    return v === null ? 0 : v;
  };
}

def('VLOOKUP', 3, 4, 'VLOOKUP(value, table, column, [approximate])', 'Looks a value up in the first column of a table and answers the item in another column of that row.', tableLookup(false), { params: 'vav' });
def('HLOOKUP', 3, 4, 'HLOOKUP(value, table, row, [approximate])', 'Looks a value up in the first row of a table and answers the item in another row of that column.', tableLookup(true), { params: 'vav' });

def('MATCH', 2, 3, 'MATCH(value, range, [type])', 'The position of a value in a row or column: type 1 the largest item at most the value (sorted ascending), 0 an exact match, -1 the smallest item at least the value (sorted descending).', (args, ctx) => {
  const x = lookupValue(args[0], ctx);
  if (isError(x)) return x;
  const vec = vector(args[1]);
  if (!vec) return E.NA;
  const type = args.length > 2 && args[2] !== null ? int(args[2], ctx) : 1;
  if (isError(type)) return type;
  const i = type === 0 ? findExact(vec, x) : findSorted(vec, x, type < 0);
  return i < 0 ? E.NA : i + 1;
}, { params: 'vav' });

def('INDEX', 2, 3, 'INDEX(range, row, [column])', 'The item at a row and column of a range or array; 0 takes the whole column or row.', (args, ctx) => {
  const src = args[0];
  let r = int(args[1], ctx);
  if (isError(r)) return r;
  let c = args.length > 2 && args[2] !== null ? int(args[2], ctx) : 0;
  if (isError(c)) return c;
  const m = isRange(src) ? src : toMatrix(src);
  const rows = isRange(m) ? m.rows : m.length;
  const cols = isRange(m) ? m.cols : m[0].length;
  if (args.length < 3 && rows === 1 && cols > 1) { c = r; r = 1; }
  else if (args.length < 3 && cols === 1) c = 1;
  if (r < 0 || c < 0) return E.VALUE;
  if (r > rows || c > cols) return E.REF;
  if (isRange(m)) {
    const r1 = r === 0 ? m.r1 : m.r1 + r - 1;
    const r2 = r === 0 ? m.r2 : r1;
    const c1 = c === 0 ? m.c1 : m.c1 + c - 1;
    const c2 = c === 0 ? m.c2 : c1;
    return new Range(m.sheet, r1, c1, r2, c2);
  }
  if (r === 0 && c === 0) return m;
  if (r === 0) return m.map((row) => [row[c - 1]]);
  if (c === 0) return [m[r - 1]];
  return m[r - 1][c - 1];
}, { params: 'av' });

def('XLOOKUP', 3, 6, 'XLOOKUP(value, lookup_range, return_range, [if_not_found], [match_mode], [search_mode])', 'Looks a value up in one range and answers the item at the same position of another; match mode 0 exact, -1 exact or next smaller, 1 exact or next larger, 2 wildcards; search mode 1 first to last, -1 last to first.', (args, ctx) => {
  const x = lookupValue(args[0], ctx);
  if (isError(x)) return x;
  const vec = vector(args[1]);
  if (!vec) return E.VALUE;
  const mode = args.length > 4 && args[4] !== null ? int(args[4], ctx) : 0;
  if (isError(mode)) return mode;
  const search = args.length > 5 && args[5] !== null ? int(args[5], ctx) : 1;
  if (isError(search)) return search;
  let i;
  if (mode === 0 || mode === 2) {
    i = mode === 0 && typeof x === 'string' && /[*?~]/.test(x) ? linearEqual(vec, x, search < 0) : findExact(vec, x, search < 0);
  } else {
    i = -1;
    let best;
    for (let k = 0; k < vec.n; k++) {
      const v = vec.at(k);
      if (v === null || typeof v !== typeof x) continue;
      const c = compare(v, x);
      if (c === 0) { i = k; if (search >= 0) break; else continue; }
      if ((mode < 0 && c < 0 && (best === undefined || compare(v, best) > 0)) || (mode > 0 && c > 0 && (best === undefined || compare(v, best) < 0))) {
        best = v; i = k;
      }
    }
    if (i >= 0 && compare(vec.at(i), x) !== 0) {
      // keep the nearest; an exact hit found later wins
    }
  }
  if (i < 0) return args.length > 3 && args[3] !== null ? args[3] : E.NA;
  const ret = args[2];
  if (isRange(ret)) {
    if (vec.axis === 'row' || (!vec.range && ret.rows === vec.n)) {
      if (ret.rows !== vec.n) return E.VALUE;
      return new Range(ret.sheet, ret.r1 + i, ret.c1, ret.r1 + i, ret.c2);
    }
    if (ret.cols !== vec.n) return E.VALUE;
    return new Range(ret.sheet, ret.r1, ret.c1 + i, ret.r2, ret.c1 + i);
  }
  const m = toMatrix(ret);
  if (m.length === vec.n) return [m[i]];
  if (m[0].length === vec.n) return m.map((row) => [row[i]]);
  return E.VALUE;
}, { params: 'vaaav' });

function linearEqual(vec, x, reverse) {
  for (let k = 0; k < vec.n; k++) {
    const i = reverse ? vec.n - 1 - k : k;
    const v = vec.at(i);
    if (typeof v === 'string' && v.toLowerCase() === x.toLowerCase()) return i;
  }
  return -1;
}

def('LOOKUP', 2, 3, 'LOOKUP(value, lookup_range, [result_range])', 'Looks a value up in a sorted row or column and answers the item at the same position of another.', (args, ctx) => {
  const x = lookupValue(args[0], ctx);
  if (isError(x)) return x;
  const vec = vector(args[1]);
  if (!vec) return E.NA;
  const i = findSorted(vec, x);
  if (i < 0) return E.NA;
  if (args.length < 3) return vec.at(i);
  const res = vector(args[2]);
  if (!res || i >= res.n) return E.NA;
  return res.at(i);
}, { params: 'va' });

// The row numbers of a reference of several rows are a column of numbers (a cell shows the
// first), the column numbers of several columns a row.
def('ROW', 0, 1, 'ROW([reference])', 'The row number of a reference, or of the formula\'s own cell.', (args, ctx) => {
  if (!args.length || args[0] === null) return ctx.row + 1;
  const r = args[0];
  if (!isRange(r)) return E.VALUE;
  return r.rows === 1 ? r.r1 + 1 : Array.from({ length: r.rows }, (_, i) => [r.r1 + i + 1]);
}, { params: 'a' });
def('COLUMN', 0, 1, 'COLUMN([reference])', 'The column number of a reference, or of the formula\'s own cell.', (args, ctx) => {
  if (!args.length || args[0] === null) return ctx.col + 1;
  const r = args[0];
  if (!isRange(r)) return E.VALUE;
  return r.cols === 1 ? r.c1 + 1 : [Array.from({ length: r.cols }, (_, j) => r.c1 + j + 1)];
}, { params: 'a' });
def('ROWS', 1, 1, 'ROWS(range)', 'The number of rows of a range or array.', (args) => {
  const a = args[0];
  return isRange(a) ? a.rows : Array.isArray(a) ? a.length : isError(a) ? a : 1;
}, { params: 'a' });
def('COLUMNS', 1, 1, 'COLUMNS(range)', 'The number of columns of a range or array.', (args) => {
  const a = args[0];
  return isRange(a) ? a.cols : Array.isArray(a) ? a[0].length : isError(a) ? a : 1;
}, { params: 'a' });
def('OFFSET', 3, 5, 'OFFSET(reference, rows, columns, [height], [width])', 'A reference moved by rows and columns from another, optionally resized.', (args, ctx) => {
  const ref = args[0];
  if (!isRange(ref)) return isError(ref) ? ref : E.VALUE;
  const dr = int(args[1], ctx);
  if (isError(dr)) return dr;
  const dc = int(args[2], ctx);
  if (isError(dc)) return dc;
  const h = args.length > 3 && args[3] !== null ? int(args[3], ctx) : ref.rows;
  if (isError(h)) return h;
  const w = args.length > 4 && args[4] !== null ? int(args[4], ctx) : ref.cols;
  if (isError(w)) return w;
  const r1 = ref.r1 + dr;
  const c1 = ref.c1 + dc;
  if (h < 1 || w < 1 || r1 < 0 || c1 < 0 || r1 + h - 1 >= 10000 || c1 + w - 1 >= 200) return E.REF;
  return new Range(ref.sheet, r1, c1, r1 + h - 1, c1 + w - 1);
}, { volatile: true, params: 'av' });
// An R1C1 reference ("R2C3", "R[-1]C", "Sheet2!R1C1:R9C1"), numbers in brackets counted from the
// formula's cell: { sheet, r1, c1, r2, c2 } (0-based), or null.
const R1C1 = /^R(\[-?\d{1,5}\]|\d{1,5})?C(\[-?\d{1,3}\]|\d{1,3})?(?::R(\[-?\d{1,5}\]|\d{1,5})?C(\[-?\d{1,3}\]|\d{1,3})?)?$/i;
function r1c1Ref(text, row, col) {
  const bang = text.lastIndexOf('!');
  let sheet = null;
  if (bang >= 0) {
    sheet = text.slice(0, bang);
    if (sheet.length > 1 && sheet.startsWith("'") && sheet.endsWith("'")) sheet = sheet.slice(1, -1).replace(/''/g, "'");
    if (sheet === '') return null;
  }
  const m = R1C1.exec(text.slice(bang + 1));
  if (!m) return null;
  const at = (part, here) => (part === undefined ? here : part.startsWith('[') ? here + Number(part.slice(1, -1)) : Number(part) - 1);
  const r1 = at(m[1], row);
  const c1 = at(m[2], col);
  const two = m[0].includes(':');
  const r2 = two ? at(m[3], row) : r1;
  const c2 = two ? at(m[4], col) : c1;
  return { sheet, r1: Math.min(r1, r2), c1: Math.min(c1, c2), r2: Math.max(r1, r2), c2: Math.max(c1, c2) };
}

def('INDIRECT', 1, 2, 'INDIRECT(text, [a1])', 'The reference named by a text such as "B3" or "Sheet2!A1:A9"; with a1 FALSE, R1C1 text such as "R3C2".', (args, ctx) => {
  const s = T(args[0], ctx);
  if (isError(s)) return s;
  const a1 = args.length > 1 && args[1] !== null ? B(args[1], ctx) : true;
  if (isError(a1)) return a1;
  if (!a1) {
    const r = r1c1Ref(s.trim(), ctx.row, ctx.col);
    if (!r || r.r1 < 0 || r.c1 < 0 || r.r2 >= ROWS || r.c2 >= COLS) return E.REF;
    const sheet = r.sheet === null ? ctx.sheet : ctx.book.sheetByName(r.sheet);
    return sheet ? new Range(sheet, r.r1, r.c1, r.r2, r.c2) : E.REF;
  }
  const ref = parseRef(s.trim());
  if (!ref) return E.REF;
  const b = refBounds(ref);
  if (!b.valid) return E.REF;
  const sheet = ref.sheet === null ? ctx.sheet : ctx.book.sheetByName(ref.sheet);
  if (!sheet) return E.REF;
  return new Range(sheet, b.r1, b.c1, b.r2, b.c2);
}, { volatile: true });
def('ADDRESS', 2, 5, 'ADDRESS(row, column, [absolute], [a1], [sheet])', 'A cell reference as text; absolute 1 $A$1, 2 A$1, 3 $A1, 4 A1; a1 FALSE writes R1C1.', (args, ctx) => {
  const values = convert(args, ctx, int, int);
  if (isError(values)) return values;
  const [r, c] = values;
  const abs = args.length > 2 && args[2] !== null ? int(args[2], ctx) : 1;
  if (isError(abs)) return abs;
  if (r < 1 || c < 1 || abs < 1 || abs > 4) return E.VALUE;
  const a1 = args.length > 3 && args[3] !== null ? B(args[3], ctx) : true;
  if (isError(a1)) return a1;
  const absRow = abs === 1 || abs === 2;
  const absCol = abs === 1 || abs === 3;
  const text = a1
    ? (absCol ? '$' : '') + columnName(c - 1) + (absRow ? '$' : '') + r
    : `R${absRow ? r : `[${r}]`}C${absCol ? c : `[${c}]`}`;
  if (args.length > 4 && args[4] !== null) {
    const sh = T(args[4], ctx);
    if (isError(sh)) return sh;
    return `${quoteSheet(sh)}!${text}`;
  }
  return text;
});
def('TRANSPOSE', 1, 1, 'TRANSPOSE(array)', 'Rows of a range or array turned into columns.', (args) => {
  const m = toMatrix(args[0]);
  return m[0].map((_, j) => m.map((row) => row[j]));
}, { params: 'a' });

// ---- financial functions ----
function pmt(rate, nper, pv, fv = 0, type = 0) {
  if (nper === 0) return E.NUM;
  if (rate === 0) return -(pv + fv) / nper;
  const f = Math.pow(1 + rate, nper);
  return (-rate * (pv * f + fv)) / ((f - 1) * (1 + rate * type));
}
function fv(rate, nper, payment, pv = 0, type = 0) {
  if (rate === 0) return -(pv + payment * nper);
  const f = Math.pow(1 + rate, nper);
  return -(pv * f + (payment * (1 + rate * type) * (f - 1)) / rate);
}
function pv(rate, nper, payment, fvalue = 0, type = 0) {
  if (rate === 0) return -(fvalue + payment * nper);
  const f = Math.pow(1 + rate, nper);
  return -(fvalue + (payment * (1 + rate * type) * (f - 1)) / rate) / f;
}
function nper(rate, payment, pvalue, fvalue = 0, type = 0) {
  if (rate === 0) return payment === 0 ? E.NUM : -(pvalue + fvalue) / payment;
  const num = payment * (1 + rate * type) - fvalue * rate;
  const den = pvalue * rate + payment * (1 + rate * type);
  if (num / den <= 0) return E.NUM;
  return Math.log(num / den) / Math.log(1 + rate);
}
function ipmt(rate, per, n, pvalue, fvalue = 0, type = 0) {
  if (per < 1 || per > n) return E.NUM;
  const p = pmt(rate, n, pvalue, fvalue, type);
  if (isError(p)) return p;
  let interest;
  if (per === 1) interest = type === 1 ? 0 : -pvalue;
  else interest = type === 1 ? fv(rate, per - 2, p, pvalue, 1) - p : fv(rate, per - 1, p, pvalue, 0);
  return interest * rate;
}
function ppmt(rate, per, n, pvalue, fvalue = 0, type = 0) {
  const i = ipmt(rate, per, n, pvalue, fvalue, type);
  if (isError(i)) return i;
  const p = pmt(rate, n, pvalue, fvalue, type);
  return isError(p) ? p : p - i;
}

function scalarsFn(f) {
  return (args, ctx) => {
    const xs = [];
    for (const a of args) {
      if (a === null) { xs.push(undefined); continue; }
      const n = N(a, ctx);
      if (isError(n)) return n;
      xs.push(n);
    }
    return fin(f(...xs));
  };
}

def('PMT', 3, 5, 'PMT(rate, periods, present_value, [future_value], [type])', 'The payment per period of a loan at a fixed rate.', scalarsFn(pmt));
def('FV', 3, 5, 'FV(rate, periods, payment, [present_value], [type])', 'The future value of an investment.', scalarsFn(fv));
def('PV', 3, 5, 'PV(rate, periods, payment, [future_value], [type])', 'The present value of an investment.', scalarsFn(pv));
def('NPER', 3, 5, 'NPER(rate, payment, present_value, [future_value], [type])', 'The number of periods of an investment.', scalarsFn(nper));
def('IPMT', 4, 6, 'IPMT(rate, period, periods, present_value, [future_value], [type])', 'The interest part of one payment.', scalarsFn(ipmt));
def('PPMT', 4, 6, 'PPMT(rate, period, periods, present_value, [future_value], [type])', 'The principal part of one payment.', scalarsFn(ppmt));
def('RATE', 3, 6, 'RATE(periods, payment, present_value, [future_value], [type], [guess])', 'The interest rate per period of an annuity.', (args, ctx) => {
  const xs = [];
  for (const a of args) {
    const n = a === null ? 0 : N(a, ctx);
    if (isError(n)) return n;
    xs.push(n);
  }
  const [nper, pmt, pv, fv = 0, type = 0, guess = 0.1] = xs;
  let r = guess;
  for (let k = 0; k < 100; k++) {
    let f, df;
    if (Math.abs(r) < 1e-10) {
      f = pv + pmt * nper + fv;
      df = pmt * nper * (nper - 1) / 2 + pv * nper;
    } else {
      const t = Math.pow(1 + r, nper);
      f = pv * t + pmt * (1 + r * type) * (t - 1) / r + fv;
      df = pv * nper * Math.pow(1 + r, nper - 1)
        + pmt * (1 + r * type) * (nper * Math.pow(1 + r, nper - 1) * r - (t - 1)) / (r * r)
        + pmt * type * (t - 1) / r;
    }
    const next = r - f / df;
    if (!Number.isFinite(next)) return E.NUM;
    if (Math.abs(next - r) < 1e-12) return next;
    r = next;
  }
  return E.NUM;
});
def('NPV', 2, 255, 'NPV(rate, value1, [value2], …)', 'The net present value of future cash flows at a discount rate.', (args, ctx) => {
  const rate = N(args[0], ctx);
  if (isError(rate)) return rate;
  const xs = numbers(args.slice(1), ctx);
  if (isError(xs)) return xs;
  let v = 0;
  for (let i = 0; i < xs.length; i++) v += xs[i] / Math.pow(1 + rate, i + 1);
  return fin(v);
}, { params: 'va' });
def('IRR', 1, 2, 'IRR(values, [guess])', 'The internal rate of return of cash flows.', (args, ctx) => {
  const xs = numbers([args[0]], ctx);
  if (isError(xs)) return xs;
  const guess = args.length > 1 && args[1] !== null ? N(args[1], ctx) : 0.1;
  if (isError(guess)) return guess;
  if (!xs.some((x) => x > 0) || !xs.some((x) => x < 0)) return E.NUM;
  let r = guess;
  for (let k = 0; k < 100; k++) {
    let f = 0;
    let df = 0;
    for (let i = 0; i < xs.length; i++) {
      const d = Math.pow(1 + r, i);
      f += xs[i] / d;
      df -= (i * xs[i]) / (d * (1 + r));
    }
    const next = r - f / df;
    if (!Number.isFinite(next) || next <= -1) return E.NUM;
    if (Math.abs(next - r) < 1e-12) return next;
    r = next;
  }
  return E.NUM;
}, { params: 'av' });
