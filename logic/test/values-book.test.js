import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { call, binary } from '../src/index.js';
import { strToU8 } from 'fflate';
import { loadFakeBook } from './values-fake-book.js';
import { setCurrentBook } from '../src/sheet/book.js';

const ask = (name, ...args) => JSON.parse(call(name, JSON.stringify(args)));

// Sheet s1: a small table with a header row.
//      A        B      C
//  1   Name     Score  Team
//  2   dora     7      red
//  3   Ann      12     blue
//  4   bob      (blank) red
//  5   Cid      TRUE   blue
//  6   eve      #N/A   green
//  7   Ann      12     (blank)
//  8   fay      abc    red
//  9   gus      -3     blue
const table = {
  A1: 'Name', B1: 'Score', C1: 'Team',
  A2: 'dora', B2: '7', C2: 'red',
  A3: 'Ann', B3: '12', C3: 'blue',
  A4: 'bob', C4: 'red',
  A5: 'Cid', B5: 'TRUE', C5: 'blue',
  A6: 'eve', B6: '#N/A', C6: 'green',
  A7: 'Ann', B7: '12',
  A8: 'fay', B8: 'abc', C8: 'red',
  A9: 'gus', B9: '-3', C9: 'blue',
};

beforeEach(() => {
  loadFakeBook([
    { id: 's1', name: 'Data', cells: table },
    { id: 's2', name: 'My Lists', cells: { A1: 'x', A2: 'y', A3: 'x', A5: '1,000', B1: 'far' } },
    {
      id: 's3',
      name: 'Chart',
      cells: {
        B1: 'North', C1: 'South',
        A2: 'Jan', B2: '10', C2: '4',
        A3: 'Feb', B3: '12', C3: 'n/a',
        A4: 'Mar', B4: '15', C4: '9',
      },
    },
  ]);
});

const rows = [1, 2, 3, 4, 5, 6, 7, 8];

test('sort order: numbers, texts, booleans, errors; blanks last either way; stable', () => {
  assert.deepEqual(ask('book.sortOrder', 's1', rows, [{ col: 1, desc: false }]), [8, 1, 2, 6, 7, 4, 5, 3]);
  assert.deepEqual(ask('book.sortOrder', 's1', rows, [{ col: 1, desc: true }]), [5, 4, 7, 2, 6, 1, 8, 3]);
  // Texts ignore case; equal names keep their order, or follow the second key.
  assert.deepEqual(ask('book.sortOrder', 's1', rows, [{ col: 0, desc: false }]), [2, 6, 3, 4, 1, 5, 7, 8]);
  assert.deepEqual(ask('book.sortOrder', 's1', [6, 2], [{ col: 0, desc: false }]), [6, 2]);
  assert.deepEqual(ask('book.sortOrder', 's1', rows, [{ col: 2, desc: false }, { col: 0, desc: true }]), [8, 4, 2, 5, 7, 1, 3, 6]);
  assert.deepEqual(ask('book.sortOrder', 's1', rows, []), rows);
  assert.throws(() => ask('book.sortOrder', 'nope', rows, []), /unknown sheet/);
});

test('filter: hidden values, conditions, and the value list of a column', () => {
  const range = { r1: 0, c1: 0, r2: 8, c2: 2 };
  const filter = (criteria) => ({ range, criteria });
  assert.deepEqual(ask('book.filterHidden', 's1', filter({})), []);
  assert.deepEqual(ask('book.filterHidden', 's1', filter({ 2: { hidden: ['red', ''] } })), [1, 3, 6, 7]);
  assert.deepEqual(ask('book.filterHidden', 's1', filter({ 1: { condition: { op: 'gt', a: '5' } } })), [3, 4, 5, 7, 8]);
  assert.deepEqual(ask('book.filterHidden', 's1', filter({ 0: { condition: { op: 'startsWith', a: 'a' } }, 2: { hidden: ['blue'] } })), [1, 2, 3, 4, 5, 7, 8]);
  // A condition without its operands, or with a word the filter does not know, hides nothing.
  assert.deepEqual(ask('book.filterHidden', 's1', filter({ 1: { condition: { op: 'gt' } } })), []);
  assert.deepEqual(ask('book.filterHidden', 's1', filter({ 1: { condition: { op: 'between', a: '1' } } })), []);
  assert.deepEqual(ask('book.filterHidden', 's1', filter({ 1: { condition: { op: 'empty' } } })), [1, 2, 4, 5, 6, 7, 8]);
  assert.deepEqual(ask('book.filterHidden', 's1', filter({ 1: { condition: { op: 'top', a: '1' } } })), []);
  // Rows typed under the recorded block belong to the filter.
  assert.deepEqual(ask('book.filterHidden', 's1', { range: { r1: 0, c1: 0, r2: 3, c2: 2 }, criteria: { 2: { hidden: ['blue'] } } }), [2, 4, 8]);

  assert.deepEqual(ask('book.filterValues', 's1', filter({}), 1), ['-3', '7', '12', 'abc', 'TRUE', '#N/A', '']);
  assert.deepEqual(ask('book.filterValues', 's1', filter({ 1: { hidden: ['7'] } }), 1), ['-3', '7', '12', 'abc', 'TRUE', '#N/A', '']);
  assert.deepEqual(ask('book.filterValues', 's1', filter({ 2: { hidden: ['red'] } }), 1), ['-3', '12', 'TRUE', '#N/A']);
  assert.throws(() => ask('book.filterHidden', 's1', { criteria: {} }), /range/);
});

