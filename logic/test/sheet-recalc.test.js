import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Workbook } from '../src/sheet/workbook.js';
import { makeBook, valueAt, setCells } from './sheet-helpers.js';

// How many formulas one change of inputs evaluates.
function evaluationsOf(book, map, sheetId) {
  const before = book.evaluations;
  setCells(book, map, sheetId);
  return book.evaluations - before;
}

test('a change recalculates its dependents only, each once', () => {
  const book = makeBook({
    S: { A1: '1', B1: '=A1*2', C1: '=B1+1', D1: '=5*2', E1: '=SUM(A1:A100)', F1: '=B1+C1', G1: '=SUM(A:A)' },
  });
  const cases = [
    // change → evaluations, then values that must hold
    [{ A1: '3' }, 5, { B1: 6, C1: 7, F1: 13, E1: 3, G1: 3 }],
    [{ A50: '10' }, 2, { E1: 13, G1: 13, B1: 6 }],
    [{ A500: '1' }, 1, { E1: 13, G1: 14 }],
    [{ Z9: '1' }, 0, {}],
    [{ D1: '=A1' }, 1, { D1: 3 }],
  ];
  for (const [change, count, values] of cases) {
    assert.equal(evaluationsOf(book, change), count, JSON.stringify(change));
    for (const [a1, v] of Object.entries(values)) assert.equal(valueAt(book, a1), v, `${a1} after ${JSON.stringify(change)}`);
  }
});

test('a rewritten formula stops depending on what it no longer reads', () => {
  const book = makeBook({ S: { A1: '1', A2: '2', B1: '=A1', C1: '=SUM(A1:A2)' } });
  setCells(book, { B1: '=A2', C1: '=A2*3' });
  assert.equal(evaluationsOf(book, { A1: '5' }), 0);
  assert.equal(evaluationsOf(book, { A2: '4' }), 2);
  assert.deepEqual([valueAt(book, 'B1'), valueAt(book, 'C1')], [4, 12]);
  setCells(book, { B1: '' });
  assert.equal(book.cell('s1', 0, 1), undefined);
  assert.equal(evaluationsOf(book, { A2: '1' }), 1);
});

test('emptying a cell recalculates what read it', () => {
  const book = makeBook({ S: { A1: '4', B1: '=A1+1', C1: '=ISBLANK(A1)' } });
  setCells(book, { A1: '' });
  assert.deepEqual([valueAt(book, 'B1'), valueAt(book, 'C1')], [1, true]);
});

test('cycles give #CIRC!, the cells that read them get the error, and breaking the cycle recovers', () => {
  const book = makeBook({
    S: { A1: '=B1', B1: '=A1+1', C1: '=A1+1', D1: '=IFERROR(A1,"ok")', E1: '=E1+1', F2: '=SUM(F1:F3)', G1: '7' },
  });
  for (const a1 of ['A1', 'B1', 'C1', 'E1', 'F2']) assert.equal(valueAt(book, a1)?.error, '#CIRC!', a1);
  assert.equal(valueAt(book, 'D1'), 'ok');
  setCells(book, { B1: '=G1' });
  assert.deepEqual(['A1', 'B1', 'C1', 'D1'].map((a) => valueAt(book, a)), [7, 7, 8, 7]);
});

test('a chain of 100,000 formulas calculates without deep recursion and follows a change of its head', () => {
  const cells = [{ sheetId: 'c', row: 0, col: 0, input: '1', format: null }];
  for (let i = 1; i < 100000; i++) {
    const col = Math.floor(i / 10000);
    const row = i % 10000;
    const prev = row === 0 ? `${String.fromCharCode(64 + col)}10000` : `${String.fromCharCode(65 + col)}${row}`;
    cells.push({ sheetId: 'c', row, col, input: `=${prev}+1`, format: null });
  }
  const book = new Workbook();
  book.load([{ id: 'c', name: 'Chain' }], cells);
  assert.equal(book.cell('c', 9999, 9).value, 100000);
  book.set([{ sheetId: 'c', row: 0, col: 0, input: '=J10000', format: null }]);
  assert.equal(book.cell('c', 9999, 9).value.error, '#CIRC!');
  book.set([{ sheetId: 'c', row: 0, col: 0, input: '-5', format: null }]);
  assert.equal(book.cell('c', 9999, 9).value, 99994);
});

