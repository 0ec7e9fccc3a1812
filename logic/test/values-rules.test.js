import { test } from 'node:test';
import assert from 'node:assert/strict';
import { conditionMatches, ruleStyle, mergeStyles, validationPasses } from '../src/sheet/rules.js';
import { err } from '../src/sheet/values.js';
import { call } from '../src/index.js';

// [op, a, b], value, text shown (undefined: plain), expected
const _conditions = [
  [['empty'], null, undefined, true],
  [['empty'], '', undefined, true],
  [['empty'], 0, undefined, false],
  [['notEmpty'], 'x', undefined, true],
  [['contains', 'ell'], 'Hello', undefined, true],
  [['contains', 'ELL'], 'Hello', undefined, true],
  [['contains', 'x'], null, undefined, false],
  [['notContains', 'x'], null, undefined, true],
  [['contains', '1,2'], 1234, '1,234.00', true],
  [['startsWith', 'he'], 'Hello', undefined, true],
  [['endsWith', 'LO'], 'Hello', undefined, true],
  [['eq', '5'], 5, undefined, true],
  [['eq', '0.3'], 0.1 + 0.2, undefined, true],
  [['eq', 'abc'], 'ABC', undefined, true],
  [['eq', '$5.00'], 5, '$5.00', true],
  [['eq', '2026-12-17'], 46373, '2026-12-17', true],
  [['eq', '5'], '5x', undefined, false],
  [['eq', ''], null, undefined, true],
  [['eq', '0'], null, undefined, false],
  [['eq', 'TRUE'], true, undefined, true],
  [['eq', '#N/A'], err('#N/A'), undefined, true],
  [['neq', '5'], 6, undefined, true],
  [['neq', '5'], null, undefined, true],
  [['gt', '10'], 11, undefined, true],
  [['gt', '10'], 10, undefined, false],
  [['gte', '10'], 10, undefined, true],
  [['lt', '10%'], 0.05, undefined, true],
  [['lte', '2026-01-01'], 46022, undefined, true],
  [['gt', '10'], 'abc', undefined, false],
  [['gt', '10'], null, undefined, false],
  [['gt', 'b'], 'C', undefined, true],
  [['between', '1', '5'], 5, undefined, true],
  [['between', '5', '1'], 3, undefined, true],
  [['between', '1', '5'], 6, undefined, false],
  [['between', '1'], 3, undefined, false],
  [['notBetween', '1', '5'], 6, undefined, true],
  [['notBetween', '1', '5'], 3, undefined, false],
  [['notBetween', '1', '5'], null, undefined, false],
  [['nonsense'], 5, undefined, false],
];

test('conditions against values', () => {
  for (const [[op, a, b], value, text, want] of _conditions) {
    const context = text === undefined ? undefined : { text };
    assert.equal(conditionMatches({ op, a, b }, value, context), want, JSON.stringify([op, a, b, value]));
  }
});

test('range-wide conditions read the values of the rule range', () => {
  const values = [5, 'a', 'A', 3, 9, 9, null, 1, true];
  const ctx = { values };
  const matching = (op, a) => values.filter((v) => conditionMatches({ op, a }, v, ctx));
  assert.deepEqual(matching('duplicate'), ['a', 'A', 9, 9]);
  assert.deepEqual(matching('unique'), [5, 3, 1, true]);
  assert.deepEqual(matching('top', '2'), [9, 9]);
  assert.deepEqual(matching('top', '3'), [5, 9, 9]);
  assert.deepEqual(matching('bottom', '1'), [1]);
  assert.deepEqual(matching('top', '40%'), [9, 9]);
  assert.deepEqual(matching('top', '50%'), [5, 9, 9]);
  assert.deepEqual(matching('top', '0'), []);
  assert.deepEqual(matching('aboveAverage'), [9, 9]); // average of 5, 3, 9, 9, 1 is 5.4
  assert.deepEqual(matching('belowAverage'), [5, 3, 1]);
  assert.equal(conditionMatches({ op: 'duplicate' }, 9), false, 'no values given');
});

