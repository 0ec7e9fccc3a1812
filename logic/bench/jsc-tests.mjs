// Runs the engine's node tests inside JavaScriptCore: each test file is bundled with small
// stand-ins for node:test, node:assert and the few Node APIs the tests use (fixture files are
// embedded), then run by jsc-run (see jsc-run.c). Tests that need Node itself (spawning a
// program, bundling, a second context) are reported as skipped. Not run by CI.
// Build jsc-run first: cc -O2 -o /tmp/jsc-run bench/jsc-run.c $(pkg-config --cflags --libs javascriptcoregtk-4.1)
// Run: node bench/jsc-tests.mjs [/tmp/jsc-run] [file filter]
import { build } from 'esbuild';
import { readdirSync, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const root = new URL('..', import.meta.url).pathname;
const runner = process.argv[2] ?? '/tmp/jsc-run';
const only = process.argv[3] ?? '';
// Tests of the built script in a Node context; JavaScriptCore runs the built script anyway.
const NODE_ONLY = new Set(['bundle.test.js']);

const fixtures = Object.fromEntries(readdirSync(join(root, 'test/fixtures')).map((f) => [f, readFileSync(join(root, 'test/fixtures', f)).toString('base64')]));

const SHIMS = {
  'node:test': `
    const tests = []; const hooks = [];
    export function test(name, opts, fn) { tests.push({ name, fn: typeof opts === 'function' ? opts : fn }); }
    export function beforeEach(fn) { hooks.push(fn); }
    globalThis.__tests = tests; globalThis.__hooks = hooks;`,
  'node:assert/strict': `
    class AssertionError extends Error {}
    const show = (v) => { try { return typeof v === 'string' ? JSON.stringify(v) : JSON.stringify(v, (k, x) => typeof x === 'bigint' ? String(x) : x instanceof Uint8Array ? Array.from(x) : x); } catch { return String(v); } };
    function fail(message, fallback) { throw new AssertionError((message instanceof Error ? message.message : message) ?? fallback); }
    function same(a, b) {
      if (Object.is(a, b)) return true;
      if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
      if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
      if (ArrayBuffer.isView(a)) return a.length === b.length && a.every((x, i) => Object.is(x, b[i]));
      if (a instanceof Map) return a.size === b.size && [...a].every(([k, v]) => b.has(k) && same(v, b.get(k)));
      if (a instanceof Set) return a.size === b.size && [...a].every((k) => b.has(k));
      if (a instanceof Date) return a.getTime() === b.getTime();
      const ka = Object.keys(a); const kb = Object.keys(b);
      return ka.length === kb.length && ka.every((k) => Object.hasOwn(b, k) && same(a[k], b[k]));
    }
    function matches(e, expected) {
      if (expected === undefined) return true;
      if (expected instanceof RegExp) return expected.test(String(e));
      if (typeof expected === 'function') return expected.prototype !== undefined && e instanceof expected ? true : expected.prototype === undefined ? expected(e) === true : false;
      if (typeof expected === 'object') return Object.keys(expected).every((k) => expected[k] instanceof RegExp ? expected[k].test(e[k]) : same(e[k], expected[k]));
      return true;
    }
    const assert = {
      ok: (v, m) => { if (!v) fail(m, 'not truthy: ' + show(v)); },
      equal: (a, b, m) => { if (!Object.is(a, b)) fail(m, show(a) + ' !== ' + show(b)); },
      notEqual: (a, b, m) => { if (Object.is(a, b)) fail(m, show(a) + ' === ' + show(b)); },
      deepEqual: (a, b, m) => { if (!same(a, b)) fail(m, 'not deep-equal: ' + show(a) + ' vs ' + show(b)); },
      notDeepEqual: (a, b, m) => { if (same(a, b)) fail(m, 'deep-equal: ' + show(a)); },
      match: (s, re, m) => { if (typeof s !== 'string' || !re.test(s)) fail(m, show(s) + ' does not match ' + re); },
      doesNotMatch: (s, re, m) => { if (typeof s !== 'string' || re.test(s)) fail(m, show(s) + ' matches ' + re); },
      throws: (fn, expected, m) => {
        try { fn(); } catch (e) { if (!matches(e, expected)) fail(m, 'wrong error: ' + e); return; }
        fail(typeof expected === 'string' ? expected : m, 'did not throw');
      },
      fail: (m) => fail(m, 'failed'),
    };
    export default assert;`,
  'node:fs': `
    const fixtures = ${JSON.stringify(fixtures)};
    function bytes(b64) { const t = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'; const out = []; let acc = 0, bits = 0;
      for (const ch of b64) { const v = t.indexOf(ch); if (v < 0) continue; acc = (acc << 6) | v; bits += 6; if (bits >= 8) { bits -= 8; out.push((acc >> bits) & 255); } }
      return new Uint8Array(out); }
    const fs = {
      readFileSync(p) { const name = String(p.pathname ?? p).split('/').pop(); if (!(name in fixtures)) throw new Error('SKIP: reads ' + name); return Buffer.from(bytes(fixtures[name])); },
      existsSync() { return false; },
      mkdtempSync() { throw new Error('SKIP: needs a file system'); },
    };
    export default fs;
    export const { readFileSync, existsSync, mkdtempSync } = fs;`,
  'node:vm': 'export default { createContext() { throw new Error("SKIP: needs node:vm"); } };',
  esbuild: 'export function buildSync() { throw new Error("SKIP: needs esbuild"); } export async function build() { throw new Error("SKIP: needs esbuild"); }',
  'node:os': 'export default { tmpdir: () => "/tmp" }; export const tmpdir = () => "/tmp";',
  'node:path': 'const join = (...p) => p.join("/"); export default { join }; export { join };',
  'node:child_process': 'export function execFileSync() { throw new Error("SKIP: spawns a program"); } export default { execFileSync };',
};

// Buffer and process, as far as the tests use them.
const PRELUDE = `
  class Buffer extends Uint8Array {
    static from(x, coding) {
      if (typeof x === 'string') {
        if (coding === 'base64') { const t = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'; const out = []; let acc = 0, bits = 0;
          for (const ch of x) { const v = t.indexOf(ch); if (v < 0) continue; acc = (acc << 6) | v; bits += 6; if (bits >= 8) { bits -= 8; out.push((acc >> bits) & 255); } }
          return new Buffer(out); }
        const out = []; for (const ch of x) { const c = ch.codePointAt(0);
          if (c < 0x80) out.push(c); else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
          else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
          else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63)); }
        return new Buffer(out);
      }
      return new Buffer(x instanceof ArrayBuffer ? new Uint8Array(x) : x);
    }
    toString(coding) {
      if (coding === 'base64') { const t = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'; let s = '';
        for (let i = 0; i < this.length; i += 3) { const n = (this[i] << 16) | ((this[i + 1] ?? 0) << 8) | (this[i + 2] ?? 0);
          s += t[n >> 18] + t[(n >> 12) & 63] + (i + 1 < this.length ? t[(n >> 6) & 63] : '=') + (i + 2 < this.length ? t[n & 63] : '='); }
        return s; }
      let s = ''; for (let i = 0; i < this.length; ) { const b = this[i];
        const n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2; let c = n === 1 ? b : b & (0xff >> (n + 1));
        for (let k = 1; k < n; k++) c = (c << 6) | (this[i + k] & 63); s += String.fromCodePoint(c); i += n; }
      return s;
    }
  }
  globalThis.Buffer = Buffer;
  if (typeof URL === 'undefined') globalThis.URL = class { constructor(p) { this.pathname = p; this.href = p; } };
  globalThis.process = { env: {}, argv: [] };
`;

const DRIVER = `
(function () {
  var tests = globalThis.__tests, hooks = globalThis.__hooks;
  var passed = 0, failed = 0, skipped = 0, i = 0;
  function done(t, e) {
    if (!e) { passed++; print('ok - ' + t.name); }
    else if (String(e && e.message).indexOf('SKIP:') === 0) { skipped++; print('skip - ' + t.name + ' (' + e.message.slice(6) + ')'); }
    else { failed++; print('not ok - ' + t.name + '\\n    ' + String(e && e.stack ? e + '\\n' + e.stack.split('\\n').slice(0, 4).join('\\n    ') : e)); }
  }
  function next() {
    while (i < tests.length) {
      var t = tests[i++];
      var r;
      try { hooks.forEach(function (h) { h(); }); r = t.fn({ skip: function () {} }); } catch (e) { done(t, e); continue; }
      if (r && typeof r.then === 'function') { r.then(function () { done(t); next(); }, function (e) { done(t, e); next(); }); return; }
      done(t);
    }
    print('RESULT ' + passed + ' ' + failed + ' ' + skipped);
  }
  next();
})();
`;

const dir = mkdtempSync(join(tmpdir(), 'jsc-tests-'));
let total = [0, 0, 0];
try {
  const driver = join(dir, 'driver.js');
  writeFileSync(driver, DRIVER);
  for (const file of readdirSync(join(root, 'test')).filter((f) => f.endsWith('.test.js') && f.includes(only)).sort()) {
    if (NODE_ONLY.has(file)) {
      console.log(`${file}: skipped (checks the built script from Node)`);
      continue;
    }
    const { outputFiles } = await build({
      entryPoints: [join(root, 'test', file)],
      bundle: true, format: 'iife', target: 'es2022', platform: 'neutral', mainFields: ['module', 'main'], write: false, logLevel: 'silent',
      banner: { js: PRELUDE },
      define: { 'import.meta.url': '"file:///logic/test/x.js"' },
      plugins: [{
        name: 'shims',
        setup(b) {
          b.onResolve({ filter: /^(node:.*|esbuild)$/ }, (a) => ({ path: a.path, namespace: 'shim' }));
          b.onLoad({ filter: /.*/, namespace: 'shim' }, (a) => ({ contents: SHIMS[a.path] ?? `throw new Error('no stand-in for ${a.path}')`, loader: 'js' }));
        },
      }],
    });
    const bundle = join(dir, `${file}.js`);
    writeFileSync(bundle, outputFiles[0].text);
    let out;
    try {
      out = execFileSync(runner, [bundle, driver], { encoding: 'utf8', maxBuffer: 64 << 20 });
    } catch (e) {
      out = `${e.stdout ?? ''}\nnot ok - ${file} did not run: ${e.stderr ?? e.message}`;
    }
    const m = /RESULT (\d+) (\d+) (\d+)/.exec(out);
    const [p, f, s] = m ? m.slice(1).map(Number) : [0, 1, 0];
    total = [total[0] + p, total[1] + f, total[2] + s];
    console.log(`${file}: ${p} passed, ${f} failed, ${s} skipped`);
    for (const line of out.split('\n')) if (/^(not ok|skip)/.test(line) || /^ {4}/.test(line)) console.log(`  ${line}`);
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
console.log(`JavaScriptCore: ${total[0]} passed, ${total[1]} failed, ${total[2]} skipped`);
process.exitCode = total[1] ? 1 : 0;
