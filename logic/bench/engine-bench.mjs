// Timing of the workbook engine in Node: load and calculate 100,000 formulas, then recalculate
// after single input changes. Run: node bench/engine-bench.mjs (not part of the tests).
import { call } from '../src/index.js';
import { currentBook } from '../src/sheet/book.js';

function time(label, fn) {
  const t = performance.now();
  const r = fn();
  console.log(`${label}: ${(performance.now() - t).toFixed(1)} ms`);
  return r;
}

const col = (c) => {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
};
const cell = (sheetId, row, c, input) => ({ sheetId, row, col: c, input, format: null });

// 1. A chain of 100,000 formulas, each adding 1 to the one before (10 columns of 10,000 rows).
{
  const cells = [cell('c', 0, 0, '1')];
  for (let i = 1; i < 100000; i++) {
    const c = Math.floor(i / 10000);
    const r = i % 10000;
    const prev = r === 0 ? `${col(c - 1)}10000` : `${col(c)}${r}`;
    cells.push(cell('c', r, c, `=${prev}+1`));
  }
  const text = JSON.stringify(cells);
  time('chain of 100,000: load and calculate', () => call('book.load', JSON.stringify([[{ id: 'c', name: 'Chain' }], text, null])));
  console.log('  last cell:', call('book.read', JSON.stringify(['c', [[9999, 9]]])));
  time('chain: change the first cell (all 100,000 recalculate)', () => call('book.set', JSON.stringify([[cell('c', 0, 0, '5')]])));
  console.log('  last cell:', call('book.read', JSON.stringify(['c', [[9999, 9]]])));
  const before = currentBook().evaluations;
  time('chain: change one formula near the end', () => call('book.set', JSON.stringify([[cell('c', 9990, 9, '=J9990+2')]])));
  console.log('  evaluations:', currentBook().evaluations - before);
}

// 2. A mixed workbook: a data sheet of 10,000 rows and 100,000 formulas on two sheets: running
// sums, 100-row window sums, whole-column sums, exact VLOOKUPs, INDEX/MATCH, and a chain.
{
  const cells = [];
  for (let r = 0; r < 10000; r++) {
    cells.push(cell('d', r, 0, String(r % 97)));
    cells.push(cell('d', r, 1, `key${r}`));
    cells.push(cell('d', r, 2, String(r * 2)));
  }
  let n = 0;
  for (let r = 0; r < 10000; r++) {
    cells.push(cell('x', r, 0, `=SUM(Data!A${r + 1}:A${Math.min(r + 100, 10000)})`));
    cells.push(cell('x', r, 1, `=VLOOKUP("key${(r * 7) % 10000}",Data!$B$1:$C$10000,2,FALSE)`));
    cells.push(cell('x', r, 2, `=INDEX(Data!$C$1:$C$10000,MATCH("key${(r * 13) % 10000}",Data!$B$1:$B$10000,0))`));
    cells.push(cell('x', r, 3, r === 0 ? '=A1' : `=D${r}+A${r + 1}`));
    cells.push(cell('x', r, 4, `=IF(B${r + 1}>1000,B${r + 1}-C${r + 1},0)`));
    n += 5;
  }
  for (let r = 0; r < 10000; r++) {
    cells.push(cell('y', r, 0, `=Calc!A${r + 1}*2`));
    cells.push(cell('y', r, 1, `=SUMIF(Data!$A$1:$A$10000,"<"&MOD(ROW(),97))`.replace('SUMIF', r % 100 === 0 ? 'SUMIF' : 'ABS').replace(/ABS\(Data!\$A\$1:\$A\$10000,"<"&(.*)\)$/, 'ABS($1)')));
    cells.push(cell('y', r, 2, `=LEFT(Data!B${r + 1},3)&TEXT(Data!C${r + 1},"0000")`));
    cells.push(cell('y', r, 3, `=ROUND(AVERAGE(Data!A${r + 1}:C${r + 1}),2)`));
    cells.push(cell('y', r, 4, `=SUM(Data!A:A)-Calc!D${r + 1}`));
    n += 5;
  }
  const text = JSON.stringify(cells);
  console.log(`mixed: ${n} formulas, ${cells.length} cells`);
  time('mixed: load and calculate', () => call('book.load', JSON.stringify([[{ id: 'd', name: 'Data' }, { id: 'x', name: 'Calc' }, { id: 'y', name: 'More' }], text, null])));
  const book = currentBook();
  for (const [label, change] of [
    ['a number inside the window sums and whole-column sums', cell('d', 5000, 0, '7')],
    ['a value of the lookup table', cell('d', 4000, 2, '1')],
    ['a cell nothing reads', cell('d', 9000, 20, '1')],
    ['the head of the running chain', cell('d', 0, 0, '50')],
  ]) {
    const before = book.evaluations;
    time(`mixed: change ${label}`, () => call('book.set', JSON.stringify([[change]])));
    console.log('  evaluations:', book.evaluations - before);
  }
  time('mixed: view of a 32 x 32 block', () => call('book.view', JSON.stringify(['x', 0, 31, 0, 31, [], []])));
}

// 3. Running totals: 10,000 sums from the first row down to their own row.
{
  const cells = [];
  for (let r = 0; r < 10000; r++) {
    cells.push(cell('r', r, 0, String(r)));
    cells.push(cell('r', r, 1, `=SUM($A$1:A${r + 1})`));
  }
  time('running totals: load and calculate', () => call('book.load', JSON.stringify([[{ id: 'r', name: 'Run' }], JSON.stringify(cells), null])));
  time('running totals: change a number in the middle (5,000 totals recalculate)', () => call('book.set', JSON.stringify([[cell('r', 5000, 0, '1')]])));
  console.log('  last total:', call('book.read', JSON.stringify(['r', [[9999, 1]]])));
}
