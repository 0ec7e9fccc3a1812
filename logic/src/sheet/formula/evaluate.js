// Evaluation of formula trees against the workbook, with the spreadsheet's coercions.
import { err, isError } from '../values.js';
import { parseLiteral, numberText as literalNumberText } from '../literal.js';
import { ROWS, COLS } from './refs.js';

// Counts value changes; sheets stamp each column with it so that caches can tell stale data.
export const clock = { gen: 0 };

export const E = {
  NULL: err('#NULL!'), DIV0: err('#DIV/0!'), VALUE: err('#VALUE!'), REF: err('#REF!'),
  NAME: err('#NAME?'), NUM: err('#NUM!'), NA: err('#N/A'), CIRC: err('#CIRC!'),
};

// A rectangle of one sheet, as handed to functions that take ranges. `sheet` is the engine's
// sheet object (see book.js): cellValue(row, col) gives the value of a cell.
export class Range {
  constructor(sheet, r1, c1, r2, c2) {
    this.sheet = sheet;
    this.r1 = r1; this.c1 = c1; this.r2 = r2; this.c2 = c2;
  }
  get rows() { return this.r2 - this.r1 + 1; }
  get cols() { return this.c2 - this.c1 + 1; }
  at(i, j) { return this.sheet.cellValue(this.r1 + i, this.c1 + j); }
  // Calls fn(value, i, j) for every non-empty cell, row by row.
  each(fn) {
    const { sheet } = this;
    const r2 = Math.min(this.r2, sheet.lastRow());
    for (let r = this.r1; r <= r2; r++) {
      const line = sheet.rowCells(r);
      if (!line) continue;
      const c2 = Math.min(this.c2, line.length - 1);
      for (let c = this.c1; c <= c2; c++) {
        if (line[c] === undefined) continue;
        const v = sheet.cellValue(r, c);
        if (v !== null) fn(v, r - this.r1, c - this.c1);
      }
    }
  }
}

export function isRange(v) {
  return v instanceof Range;
}

// ---- coercions ----

// A number as text where a formula joins it to text: up to 15 significant digits, as the
// literal module writes numbers.
export function numberText(n) {
  return Number.isFinite(n) ? literalNumberText(n) : '#NUM!';
}

export function toNumber(v) {
  if (typeof v === 'number') return v;
  if (v === null) return 0;
  if (typeof v === 'boolean') return v ? 1 : 0;
  if (typeof v === 'string') {
    const t = v.trim();
    if (t === '') return E.VALUE;
    const n = Number(t);
    if (Number.isFinite(n) && !/^0x/i.test(t)) return n;
    const lit = parseLiteral(t).value;
    return typeof lit === 'number' ? lit : E.VALUE;
  }
  if (isError(v)) return v;
  return E.VALUE;
}

export function toText(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number') return numberText(v);
  if (v === null) return '';
  if (typeof v === 'boolean') return v ? 'TRUE' : 'FALSE';
  if (isError(v)) return v;
  return E.VALUE;
}

export function toBool(v) {
  if (typeof v === 'boolean') return v;
  if (typeof v === 'number') return v !== 0;
  if (v === null) return false;
  if (typeof v === 'string') {
    const u = v.toUpperCase();
    if (u === 'TRUE') return true;
    if (u === 'FALSE') return false;
    return E.VALUE;
  }
  if (isError(v)) return v;
  return E.VALUE;
}

function typeRank(v) {
  if (typeof v === 'number') return 0;
  if (typeof v === 'string') return 1;
  if (typeof v === 'boolean') return 2;
  return 3;
}

export function numbersEqual(a, b) {
  if (a === b) return true;
  return Math.abs(a - b) <= Math.max(Math.abs(a), Math.abs(b)) * 1e-15;
}

// Orders two scalars as a comparison operator does: numbers before text before booleans, text
// without regard to case, an empty value counting as 0, "" or FALSE after the other side.
export function compare(a, b) {
  if (a === null && b === null) return 0;
  if (a === null) a = typeof b === 'string' ? '' : typeof b === 'boolean' ? false : 0;
  if (b === null) b = typeof a === 'string' ? '' : typeof a === 'boolean' ? false : 0;
  const ta = typeRank(a);
  const tb = typeRank(b);
  if (ta !== tb) return ta < tb ? -1 : 1;
  if (ta === 0) return numbersEqual(a, b) ? 0 : a < b ? -1 : 1;
  if (ta === 1) {
    const x = a.toLowerCase();
    const y = b.toLowerCase();
    return x === y ? 0 : x < y ? -1 : 1;
  }
  return a === b ? 0 : a ? 1 : -1;
}

