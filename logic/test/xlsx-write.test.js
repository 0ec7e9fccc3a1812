import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { unzipSync, strFromU8 } from 'fflate';
import { call } from '../src/index.js';
import { setCurrentBook } from '../src/sheet/book.js';
import { err } from '../src/sheet/values.js';
import { writeXlsx, fileSheetNames, fileFormula } from '../src/sheet/xlsx/write.js';
import { numberFormat } from '../src/sheet/xlsx/styles.js';
import { readXlsx } from '../src/sheet/xlsx/read.js';
import { makeBook } from './sheet-helpers.js';

// A stand-in for the loaded workbook with the accessors of book.js that writing uses, built
// from { sheetId: { name, cells: [[row, col, input, value, format?], ...] } }.
function fakeBook(spec) {
  const sheets = new Map(Object.entries(spec));
  return {
    sheetIds: () => [...sheets.keys()],
    sheetName: (id) => sheets.get(id)?.name,
    cells: (id) => (sheets.get(id)?.cells ?? []).map(([row, col, input, value, format]) => [row, col, { input, format: format ?? null, value }]),
  };
}

const layout = (id, name, extra = {}) => ({ id, name, merges: [], colWidths: {}, frozenRows: 0, frozenCols: 0, ...extra });

function parts(bytes) {
  const files = unzipSync(bytes);
  return Object.fromEntries(Object.entries(files).map(([name, data]) => [name, strFromU8(data)]));
}

const awkward = 'a < b & "c" > d\u0001 _x0041_ \ttab\r\nline 😀 ';

const book = fakeBook({
  s1: {
    name: 'Main',
    cells: [
      [0, 0, 'Label', 'Label'],
      [0, 1, '12.5', 12.5],
      [0, 2, '-0', -0],
      [0, 3, '1e21', 1e21],
      [0, 4, '0.0000001', 1e-7],
      [1, 0, awkward, awkward],
      [1, 1, 'TRUE', true],
      [1, 2, 'false', false],
      [1, 3, '#N/A', err('#N/A')],
      [1, 4, '#CIRC!', err('#CIRC!')],
      [2, 0, '=B1*2', 25],
      [2, 1, '=A1&"!"', 'Label!'],
      [2, 2, '=A1=A1', true],
      [2, 3, '=1/0', err('#DIV/0!')],
      [2, 4, '=C3', err('#CIRC!')],
      [2, 5, '=Z99', null],
      [2, 6, '=LN(0)', -Infinity],
      [2, 7, '=SUM(1,', err('#ERROR!')],
      [3, 0, '', null, { fill: '#ff0000' }],
      [3, 1, "'007", '007'],
      [9999, 199, 'corner', 'corner'],
    ],
  },
  s2: { name: 'Second', cells: [[0, 0, '=Main!B1+1', 13.5]] },
});

test('what the workbook holds reads back from the written file: values, and formulas as their results', () => {
  const sheets = readXlsx(writeXlsx(book, [layout('s1', 'Main'), layout('s2', 'Second')]));
  assert.deepEqual(sheets.map((s) => s.name), ['Main', 'Second']);
  const rows = sheets[0].rows;
  assert.deepEqual(rows[0], ['Label', 12.5, 0, 1e21, 1e-7]);
  assert.deepEqual(rows[1], [awkward, true, false, '#N/A', '#CIRC!']);
  // A formula keeps its value; one whose error no file can hold, or with no value, keeps none.
  assert.deepEqual(rows[2], [25, 'Label!', true, '#DIV/0!', null, null, '#NUM!', '=SUM(1,']);
  assert.deepEqual(rows[3], [null, '007']);
  assert.equal(rows[9999][199], 'corner');
  assert.deepEqual(sheets[1].rows, [[13.5]]);
});

test('formulas are written as files spell them, and empty formatted cells keep their format', () => {
  const xml = parts(writeXlsx(book, [layout('s1', 'Main')]))['xl/worksheets/sheet1.xml'];
  assert.match(xml, /<c r="A3"><f>B1\*2<\/f><v>25<\/v><\/c>/);
  assert.match(xml, /<c r="B3" t="str"><f>A1&amp;&quot;!&quot;<\/f><v>Label!<\/v><\/c>/);
  assert.match(xml, /<c r="E3"><f>C3<\/f><\/c>/);
  assert.match(xml, /<c r="A4" s="\d+"\/>/);
  assert.match(xml, /<dimension ref="A1:GR10000"\/>/);
});

