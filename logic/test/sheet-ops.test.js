import { test } from 'node:test';
import assert from 'node:assert/strict';
import { call } from '../src/index.js';
import { currentBook } from '../src/sheet/book.js';
import { cellsOf } from './sheet-helpers.js';

const run = (name, ...args) => JSON.parse(call(name, JSON.stringify(args)));

function load(sheets) {
  const list = Object.keys(sheets).map((name, i) => ({ id: `s${i + 1}`, name }));
  run('book.load', list, JSON.stringify(list.flatMap((s) => cellsOf(s.id, sheets[s.name]))), null);
}

test('book.load replaces the workbook; book.read answers value and text per position', () => {
  load({ One: { A1: '1', B2: '=A1/0', C3: 'text', D4: '=A1*2' }, Two: { A1: '=One!D4+1' } });
  assert.deepEqual(run('book.read', 's1', [[0, 0], [1, 1], [2, 2], [3, 3], [9, 9], 'bad', [1]]), [
    [1, '1'], ['#DIV/0!', '#DIV/0!'], ['text', 'text'], [2, '2'], [null, ''], [null, ''], [null, ''],
  ]);
  assert.deepEqual(run('book.read', 's2', [[0, 0]]), [[3, '3']]);
  assert.deepEqual(run('book.read', 's1', 'not a list'), []);
  load({ Other: { A1: 'x' } });
  assert.deepEqual(run('book.read', 's1', [[0, 0], [3, 3]]), [['x', 'x'], [null, '']]);
});

test('book.load takes the cells as one JSON text, also an empty one', () => {
  run('book.load', [{ id: 's1', name: 'S' }], '[]', null);
  assert.deepEqual(run('book.extent', 's1'), { rows: 0, cols: 0 });
  run('book.load', [{ id: 's1', name: 'S' }], JSON.stringify([{ sheetId: 's1', row: 4, col: 2, input: 'x', format: {} }]), null);
  assert.deepEqual(run('book.read', 's1', [[4, 2]]), [['x', 'x']]);
  assert.throws(() => call('book.load', JSON.stringify([[{ id: 's1', name: 'S' }], '[{', null])), SyntaxError);
});

test('book.extent is one past the last filled row and column; formatted empty cells do not count', () => {
  load({ S: { B3: '1', E2: 'x' } });
  run('book.set', [{ sheetId: 's1', row: 50, col: 50, input: '', format: { bold: true } }]);
  assert.deepEqual(run('book.extent', 's1'), { rows: 3, cols: 5 });
  assert.deepEqual(run('book.extent', 'missing'), { rows: 0, cols: 0 });
});

test('book.set writes, empties and formats cells and recalculates', () => {
  load({ S: { A1: '1', B1: '=A1+1' } });
  run('book.set', [
    { sheetId: 's1', row: 0, col: 0, input: '10', format: null },
    { sheetId: 's1', row: 5, col: 5, input: '', format: { fill: '#ffffff' } },
  ]);
  assert.deepEqual(run('book.read', 's1', [[0, 1]]), [[11, '11']]);
  assert.deepEqual(currentBook().cell('s1', 5, 5).format, { fill: '#ffffff' });
  run('book.set', [{ sheetId: 's1', row: 0, col: 0, input: '', format: null }]);
  assert.equal(currentBook().cell('s1', 0, 0), undefined);
  assert.deepEqual(run('book.read', 's1', [[0, 1]]), [[1, '1']]);
});

test('book.view reports text, kind and flags of the cells that show something in the block', () => {
  load({ S: { A1: '12', B1: 'word', C1: 'TRUE', D1: '=1/0', A2: '=A1*2', A40: 'far' } });
  run('book.set', [{ sheetId: 's1', row: 2, col: 2, input: '', format: { bold: true } }]);
  const validations = [{ range: { r1: 0, c1: 4, r2: 1, c2: 4 }, rule: { kind: 'list', values: ['a'] }, reject: true }];
  const view = run('book.view', 's1', 0, 31, 0, 31, [], validations);
  assert.deepEqual(view, [
    [0, 0, '12', 'n', null, 0], [0, 1, 'word', 's', null, 0], [0, 2, 'TRUE', 'b', null, 0],
    [0, 3, '#DIV/0!', 'e', null, 0], [0, 4, '', '', null, 1], [1, 0, '24', 'n', null, 0], [1, 4, '', '', null, 1],
  ]);
  assert.deepEqual(run('book.view', 'missing', 0, 31, 0, 31, [], []), []);
  assert.deepEqual(run('book.view', 's1', 0, 31, 0, 31, null, null).length, 5);
});

