// The workbook held by the engine: sheets, cells, formulas and their recalculation.
import { isError } from './values.js';
import { parseLiteral } from './literal.js';
import { displayText, effectiveFormat } from './format.js';
import { parseFormula } from './formula/parse.js';
import { evaluateCell, clock, E } from './formula/evaluate.js';
import { functions } from './formula/functions.js';
import { Graph } from './formula/graph.js';
import { ROWS, COLS, placeRef } from './formula/refs.js';

// Functions whose number is a date or a time, and functions whose number is a plain count or
// position whatever their arguments show.
const DATE_RESULTS = {
  DATE: 'date', TODAY: 'date', EDATE: 'date', EOMONTH: 'date', WORKDAY: 'date', DATEVALUE: 'date',
  NOW: 'datetime', TIME: 'time', TIMEVALUE: 'time',
};
const PLAIN_RESULTS = new Set([
  'COUNT', 'COUNTA', 'COUNTBLANK', 'COUNTIF', 'COUNTIFS', 'ROW', 'ROWS', 'COLUMN', 'COLUMNS', 'LEN', 'MATCH',
  'RANK', 'RANK.EQ', 'YEAR', 'MONTH', 'DAY', 'HOUR', 'MINUTE', 'SECOND', 'WEEKDAY', 'WEEKNUM', 'ISOWEEKNUM',
  'DAYS', 'DATEDIF', 'NETWORKDAYS', 'YEARFRAC', 'FIND', 'SEARCH', 'CODE', 'UNICODE', 'ERROR.TYPE', 'TYPE', 'N',
  'VALUE', 'INT', 'SIGN', 'CORREL',
]);
const NUMBER_FORMAT_KEYS = ['type', 'decimals', 'currency', 'thousands'];

function numberFormatOf(f) {
  const out = {};
  for (const k of NUMBER_FORMAT_KEYS) if (f[k] !== undefined) out[k] = f[k];
  return out;
}

// The formula of an input that does not parse.
const BROKEN = Object.freeze({ ast: Object.freeze({ t: 'e', v: E.NAME }), refs: [], calls: [], volatile: false });

const CLEAN = 0;
const PENDING = 1;
const BUSY = 2;
const MAX_DEPTH = 400;

export function isFormula(input) {
  return typeof input === 'string' && input.length > 1 && input.charCodeAt(0) === 61; // "="
}

class Cell {
  constructor(sheet, row, col) {
    this.sheet = sheet;
    this.row = row;
    this.col = col;
    this.input = '';
    this.format = null;
    this.implied = null; // the format a literal input implies (a typed 5% is a percentage)
    this.value = null;
    this.formula = null; // { ast, refs, calls, volatile } for a formula input, shared by shape
    this.linked = false; // its references are in the dependency graph
    this.state = CLEAN;
    this.waiting = 0;
    this.pass = 0;
    this.outStart = 0;
    this.outEnd = 0;
    this.ctx = null; // the evaluation context of its formula, made once
    this.needs = false; // during a recalculation: something it reads has changed
    this.changed = false; // its last evaluation changed its value
    this.forced = 0; // the recalculation in which its formula was written
  }
}

// Sums of a column from row r1 down, kept as they are read and cut back when a cell at or
// below r1 changes: a long SUM anchored at a fixed row (a running total, SUM($A$2:A500)) costs
// the rows it adds, not the whole range again. Summing in row order, as SUM does, keeps the
// result exactly what adding the cells one by one gives.
class RunningSum {
  constructor(sheet, r1, col) {
    this.sheet = sheet;
    this.r1 = r1;
    this.col = col;
    this.sums = [0];
    this.error = null; // the first error value met, at errorAt rows below r1
    this.errorAt = -1;
  }
  cut(row) {
    const k = row - this.r1;
    if (k < 0 || k >= this.sums.length - 1) return;
    this.sums.length = k + 1;
    if (this.errorAt >= k) {
      this.error = null;
      this.errorAt = -1;
    }
  }
  // The sum of rows r1 … r2 (or the first error among them).
  upTo(r2) {
    const n = r2 - this.r1 + 1;
    const sums = this.sums;
    const last = this.sheet.maxRow;
    while (sums.length <= n && (this.errorAt < 0 || this.errorAt >= sums.length)) {
      const k = sums.length - 1;
      const r = this.r1 + k;
      let add = 0;
      if (r <= last) {
        const v = this.sheet.cellValue(r, this.col);
        if (typeof v === 'number') add = v;
        else if (isError(v) && this.errorAt < 0) {
          this.error = v;
          this.errorAt = k;
        }
      }
      if (r > last) {
        // Nothing below the last filled row: the sum stays.
        const s = sums[k];
        while (sums.length <= n) sums.push(s);
        break;
      }
      sums.push(sums[k] + add);
    }
    if (this.errorAt >= 0 && this.errorAt < n) return this.error;
    return sums[n];
  }
}