test('conditional styles: cell rules, colour scales and data bars', () => {
  const values = [0, 50, 100, 'x'];
  const cell = { kind: 'cell', op: 'gt', a: '10', style: { fill: '#ffe3e3', bold: true } };
  assert.deepEqual(ruleStyle(cell, 50, { values }), { fill: '#ffe3e3', bold: true });
  assert.equal(ruleStyle(cell, 5, { values }), null);
  assert.deepEqual(ruleStyle({ kind: 'cell', op: 'notEmpty' }, 1, {}), {});
  const scale = { kind: 'scale', min: '#000000', max: '#ffffff' };
  assert.deepEqual(ruleStyle(scale, 0, { values }), { fill: '#000000' });
  assert.deepEqual(ruleStyle(scale, 50, { values }), { fill: '#808080' });
  assert.deepEqual(ruleStyle({ ...scale, mid: '#ff0000' }, 50, { values }), { fill: '#ff0000' });
  assert.deepEqual(ruleStyle({ ...scale, mid: '#ff0000' }, 75, { values }), { fill: '#ff8080' });
  assert.equal(ruleStyle(scale, 'x', { values }), null);
  assert.deepEqual(ruleStyle({ kind: 'bar', color: '#228be6' }, 50, { values }), { bar: { pct: 0.5, color: '#228be6' } });
  assert.deepEqual(ruleStyle({ kind: 'bar' }, -5, { values: [-10, 10] }), { bar: { pct: 0.25, color: '#4dabf7' } });
  assert.deepEqual(mergeStyles([null, { fill: '#111111' }, { fill: '#222222', bold: true }]), { fill: '#111111', bold: true });
  assert.equal(mergeStyles([null]), null);
});

// rule, value, options, passes
const _validations = [
  [{ kind: 'list', values: ['Yes', 'No'] }, 'yes', [], true],
  [{ kind: 'list', values: ['Yes', 'No'] }, 'Maybe', [], false],
  [{ kind: 'list', values: ['042', '7'] }, 42, [], true],
  [{ kind: 'list', values: ['TRUE'] }, true, [], true],
  [{ kind: 'listRange', source: 'A1:A3' }, 'b', ['a', 'b'], true],
  [{ kind: 'listRange', source: 'A1:A3' }, 'c', ['a', 'b'], false],
  [{ kind: 'listRange', source: 'A1:A3' }, null, [], true],
  // No items to choose from (an empty source range) refuses nothing.
  [{ kind: 'listRange', source: 'A1:A3' }, 'c', [], true],
  [{ kind: 'list' }, 'c', [], true],
  [{ kind: 'number', op: 'between', a: 1, b: 10 }, 10, [], true],
  [{ kind: 'number', op: 'between', a: 1, b: 10 }, 11, [], false],
  [{ kind: 'number', op: 'notBetween', a: 1, b: 10 }, 11, [], true],
  [{ kind: 'number', op: 'gt', a: 0 }, 'abc', [], false],
  [{ kind: 'number', op: 'gt', a: 0 }, true, [], false],
  [{ kind: 'number', op: 'eq', a: 0.3 }, 0.1 + 0.2, [], true],
  [{ kind: 'number', op: 'lte', a: 5 }, 5, [], true],
  [{ kind: 'number', op: 'neq', a: 5 }, 5, [], false],
  [{ kind: 'number', op: 'gt' }, 5, [], true],
  [{ kind: 'date', op: 'between', a: 45292, b: 45657 }, 45657.75, [], true],
  [{ kind: 'date', op: 'lt', a: 45292 }, 45292, [], false],
  [{ kind: 'date', op: 'gte', a: 45292 }, 'soon', [], false],
  [{ kind: 'length', op: 'lte', a: 3 }, 'abc', [], true],
  [{ kind: 'length', op: 'lte', a: 3 }, 'abcd', [], false],
  [{ kind: 'length', op: 'lte', a: 1 }, '😀', [], true],
  [{ kind: 'length', op: 'eq', a: 4 }, 1234, [], true],
  [{ kind: 'other' }, 'x', [], true],
];

test('validation rules pass or refuse values', () => {
  for (const [rule, value, options, want] of _validations) {
    if (rule.kind !== 'other') assert.equal(conditionMatches(rule, value, { options }), want, `as a condition: ${JSON.stringify([rule, value])}`);
    assert.equal(JSON.parse(call('sheetValidationPassesValue', JSON.stringify([rule, value, options]))), want, JSON.stringify([rule, value]));
  }
});