test('book.view styles: condition rules by priority, colour scales and data bars', () => {
  load({ S: { A1: '0', A2: '5', A3: '10', A4: 'x', B1: '3' } });
  const rules = [
    { range: { r1: 0, c1: 0, r2: 3, c2: 0 }, rule: { kind: 'cell', op: 'gt', a: '4', style: { bold: true, fill: '#ff0000' } } },
    { range: { r1: 0, c1: 0, r2: 3, c2: 0 }, rule: { kind: 'cell', op: 'gt', a: '1', style: { fill: '#00ff00', italic: true } } },
    { range: { r1: 0, c1: 0, r2: 3, c2: 0 }, rule: { kind: 'scale', min: '#000000', max: '#ffffff' } },
    { range: { r1: 0, c1: 1, r2: 0, c2: 1 }, rule: { kind: 'bar', color: '#0000ff' } },
  ];
  const view = run('book.view', 's1', 0, 3, 0, 1, rules, []);
  const styles = Object.fromEntries(view.map((e) => [`${e[0]},${e[1]}`, e[4]]));
  assert.deepEqual(styles['0,0'], { fill: '#000000' });
  assert.deepEqual(styles['1,0'], { fill: '#ff0000', bold: true, italic: true });
  assert.deepEqual(styles['2,0'], { fill: '#ff0000', bold: true, italic: true });
  assert.equal(styles['3,0'], null);
  assert.deepEqual(styles['0,1'], { bar: { pct: 1, color: '#0000ff' } });
  assert.deepEqual(run('book.view', 's1', 1, 1, 0, 0, [rules[2]], [])[0][4], { fill: '#808080' });
  // Rules judged against their whole range: the values of cells outside the block count.
  const top = [{ range: { r1: 0, c1: 0, r2: 2, c2: 0 }, rule: { kind: 'cell', op: 'top', a: '1', style: { bold: true } } }];
  assert.deepEqual(run('book.view', 's1', 0, 1, 0, 0, top, []).map((e) => e[4]), [null, null]);
  run('book.set', [{ sheetId: 's1', row: 2, col: 0, input: '1', format: null }]);
  assert.deepEqual(run('book.view', 's1', 0, 1, 0, 0, top, []).map((e) => e[4]), [null, { bold: true }]);
});

test('book.view marks values its validation refuses, judged with the list options', () => {
  load({ S: { A1: 'b', A2: 'z', A3: '', B1: 'a', B2: 'b', C1: '5', C2: '50' } });
  const validations = [
    { range: { r1: 0, c1: 0, r2: 2, c2: 0 }, rule: { kind: 'listRange', source: 'B1:B2' }, reject: true },
    { range: { r1: 0, c1: 2, r2: 1, c2: 2 }, rule: { kind: 'number', op: 'lt', a: 10 }, reject: false },
  ];
  const flags = () => run('book.view', 's1', 0, 2, 0, 2, [], validations).filter((e) => e[1] !== 1).map((e) => [e[0], e[1], e[5]]);
  assert.deepEqual(flags(), [[0, 0, 1], [0, 2, 0], [1, 0, 3], [1, 2, 2], [2, 0, 1]]);
  run('book.set', [{ sheetId: 's1', row: 0, col: 1, input: 'z', format: null }]);
  assert.deepEqual(flags(), [[0, 0, 1], [0, 2, 0], [1, 0, 1], [1, 2, 2], [2, 0, 1]]);
});

test('book.totals sums the numbers of a selection and counts its filled cells, hidden rows left out', () => {
  load({ S: { A1: '1', A2: '2', A3: 'x', A4: '4', B1: '=A1+A2', B5: '=1/0' } });
  assert.equal(run('book.totals', 's1', 0, 0, 4, 1, []), 'Sum: 10 · Average: 2.5 · Min: 1 · Max: 4 · Count: 6');
  assert.equal(run('book.totals', 's1', 0, 0, 4, 1, [0, 3]), 'Sum: 2 · Average: 2 · Min: 2 · Max: 2 · Count: 3');
  assert.equal(run('book.totals', 's1', 2, 0, 2, 0, []), 'Count: 1');
  assert.equal(run('book.totals', 's1', 10, 10, 20, 20, []), null);
  assert.equal(run('book.totals', 'missing', 0, 0, 1, 1, []), null);
});