class Sheet {
  constructor(book, id, name) {
    this.book = book;
    this.id = id;
    this.name = name;
    this.rows = [];
    this.maxRow = -1;
    this.gens = new Float64Array(COLS);
    this.lookups = null; // exact-match indexes of lookup ranges (fn-lookup.js)
    this.aggregates = null; // numbers of long ranges (lib.js)
    this.aggregateItems = 0;
    this.runs = null; // running sums per column
    this.version = 0; // counts writes of cells
    this.extentMemo = null;
  }
  rowCells(r) { return this.rows[r]; }
  lastRow() { return this.maxRow; }
  colGen(c) { return this.gens[c]; }
  // Marks a cell as changed (or about to change) for the caches over its column.
  touch(row, col) {
    this.gens[col] = ++clock.gen;
    const runs = this.runs && this.runs[col];
    if (runs && runs.byRow.size) for (const run of runs.byRow.values()) run.cut(row);
  }
  // The running sums of a column from a first row (see RunningSum), made when a sum starts at
  // that row a second time; undefined before, so that one-off ranges cost nothing to keep.
  runningSum(row, col) {
    if (!this.runs) this.runs = [];
    let runs = this.runs[col];
    if (!runs) this.runs[col] = runs = { byRow: new Map(), seen: new Set() };
    const run = runs.byRow.get(row);
    if (run) return run;
    if (!runs.seen.has(row)) {
      if (runs.seen.size >= 4096) runs.seen.clear();
      runs.seen.add(row);
      return undefined;
    }
    if (runs.byRow.size >= 64) runs.byRow.clear();
    const made = new RunningSum(this, row, col);
    runs.byRow.set(row, made);
    return made;
  }
  get(r, c) {
    const line = this.rows[r];
    return line === undefined ? undefined : line[c];
  }
  cellValue(r, c) {
    const line = this.rows[r];
    const cell = line === undefined ? undefined : line[c];
    if (cell === undefined) return null;
    if (cell.state !== CLEAN) return this.book.demand(cell);
    return cell.value;
  }
  put(cell) {
    let line = this.rows[cell.row];
    if (!line) this.rows[cell.row] = line = [];
    line[cell.col] = cell;
    if (cell.row > this.maxRow) this.maxRow = cell.row;
  }
  drop(cell) {
    const line = this.rows[cell.row];
    if (line) delete line[cell.col];
  }
  *eachCell() {
    for (let r = 0; r <= this.maxRow; r++) {
      const line = this.rows[r];
      if (!line) continue;
      for (const c in line) yield line[c];
    }
  }
}

export class Workbook {
  constructor() {
    this.sheets = []; // tab order
    this.byId = new Map();
    this.byName = new Map();
    this.graph = new Graph();
    this.functions = functions;
    this.volatile = new Set();
    this.shapes = new Map(); // formula trees shared by formulas of one shape (see parseFormula)
    this.evaluations = 0; // formula evaluations so far; lets tests see what a change recalculated
    this.pass = 0;
    this.depth = 0;
  }

  // ---- loading ----

  // sheets: [{ id, name }]; cells: [{ sheetId, row, col, input, format }].
  load(sheets, cells) {
    this.setSheetList(sheets);
    const formulas = [];
    for (const c of cells) {
      const cell = this.write(c);
      if (cell && cell.formula) formulas.push(cell);
    }
    for (const f of formulas) this.link(f);
    this.recalc([], formulas);
  }

  setSheetList(list) {
    const next = [];
    const byId = new Map();
    for (const s of Array.isArray(list) ? list : []) {
      if (!s || typeof s.id !== 'string' || byId.has(s.id)) continue;
      const sheet = this.byId.get(s.id) || new Sheet(this, s.id, '');
      sheet.name = typeof s.name === 'string' ? s.name : '';
      next.push(sheet);
      byId.set(s.id, sheet);
    }
    this.sheets = next;
    this.byId = byId;
    this.epoch = {};
    this.byName = new Map();
    for (const s of next) if (!this.byName.has(s.name.toLowerCase())) this.byName.set(s.name.toLowerCase(), s);
  }