test('cached lookups and range numbers follow changes inside their ranges, also of formulas', () => {
  const table = {};
  for (let r = 1; r <= 200; r++) {
    table[`A${r}`] = `k${r}`;
    table[`B${r}`] = `=Z1*${r}`;
  }
  const book = makeBook({
    S: { ...table, Z1: '1', D1: '=VLOOKUP("k150",A1:B200,2,FALSE)', D2: '=SUM(B1:B200)', D3: '=MATCH("k7",A1:A200,0)', D4: '=SUM(B1:B200)/2' },
  });
  assert.deepEqual(['D1', 'D2', 'D3', 'D4'].map((a) => valueAt(book, a)), [150, 20100, 7, 10050]);
  setCells(book, { Z1: '2' });
  assert.deepEqual(['D1', 'D2', 'D4'].map((a) => valueAt(book, a)), [300, 40200, 20100]);
  setCells(book, { A150: 'moved', A7: 'k150', A3: 'k7' });
  assert.deepEqual(['D1', 'D3'].map((a) => valueAt(book, a)), [14, 3]);
});

test('OFFSET and INDIRECT follow the cells they reach at run time', () => {
  const book = makeBook({ S: { A1: '1', A2: '2', B1: '=OFFSET(A1,C1,0)', C1: '0', D1: '=INDIRECT("A"&(C1+1))*10' } });
  setCells(book, { C1: '1' });
  assert.deepEqual([valueAt(book, 'B1'), valueAt(book, 'D1')], [2, 20]);
  setCells(book, { A2: '5' });
  assert.deepEqual([valueAt(book, 'B1'), valueAt(book, 'D1')], [5, 50]);
});

test('formulas follow sheets being renamed, added and removed', () => {
  const book = makeBook({ Main: { A1: "='Data'!A1*2", A2: '=Later!A1', A3: "=SUM('Data'!A:A)" }, Data: { A1: '4', A2: '1' } });
  assert.deepEqual(['A1', 'A2', 'A3'].map((a) => valueAt(book, a)?.error ?? valueAt(book, a)), [8, '#REF!', 5]);
  book.setSheets([{ id: 's1', name: 'Main' }, { id: 's2', name: 'Renamed' }, { id: 's3', name: 'Later' }]);
  assert.deepEqual(['A1', 'A2', 'A3'].map((a) => valueAt(book, a)?.error ?? valueAt(book, a)), ['#REF!', 0, '#REF!']);
  book.set([{ sheetId: 's3', row: 0, col: 0, input: '9', format: null }]);
  assert.equal(valueAt(book, 'A2'), 9);
  book.setSheets([{ id: 's1', name: 'Main' }, { id: 's2', name: 'Data' }]);
  assert.deepEqual(['A1', 'A2', 'A3'].map((a) => valueAt(book, a)?.error ?? valueAt(book, a)), [8, '#REF!', 5]);
  assert.equal(book.cell('s3', 0, 0), undefined);
});

test('cells outside the sheet or of unknown sheets are ignored', () => {
  const book = makeBook({ S: { A1: '1' } });
  book.set([
    { sheetId: 's1', row: 10000, col: 0, input: '1', format: null },
    { sheetId: 's1', row: 0, col: 200, input: '1', format: null },
    { sheetId: 'nope', row: 0, col: 0, input: '1', format: null },
    { sheetId: 's1', row: 1.5, col: 0, input: '1', format: null },
    null,
  ]);
  assert.deepEqual(book.extent('s1'), { rows: 1, cols: 1 });
});