// ---- arrays ----

// A range or array as rows of values; a scalar as a 1 × 1 array.
export function toMatrix(v) {
  if (Array.isArray(v)) return v;
  if (v instanceof Range) {
    const out = new Array(v.rows);
    for (let i = 0; i < v.rows; i++) {
      const row = new Array(v.cols);
      for (let j = 0; j < v.cols; j++) row[j] = v.at(i, j);
      out[i] = row;
    }
    return out;
  }
  return [[v]];
}

// The single value of an operand in a cell context: a one-cell range gives its value, a range in
// the formula's own row or column gives the cell it crosses, an array its first item.
export function scalar(v, ctx) {
  if (v instanceof Range) {
    if (v.r1 === v.r2 && v.c1 === v.c2) return v.at(0, 0);
    if (ctx && v.c1 === v.c2 && v.sheet === ctx.sheet && ctx.row >= v.r1 && ctx.row <= v.r2) return v.at(ctx.row - v.r1, 0);
    if (ctx && v.r1 === v.r2 && v.sheet === ctx.sheet && ctx.col >= v.c1 && ctx.col <= v.c2) return v.at(0, ctx.col - v.c1);
    return E.VALUE;
  }
  if (Array.isArray(v)) return v.length && v[0].length ? v[0][0] : E.VALUE;
  return v;
}

function isMulti(v) {
  return Array.isArray(v) || (v instanceof Range && (v.r1 !== v.r2 || v.c1 !== v.c2));
}

// Applies a scalar operation item by item when either side is an array or a range.
export function lift2(a, b, fn) {
  if (!isMulti(a) && !isMulti(b)) return fn(scalar(a), scalar(b));
  const ma = toMatrix(a);
  const mb = toMatrix(b);
  const rows = Math.max(ma.length, mb.length);
  const cols = Math.max(ma[0].length, mb[0].length);
  // A column against a row spreads to their product: no larger than a whole sheet, or the
  // memory of the shared script context would be the limit.
  if (rows * cols > ROWS * COLS) return E.NUM;
  const out = new Array(rows);
  for (let i = 0; i < rows; i++) {
    const row = new Array(cols);
    for (let j = 0; j < cols; j++) {
      const x = pick(ma, i, j);
      const y = pick(mb, i, j);
      row[j] = x === undefined || y === undefined ? E.NA : fn(x, y);
    }
    out[i] = row;
  }
  return out;
}

function pick(m, i, j) {
  const ii = m.length === 1 ? 0 : i;
  const jj = m[0].length === 1 ? 0 : j;
  return m[ii]?.[jj];
}

export function lift1(a, fn) {
  if (!isMulti(a)) return fn(scalar(a));
  return toMatrix(a).map((row) => row.map(fn));
}

// ---- functions given arrays where they take one value ----

// True while the arguments of a parameter that takes ranges whole (SUM, SUMPRODUCT, MATCH's
// lookup range…) are evaluated: there a range given for one value is taken item by item, while
// at a formula's top level it gives the cell in the formula's row or column, as files written
// by other programs expect.
let arrayContext = false;

// Whether a value in a one-value parameter makes the call apply item by item: an array always
// (a cell shows the first item), a range of several cells in an array context.
export function liftable(v) {
  return Array.isArray(v) || (arrayContext && v instanceof Range && (v.r1 !== v.r2 || v.c1 !== v.c2));
}

function bounded(r) {
  return typeof r === 'string' && r.length > MAX_TEXT ? E.VALUE : r;
}