test('newer functions get the prefix files use, and names stay as they were elsewhere', () => {
  const cases_data = [
    ['concat(A1,B1)+xlookup(1,A:A,B:B)', '_xlfn.CONCAT(A1,B1)+_xlfn.XLOOKUP(1,A:A,B:B)'],
    ['SUM(FILTER(A1:A9,B1:B9>0))+sort(C1:C3)', 'SUM(_xlfn._xlws.FILTER(A1:A9,B1:B9>0))+_xlfn._xlws.SORT(C1:C3)'],
    ['_xlfn.IFS(A1,1) & "concat(" & ifna(A1,0)', '_xlfn.IFS(A1,1) & "concat(" & _xlfn.IFNA(A1,0)'],
    ['vlookup(A1, Data!A:B, 2, FALSE)', 'VLOOKUP(A1, Data!A:B, 2, FALSE)'],
    ['SUM(A1:B2', null],
    ['1+', null],
  ];
  for (const [input, expected] of cases_data) assert.equal(fileFormula(input, null), expected, input);
});

test('sheet names become names files accept; formulas follow renamed sheets, and missing sheets become #REF!', () => {
  const long = 'A very long sheet name that goes on';
  const cases_data = [
    [['Q1/Q2', 'a:b*c?[d]\\e'], ['Q1 Q2', 'a b c  d  e']],
    [[long, long], [long.slice(0, 31), long.slice(0, 27) + ' (2)']],
    [['Data', 'data', 'DATA'], ['Data', 'data (2)', 'DATA (3)']],
    [['', '   ', "''quoted'"], ['Sheet1', 'Sheet2', 'quoted']],
    [['History', 'Plain'], ['History (2)', 'Plain']],
    [['x'.repeat(30) + '😀'], ['x'.repeat(30)]],
  ];
  for (const [names, expected] of cases_data) assert.deepEqual(fileSheetNames(names).names, expected, names.join('|'));

  const { sheets } = fileSheetNames(['Q1/Q2', 'Other', "It's", 'Z']);
  const formulas_data = [
    ["SUM('Q1/Q2'!A1:B2)+'q1/q2'!C3", "SUM('Q1 Q2'!A1:B2)+'Q1 Q2'!C3"],
    ["Other!A1+'It''s'!B2+\"'Q1/Q2'!A1\"", "Other!A1+'It''s'!B2+\"'Q1/Q2'!A1\""],
    ['SUM(Other:Z!A1)+Gone!A1+SUM(Gone!A:A)+Other!1:1', 'SUM(Other:Z!A1)+#REF!+SUM(#REF!)+Other!1:1'],
    ["'[Book.xlsx]Other'!A1+SUM('Q1/Q2:Z'!B1)", "#REF!+SUM('Q1 Q2:Z'!B1)"],
  ];
  for (const [input, expected] of formulas_data) assert.equal(fileFormula(input, sheets), expected, input);

  const renamedBook = fakeBook({ a: { name: 'In/Out', cells: [[0, 0, '1', 1]] }, b: { name: 'Sum', cells: [[0, 0, "='In/Out'!A1*2", 2]] } });
  const files = parts(writeXlsx(renamedBook, [layout('a', 'In/Out'), layout('b', 'Sum')]));
  assert.match(files['xl/workbook.xml'], /<sheet name="In Out" sheetId="1" r:id="rId1"\/><sheet name="Sum"/);
  assert.match(files['xl/worksheets/sheet2.xml'], /<f>'In Out'!A1\*2<\/f>/);
});

