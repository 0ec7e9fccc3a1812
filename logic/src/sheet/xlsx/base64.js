// Base64 (standard alphabet) for the bytes that cross the bridge: the script context has no
// atob/btoa or Buffer, and files reach tens of megabytes, so both directions work on whole
// blocks of bytes and build their strings in chunks.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const CODES = new Uint8Array(64);
const VALUES = new Int16Array(256).fill(-1);
for (let i = 0; i < 64; i++) {
  CODES[i] = ALPHABET.charCodeAt(i);
  VALUES[CODES[i]] = i;
}
const PAD = 61; // '='
const CHUNK = 8192; // characters per String.fromCharCode call (a multiple of 4)

export function encodeBase64(bytes) {
  const n = bytes.length;
  const parts = [];
  const out = new Uint8Array(CHUNK);
  let o = 0;
  let i = 0;
  const whole = n - (n % 3);
  while (i < whole) {
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[o] = CODES[v >> 18];
    out[o + 1] = CODES[(v >> 12) & 63];
    out[o + 2] = CODES[(v >> 6) & 63];
    out[o + 3] = CODES[v & 63];
    o += 4;
    i += 3;
    if (o === CHUNK) {
      parts.push(String.fromCharCode.apply(null, out));
      o = 0;
    }
  }
  if (n - whole === 1) {
    const v = bytes[i] << 16;
    out[o++] = CODES[v >> 18];
    out[o++] = CODES[(v >> 12) & 63];
    out[o++] = PAD;
    out[o++] = PAD;
  } else if (n - whole === 2) {
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out[o++] = CODES[v >> 18];
    out[o++] = CODES[(v >> 12) & 63];
    out[o++] = CODES[(v >> 6) & 63];
    out[o++] = PAD;
  }
  if (o > 0) parts.push(String.fromCharCode.apply(null, out.subarray(0, o)));
  return parts.join('');
}

// The bytes of a base64 text, or null when it is not base64. Line breaks and other white space
// are skipped; padding may be left out.
export function decodeBase64(text) {
  if (typeof text !== 'string') return null;
  const n = text.length;
  const out = new Uint8Array(Math.floor((n * 3) / 4) + 3);
  let o = 0;
  let acc = 0;
  let have = 0;
  let i = 0;
  for (; i < n; i++) {
    const c = text.charCodeAt(i);
    const v = c < 256 ? VALUES[c] : -1;
    if (v >= 0) {
      acc = (acc << 6) | v;
      if (++have === 4) {
        out[o] = acc >> 16;
        out[o + 1] = (acc >> 8) & 255;
        out[o + 2] = acc & 255;
        o += 3;
        acc = 0;
        have = 0;
      }
    } else if (c === PAD) {
      break;
    } else if (c !== 32 && c !== 10 && c !== 13 && c !== 9) {
      return null;
    }
  }
  // Only padding and white space may follow the first '='.
  for (; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c !== PAD && c !== 32 && c !== 10 && c !== 13 && c !== 9) return null;
  }
  if (have === 1) return null;
  if (have === 2) out[o++] = (acc >> 4) & 255;
  else if (have === 3) {
    out[o++] = (acc >> 10) & 255;
    out[o++] = (acc >> 2) & 255;
  }
  return out.subarray(0, o);
}
