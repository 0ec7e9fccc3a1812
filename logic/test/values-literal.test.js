import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseLiteral, literalText } from '../src/sheet/literal.js';
import { err } from '../src/sheet/values.js';
import { call } from '../src/index.js';

const HALF_PAST_TWO = (14 * 60 + 30) / 1440;

// input, value, implied format (undefined: none). Serials checked against DATE()/TIME() of a
// spreadsheet program: 2026-12-17 is 46373, 2024-01-01 is 45292.
const _data = [
  ['', null],
  ['42', 42],
  ['042', 42],
  ['-3.5', -3.5],
  ['+5', 5],
  ['.5', 0.5],
  ['  12  ', 12],
  ['(12)', -12],
  ['-0', 0],
  ['1,234.5', 1234.5, { type: 'number', decimals: 1, thousands: true }],
  ['1,234,567', 1234567, { type: 'number', decimals: 0, thousands: true }],
  ['1,23', '1,23'],
  ['1 234', '1 234'],
  ['12%', 0.12, { type: 'percent', decimals: 0 }],
  ['12.5%', 0.125, { type: 'percent', decimals: 1 }],
  ['(5%)', -0.05, { type: 'percent', decimals: 0 }],
  ['$1,234.50', 1234.5, { type: 'currency', currency: 'USD', decimals: 2 }],
  ['-$5', -5, { type: 'currency', currency: 'USD', decimals: 0 }],
  ['$-5', -5, { type: 'currency', currency: 'USD', decimals: 0 }],
  ['($5)', -5, { type: 'currency', currency: 'USD', decimals: 0 }],
  ['€5', 5, { type: 'currency', currency: 'EUR', decimals: 0 }],
  ['5 €', 5, { type: 'currency', currency: 'EUR', decimals: 0 }],
  ['£3.5', 3.5, { type: 'currency', currency: 'GBP', decimals: 2 }],
  ['$5%', '$5%'],
  ['1e3', 1000, { type: 'scientific', decimals: 2 }],
  ['1.5E-3', 0.0015, { type: 'scientific', decimals: 2 }],
  ['1e400', '1e400'],
  ['TRUE', true],
  ['false', false],
  ['True ', true],
  ['#N/A', err('#N/A')],
  ['#div/0!', err('#DIV/0!')],
  ['#1 priority', '#1 priority'],
  ["'0123", '0123'],
  ["'TRUE", 'TRUE'],
  ["'", ''],
  [' ', ' '],
  ['abc', 'abc'],
  ['2026-12-17', 46373, { type: 'date' }],
  ['2026/12/17', 46373, { type: 'date' }],
  ['12/17/2026', 46373, { type: 'date' }],
  ['12-17-2026', 46373, { type: 'date' }],
  ['17/12/2026', 46373, { type: 'date' }],
  ['17.12.2026', 46373, { type: 'date' }],
  ['12/17/26', 46373, { type: 'date' }],
  ['Dec 17, 2026', 46373, { type: 'date' }],
  ['17 December 2026', 46373, { type: 'date' }],
  ['17-Dec-26', 46373, { type: 'date' }],
  ['2024-01-01', 45292, { type: 'date' }],
  ['1899-12-30', 0, { type: 'date' }],
  ['1900-01-01', 2, { type: 'date' }],
  ['1899-12-29', -1, { type: 'date' }],
  ['2024-02-29', 45351, { type: 'date' }],
  ['2026-02-29', '2026-02-29'],
  ['2026-13-01', '2026-13-01'],
  ['1/2', '1/2'],
  ['14:30', HALF_PAST_TWO, { type: 'time' }],
  ['2:30 PM', HALF_PAST_TWO, { type: 'time' }],
  ['2:30pm', HALF_PAST_TWO, { type: 'time' }],
  ['12:00 AM', 0, { type: 'time' }],
  ['12 pm', 0.5, { type: 'time' }],
  ['06:00:30', (6 * 3600 + 30) / 86400, { type: 'time' }],
  ['24:00', '24:00'],
  ['13:00 PM', '13:00 PM'],
  ['10:60', '10:60'],
  ['2026-12-17 14:30', 46373 + HALF_PAST_TWO, { type: 'datetime' }],
  ['2026-12-17T14:30', 46373 + HALF_PAST_TWO, { type: 'datetime' }],
  ['12/17/2026 2:30 pm', 46373 + HALF_PAST_TWO, { type: 'datetime' }],
];

test('literal inputs read as values with the format they imply', () => {
  for (const [input, value, format] of _data) {
    const got = parseLiteral(input);
    if (typeof value === 'number') assert.ok(Math.abs(got.value - value) < 1e-9, `${input}: ${got.value}`);
    else assert.equal(got.value, value, input);
    assert.deepEqual(got.format, format, input);
  }
  assert.ok(Object.is(parseLiteral('-0').value, 0));
});

test('sheetLiteral answers the value in its JSON form', () => {
  assert.equal(call('sheetLiteral', '["042"]'), '42');
  assert.equal(call('sheetLiteral', '["\'042"]'), '"042"');
  assert.equal(call('sheetLiteral', '["#REF!"]'), '{"error":"#REF!"}');
  // What the store hands on to the validation check: an error passes no number rule.
  assert.equal(call('sheetValidationPassesValue', JSON.stringify([{ kind: 'number', op: 'gt', a: 0 }, { error: '#REF!' }, []])), 'false');
  assert.equal(call('sheetLiteral', '[""]'), 'null');
  assert.throws(() => call('sheetLiteral', '[5]'), TypeError);
});

test('literalText spells a value so that it reads back with the same implied format', () => {
  const _cases = [
    [0.3, { type: 'percent', decimals: 0 }, '30%'],
    [0.125, { type: 'percent', decimals: 1 }, '12.5%'],
    [9, { type: 'currency', currency: 'USD', decimals: 0 }, '$9'],
    [-2.5, { type: 'currency', currency: 'EUR', decimals: 2 }, '-€2.50'],
    [46373, { type: 'date' }, '2026-12-17'],
    [46373 + HALF_PAST_TWO, { type: 'datetime' }, '2026-12-17 14:30'],
    [0.1 + 0.2, undefined, '0.3'],
    [1e-7, undefined, '0.0000001'],
  ];
  for (const [value, format, text] of _cases) {
    assert.equal(literalText(value, format), text);
    const back = parseLiteral(text);
    assert.ok(Math.abs(back.value - value) < 1e-9, text);
  }
});