// Applies call(args, ctx) item by item over the liftable arguments of one-value parameters
// (whole(i) false), shapes spreading as the operators spread them: a single row or column
// repeats, positions past a shorter array are #N/A.
export function liftCall(call, args, whole, ctx) {
  const mats = new Array(args.length);
  let rows = 1;
  let cols = 1;
  for (let k = 0; k < args.length; k++) {
    if (whole(k) || !liftable(args[k])) continue;
    const m = toMatrix(args[k]);
    mats[k] = m;
    rows = Math.max(rows, m.length);
    cols = Math.max(cols, m[0].length);
  }
  if (rows * cols > ROWS * COLS) return E.NUM;
  const out = new Array(rows);
  for (let i = 0; i < rows; i++) {
    const row = new Array(cols);
    for (let j = 0; j < cols; j++) {
      const item = args.slice();
      let missing = false;
      for (let k = 0; k < args.length && !missing; k++) {
        if (mats[k] === undefined) continue;
        item[k] = pick(mats[k], i, j);
        missing = item[k] === undefined;
      }
      row[j] = missing ? E.NA : bounded(scalar(call(item, ctx), ctx));
    }
    out[i] = row;
  }
  return out;
}

// Evaluates argument i of a call to fn, in an array context when its parameter takes ranges whole.
function argument(fn, node, i, ctx) {
  if (arrayContext || !fn.whole(i)) return evaluate(node, ctx);
  arrayContext = true;
  try {
    return evaluate(node, ctx);
  } finally {
    arrayContext = false;
  }
}

// ---- operators ----

function numeric(v) {
  return isError(v) ? v : toNumber(v);
}

function finite(n) {
  return Number.isFinite(n) ? n : E.NUM;
}

// The longest text a formula may make; longer results are #VALUE!, as in other spreadsheet
// programs. Without the bound a few cells that each join the one before with itself would
// double a text until memory runs out.
export const MAX_TEXT = 32767;

const ARITH = {
  '+': (x, y) => x + y,
  '-': (x, y) => x - y,
  '*': (x, y) => x * y,
  '/': (x, y) => (y === 0 ? E.DIV0 : x / y),
  '^': (x, y) => {
    if (x === 0 && y === 0) return E.NUM;
    if (x === 0 && y < 0) return E.DIV0;
    return Math.pow(x, y);
  },
};

function binary(op, x, y) {
  if (isError(x)) return x;
  if (isError(y)) return y;
  const arith = ARITH[op];
  if (arith) {
    const a = numeric(x);
    if (isError(a)) return a;
    const b = numeric(y);
    if (isError(b)) return b;
    const r = arith(a, b);
    return typeof r === 'number' ? finite(r) : r;
  }
  if (op === '&') {
    const a = toText(x);
    const b = toText(y);
    return a.length + b.length > MAX_TEXT ? E.VALUE : a + b;
  }
  const c = compare(x, y);
  switch (op) {
    case '=': return c === 0;
    case '<>': return c !== 0;
    case '<': return c < 0;
    case '>': return c > 0;
    case '<=': return c <= 0;
    default: return c >= 0;
  }
}

// ---- the evaluator ----

function refSheet(node, ctx) {
  if (node.sheet === null) return ctx.sheet;
  if (node.epoch === ctx.book.epoch) return node.target;
  // The sheet a name stands for is looked up once per sheet list.
  node.target = ctx.book.sheetByName(node.sheet);
  node.epoch = ctx.book.epoch;
  return node.target;
}

// An operand of an operator: a reference to one cell gives its value straight away.
function operand(node, ctx) {
  if (node.t === 'ref' && node.one) {
    const r = node.ar1 ? node.r1 : ctx.row + node.r1;
    const c = node.ac1 ? node.c1 : ctx.col + node.c1;
    if (r < 0 || c < 0 || r >= ROWS || c >= COLS) return E.REF;
    const sheet = refSheet(node, ctx);
    return sheet ? sheet.cellValue(r, c) : E.REF;
  }
  return evaluate(node, ctx);
}

const FAST = {
  '+': (x, y) => x + y,
  '-': (x, y) => x - y,
  '*': (x, y) => x * y,
};

// The operator of `node` applied to the value `a` of its left side and its evaluated right side.
function applyOp(node, a, ctx) {
  const b = operand(node.b, ctx);
  if (typeof a === 'number' && typeof b === 'number') {
    const fast = FAST[node.op];
    if (fast !== undefined) {
      const r = fast(a, b);
      return Number.isFinite(r) ? r : E.NUM;
    }
  }
  if (!isMulti(a) && !isMulti(b)) return binary(node.op, scalar(a), scalar(b));
  return lift2(a, b, (x, y) => binary(node.op, x, y));
}