test('merges, column widths and frozen panes are part of each sheet', () => {
  const sheets = [
    layout('s1', 'Main', {
      merges: [
        { r1: 0, c1: 0, r2: 1, c2: 2 },
        { r1: 5, c1: 3, r2: 4, c2: 1 }, // corners given the wrong way round
        { r1: 1, c1: 1, r2: 3, c2: 3 }, // overlaps the first
        { r1: 7, c1: 7, r2: 7, c2: 7 }, // a single cell
        { r1: 'x', c1: 0, r2: 1, c2: 1 },
      ],
      colWidths: { 0: 150, 27: 64, x: 80, 3: 'wide' },
      frozenRows: 2,
      frozenCols: 1,
    }),
    layout('s2', 'Second', { frozenRows: 3 }),
    layout('missing', 'Nowhere', { frozenCols: 2 }),
  ];
  const files = parts(writeXlsx(book, sheets));
  const [one, two, three] = [1, 2, 3].map((n) => files[`xl/worksheets/sheet${n}.xml`]);
  assert.match(one, /<mergeCells count="2"><mergeCell ref="A1:C2"\/><mergeCell ref="B5:D6"\/><\/mergeCells>/);
  assert.match(one, /<cols><col min="1" max="1" width="21.4296875" customWidth="1"\/><col min="28" max="28" width="9.14453125" customWidth="1"\/><\/cols>/);
  assert.match(one, /<pane xSplit="1" ySplit="2" topLeftCell="B3" activePane="bottomRight" state="frozen"\/>/);
  assert.match(one, /tabSelected="1"/);
  assert.match(two, /<pane ySplit="3" topLeftCell="A4" activePane="bottomLeft" state="frozen"\/>/);
  assert.doesNotMatch(two, /tabSelected|<mergeCells|<cols>/);
  assert.match(three, /<pane xSplit="2" topLeftCell="C1" activePane="topRight" state="frozen"\/>/);
  assert.match(three, /<sheetData\/>/);
});

test('number types become number format codes', () => {
  const cases_data = [
    [{ type: 'number' }, '#,##0.00'],
    [{ type: 'number', decimals: 0, thousands: false }, '0'],
    [{ type: 'percent' }, '0%'],
    [{ type: 'percent', decimals: 1 }, '0.0%'],
    [{ type: 'scientific', decimals: 3 }, '0.000E+00'],
    [{ type: 'currency', currency: 'EUR' }, '"€"#,##0.00'],
    [{ type: 'currency', currency: 'CHF', decimals: 0, thousands: false }, '"CHF "0'],
    [{ type: 'currency', currency: 'not a code' }, '"not a code "#,##0.00'],
    [{ type: 'accounting', currency: 'USD', decimals: 1 }, '_("$"* #,##0.0_);_("$"* \\(#,##0.0\\);_("$"* "-"?_);_(@_)'],
    [{ type: 'date' }, 'yyyy-mm-dd'],
    [{ type: 'time' }, 'hh:mm'],
    [{ type: 'datetime' }, 'yyyy-mm-dd hh:mm'],
    [{ type: 'text' }, '@'],
    [{ bold: true }, null],
    [{ type: 'something else' }, null],
  ];
  for (const [format, code] of cases_data) assert.equal(numberFormat(format), code, JSON.stringify(format));
});

