import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeBook, valueAt, setCells } from './sheet-helpers.js';

// Whole rows and columns on an almost empty sheet: what they cost is what the filled cells
// cost, in calculating and in tracking who reads them, while counts of empty cells still see
// the full range.
test('whole rows and columns cost their filled cells and keep their results', () => {
  const formulas = {
    A1: '=AVERAGE(Data!1:1)',
    A2: '=SUM(Data!A:A)',
    A3: '=SUM(Data!A:C)',
    A4: '=COUNTA(Data!A:GR)',
    A5: '=COUNTBLANK(Data!1:1)',
    A6: '=COUNTBLANK(Data!A:C)',
    A7: '=SUM(Data!1:10000)',
    A8: '=MAX(Data!2:5)',
    A9: '=COUNTIF(Data!1:1,"")',
    A10: '=MATCH(4,Data!1:1,0)',
    A11: '=ROWS(Data!A:C)*COLUMNS(Data!1:3)',
  };
  // Rows 1 to 30 of the sheet each read a whole row of another sheet, and the next one too.
  for (let r = 12; r <= 30; r++) formulas[`A${r}`] = `=SUM(Data!${r}:${r})+SUM(Other!${r}:${r + 1})`;
  // The quickest of a few rounds counts, once the script is warm: other work on the machine
  // only slows some of them.
  let quickest = Infinity;
  for (let round = 0; round < 4; round++) {
    const started = Date.now();
    const book = makeBook({ Main: formulas, Data: { A1: '1', B1: '2', A2: '3', C5: 'x', Z1: '4' }, Other: { GR20: '7' } });
    const expected = { A1: 7 / 3, A2: 4, A3: 6, A4: 5, A5: 197, A6: 29996, A7: 10, A8: 3, A9: 197, A10: 26, A11: 2e6 };
    for (const [a1, v] of Object.entries(expected)) assert.equal(valueAt(book, a1), v, a1);
    assert.equal(valueAt(book, 'A19'), 7);
    assert.equal(valueAt(book, 'A20'), 7);

    // A change reaches every formula whose whole row or column holds it, and only those.
    setCells(book, { A1: '10', C1: '' }, 's2');
    assert.equal(valueAt(book, 'A1'), 16 / 3);
    assert.equal(valueAt(book, 'A2'), 13);
    assert.equal(valueAt(book, 'A5'), 197);
    setCells(book, { D1: 'y', GR1: '1' }, 's2');
    assert.deepEqual(['A4', 'A5', 'A6', 'A9'].map((a1) => valueAt(book, a1)), [7, 195, 29996, 195]);
    const before = book.evaluations;
    setCells(book, { GR19: '1' }, 's3');
    assert.equal(book.evaluations - before, 2);
    assert.deepEqual([valueAt(book, 'A18'), valueAt(book, 'A19'), valueAt(book, 'A20')], [1, 8, 7]);

    // Rewritten formulas leave the dependency tracking as they found it.
    setCells(book, Object.fromEntries(Object.keys(formulas).map((a1) => [a1, ''])));
    for (const { cols, wide } of book.graph.trees.values()) for (const tree of [...cols, wide]) assert.ok(!tree || tree.size === 0);
    setCells(book, { A1: '=SUM(Data!1:1)' });
    assert.equal(valueAt(book, 'A1'), 17);
    if (round > 0) quickest = Math.min(quickest, Date.now() - started);
  }
  // About 4 ms on a quiet machine; tracking a tree per column took 400 ms and more.
  assert.ok(quickest < 150, `took ${quickest} ms`);
});
