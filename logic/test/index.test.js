import { test } from 'node:test';
import assert from 'node:assert/strict';
import { call } from '../src/index.js';

test('ping answers its argument list as JSON text', () => {
  assert.equal(call('ping', '[1,"a",{"b":null}]'), '[1,"a",{"b":null}]');
  assert.equal(call('ping', '[]'), '[]');
});

test('unknown operation and malformed arguments throw', () => {
  assert.throws(() => call('nope', '[]'), /unknown operation nope/);
  assert.throws(() => call('ping', '{"a":1}'), /arguments must be a list/);
  assert.throws(() => call('ping', '[1,'), SyntaxError);
});

test('the bundle defines the global entry point', async () => {
  await import('../src/index.js');
  assert.equal(typeof globalThis.IVRALogic.call, 'function');
});

test('names of built-in members are not operations', () => {
  assert.throws(() => call('constructor', '[]'), /unknown operation constructor/);
  assert.throws(() => call('__proto__', '[]'), /unknown operation __proto__/);
});