  // Takes a new sheet list between loads: sheets may be added, renamed, reordered or removed.
  // Formulas name sheets, so every formula is linked and calculated again.
  setSheets(list) {
    const before = this.sheets.map((s) => `${s.id}\u0000${s.name}`).join('\u0001');
    this.setSheetList(list);
    const after = this.sheets.map((s) => `${s.id}\u0000${s.name}`).join('\u0001');
    if (before === after) return;
    clock.gen++;
    this.graph.clear();
    this.volatile.clear();
    this.shapes.clear();
    const formulas = [];
    for (const s of this.sheets) for (const c of s.eachCell()) if (c.formula) formulas.push(c);
    for (const f of formulas) this.link(f);
    this.recalc([], formulas);
  }

  // Stores one cell object without recalculating; answers the cell (undefined when emptied).
  write(c) {
    if (!c || typeof c !== 'object') return undefined;
    const sheet = this.byId.get(c.sheetId);
    const { row, col } = c;
    if (!sheet || !Number.isInteger(row) || !Number.isInteger(col) || row < 0 || col < 0 || row >= ROWS || col >= COLS) return undefined;
    const input = typeof c.input === 'string' ? c.input : '';
    const format = c.format && typeof c.format === 'object' && !Array.isArray(c.format) ? c.format : null;
    let cell = sheet.get(row, col);
    if (cell && cell.formula) this.unlink(cell);
    // A write may change what the cell shows even when its value stays: caches start over.
    sheet.touch(row, col);
    sheet.version++;
    if (input === '' && !format) {
      if (cell) {
        sheet.drop(cell);
        this.setValue(cell, null);
      }
      return undefined;
    }
    if (!cell) {
      cell = new Cell(sheet, row, col);
      sheet.put(cell);
    }
    cell.input = input;
    cell.format = format;
    cell.implied = null;
    if (isFormula(input)) {
      const parsed = parseFormula(input, row, col, this.shapes);
      if (parsed.error !== undefined) cell.formula = BROKEN;
      else {
        // Shared by every cell of the same shape: worked out once.
        if (parsed.volatile === undefined) parsed.volatile = parsed.calls.some((n) => functions.get(n)?.volatile);
        cell.formula = parsed;
      }
    } else {
      cell.formula = null;
      let lit;
      try {
        lit = parseLiteral(input);
      } catch {
        lit = { value: input };
      }
      cell.implied = lit.format || null;
      this.setValue(cell, lit.value === undefined ? null : lit.value);
    }
    return cell;
  }

  // The cells and ranges a formula cell reads, on sheets that exist.
  depsOf(cell) {
    const deps = [];
    for (const r of cell.formula.refs) {
      const at = placeRef(r, cell.row, cell.col);
      if (!at.valid) continue;
      const sheet = r.sheet === null ? cell.sheet : this.byName.get(r.sheet.toLowerCase());
      if (sheet) deps.push({ sheet, r1: at.r1, c1: at.c1, r2: at.r2, c2: at.c2 });
    }
    return deps;
  }

  link(cell) {
    this.graph.add(cell, this.depsOf(cell));
    cell.linked = true;
    if (cell.formula.volatile) this.volatile.add(cell);
  }

  unlink(cell) {
    if (cell.linked) this.graph.remove(cell, this.depsOf(cell));
    cell.linked = false;
    this.volatile.delete(cell);
  }

  setValue(cell, v) {
    if (cell.value === v) return;
    cell.value = v;
    cell.sheet.touch(cell.row, cell.col);
  }

  // ---- changes ----

  // Applies cell objects as "book.set" receives them and recalculates what they affect.
  set(cells) {
    const seeds = [];
    const formulas = [];
    for (const c of Array.isArray(cells) ? cells : []) {
      const sheet = c && this.byId.get(c.sheetId);
      const cell = this.write(c);
      if (cell && cell.formula) {
        this.link(cell);
        formulas.push(cell);
      } else if (sheet && Number.isInteger(c.row) && Number.isInteger(c.col)) {
        seeds.push([sheet, c.row, c.col]);
      }
    }
    for (const v of this.volatile) formulas.push(v);
    this.recalc(seeds, formulas);
  }

  // ---- recalculation ----

