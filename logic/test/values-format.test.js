import { test } from 'node:test';
import assert from 'node:assert/strict';
import { displayText, effectiveFormat, normalizeFormat } from '../src/sheet/format.js';
import { parseLiteral } from '../src/sheet/literal.js';
import { err } from '../src/sheet/values.js';
import { call } from '../src/index.js';

// value, format, display text (as a spreadsheet program shows the same value and format).
const _data = [
  [null, undefined, ''],
  ['hello', { type: 'number' }, 'hello'],
  [true, undefined, 'TRUE'],
  [err('#DIV/0!'), { type: 'number' }, '#DIV/0!'],
  [42, undefined, '42'],
  [-0.5, undefined, '-0.5'],
  [1 / 3, undefined, '0.3333333333'],
  [2 / 3 * 1000, undefined, '666.6666667'],
  [0.1 + 0.2, undefined, '0.3'],
  [123456789012, undefined, '123456789012'],
  [1e21, undefined, '1E+21'],
  [1.5e-12, undefined, '1.5E-12'],
  [1234.5, { type: 'number' }, '1,234.50'],
  [1234.5, { type: 'number', thousands: false }, '1234.50'],
  [-1234.567, { type: 'number', decimals: 1 }, '-1,234.6'],
  [2.5, { type: 'number', decimals: 0 }, '3'],
  [1234.5, { type: 'currency', currency: 'USD' }, '$1,234.50'],
  [-1234.5, { type: 'currency', currency: 'EUR' }, '-€1,234.50'],
  [5, { type: 'currency', currency: 'CHF', decimals: 0 }, 'CHF 5'],
  [5, { type: 'currency' }, '$5.00'],
  [1234.5, { type: 'accounting', currency: 'USD' }, '$1,234.50'],
  [-5, { type: 'accounting', currency: 'USD' }, '($5.00)'],
  [0, { type: 'accounting', currency: 'GBP' }, '£ -'],
  [0.125, { type: 'percent' }, '13%'],
  [0.125, { type: 'percent', decimals: 2 }, '12.50%'],
  [1234, { type: 'scientific' }, '1.23E+03'],
  [0.00012, { type: 'scientific', decimals: 1 }, '1.2E-04'],
  [46373, { type: 'date' }, '2026-12-17'],
  [46373.75, { type: 'date' }, '2026-12-17'],
  [-1, { type: 'date' }, '1899-12-29'],
  [0.6041666666, { type: 'time' }, '14:30'],
  [46373 + (6 * 3600 + 5) / 86400, { type: 'time' }, '06:00:05'],
  [46373.99999999, { type: 'datetime' }, '2026-12-18 00:00'],
  [2.5, { type: 'text' }, '2.5'],
];

test('display text of values under cell formats', () => {
  for (const [value, format, text] of _data) assert.equal(displayText(value, format), text, JSON.stringify([value, format]));
});

test('a typed literal shows in the format it implies unless the cell names a type', () => {
  const shown = (input, cellFormat) => {
    const { value, format } = parseLiteral(input);
    return displayText(value, effectiveFormat(cellFormat, format));
  };
  assert.equal(shown('12.5%'), '12.5%');
  assert.equal(shown('$1,234.5'), '$1,234.50');
  assert.equal(shown('12/17/2026'), '2026-12-17');
  assert.equal(shown('1,234'), '1,234');
  assert.equal(shown('12.5%', { type: 'number', decimals: 3 }), '0.125');
  assert.deepEqual(effectiveFormat({ bold: true }, { type: 'percent', decimals: 0 }), { bold: true, type: 'percent', decimals: 0 });
});

test('normalised formats keep what readers know, within bounds', () => {
  const _cases = [
    [{ bold: true, italic: false, size: 13, indent: 12, decimals: -1 }, { bold: true, indent: 10, decimals: 0 }],
    [{ size: 100.4, color: '#ABC', fill: 'Yellow', align: 'middle', valign: 'middle', wrap: 'wrap' }, { size: 72, color: '#aabbcc', fill: 'yellow', valign: 'middle', wrap: 'wrap' }],
    [{ type: 'currency', currency: 'eur', thousands: false }, { type: 'currency', currency: 'EUR', thousands: false }],
    [{ type: 'weird', currency: 'EURO', fill: 'tartan', color: 'red', size: '12', font: ' slab ' }, { font: 'slab' }],
    [{ borders: { t: { style: 'thin', color: '#000000' }, r: { style: 'wavy', color: '#000000' }, x: { style: 'thin', color: '#000000' } } }, { borders: { t: { style: 'thin', color: '#000000' } } }],
    [{ borders: {} }, { borders: {} }],
    [{ bold: false }, null],
    [{}, null],
    [null, null],
    ['bold', null],
  ];
  for (const [given, want] of _cases) assert.deepEqual(normalizeFormat(given), want, JSON.stringify(given));
  assert.equal(call('sheetNormalizeFormats', '[[{"size":12},null]]'), '[{"size":12},null]');
});

test('display type of an input under a format', () => {
  const _cases = [
    ['2026-12-17', null, 'date'],
    ['45000', { type: 'date' }, 'date'],
    ['45000', null, 'number'],
    ['12%', null, 'percent'],
    ['12%', { type: 'text' }, 'text'],
    ['14:30', null, 'time'],
    ['=TODAY()', { type: 'date' }, 'date'],
    ['=A1', null, 'formula'],
    ['hello', { type: 'date' }, 'text'],
    ['TRUE', null, 'boolean'],
    ['', { type: 'date' }, 'date'],
  ];
  for (const [input, format, type] of _cases) assert.deepEqual(JSON.parse(call('sheetDisplayFormat', JSON.stringify([input, format]))), { type }, input);
});
