// Charts: the categories and series a range holds, a first guess of a chart for a selection,
// and the value-axis scale.
import { nice, ticks } from 'd3-array';
import { parseRangeText, readRange, rangeText, MAX_ROWS, MAX_COLS } from './range-text.js';
import { isBlank } from './order.js';
import { sheetIdNamed, valueAt } from './sheet-data.js';

// The chart data of a range: with series in columns each column is a series and each row a
// category (in rows the other way round); the first row (column) may hold the series names and
// the first column (row) the category labels. Non-numbers plot as gaps (null).
export function chartData(book, sheetId, chart) {
  const empty = { categories: [], series: [] };
  const ref = parseRangeText(chart?.range);
  if (!ref) return empty;
  const sid = ref.sheet === undefined ? sheetId : sheetIdNamed(book, ref.sheet);
  if (sid === undefined) return empty;
  const extent = book.extent(sid);
  const r2 = Math.min(ref.r2, extent.rows - 1);
  const c2 = Math.min(ref.c2, extent.cols - 1);
  if (r2 < ref.r1 || c2 < ref.c1) return empty;
  const inRows = chart.seriesIn === 'rows';
  const nCat = inRows ? c2 - ref.c1 + 1 : r2 - ref.r1 + 1;
  const nSer = inRows ? r2 - ref.r1 + 1 : c2 - ref.c1 + 1;
  const pos = (i, j) => (inRows ? [ref.r1 + j, ref.c1 + i] : [ref.r1 + i, ref.c1 + j]);
  const text = (i, j) => book.text(sid, ...pos(i, j));
  const value = (i, j) => valueAt(book, sid, ...pos(i, j));
  const first = chart.seriesNames === true ? 1 : 0;
  const labels = chart.categoryLabels === true ? 1 : 0;
  const categories = [];
  for (let i = first; i < nCat; i++) categories.push(labels ? text(i, 0) : String(i - first + 1));
  const series = [];
  for (let j = labels; j < nSer; j++) {
    const name = first ? text(0, j) : '';
    const values = [];
    for (let i = first; i < nCat; i++) {
      const v = value(i, j);
      values.push(typeof v === 'number' && Number.isFinite(v) ? v : null);
    }
    series.push({ name: name || `Series ${j - labels + 1}`, values });
  }
  // Rows (columns) past the data add nothing but empty categories at the end.
  let n = categories.length;
  while (n > 0 && (labels ? categories[n - 1] === '' : true) && series.every((s) => s.values[n - 1] === null)) n--;
  categories.length = n;
  for (const s of series) s.values.length = n;
  return { categories, series };
}

// The chart data for the host without JSON for the numbers, which would cost most of the call on
// a long range: every series' values one after the other as doubles, NaN for a gap, and a JSON
// text of the categories and the series names.
export function chartDataParts(book, sheetId, chart) {
  const { categories, series } = chartData(book, sheetId, chart);
  const n = categories.length;
  const values = new Float64Array(series.length * n);
  series.forEach((s, j) => {
    for (let i = 0; i < n; i++) values[j * n + i] = s.values[i] === null ? NaN : s.values[i];
  });
  return [values, JSON.stringify({ categories, names: series.map((s) => s.name) })];
}

// The block of filled cells around a cell: grown one line at a time while a filled cell
// touches it, diagonally included.
function currentRegion(book, sheetId, row, col) {
  const filled = new Set();
  for (const [r, c, cell] of book.cells(sheetId)) if (cell && typeof cell.input === 'string' && cell.input !== '') filled.add(r * MAX_COLS + c);
  const any = (r1, r2, c1, c2) => {
    for (let r = Math.max(0, r1); r <= Math.min(MAX_ROWS - 1, r2); r++)
      for (let c = Math.max(0, c1); c <= Math.min(MAX_COLS - 1, c2); c++) if (filled.has(r * MAX_COLS + c)) return true;
    return false;
  };
  const g = { r1: row, c1: col, r2: row, c2: col };
  for (let grew = true, passes = 0; grew && passes < MAX_ROWS + MAX_COLS; passes++) {
    grew = false;
    if (g.r1 > 0 && any(g.r1 - 1, g.r1 - 1, g.c1 - 1, g.c2 + 1)) (g.r1--, (grew = true));
    if (g.r2 < MAX_ROWS - 1 && any(g.r2 + 1, g.r2 + 1, g.c1 - 1, g.c2 + 1)) (g.r2++, (grew = true));
    if (g.c1 > 0 && any(g.r1 - 1, g.r2 + 1, g.c1 - 1, g.c1 - 1)) (g.c1--, (grew = true));
    if (g.c2 < MAX_COLS - 1 && any(g.r1 - 1, g.r2 + 1, g.c2 + 1, g.c2 + 1)) (g.c2++, (grew = true));
  }
  return g;
}

