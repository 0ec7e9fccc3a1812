import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fillSeries } from '../src/sheet/fill.js';
import { call } from '../src/index.js';

// sources, count, options, produced inputs (first one next to the sources)
const _data = [
  [['1', '2'], 4, {}, ['3', '4', '5', '6']],
  [['5', '6'], 4, { back: true }, ['4', '3', '2', '1']],
  [['10', '8'], 3, {}, ['6', '4', '2']],
  [['0.1', '0.2'], 3, {}, ['0.3', '0.4', '0.5']],
  [['1', '2', '4'], 2, {}, ['5.33333333333333', '6.83333333333333']],
  [['7'], 3, {}, ['7', '7', '7']],
  [['1,000', '2,000'], 2, {}, ['3000', '4000']],
  [['10%', '20%'], 2, {}, ['30%', '40%']],
  [['$5', '$7'], 2, {}, ['$9', '$11']],
  [['2026-12-30'], 3, {}, ['2026-12-31', '2027-01-01', '2027-01-02']],
  [['2026-12-30'], 2, { back: true }, ['2026-12-29', '2026-12-28']],
  [['2026-01-31', '2026-03-31'], 3, {}, ['2026-05-31', '2026-07-31', '2026-09-30']],
  [['2026-01-15', '2027-01-15'], 2, {}, ['2028-01-15', '2029-01-15']],
  [['2026-01-01', '2026-01-08'], 2, {}, ['2026-01-15', '2026-01-22']],
  [['46022'], 2, { dates: [true] }, ['46023', '46024']],
  [['46022'], 2, { dates: [false] }, ['46022', '46022']],
  [['14:00'], 2, {}, ['15:00', '16:00']],
  [['Mon'], 7, {}, ['Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun', 'Mon']],
  [['MONDAY', 'WEDNESDAY'], 2, {}, ['FRIDAY', 'SUNDAY']],
  [['january'], 2, { back: true }, ['december', 'november']],
  [['Nov', 'Dec'], 2, {}, ['Jan', 'Feb']],
  [['Item 1'], 3, {}, ['Item 2', 'Item 3', 'Item 4']],
  [['Item 1', 'Item 3'], 2, {}, ['Item 5', 'Item 7']],
  [['A009'], 2, {}, ['A010', 'A011']],
  [['Q1', 'x'], 4, {}, ['Q2', 'x', 'Q3', 'x']],
  [['Item 2', 'Item 1', 'Item 5'], 3, {}, ['Item 3', 'Item 2', 'Item 6']],
  [['ID 1234567890123456789'], 2, {}, ['ID 1234567890123456789', 'ID 1234567890123456789']],
  [['a', 'b'], 5, {}, ['a', 'b', 'a', 'b', 'a']],
  [['a', 'b'], 3, { back: true }, ['b', 'a', 'b']],
  [["'007"], 2, {}, ["'007", "'007"]],
  [['TRUE'], 2, {}, ['TRUE', 'TRUE']],
  [[''], 3, {}, ['', '', '']],
  [['1', ''], 3, {}, ['1', '', '1']],
  [[], 3, {}, []],
  [['1'], 0, {}, []],
];

test('fill series continue numbers, dates, names and numbered texts, else repeat', () => {
  for (const [inputs, count, options, want] of _data) {
    assert.deepEqual(fillSeries(inputs, count, options), want, JSON.stringify([inputs, options]));
  }
});

test('formulas move with their cells by whole source blocks, along the fill axis', () => {
  const seen = [];
  const shift = (list) => {
    seen.push(...list);
    return list.map(([input, dr, dc]) => `${input}@${dr},${dc}`);
  };
  assert.deepEqual(fillSeries(['=A1', '5'], 4, { axis: 'row' }, shift), ['=A1@2,0', '5', '=A1@4,0', '5']);
  assert.deepEqual(seen, [['=A1', 2, 0], ['=A1', 4, 0]]);
  assert.deepEqual(fillSeries(['=A1', '=B1'], 3, { axis: 'col', back: true }, shift), ['=B1@0,-2', '=A1@0,-2', '=B1@0,-4']);
  // Without a working shift the formula is copied as it is.
  assert.deepEqual(fillSeries(['=A1'], 2, {}, () => null), ['=A1', '=A1']);
  assert.deepEqual(fillSeries(['='], 1, {}), ['=']);
});

test('fill arguments are checked', () => {
  assert.throws(() => fillSeries('1', 2, {}), TypeError);
  assert.throws(() => fillSeries([1], 2, {}), TypeError);
  assert.throws(() => fillSeries(['1'], -1, {}), TypeError);
  assert.throws(() => fillSeries(['1'], 1e9, {}), RangeError);
  assert.equal(call('sheetFillSeries', '[["1","2"],2,{"axis":"row","back":false,"dates":[false,false]}]'), '["3","4"]');
});

test('filled formulas move through the engine itself, whatever another script put under the shared global name', () => {
  const own = globalThis.IVRALogic;
  globalThis.IVRALogic = { call: () => '["=HIJACKED"]' };
  try {
    assert.equal(call('sheetFillSeries', '[["=A1+$B$1"],2,{"axis":"row"}]'), '["=A2+$B$1","=A3+$B$1"]');
  } finally {
    globalThis.IVRALogic = own;
  }
});
