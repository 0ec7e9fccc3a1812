import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { buildSync } from 'esbuild';

// The built script shares its context with other scripts: it may add the one global IVRALogic and
// must leave every built-in object and prototype as it found them, also after real work.
test('the built script adds only IVRALogic to a bare context and changes no built-in', () => {
  const { outputFiles } = buildSync({
    entryPoints: [new URL('../src/index.js', import.meta.url).pathname],
    bundle: true, format: 'iife', target: 'es2022', platform: 'neutral', mainFields: ['module', 'main'], write: false,
    logLevel: 'silent',
  });
  const context = vm.createContext({});
  const snapshot = vm.runInContext(`(() => {
    const names = ['Object', 'Array', 'String', 'Number', 'Boolean', 'Function', 'Date', 'RegExp', 'Map', 'Set',
      'WeakMap', 'Math', 'JSON', 'Promise', 'Symbol', 'Error', 'TypeError', 'RangeError', 'Intl', 'Reflect',
      'ArrayBuffer', 'DataView', 'Uint8Array', 'Uint16Array', 'Int32Array', 'Uint32Array', 'Float64Array', 'BigInt'];
    const describe = (o) => o ? Reflect.ownKeys(o).map((k) => {
      const d = Object.getOwnPropertyDescriptor(o, k);
      return String(k) + ':' + ['value', 'get', 'set'].map((p) => typeof d[p] === 'function' ? d[p].toString().length + d[p].name : typeof d[p]).join(',');
    }).sort().join(';') : '';
    return () => JSON.stringify({
      globals: Reflect.ownKeys(globalThis).map(String).sort(),
      builtins: names.map((n) => [n, describe(globalThis[n]), describe(globalThis[n] && globalThis[n].prototype)]),
      iterator: describe(Object.getPrototypeOf([][Symbol.iterator]())),
      typed: describe(Object.getPrototypeOf(Uint8Array.prototype)),
    });
  })()`, context);
  const before = JSON.parse(snapshot());
  vm.runInContext(outputFiles[0].text, context);
  // Work that reaches formulas, formats, dates and the file codec.
  const out = vm.runInContext(`(() => {
    const c = (name, args) => JSON.parse(IVRALogic.call(name, JSON.stringify(args)));
    c('book.load', [[{ id: 's', name: 'S' }], JSON.stringify([
      { sheetId: 's', row: 0, col: 0, input: '2026-12-17', format: null },
      { sheetId: 's', row: 0, col: 1, input: '=TEXT(A1,"dddd")&SUM(1,2)&VLOOKUP(1,{1,2},2)', format: null },
    ]), null]);
    return [c('book.read', ['s', [[0, 1]]]), c('book.xlsx', [[{ id: 's', name: 'S' }]])];
  })()`, context);
  assert.match(JSON.stringify(out[0]), /Thursday32/);
  // The file read back inside the context, its bytes made there.
  const read = vm.runInContext('(list) => IVRALogic.binary("xlsx.read", new Uint8Array(list))', context);
  const reply = read([...Buffer.from(out[1], 'base64')]);
  assert.deepEqual(Array.from(reply.slice(0, 2), (part) => Object.prototype.toString.call(part)), ['[object Int32Array]', '[object Uint8Array]']);
  assert.match(reply[5], /Thursday32/);
  const after = JSON.parse(snapshot());
  assert.deepEqual(after.globals.filter((g) => !before.globals.includes(g)), ['IVRALogic']);
  assert.deepEqual(after.builtins, before.builtins);
  assert.equal(after.iterator, before.iterator);
  assert.equal(after.typed, before.typed);
});