// ctx: { book, sheet, row, col } for the formula's own cell. book.sheetByName(name) finds a
// sheet; book.functions holds the catalogue.
export function evaluate(node, ctx) {
  switch (node.t) {
    case 'n': case 's': case 'b': case 'e':
      return node.v;
    case 'ref': {
      let r1 = node.ar1 ? node.r1 : ctx.row + node.r1;
      let r2 = node.ar2 ? node.r2 : ctx.row + node.r2;
      let c1 = node.ac1 ? node.c1 : ctx.col + node.c1;
      let c2 = node.ac2 ? node.c2 : ctx.col + node.c2;
      if (r1 > r2) { const t = r1; r1 = r2; r2 = t; }
      if (c1 > c2) { const t = c1; c1 = c2; c2 = t; }
      if (r1 < 0 || c1 < 0 || r2 >= ROWS || c2 >= COLS) return E.REF;
      const sheet = refSheet(node, ctx);
      if (!sheet) return E.REF;
      return new Range(sheet, r1, c1, r2, c2);
    }
    case 'paren':
      return evaluate(node.a, ctx);
    case 'neg':
      return lift1(evaluate(node.a, ctx), (x) => {
        const n = numeric(x);
        return isError(n) ? n : -n;
      });
    case 'pos':
      return evaluate(node.a, ctx);
    case 'at':
      return scalar(evaluate(node.a, ctx), ctx);
    case 'pct':
      return lift1(evaluate(node.a, ctx), (x) => {
        const n = numeric(x);
        return isError(n) ? n : n / 100;
      });
    case 'op': {
      if (node.a.t !== 'op') return applyOp(node, operand(node.a, ctx), ctx);
      // A long chain such as =A1+A2+…+A2000 nests to the left as deep as it is long: its left
      // spine is walked in a loop, not by recursion.
      const spine = [];
      let n = node;
      while (n.t === 'op') {
        spine.push(n);
        n = n.a;
      }
      let acc = operand(n, ctx);
      for (let i = spine.length - 1; i >= 0; i--) acc = applyOp(spine[i], acc, ctx);
      return acc;
    }
    case 'range': {
      const a = evaluate(node.a, ctx);
      const b = evaluate(node.b, ctx);
      if (isError(a)) return a;
      if (isError(b)) return b;
      if (!(a instanceof Range) || !(b instanceof Range) || a.sheet !== b.sheet) return E.VALUE;
      return new Range(a.sheet, Math.min(a.r1, b.r1), Math.min(a.c1, b.c1), Math.max(a.r2, b.r2), Math.max(a.c2, b.c2));
    }
    case 'arr':
      return node.v;
    case 'empty':
      return null;
    case 'name':
      return E.NAME;
    case 'call': {
      const fn = ctx.book.functions.get(node.name);
      if (!fn) return E.NAME;
      const n = node.args.length;
      if (n < fn.min || n > fn.max) return E.VALUE;
      if (fn.lazy) return bounded(fn.fn(node.args, ctx));
      const args = new Array(n);
      let lift = false;
      for (let i = 0; i < n; i++) {
        const v = argument(fn, node.args[i], i, ctx);
        args[i] = v;
        if (!lift && typeof v === 'object' && v !== null && !fn.whole(i) && liftable(v)) lift = true;
      }
      return lift ? liftCall(fn.fn, args, fn.whole, ctx) : bounded(fn.fn(args, ctx));
    }
    default:
      return E.VALUE;
  }
}

// The value of a formula in its cell. A formula computed on the spot while another is being
// evaluated starts at its own top level, outside the other's array context.
export function evaluateCell(node, ctx) {
  const outer = arrayContext;
  arrayContext = false;
  try {
    return cellResult(evaluate(node, ctx), ctx);
  } finally {
    arrayContext = outer;
  }
}

// The value a formula leaves in its cell: a single scalar, an empty result counting as 0.
export function cellResult(v, ctx) {
  let s = scalar(v, ctx);
  if (s === null) return 0;
  if (typeof s === 'number' && !Number.isFinite(s)) return E.NUM;
  return s;
}
