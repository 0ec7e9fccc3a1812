import { test } from 'node:test';
import assert from 'node:assert/strict';
import { call } from '../src/index.js';

const run = (name, ...args) => JSON.parse(call(name, JSON.stringify(args)));

test('copying a formula moves its relative references and keeps absolute ones', () => {
  const cases = [
    // input, row offset, column offset → result
    ['=A1+$B$2+C$3+$D4', 1, 1, '=B2+$B$2+D$3+$D5'],
    ['=SUM(A1:B2)*2', 2, 0, '=SUM(A3:B4)*2'],
    ['=SUM(A1:B2)', -1, 0, '=SUM(#REF!)'],
    ['=A:A+1:1', 2, 3, '=D:D+3:3'],
    ['=$A:B', 0, 1, '=$A:C'],
    ["='My x'!A1+'It''s'!$A$1", 0, 1, "='My x'!B1+'It''s'!$A$1"],
    ['=GR1', 0, 1, '=#REF!'],
    ['=A10000', 1, 0, '=#REF!'],
    ['=A1', -1, 0, '=#REF!'],
    ['=B2', -1, -1, '=A1'],
    ['=IF(A1>0, "A1", A1 )', 1, 0, '=IF(A2>0, "A1", A2 )'],
    ['=a1+1', 1, 0, '=A2+1'],
    ['plain A1 text', 5, 5, 'plain A1 text'],
    ['=', 1, 1, '='],
    ['=SUM(A1', 1, 0, '=SUM(A2'],
  ];
  const out = run('sheetShiftFormulaMany', cases.map(([input, dr, dc]) => [input, dr, dc]));
  assert.deepEqual(out, cases.map((c) => c[3]));
});

test('inserting and deleting rows and columns rewrites references to the changed sheet', () => {
  const insertRows = { sheet: 'Sheet1', axis: 'row', at: 2, count: 2 }; // two rows before row 3
  const deleteRows = { sheet: 'Sheet1', axis: 'row', at: 2, count: -2 }; // rows 3 and 4 go
  const deleteCol = { sheet: 'Sheet1', axis: 'col', at: 1, count: -1 }; // column B goes
  const insertCol = { sheet: 'sheet1', axis: 'col', at: 0, count: 1 };
  const cases = [
    // input, the formula's cell is on the changed sheet, change → result
    ['=A1+A3+$A$5', true, insertRows, '=A1+A5+$A$7'],
    ['=SUM(A2:A4)+SUM(A3:A4)+SUM(A1:A2)', true, insertRows, '=SUM(A2:A6)+SUM(A5:A6)+SUM(A1:A2)'],
    ['=Sheet1!A3+Other!A3', true, insertRows, '=Sheet1!A5+Other!A3'],
    ['=A3+Sheet1!A3+SHEET1!A3', false, insertRows, '=A3+Sheet1!A5+SHEET1!A5'],
    ['=A:A+3:3', true, insertRows, '=A:A+5:5'],
    ['=A9999+SUM(A1:A10000)', true, insertRows, '=#REF!+SUM(A1:A10000)'],
    ['=A1+A3+A5', true, deleteRows, '=A1+#REF!+A3'],
    ['=SUM(A2:A4)+SUM(A3:A4)+SUM(A4:A9)+SUM(A5:A6)', true, deleteRows, '=SUM(A2:A2)+SUM(#REF!)+SUM(A3:A7)+SUM(A3:A4)'],
    ['=2:5', true, deleteRows, '=2:3'],
    ['=B1+SUM(A1:D1)+C:C+A1', true, deleteCol, '=#REF!+SUM(A1:C1)+B:B+A1'],
    ["='Sheet1'!A1+A1", false, insertCol, "='Sheet1'!B1+A1"],
    ['=1:1', true, insertCol, '=1:1'],
    ['text A1', true, insertRows, 'text A1'],
  ];
  const out = cases.map(([input, here, shift]) => run('sheetShiftStructureMany', [[input, here]], shift)[0]);
  assert.deepEqual(out, cases.map((c) => c[3]));
});

test('shift operations answer one text per entry, whatever the entries hold', () => {
  assert.deepEqual(run('sheetShiftFormulaMany', []), []);
  assert.deepEqual(run('sheetShiftFormulaMany', [['=A1', 1, 0], 5, [null, 1, 1]]), ['=A2', '', '']);
  assert.deepEqual(run('sheetShiftStructureMany', [['=A3', true], 'x'], { sheet: 'S', axis: 'row', at: 0, count: 1 }), ['=A4', '']);
  assert.deepEqual(run('sheetShiftStructureMany', [['=A3', true]], { sheet: 'S', axis: 'diagonal', at: 0, count: 1 }), ['=A3']);
  assert.deepEqual(run('sheetShiftStructureMany', [['=A3', true]], null), ['=A3']);
});