test('book.find searches shown texts, and formulas too when asked, sheet by sheet and row by row', () => {
  load({ First: { B1: 'Apple pie', A2: 'apple', C1: '=UPPER("apple")', A3: '1000' }, Second: { A1: 'APPLE' } });
  const cases = [
    // sheets, text, match case, whole cell, formulas → hits
    [['s1', 's2'], 'apple', false, false, false, [['s1', 0, 1], ['s1', 0, 2], ['s1', 1, 0], ['s2', 0, 0]]],
    [['s2', 's1'], 'APPLE', true, false, false, [['s2', 0, 0], ['s1', 0, 2]]],
    [['s1'], 'APPLE', false, true, false, [['s1', 0, 2], ['s1', 1, 0]]],
    [['s1'], 'upper', false, false, true, [['s1', 0, 2]]],
    [['s1'], 'APPLE', true, true, true, [['s1', 0, 2]]],
    [['s1'], 'upper', false, false, false, []],
    [['s1'], '', false, false, false, []],
    [['missing', 's2'], 'ple', false, false, false, [['s2', 0, 0]]],
  ];
  for (const [ids, text, matchCase, whole, formulas, hits] of cases) {
    assert.deepEqual(run('book.find', ids, text, matchCase, whole, formulas), hits, `${text} ${matchCase} ${whole} ${formulas}`);
  }
});

test('book.replaced answers the new input, or null when the input is to stay', () => {
  const cases = [
    // input, find, replacement, match case, whole, formulas → result
    ['Apple apple', 'apple', 'pear', false, false, false, 'pear pear'],
    ['Apple apple', 'apple', 'pear', true, false, false, 'Apple pear'],
    ['apple', 'APPLE', 'pear', false, true, false, 'pear'],
    ['apple pie', 'apple', 'pear', false, true, false, null],
    ['=SUM(A1)', 'A1', 'B2', false, false, false, null],
    ['=SUM(A1)', 'A1', 'B2', false, false, true, '=SUM(B2)'],
    ['a.b.c', '.', '$&', false, false, false, 'a$&b$&c'],
    ['nothing', 'x', 'y', false, false, false, null],
    ['x', '', 'y', false, false, false, null],
  ];
  for (const [input, find, rep, mc, whole, formulas, expected] of cases) {
    assert.equal(run('book.replaced', input, find, rep, mc, whole, formulas), expected, `${input} ${find}`);
  }
});

test('sheetFunctions lists each function once with its signature and description, by name', () => {
  const list = run('sheetFunctions');
  assert.ok(list.length > 150);
  for (const entry of list) {
    assert.equal(entry.length, 3);
    assert.ok(entry.every((s) => typeof s === 'string' && s.length > 0), String(entry));
    assert.ok(entry[1].startsWith(`${entry[0]}(`), entry[1]);
  }
  const names = list.map((e) => e[0]);
  assert.deepEqual(names, [...new Set(names)].sort());
  for (const n of ['SUM', 'VLOOKUP', 'HLOOKUP', 'INDEX', 'MATCH', 'XLOOKUP', 'DATE', 'IFERROR', 'TEXT', 'ISBLANK']) assert.ok(names.includes(n), n);
});

test('operations on the workbook answer their fallbacks before any load', async () => {
  const { setCurrentBook } = await import('../src/sheet/book.js');
  setCurrentBook(null);
  assert.deepEqual(run('book.extent', 's1'), { rows: 0, cols: 0 });
  assert.deepEqual(run('book.read', 's1', [[0, 0]]), [[null, '']]);
  assert.deepEqual(run('book.view', 's1', 0, 31, 0, 31, [], []), []);
  assert.deepEqual(run('book.find', ['s1'], 'x', false, false, false), []);
  assert.equal(run('book.totals', 's1', 0, 0, 1, 1, []), null);
  assert.equal(run('book.set', [{ sheetId: 's1', row: 0, col: 0, input: '1', format: null }]), null);
});