test('each distinct format is one cell style with its font, fill, border and alignment', () => {
  const bold = { bold: true, italic: true, size: 18, color: '#336699', font: 'code', fill: '#ffee00', align: 'center', valign: 'middle', wrap: 'wrap' };
  const styled = fakeBook({
    s: {
      name: 'S',
      cells: [
        [0, 0, 'a', 'a', bold],
        [0, 1, 'b', 'b', { ...bold }],
        [0, 2, '1', 1, { type: 'percent', borders: { t: { style: 'dashed', color: '#ff0000' }, l: { style: 'weird', color: 'red' } }, indent: 2 }],
        [0, 3, 'x', 'x', {}],
        [0, 4, 'y', 'y', { fill: 'Green' }],
        [0, 5, 'z', 'z', { fill: 'no such fill', color: '#abc' }],
      ],
    },
  });
  const files = parts(writeXlsx(styled, [layout('s', 'S')]));
  const sheet = files['xl/worksheets/sheet1.xml'];
  const styles = files['xl/styles.xml'];
  assert.match(sheet, /<c r="A1" s="1" t="s">.*<c r="B1" s="1" t="s">.*<c r="C1" s="2"><v>1<\/v>.*<c r="D1" t="s">/);
  assert.match(styles, /<font><b\/><i\/><sz val="18"\/><color rgb="FF336699"\/><name val="Consolas"\/><family val="2"\/><\/font>/);
  assert.match(styles, /<fill><patternFill patternType="solid"><fgColor rgb="FFFFEE00"\/>/);
  assert.match(styles, /<border><left style="thin"><color rgb="FF000000"\/><\/left><right\/><top style="dashed"><color rgb="FFFF0000"\/><\/top><bottom\/><diagonal\/><\/border>/);
  assert.match(styles, /<alignment horizontal="center" vertical="center" wrapText="1"\/>/);
  assert.match(styles, /<numFmt numFmtId="164" formatCode="0%"\/>/);
  assert.match(styles, /<xf numFmtId="164" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1" applyAlignment="1"><alignment horizontal="left" indent="2"\/><\/xf>/);
  assert.match(styles, /<fill><patternFill patternType="solid"><fgColor rgb="FFD3F9D8"\/>/);
  assert.match(styles, /<font><sz val="11"\/><color rgb="FFAABBCC"\/>/);
  assert.match(styles, /<fills count="4">/);
  assert.match(styles, /<cellXfs count="5">/);
});

// The number format code of a written cell ('General' when it has none).
function formatOf(files, ref) {
  const style = new RegExp(`<c r="${ref}"(?: s="(\\d+)")?`).exec(files['xl/worksheets/sheet1.xml'])?.[1] ?? '0';
  const xfs = /<cellXfs[^>]*>(.*)<\/cellXfs>/.exec(files['xl/styles.xml'])[1].match(/<xf [^>]*>/g);
  const id = /numFmtId="(\d+)"/.exec(xfs[Number(style)])[1];
  if (id === '0') return 'General';
  if (id === '49') return '@';
  return new RegExp(`<numFmt numFmtId="${id}" formatCode="([^"]*)"`).exec(files['xl/styles.xml'])[1].replace(/&quot;/g, '"');
}

test('a typed date, percentage or amount is written with the format it implies, unless the cell has its own', () => {
  const typed = fakeBook({
    s: {
      name: 'S',
      cells: [
        [0, 0, '2026-12-17', 46373],
        [0, 1, '12.5%', 0.125],
        [0, 2, '€5', 5],
        [0, 3, '42', 42],
        [0, 4, '2026-12-17', 46373, { type: 'number', decimals: 0 }],
        [0, 5, '=A1+1', 46374],
      ],
    },
  });
  const files = parts(writeXlsx(typed, [layout('s', 'S')]));
  const formats_data = [
    ['A1', 'yyyy-mm-dd'],
    ['B1', '0.0%'],
    ['C1', '"€"#,##0'],
    ['D1', 'General'],
    ['E1', '#,##0'],
    ['F1', 'General'],
  ];
  for (const [ref, code] of formats_data) assert.equal(formatOf(files, ref), code, ref);
});

test('a formula whose result shows as a date or time is written with that format and reads back as the same number', () => {
  const book = makeBook({
    S: {
      A1: '2026-12-17', A2: '5', A3: '=DATE(2024,1,2)', A4: '=A1+1', A5: '=TODAY()', A6: '=NOW()', A7: '=TIME(6,30,0)',
      A8: '=A2*2', A9: '=A4-A1', A10: '=YEAR(A1)', A11: '=A3+1',
    },
  });
  book.set([{ sheetId: 's1', row: 11, col: 0, input: '=A1', format: { type: 'number', decimals: 0 } }]);
  const bytes = writeXlsx(book, [layout('s1', 'S')]);
  const files = parts(bytes);
  const formats = [
    ['A3', 'yyyy-mm-dd'], ['A4', 'yyyy-mm-dd'], ['A5', 'yyyy-mm-dd'], ['A6', 'yyyy-mm-dd hh:mm'], ['A7', 'hh:mm'],
    ['A8', 'General'], ['A9', 'General'], ['A10', 'General'], ['A11', 'yyyy-mm-dd'], ['A12', '#,##0'],
  ];
  for (const [ref, code] of formats) assert.equal(formatOf(files, ref), code, ref);
  const [sheet] = readXlsx(bytes);
  const col = sheet.rows.map((row) => row[0]);
  assert.deepEqual([col[2], col[3], col[6], col[7], col[10], col[11]], [45293, 46374, 0.2708333333333333, 10, 45294, 46373]);
});

test('"book.xlsx" answers the loaded workbook as base64, in the order of the sheets it is given', () => {
  setCurrentBook(null);
  assert.throws(() => call('book.xlsx', '[[]]'), /no workbook is loaded/);
  setCurrentBook(book);
  try {
    const reply = JSON.parse(call('book.xlsx', JSON.stringify([[layout('s2', 'Second'), layout('s1', 'Main')]])));
    assert.equal(typeof reply, 'string');
    assert.match(reply, /^[A-Za-z0-9+/]+=*$/);
    const sheets = readXlsx(new Uint8Array(Buffer.from(reply, 'base64')));
    assert.deepEqual(sheets.map((s) => s.name), ['Second', 'Main']);
    assert.deepEqual(sheets[0].rows, [[13.5]]);
    // A workbook file needs one sheet at least.
    const empty = readXlsx(new Uint8Array(Buffer.from(JSON.parse(call('book.xlsx', '[[]]')), 'base64')));
    assert.deepEqual(empty, [{ name: 'Sheet1', rows: [] }]);
    assert.throws(() => call('book.xlsx', '[{"id":"s1"}]'), /must be a list/);
  } finally {
    setCurrentBook(null);
  }
});

function findProgram() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    if (dir && fs.existsSync(path.join(dir, 'soffice'))) return path.join(dir, 'soffice');
  }
  return null;
}
const program = findProgram();