test('long sums anchored at a row follow every change of the column, errors included', () => {
  const cells = {};
  for (let r = 1; r <= 120; r++) {
    cells[`A${r}`] = String(r % 7);
    cells[`B${r}`] = `=SUM($A$1:A${r})`;
    cells[`C${r}`] = `=SUM(A${r}:A120)`;
  }
  const book = makeBook({ S: cells });
  const check = (label) => {
    const a = [];
    for (let r = 1; r <= 120; r++) a.push(valueAt(book, `A${r}`));
    const sumOf = (from, to) => {
      let s = 0;
      for (let i = from; i <= to; i++) {
        const v = a[i - 1];
        if (v && typeof v === 'object') return v.error;
        if (typeof v === 'number') s += v;
      }
      return s;
    };
    for (let r = 1; r <= 120; r++) {
      const b = valueAt(book, `B${r}`);
      const c = valueAt(book, `C${r}`);
      assert.equal(typeof b === 'object' ? b.error : b, sumOf(1, r), `${label}: B${r}`);
      assert.equal(typeof c === 'object' ? c.error : c, sumOf(r, 120), `${label}: C${r}`);
    }
  };
  check('loaded');
  const steps = [
    { A50: '=1/0' }, { A40: '=NA()' }, { A50: '3' }, { A40: '' }, { A10: 'text' },
    { A70: '=A1*100' }, { A1: '9' }, { A121: '5', A119: '-4' }, { A70: '' },
  ];
  for (const step of steps) {
    setCells(book, step);
    check(JSON.stringify(step));
  }
});

test('formulas whose inputs kept their values are not evaluated again', () => {
  const book = makeBook({
    S: { A1: '1', B1: '=A1>0', C1: '=IF(B1,"yes","no")', D1: '=C1&"!"', E1: '=FORMULATEXT(F1)', F1: '=1+1' },
  });
  // A1 changes, B1 stays TRUE: C1 and D1 keep their values without being evaluated.
  assert.equal(evaluationsOf(book, { A1: '5' }), 1);
  assert.equal(evaluationsOf(book, { A1: '-5' }), 3);
  assert.deepEqual([valueAt(book, 'C1'), valueAt(book, 'D1')], ['no', 'no!']);
  // A rewritten formula with the same value still reaches what reads its text.
  setCells(book, { F1: '=2' });
  assert.equal(valueAt(book, 'E1'), '=2');
});

test('formulas of one shape filled down and across read their own cells', () => {
  const cells = { A1: '100' };
  for (let r = 2; r <= 40; r++) {
    cells[`A${r}`] = String(r);
    cells[`B${r}`] = `=A${r}*2+$A$1+A$1+$A${r}+Other!A${r}`;
    cells[`C${r}`] = `=B${r}-A${r - 1}`;
    cells[`D${r}`] = '=A5';
  }
  const book = makeBook({ S: cells, Other: { A10: '1000' } });
  for (let r = 2; r <= 40; r++) {
    const b = r * 2 + 100 + 100 + r + (r === 10 ? 1000 : 0);
    assert.equal(valueAt(book, `B${r}`), b, `B${r}`);
    assert.equal(valueAt(book, `C${r}`), b - (r === 2 ? 100 : r - 1), `C${r}`);
    assert.equal(valueAt(book, `D${r}`), 5, `D${r}`);
  }
  setCells(book, { A7: '0' });
  assert.deepEqual([valueAt(book, 'B7'), valueAt(book, 'C8'), valueAt(book, 'C7')], [200, 224, 194]);
});

test('formulas that only look alike keep their own meaning', () => {
  const book = makeBook({
    S: {
      A1: '1', A2: '2', A3: '3',
      B1: '="A1"&A1', B2: '="A2"&A2',
      C1: "='A1'!A1", C2: "='A2'!A2",
      D1: '=LOG10(100)+A1', D2: '=LOG10(1000)+A2',
      E1: '=a1*10', E2: '=A2*10', E3: '=$A$1+A3',
    },
    A1: { A1: '100' },
    A2: { A2: '200' },
  });
  const expected = { B1: 'A11', B2: 'A22', C1: 100, C2: 200, D1: 3, D2: 5, E1: 10, E2: 20, E3: 4 };
  for (const [a1, v] of Object.entries(expected)) assert.equal(valueAt(book, a1), v, a1);
});
