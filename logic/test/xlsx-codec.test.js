import { test } from 'node:test';
import assert from 'node:assert/strict';
import { encodeBase64 } from '../src/sheet/xlsx/base64.js';
import { encodeUtf8, decodeUtf8 } from '../src/sheet/xlsx/utf8.js';
import { escapeText, escapeXml, unescapeUnits, unescapeXml } from '../src/sheet/xlsx/xml.js';

function randomBytes(n, seed) {
  const out = new Uint8Array(n);
  let x = seed;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    out[i] = x >>> 24;
  }
  return out;
}

test('base64 agrees with the reference coder at every padding length', () => {
  for (const n of [0, 1, 2, 3, 4, 5, 6, 7, 8191, 8192, 8193, 100000]) {
    const bytes = randomBytes(n, n + 1);
    const reference = Buffer.from(bytes).toString('base64');
    assert.equal(encodeBase64(bytes), reference, `encode ${n}`);
  }
});

test('UTF-8 agrees with the reference coder for every width of character', () => {
  const texts = ['', 'plain ascii', 'Grüße', '€ and ✓', '😀 astral 𝄞', 'x'.repeat(20000) + 'é' + 'y'.repeat(20000), '\u0000\u007f\u0080\u07ff\u0800\uffff'];
  for (const text of texts) {
    const bytes = encodeUtf8(text);
    assert.deepEqual(Buffer.from(bytes), Buffer.from(text, 'utf8'), `encode ${text.slice(0, 20)}`);
    assert.equal(decodeUtf8(bytes), text, `decode ${text.slice(0, 20)}`);
  }
});

test('malformed UTF-8 and lone surrogates become U+FFFD instead of failing', () => {
  const bad_data = [
    [[0x61, 0xff, 0x62], 'a\ufffdb'],
    [[0xc3], '\ufffd'],
    [[0xe2, 0x82], '\ufffd\ufffd'],
    [[0xed, 0xa0, 0x80], '\ufffd'], // an encoded surrogate
    [[0xc0, 0xaf], '\ufffd\ufffd'], // overlong
  ];
  for (const [bytes, text] of bad_data) assert.equal(decodeUtf8(new Uint8Array(bytes)), text, JSON.stringify(bytes));
  assert.equal(decodeUtf8(encodeUtf8('a\ud800b')), 'a\ufffdb');
});

test('cell text escapes survive the trip through XML and back', () => {
  const texts = ['a < b & c > "d"', 'bell\u0007 and nul\u0000', 'cr\r\nlf', 'literal _x0041_ stays', '_x005F_', 'tab\tkept', '\ufffe'];
  for (const text of texts) {
    const escaped = escapeText(text);
    assert.doesNotMatch(escaped, /[\u0000-\u0008\u000b-\u001f<>]|&(?!amp;|lt;|gt;|quot;)/, text);
    assert.equal(unescapeUnits(unescapeXml(escaped)), text, text);
  }
  assert.equal(escapeXml('a\u0001<b>'), 'a&lt;b&gt;');
  assert.equal(unescapeXml('&#x1F600;&#65;&amp;lt;&unknown;&#0;'), '😀A&lt;&unknown;\ufffd');
});
