import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseDelimited, stringifyDelimited } from '../src/sheet/delimited.js';
import { call } from '../src/index.js';

const ask = (name, ...args) => JSON.parse(call(name, JSON.stringify(args)));

// text, delimiter, rows
const _parse = [
  ['', ',', []],
  ['a', ',', [['a']]],
  ['a,b,c', ',', [['a', 'b', 'c']]],
  ['a,b,', ',', [['a', 'b', '']]],
  [',', ',', [['', '']]],
  ['a\r\nb\nc\rd', ',', [['a'], ['b'], ['c'], ['d']]],
  ['a,b\r\n', ',', [['a', 'b']]],
  ['a\n\nb', ',', [['a'], [''], ['b']]],
  ['a\n\n', ',', [['a'], ['']]],
  ['"a,b","c""d"', ',', [['a,b', 'c"d']]],
  ['"line\r\nbreak",x', ',', [['line\r\nbreak', 'x']]],
  ['"",""', ',', [['', '']]],
  ['ab"c,d', ',', [['ab"c', 'd']]],
  ['"ab"c,d', ',', [['abc', 'd']]],
  ['"open', ',', [['open']]],
  ['a\tb,c\td', '\t', [['a', 'b,c', 'd']]],
  ['a;;b', ';;', [['a', 'b']]],
  ['\ufeffa,b', ',', [['a', 'b']]],
];

test('delimited text reads into rows of fields', () => {
  for (const [text, d, rows] of _parse) assert.deepEqual(parseDelimited(text, d), rows, JSON.stringify(text));
  assert.deepEqual(ask('sheetParseDelimited', 'x\ty\n', '\t'), [['x', 'y']]);
  assert.throws(() => parseDelimited('a', '"'), TypeError);
});

test('rows written as delimited text read back the same', () => {
  const _rows = [
    [['a', 'b'], ['c', 'd']],
    [['tab\there', 'quote"d', 'new\nline', 'cr\rline']],
    [['', 'x', ''], [''], ['y']],
    [['  spaced  ', '=SUM(A1:A2)', '"']],
  ];
  for (const d of ['\t', ',']) {
    for (const rows of _rows) assert.deepEqual(parseDelimited(stringifyDelimited(rows, d), d), rows, JSON.stringify([d, rows]));
  }
  assert.equal(stringifyDelimited([['a', 'b,c'], ['d"e', '']], ','), 'a,"b,c"\n"d""e",');
  assert.equal(ask('sheetStringifyDelimited', [['1', '2']], '\t'), '1\t2');
  assert.throws(() => stringifyDelimited('a', ','), TypeError);
});

test('chart ticks are round numbers covering the data', () => {
  // lo, hi, count, axis
  const _cases = [
    [0, 80, 5, { min: 0, max: 80, ticks: [0, 20, 40, 60, 80] }],
    [3, 97, 5, { min: 0, max: 100, ticks: [0, 20, 40, 60, 80, 100] }],
    [50, 80, 4, { min: 50, max: 80, ticks: [50, 60, 70, 80] }],
    [-20, 0, 4, { min: -20, max: 0, ticks: [-20, -15, -10, -5, 0] }],
    [0.1, 0.35, 5, { min: 0.1, max: 0.35, ticks: [0.1, 0.15, 0.2, 0.25, 0.3, 0.35] }],
    [80, 0, 5, { min: 0, max: 80, ticks: [0, 20, 40, 60, 80] }],
    [0, 0, 5, { min: 0, max: 1, ticks: [0, 0.2, 0.4, 0.6, 0.8, 1] }],
    [50, 50, 2, { min: 45, max: 55, ticks: [45, 50, 55] }],
  ];
  for (const [lo, hi, count, want] of _cases) assert.deepEqual(ask('sheetChartTicks', lo, hi, count), want, JSON.stringify([lo, hi, count]));
  assert.deepEqual(ask('sheetChartTicks', null, 5, 5), { min: 0, max: 1, ticks: [0, 1] });
  assert.deepEqual(ask('sheetChartTicks', 1, 1 + 1e-15, 4), { min: 0.9, max: 1.1, ticks: [0.9, 0.95, 1, 1.05, 1.1] });
  for (const [lo, hi] of [[-1e308, 1e308], [1e-300, 1e300]]) {
    const axis = ask('sheetChartTicks', lo, hi, 5);
    assert.ok(axis.ticks.length >= 2 && axis.ticks.every(Number.isFinite), JSON.stringify(axis));
  }
  const many = ask('sheetChartTicks', 0, 1e6, 1e9);
  assert.ok(many.ticks.length <= 51, 'the tick count is bounded');
});

const r = (r1, c1, r2, c2) => ({ r1, c1, r2, c2 });

test('merging: new areas replace what they overlap; frozen edges and one-cell areas refuse', () => {
  const current = [r(0, 0, 1, 1), r(5, 5, 6, 6)];
  assert.deepEqual(ask('sheetApplyMerges', current, { merge: [r(1, 1, 2, 3)] }, 0, 0), [r(5, 5, 6, 6), r(1, 1, 2, 3)]);
  assert.deepEqual(ask('sheetApplyMerges', current, { merge: [r(3, 0, 3, 2), r(4, 0, 4, 2)] }, 0, 0), [...current, r(3, 0, 3, 2), r(4, 0, 4, 2)]);
  // Corners given the wrong way round are put in order.
  assert.deepEqual(ask('sheetApplyMerges', [], { merge: [r(2, 2, 0, 0)] }, 0, 0), [r(0, 0, 2, 2)]);
  // One-cell areas are left out; nothing else to merge is a refusal.
  assert.deepEqual(ask('sheetApplyMerges', [], { merge: [r(0, 0, 0, 0), r(1, 0, 1, 1)] }, 0, 0), [r(1, 0, 1, 1)]);
  assert.equal(typeof ask('sheetApplyMerges', [], { merge: [r(0, 0, 0, 0)] }, 0, 0), 'string');
  assert.equal(typeof ask('sheetApplyMerges', [], { merge: [r(0, 0, 1, 1), r(1, 1, 2, 2)] }, 0, 0), 'string');
  assert.match(ask('sheetApplyMerges', [], { merge: [r(0, 0, 3, 0)] }, 2, 0), /A1:A4/);
  assert.match(ask('sheetApplyMerges', [], { merge: [r(0, 1, 0, 4)] }, 0, 3), /B1:E1/);
  assert.deepEqual(ask('sheetApplyMerges', [], { merge: [r(2, 0, 3, 0)] }, 2, 0), [r(2, 0, 3, 0)]);
  assert.throws(() => ask('sheetApplyMerges', [], { merge: [r(0, 0, 10000, 0)] }, 0, 0), TypeError);
  assert.throws(() => ask('sheetApplyMerges', [], {}, 0, 0), TypeError);
});

test('frozen panes that split a merge are a problem', () => {
  const merges = [r(0, 0, 0, 1), r(3, 2, 5, 2)];
  assert.equal(ask('sheetMergeProblem', merges, 0, 0), null);
  assert.equal(ask('sheetMergeProblem', merges, 1, 0), null);
  assert.match(ask('sheetMergeProblem', merges, 4, 0), /C4:C6/);
  assert.match(ask('sheetMergeProblem', merges, 0, 1), /A1:B1/);
  assert.equal(ask('sheetMergeProblem', merges, 6, 3), null);
  assert.equal(typeof ask('sheetMergeProblem', merges, -1, 0), 'string');
});