test('another spreadsheet program opens the written file and shows its values and formats', { skip: program ? false : 'no spreadsheet program installed' }, () => {
  const shown = fakeBook({
    s: {
      name: 'Shown',
      cells: [
        [0, 0, '12.5', 12.5, { type: 'currency', currency: 'EUR' }],
        [0, 1, '46373', 46373, { type: 'date' }],
        [0, 2, '0.125', 0.125, { type: 'percent', decimals: 1 }],
        [0, 3, '1234.5', 1234.5, { type: 'number', decimals: 1 }],
        [1, 0, '=IF(A1<20,"a&b","c")', 'a&b'],
        [1, 1, '=A1*2', 25, { type: 'number', decimals: 0 }],
        [1, 2, 'a < b & "c" _x0041_ 😀', 'a < b & "c" _x0041_ 😀'],
        [1, 3, '=concat("x","y")', 'xy'],
      ],
    },
  });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'xlsx-open-'));
  try {
    const file = path.join(dir, 'shown.xlsx');
    fs.writeFileSync(file, writeXlsx(shown, [layout('s', 'Shown', { merges: [{ r1: 2, c1: 0, r2: 3, c2: 1 }], frozenRows: 1, colWidths: { 0: 200 } })]));
    execFileSync(program, ['--headless', `-env:UserInstallation=file://${dir}/profile`, '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true', '--outdir', dir, file], { stdio: 'ignore', timeout: 120000 });
    const csv = fs.readFileSync(path.join(dir, 'shown.csv'), 'utf8').split('\n');
    assert.equal(csv[0], '€12.50,2026-12-17,12.5%,"1,234.5"');
    assert.equal(csv[1], 'a&b,25,"a < b & ""c"" _x0041_ 😀",xy');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('sheet names, width keys and format members like built-in names are plain data', () => {
  const odd = JSON.parse('{"__proto__": {"bold": true}, "constructor": 3, "1": 80, "toString": 9}');
  const format = JSON.parse('{"__proto__": {"type": "percent"}, "bold": true}');
  const protoBook = fakeBook({ p: { name: '__proto__', cells: [[0, 0, 'x', 'x', format], [0, 1, "='__proto__'!A1", 'x']] } });
  const files = parts(writeXlsx(protoBook, [layout('p', '__proto__', { colWidths: odd }), layout('q', 'constructor')]));
  assert.match(files['xl/workbook.xml'], /<sheet name="__proto__" sheetId="1" r:id="rId1"\/><sheet name="constructor"/);
  assert.match(files['xl/worksheets/sheet1.xml'], /<cols><col min="2" max="2" width="11.4296875" customWidth="1"\/><\/cols>/);
  assert.match(files['xl/worksheets/sheet1.xml'], /<f>'__proto__'!A1<\/f>/);
  assert.doesNotMatch(files['xl/styles.xml'], /<numFmts/);
  assert.deepEqual(readXlsx(writeXlsx(protoBook, [layout('p', '__proto__')])), [{ name: '__proto__', rows: [['x', 'x']] }]);
  assert.deepEqual(Object.keys(Object.prototype), []);
  assert.equal({}.bold, undefined);
});