  // Evaluates the given formula cells and everything that depends on them or on the seed
  // positions, each once, precedents first. Cells caught in a cycle get #CIRC!.
  recalc(seeds, formulas) {
    const pass = ++this.pass;
    // Every formula to evaluate, in the order found, and for each the run of `edges` that lists
    // the formulas reading it.
    const list = [];
    const edges = [];
    this.affected(seeds, formulas, pass, list, edges);
    for (const x of list) {
      x.waiting = 0;
      x.state = PENDING;
      // Caches over this column no longer hold: the cell is about to change.
      x.sheet.touch(x.row, x.col);
    }
    for (let k = 0; k < edges.length; k++) edges[k].waiting++;
    const ready = [];
    for (const x of list) if (x.waiting === 0) ready.push(x);
    this.evaluateReady(ready, edges, pass);
    const left = [];
    for (const x of list) if (x.state === PENDING || x.waiting > 0) left.push(x);
    if (left.length) this.breakCycles(left, edges, pass);
  }

  // Fills `list` with the formulas to evaluate: the given ones, those reading a seed position,
  // and all that read those in turn; and `edges` with the readers of each, its run from
  // outStart to outEnd.
  affected(seeds, formulas, pass, list, edges) {
    const mark = (f) => {
      if (f.pass !== pass) {
        f.pass = pass;
        f.needs = false;
        list.push(f);
      }
    };
    const edge = (y) => {
      edges.push(y);
      mark(y);
    };
    // Formulas read a changed cell (`needs`) or wait to see whether what they read changed.
    const direct = (f) => {
      mark(f);
      f.needs = true;
    };
    for (const f of formulas) {
      direct(f);
      // A rewritten formula counts as changed even with an equal value: FORMULATEXT reads it.
      f.forced = pass;
    }
    for (const [sheet, r, c] of seeds) this.graph.forEachDependent(sheet, r, c, direct);
    for (let i = 0; i < list.length; i++) {
      const x = list[i];
      x.outStart = edges.length;
      this.graph.forEachDependent(x.sheet, x.row, x.col, edge);
      x.outEnd = edges.length;
    }
  }

  // Evaluates the formulas in `ready` and those that become ready as their precedents are done:
  // a formula whose precedents all kept their values keeps its own.
  evaluateReady(ready, edges, pass) {
    while (ready.length) {
      const x = ready.pop();
      if (x.state === PENDING) {
        if (x.needs) this.compute(x);
        else {
          // Nothing it reads has changed: it keeps its value, and its readers need not change.
          x.state = CLEAN;
          x.changed = false;
        }
      }
      const changed = x.changed || x.forced === pass;
      for (let k = x.outStart; k < x.outEnd; k++) {
        const y = edges[k];
        if (changed) y.needs = true;
        if (--y.waiting === 0) ready.push(y);
      }
    }
  }

  // The formulas left waiting once evaluation stops: those on a cycle get #CIRC!, what reads
  // them is evaluated, and any still waiting after that get #CIRC! too.
  breakCycles(left, edges, pass) {
    const ready = [];
    const cyclic = findCycles(left, edges);
    for (const x of cyclic) {
      x.state = CLEAN;
      this.setValue(x, E.CIRC);
    }
    for (const x of cyclic) {
      for (let k = x.outStart; k < x.outEnd; k++) {
        const y = edges[k];
        if (cyclic.has(y)) continue;
        y.needs = true;
        if (--y.waiting === 0) ready.push(y);
      }
    }
    this.evaluateReady(ready, edges, pass);
    for (const x of left) {
      if (x.state !== CLEAN) {
        x.state = CLEAN;
        this.setValue(x, E.CIRC);
      }
    }
  }

  compute(cell) {
    cell.state = BUSY;
    this.evaluations++;
    const ctx = cell.ctx || (cell.ctx = { book: this, sheet: cell.sheet, row: cell.row, col: cell.col });
    let v;
    try {
      v = evaluateCell(cell.formula.ast, ctx);
    } catch (e) {
      void e;
      v = E.VALUE;
    }
    cell.state = CLEAN;
    cell.changed = v !== cell.value;
    this.setValue(cell, v);
  }

  // The number format a formula result shows with when its cell sets none: a date for the date
  // functions, else the number format of the first cell the formula reads (so =A1+1 of a date
  // is a date and =SUM(B1:B9) of amounts an amount), followed through formulas that read
  // formulas for a few steps.
  inferFormat(cell) {
    let cur = cell;
    for (let depth = 0; depth < 16; depth++) {
      let ast = cur.formula.ast;
      while (ast.t === 'paren') ast = ast.a;
      if (ast.t === 'call') {
        if (DATE_RESULTS[ast.name]) return { type: DATE_RESULTS[ast.name] };
        if (PLAIN_RESULTS.has(ast.name)) return null;
      }
      if (ast.t === 'op' && ast.op === '-' && ast.a.t === 'ref' && ast.b.t === 'ref') return null;
      const ref = cur.formula.refs[0];
      const at = ref && placeRef(ref, cur.row, cur.col);
      if (!at || !at.valid) return null;
      const sheet = ref.sheet === null ? cur.sheet : this.sheetByName(ref.sheet);
      const src = sheet && sheet.get(at.r1, at.c1);
      if (!src || src === cell) return null;
      const f = src.format && src.format.type !== undefined ? src.format : src.formula ? null : src.implied;
      if (f) return typeof f.type === 'string' && f.type !== 'text' ? numberFormatOf(f) : null;
      if (!src.formula || typeof src.value !== 'number') return null;
      cur = src;
    }
    return null;
  }

