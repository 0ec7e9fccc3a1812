import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeBook, valueAt, same } from './sheet-helpers.js';

// Functions that take one value, given a range or an array inside an array context (SUMPRODUCT,
// SUM, INDEX's array, operators in those), apply item by item.
const DATA = {
  A1: '1', A2: '2', A3: '3', A4: '4',
  B1: 'banana', B2: 'Mango', B3: 'cherry',
  C1: 'a', C2: 'b', C3: 'a', C4: 'c', C5: 'a',
  D1: '2024-01-15', D2: '2023-06-01', D3: '2024-12-31', D4: '2025-01-01',
  E1: '', E2: 'x', E3: '=1/0',
};

const IN_ARRAYS = [
  // formula → the value a spreadsheet program gives
  ['=SUMPRODUCT(--ISNUMBER(SEARCH("an",B1:B3)))', 2],
  ['=SUMPRODUCT(1/COUNTIF(C1:C5,C1:C5))', 3],
  ['=SUMPRODUCT(--(YEAR(D1:D4)=2024))', 2],
  ['=SUMPRODUCT(--(YEAR(D:D)=2024))', 2],
  ['=SUMPRODUCT(--(MONTH(D1:D4)=1))', 2],
  ['=SUMPRODUCT(--(WEEKDAY(D1:D4,2)<=2))', 2],
  ['=SUMPRODUCT(--(TEXT(D1:D4,"yyyy")="2024"))', 2],
  ['=SUMPRODUCT(--(LEFT(B1:B3)="b"))', 1],
  ['=SUMPRODUCT(--EXACT(C1:C5,"a"))', 3],
  ['=SUMPRODUCT(LEN(B1:B3))', 17],
  ['=SUMPRODUCT(--ISTEXT(A1:E1))', 2],
  ['=SUMPRODUCT(--ISBLANK(E1:E4))', 2],
  ['=SUMPRODUCT(--ISERROR(E1:E3))', 1],
  ['=SUMPRODUCT(--ISNUMBER(MATCH(C1:C5,{"a","c"},0)))', 4],
  ['=SUMPRODUCT(COUNTIFS(C1:C5,C1:C3))', 7],
  ['=SUMPRODUCT(--(VLOOKUP(A1:A3,A1:B3,2,FALSE)="Mango"))', 1],
  ['=SUM(IFERROR(A1:A3/(A1:A3-2),0))', 2],
  ['=SUM(IFNA(MATCH(C1:C5,{"a"},0),0))', 3],
  ['=SUM(IF(A1:A4>2,A1:A4,0))', 7],
  ['=SUM(IF(A1:A4>2,1))', 2],
  ['=SUM(IFS(A2:A4>3,10,A2:A4>1,1))', 12], ['=SUM(IFS(A1:A4>3,10,A1:A4>1,1))', '#N/A'],
  ['=SUM(CHOOSE({1,2},1,10))', 11],
  ['=SUMPRODUCT(SWITCH(C1:C5,"a",1,"b",10,0))', 13],
  ['=SUMPRODUCT((MOD(ROW(A1:A4),2)=0)*A1:A4)', 6],
  ['=SUM(COLUMN(A1:C1))', 6],
  ['=SUMPRODUCT(ROUND(A1:A4/3,0))', 3],
  ['=INDEX(ISNUMBER(SEARCH("an",B1:B3)),3)', false],
  ['=VLOOKUP("Mango",CHOOSE({1,2},B1:B3,A1:A3),2,FALSE)', 2],
  // shapes spread as operators spread them: a row against a column gives their product, an
  // array shorter than another is #N/A past its end
  ['=SUMPRODUCT(--EXACT({"a","b"},{"a";"b";"a"}))', 3],
  ['=INDEX(EXACT({"a","b","c"},{"a","b"}),1,2)', true],
  ['=INDEX(EXACT({"a","b","c"},{"a","b"}),1,3)', '#N/A'],
  ['=SUMPRODUCT(--ISNA(EXACT({"a","b","c"},{"a","b"})))', 1],
  ['=INDEX(LEFT(B1:B3,{1,2}),3,2)', 'ch'],
  ['=ROWS(LEFT(B1:B3,{1,2}))*COLUMNS(LEFT(B1:B3,{1,2}))', 6],
  ['=SUMPRODUCT(--(MID("abc",{1,2,3},1)="c"))', 1],
];

// At a formula's top level a range given for one value takes the cell in the formula's row
// (or column), and an array result shows its first item: [cell, formula, value].
const IN_CELLS = [
  ['H2', '=ISNUMBER(SEARCH("an",B1:B3))', true],
  ['H3', '=ISNUMBER(SEARCH("an",B1:B3))', false],
  ['H9', '=ISNUMBER(SEARCH("an",B1:B3))', false],
  ['H3', '=LEFT(B1:B3)', 'c'],
  ['H3', '=YEAR(D1:D4)', 2024],
  ['H2', '=ABS(A1:A4)', 2],
  ['H9', '=ABS(A1:A4)', '#VALUE!'],
  ['H9', '=LEFT({"xy","z"})', 'x'],
  ['H9', '=IF(A1:A4>1,"y","n")', 'n'],
  ['H2', '=IFERROR(A1:A4,0)', 2],
  ['H9', '=ROW(A3:A5)', 3],
  ['H9', '=COUNTIF(C1:C5,C1:C5)', 0],
  ['H3', '=COUNTIF(C1:C5,C1:C5)', 3],
  ['H9', '=CHOOSE({2,1},"p","q")', 'q'],
  ['H9', '=SUM(A1:A4)', 10],
];

test('functions given ranges or arrays where they take one value apply item by item in array contexts', () => {
  const cells = { ...DATA };
  IN_ARRAYS.forEach(([f], i) => { cells[`J${i + 1}`] = f; });
  const book = makeBook({ S: cells });
  const wrong = [];
  IN_ARRAYS.forEach(([f, expected], i) => {
    const actual = valueAt(book, `J${i + 1}`);
    if (!same(actual, expected)) wrong.push(`${f} gave ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
  });
  assert.deepEqual(wrong, []);
});

test('a plain cell formula takes the crossing cell of a range and the first item of an array', () => {
  const wrong = [];
  for (const [at, f, expected] of IN_CELLS) {
    const book = makeBook({ S: { ...DATA, [at]: f } });
    const actual = valueAt(book, at);
    if (!same(actual, expected)) wrong.push(`${f} in ${at} gave ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
  }
  assert.deepEqual(wrong, []);
});

test('a formula computed on the spot inside an array context still takes the crossing cell at its top level', () => {
  // C2 is read through INDIRECT while SUMPRODUCT lifts LEN over it.
  const book = makeBook({ S: { A1: 'a', A2: 'bbb', A3: 'cc', C1: '=1', C2: '=LEFT(A1:A3,5)', C3: '=1', E1: '=SUMPRODUCT(LEN(INDIRECT("C1:C3")))' } });
  assert.equal(valueAt(book, 'C2'), 'bbb');
  assert.equal(valueAt(book, 'E1'), 5);
});
