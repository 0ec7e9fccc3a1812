import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync } from 'fflate';
import { inflate } from '../src/sheet/xlsx/inflate.js';
import { XlsxError } from '../src/sheet/xlsx/errors.js';
import { encodeUtf8 } from '../src/sheet/xlsx/utf8.js';

function random(seed) {
  let x = seed;
  return () => {
    x = (x * 1103515245 + 12345) >>> 0;
    return x / 4294967296;
  };
}

// Text like a sheet part: repetitive markup with varying numbers, so that both literals and
// back-references of every distance occur.
function sheetLike(n, seed) {
  const r = random(seed);
  let s = '';
  for (let row = 1; s.length < n; row++) s += `<row r="${row}"><c r="A${row}"><v>${r() * 1e7}</v></c><c r="B${row}" t="s"><v>${Math.floor(r() * 500)}</v></c></row>`;
  return encodeUtf8(s.slice(0, n));
}

function noise(n, seed) {
  const r = random(seed);
  return Uint8Array.from({ length: n }, () => Math.floor(r() * 256));
}

// Inflates with a reader that leaves the last `hold` bytes of each hand-out for the next one,
// and joins what it took.
function unpack(data, capacity, hold) {
  const pieces = [];
  let total = 0;
  let produced = 0;
  inflate(data, capacity, (count) => (produced += count), (bytes, start, end, final) => {
    const upTo = final ? end : Math.max(start, end - hold);
    pieces.push(bytes.slice(start, upTo));
    total += upTo - start;
    return upTo;
  });
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.length;
  }
  assert.equal(produced, total, 'every byte is counted once');
  return out;
}

test('inflating gives back what was deflated, at every level, whether the reader takes all or holds some back', () => {
  const inputs = [new Uint8Array(0), new Uint8Array([65]), sheetLike(300000, 1), noise(100000, 2), new Uint8Array(200000).fill(120), sheetLike(70000, 3)];
  for (const [i, input] of inputs.entries()) {
    for (const level of [0, 1, 6, 9]) {
      const packed = deflateSync(input, { level });
      for (const [capacity, hold] of [[input.length + 512, 0], [0, 0], [0, 777], [0, 50000], [1000, 1 << 30]]) {
        assert.deepEqual(unpack(packed, capacity, hold), input, `input ${i}, level ${level}, capacity ${capacity}, hold ${hold}`);
      }
    }
  }
});

test('a damaged or cut stream fails as an unreadable file, never with another error or without end', () => {
  const packed = deflateSync(sheetLike(20000, 4), { level: 6 });
  const attempt = (data) => {
    try {
      unpack(data, 0, 0);
      return 'read';
    } catch (e) {
      assert.ok(e instanceof XlsxError, String(e));
      return 'failed';
    }
  };
  for (let cut = 0; cut < packed.length; cut += 97) assert.equal(attempt(packed.subarray(0, cut)), 'failed', `cut at ${cut}`);
  const r = random(5);
  for (let i = 0; i < 300; i++) {
    const damaged = packed.slice();
    damaged[Math.floor(r() * damaged.length)] ^= 1 << Math.floor(r() * 8);
    attempt(damaged);
  }
  // Fixed codes: the literal 'a', then a match of length 3 at distance 2 with only one byte
  // written: a reference before the start.
  assert.equal(attempt(new Uint8Array([0x4b, 0x04, 0x42, 0x00])), 'failed');
  // A stored block whose length check does not match.
  assert.equal(attempt(new Uint8Array([0x01, 0x05, 0x00, 0x00, 0x00])), 'failed');
});