  // A formula read before its turn (through OFFSET, INDIRECT and the like) is calculated on the
  // spot; one that is being calculated is part of a cycle.
  demand(cell) {
    if (cell.state === BUSY) return E.CIRC;
    if (this.depth >= MAX_DEPTH) return cell.value;
    this.depth++;
    try {
      this.compute(cell);
    } finally {
      this.depth--;
    }
    return cell.value;
  }

  // ---- queries ----

  sheetByName(name) {
    return this.byName.get(String(name).toLowerCase());
  }

  sheetIds() {
    return this.sheets.map((s) => s.id);
  }

  sheetName(id) {
    return this.byId.get(id)?.name;
  }

  sheetIdByName(name) {
    return this.sheetByName(name)?.id;
  }

  cell(sheetId, row, col) {
    return this.byId.get(sheetId)?.get(row, col);
  }

  // The format a cell displays with: its own, completed by what its literal input implied or,
  // for a formula, by what its result is inferred to be.
  displayFormat(cell) {
    if (cell.formula) {
      const inferred = typeof cell.value === 'number' && !(cell.format && cell.format.type !== undefined) ? this.inferFormat(cell) : null;
      return effectiveFormat(cell.format, inferred) ?? null;
    }
    return effectiveFormat(cell.format, cell.implied) ?? null;
  }

  text(sheetId, row, col) {
    const cell = this.cell(sheetId, row, col);
    return cell ? displayText(cell.value, this.displayFormat(cell)) : '';
  }

  *cells(sheetId) {
    const sheet = this.byId.get(sheetId);
    if (!sheet) return;
    for (const c of sheet.eachCell()) yield [c.row, c.col, c];
  }

  extent(sheetId) {
    const sheet = this.byId.get(sheetId);
    if (!sheet) return { rows: 0, cols: 0 };
    if (!sheet.extentMemo || sheet.extentMemo.version !== sheet.version) {
      let rows = 0;
      let cols = 0;
      for (const c of sheet.eachCell()) {
        if (c.input === '') continue;
        if (c.row + 1 > rows) rows = c.row + 1;
        if (c.col + 1 > cols) cols = c.col + 1;
      }
      sheet.extentMemo = { version: sheet.version, rows, cols };
    }
    return { rows: sheet.extentMemo.rows, cols: sheet.extentMemo.cols };
  }
}

// Cells on a cycle among the given ones (strongly connected groups of two or more, or a cell
// reading itself), found without recursion.
function findCycles(cells, edges) {
  const inSet = new Set(cells);
  const index = new Map();
  const low = new Map();
  const onStack = new Set();
  const stack = [];
  const cyclic = new Set();
  let counter = 0;
  for (const root of cells) {
    if (index.has(root)) continue;
    const work = [[root, 0]];
    index.set(root, counter); low.set(root, counter); counter++;
    stack.push(root); onStack.add(root);
    while (work.length) {
      const frame = work[work.length - 1];
      const [v] = frame;
      if (v.outStart + frame[1] < v.outEnd) {
        const w = edges[v.outStart + frame[1]++];
        if (!inSet.has(w)) continue;
        if (!index.has(w)) {
          index.set(w, counter); low.set(w, counter); counter++;
          stack.push(w); onStack.add(w);
          work.push([w, 0]);
        } else if (onStack.has(w)) {
          low.set(v, Math.min(low.get(v), index.get(w)));
        }
        continue;
      }
      work.pop();
      if (work.length) {
        const parent = work[work.length - 1][0];
        low.set(parent, Math.min(low.get(parent), low.get(v)));
      }
      if (low.get(v) === index.get(v)) {
        const group = [];
        let w;
        do {
          w = stack.pop();
          onStack.delete(w);
          group.push(w);
        } while (w !== v);
        let self = false;
        for (let k = v.outStart; k < v.outEnd && !self; k++) self = edges[k] === v;
        if (group.length > 1 || self) for (const g of group) cyclic.add(g);
      }
    }
  }
  return cyclic;
}