test('formula results without a number format of their own show like what they compute from', () => {
  const date = { type: 'date' };
  const money = { type: 'currency', currency: 'EUR', decimals: 2, bold: true };
  run('book.load', [{ id: 's1', name: 'S' }], JSON.stringify([
    { sheetId: 's1', row: 0, col: 0, input: '46373', format: date },
    { sheetId: 's1', row: 1, col: 0, input: '46380', format: date },
    { sheetId: 's1', row: 0, col: 1, input: '12.5', format: money },
    ...[
      ['=A1+7', 2, 0], ['=A2-A1', 3, 0], ['=YEAR(A1)', 4, 0], ['=TODAY()', 5, 0], ['=NOW()', 6, 0],
      ['=SUM(B1:B2)*2', 2, 1], ['=B1>1', 3, 1], ['=B1', 4, 1],
    ].map(([input, row, col]) => ({ sheetId: 's1', row, col, input, format: null })),
    { sheetId: 's1', row: 5, col: 1, input: '=B1', format: { type: 'percent' } },
  ]), null);
  const book = currentBook();
  const shown = (row, col) => book.displayFormat(book.cell('s1', row, col));
  assert.deepEqual(shown(2, 0), { type: 'date' });
  assert.equal(shown(3, 0), null);
  assert.equal(shown(4, 0), null);
  assert.deepEqual(shown(5, 0), { type: 'date' });
  assert.deepEqual(shown(6, 0), { type: 'datetime' });
  assert.deepEqual(shown(2, 1), { type: 'currency', currency: 'EUR', decimals: 2 });
  assert.equal(shown(3, 1), null);
  assert.deepEqual(shown(5, 1), { type: 'percent' });
  run('book.set', [{ sheetId: 's1', row: 0, col: 1, input: '3', format: null }]);
  assert.equal(shown(4, 1), null);
});

test('sheet ids, sheet names, function names and criteria named like built-in members are plain names', () => {
  const names = ['__proto__', 'constructor', 'toString', 'hasOwnProperty'];
  const sheets = names.map((n) => ({ id: n, name: n }));
  const cells = names.flatMap((n, i) => cellsOf(n, {
    A1: String(i + 1), B1: n, A2: `='${names[(i + 1) % names.length]}'!A1*10`, A3: `=${n}(1)`, A4: `=INDIRECT("'${n}'!A1")`,
    A5: `=COUNTIF(B1,"${n}")+MATCH("${n}",B1:B1,0)`,
  }));
  run('book.load', sheets, JSON.stringify(cells), null);
  const read = (id) => run('book.read', id, [[0, 0], [1, 0], [2, 0], [3, 0], [4, 0]]).map(([v]) => v);
  assert.deepEqual(names.map(read), [[1, 20, '#NAME?', 1, 2], [2, 30, '#NAME?', 2, 2], [3, 40, '#NAME?', 3, 2], [4, 10, '#NAME?', 4, 2]]);
  // Swapping two names: each formula follows the name it wrote.
  run('book.setSheets', [{ id: '__proto__', name: 'constructor' }, { id: 'constructor', name: '__proto__' }]);
  assert.deepEqual(['__proto__', 'constructor'].map((id) => run('book.read', id, [[1, 0], [3, 0]]).map(([v]) => v)), [[10, 2], ['#REF!', 1]]);
  assert.deepEqual(run('book.filterHidden', '__proto__', JSON.parse('{"range":{"r1":0,"c1":0,"r2":4,"c2":1},"criteria":{"__proto__":{"hidden":["10"]}}}')), []);
  assert.equal({}.hidden, undefined);
});

test('book.currency sets the code that money cells without one show', () => {
  const cells = [
    { sheetId: 's1', row: 0, col: 0, input: '5', format: { type: 'currency' } },
    { sheetId: 's1', row: 1, col: 0, input: '5', format: { type: 'currency', currency: 'USD' } },
  ];
  run('book.load', [{ id: 's1', name: 'S' }], JSON.stringify(cells), null);
  try {
    run('book.currency', 'EUR');
    assert.deepEqual(run('book.read', 's1', [[0, 0], [1, 0]]).map(([, text]) => text), ['€5.00', '$5.00']);
    run('book.currency', 'not a code');
    assert.equal(run('book.read', 's1', [[0, 0]])[0][1], '€5.00');
  } finally {
    run('book.currency', 'USD');
  }
});
