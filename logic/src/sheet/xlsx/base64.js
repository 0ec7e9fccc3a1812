// Base64 (standard alphabet) for the bytes that leave the script: the script context has no
// btoa or Buffer, and files reach tens of megabytes, so the encoder works on whole blocks of
// bytes and builds its string in chunks.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const CODES = new Uint8Array(64);
for (let i = 0; i < 64; i++) {
  CODES[i] = ALPHABET.charCodeAt(i);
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