function fullRangeText(r) {
  const t = rangeText(r);
  return t.includes(':') ? t : `${t}:${t}`;
}

// A first guess of a chart for a selection: a single cell stands for the block of data around
// it; a first row of texts over numbers holds series names, a first column holding texts the
// category labels; one short series of non-negative values reads as a pie, a long one as a
// line, everything else as columns.
export function chartGuess(book, sheetId, selection) {
  let sel = readRange(selection);
  if (!sel) throw new TypeError('the selection is not a range');
  const given = sel;
  if (sel.r1 === sel.r2 && sel.c1 === sel.c2) sel = currentRegion(book, sheetId, sel.r1, sel.c1);
  const { rows, cols } = book.extent(sheetId);
  sel = { ...sel, r2: Math.max(sel.r1, Math.min(sel.r2, rows - 1)), c2: Math.max(sel.c1, Math.min(sel.c2, cols - 1)) };
  const v = (r, c) => valueAt(book, sheetId, r, c);
  const nRows = sel.r2 - sel.r1 + 1;
  const nCols = sel.c2 - sel.c1 + 1;
  let header = false;
  if (nRows >= 2) {
    const top = [];
    for (let c = sel.c1; c <= sel.c2; c++) top.push(v(sel.r1, c));
    header = top.some((x) => typeof x === 'string' && x !== '') && top.every((x) => typeof x !== 'number');
  }
  let labels = false;
  if (nCols >= 2) {
    for (let r = sel.r1 + (header ? 1 : 0); r <= sel.r2 && !labels; r++) {
      const x = v(r, sel.c1);
      labels = !isBlank(x) && typeof x !== 'number';
    }
    if (!labels && header && isBlank(v(sel.r1, sel.c1))) labels = true;
  }
  const nSeries = nCols - (labels ? 1 : 0);
  const nCats = nRows - (header ? 1 : 0);
  let type = 'column';
  if (nCats > 12) type = 'line';
  else if (nSeries === 1 && labels && nCats >= 2 && nCats <= 6) {
    let ok = true;
    for (let r = sel.r1 + (header ? 1 : 0); r <= sel.r2 && ok; r++) {
      const x = v(r, sel.c2);
      ok = typeof x === 'number' && x >= 0;
    }
    if (ok) type = 'pie';
  }
  const out = { range: fullRangeText(sel), type, seriesNames: header, categoryLabels: labels };
  if (sel.r1 !== given.r1 || sel.c1 !== given.c1 || sel.r2 !== given.r2 || sel.c2 !== given.c2) out.sel = sel;
  return out;
}

// A value axis for data from `lo` to `hi`: a scale widened to round numbers and about `count`
// round ticks within it.
export function chartTicks(lo, hi, count) {
  if (typeof lo !== 'number' || typeof hi !== 'number' || !Number.isFinite(lo) || !Number.isFinite(hi)) return { min: 0, max: 1, ticks: [0, 1] };
  let a = Math.min(lo, hi);
  let b = Math.max(lo, hi);
  const n = Number.isFinite(count) ? Math.min(Math.max(Math.round(count), 2), 50) : 5;
  // A span too narrow for distinct doubles reads as one value.
  if (b - a <= Math.max(Math.abs(a), Math.abs(b)) * 1e-12) {
    if (a === 0 && b === 0) b = 1;
    else {
      const v = a;
      const pad = Math.abs(v) * 0.1;
      a = v - pad;
      b = v + pad;
    }
  }
  const [min, max] = nice(a, b, n);
  const t = ticks(min, max, n).filter(Number.isFinite);
  if (!Number.isFinite(min) || !Number.isFinite(max) || !t.length) return { min: a, max: b, ticks: [a, b] };
  return { min, max, ticks: t };
}