test('list options of validations, in the order of the validations', () => {
  const v = (rule) => ({ range: { r1: 0, c1: 0, r2: 0, c2: 0 }, rule, reject: true });
  const got = ask('book.lists', 's1', [
    v({ kind: 'listRange', source: 'C2:C9' }),
    v({ kind: 'list', values: ['a', 'b'] }),
    v({ kind: 'listRange', source: "'My Lists'!A:A" }),
    v({ kind: 'listRange', source: 'my lists!$A$1:$B$9' }),
    v({ kind: 'listRange', source: 'Nowhere!A1:A3' }),
    v({ kind: 'listRange', source: 'not a range' }),
    v({ kind: 'number', op: 'gt', a: 1 }),
  ]);
  assert.deepEqual(got, [['red', 'blue', 'green'], ['a', 'b'], ['x', 'y', '1,000'], ['x', 'far', 'y', '1,000'], [], [], []]);
});

test('chart data by columns and by rows, with names and labels', () => {
  const chart = { range: 'A1:C4', seriesIn: 'columns', seriesNames: true, categoryLabels: true };
  assert.deepEqual(ask('book.chartData', 's3', chart), {
    categories: ['Jan', 'Feb', 'Mar'],
    series: [
      { name: 'North', values: [10, 12, 15] },
      { name: 'South', values: [4, null, 9] },
    ],
  });
  assert.deepEqual(ask('book.chartData', 's3', { ...chart, range: 'B2:C3', seriesNames: false, categoryLabels: false }), {
    categories: ['1', '2'],
    series: [
      { name: 'Series 1', values: [10, 12] },
      { name: 'Series 2', values: [4, null] },
    ],
  });
  assert.deepEqual(ask('book.chartData', 's3', { ...chart, range: 'A1:C4', seriesIn: 'rows' }), {
    categories: ['North', 'South'],
    series: [
      { name: 'Jan', values: [10, 4] },
      { name: 'Feb', values: [12, null] },
      { name: 'Mar', values: [15, 9] },
    ],
  });
  // A range past the data ends with the data.
  assert.equal(ask('book.chartData', 's3', { ...chart, range: 'A1:C50' }).categories.length, 3);
  assert.deepEqual(ask('book.chartData', 's3', { ...chart, range: 'bogus' }), { categories: [], series: [] });
});

test('chart data on bytes: the values as doubles, NaN for a gap, and the texts as JSON', () => {
  const parts = (sheetId, chart) => binary('book.chartData', strToU8(JSON.stringify([sheetId, chart])));
  const chart = { range: 'A1:C4', seriesIn: 'columns', seriesNames: true, categoryLabels: true };
  const [values, texts] = parts('s3', chart);
  assert.ok(values instanceof Float64Array);
  assert.deepEqual([...values], [10, 12, 15, 4, NaN, 9]);
  assert.deepEqual(JSON.parse(texts), { categories: ['Jan', 'Feb', 'Mar'], names: ['North', 'South'] });
  const [none, nothing] = parts('s3', { ...chart, range: 'bogus' });
  assert.equal(none.length, 0);
  assert.deepEqual(JSON.parse(nothing), { categories: [], names: [] });
  assert.throws(() => parts('nope', chart));
});

test('chart guess from a selection or the block around one cell', () => {
  assert.deepEqual(ask('book.chartGuess', 's3', { r1: 0, c1: 0, r2: 3, c2: 2 }), { range: 'A1:C4', type: 'column', seriesNames: true, categoryLabels: true });
  assert.deepEqual(ask('book.chartGuess', 's3', { r1: 2, c1: 1, r2: 2, c2: 1 }), {
    range: 'A1:C4', type: 'column', seriesNames: true, categoryLabels: true, sel: { r1: 0, c1: 0, r2: 3, c2: 2 },
  });
  assert.deepEqual(ask('book.chartGuess', 's3', { r1: 0, c1: 0, r2: 3, c2: 1 }), { range: 'A1:B4', type: 'pie', seriesNames: true, categoryLabels: true });
  assert.deepEqual(ask('book.chartGuess', 's3', { r1: 1, c1: 1, r2: 3, c2: 1 }), { range: 'B2:B4', type: 'column', seriesNames: false, categoryLabels: false });
  // A selection reaching past the data is cut to it.
  assert.deepEqual(ask('book.chartGuess', 's3', { r1: 1, c1: 1, r2: 99, c2: 9 }).sel, { r1: 1, c1: 1, r2: 3, c2: 2 });
  assert.throws(() => ask('book.chartGuess', 's3', { r1: 0 }), TypeError);
});

test('book queries without a loaded workbook fail', () => {
  setCurrentBook(null);
  assert.throws(() => ask('book.sortOrder', 's1', [1], []), /no workbook/);
});
