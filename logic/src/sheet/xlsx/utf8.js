// UTF-8 coding without TextEncoder/TextDecoder, which the script context lacks.

const CHUNK = 8192;

// The text of bytes[start, end). Malformed sequences become U+FFFD.
export function decodeUtf8(bytes, start = 0, end = bytes.length) {
  // Plain ASCII is by far the common case: hand whole runs of it to fromCharCode.
  let i = start;
  while (i < end && bytes[i] < 0x80) i++;
  if (i === end) return latin1(bytes, start, end);
  const parts = start < i ? [latin1(bytes, start, i)] : [];
  const units = new Uint16Array(Math.min(CHUNK + 2, end - i));
  let u = 0;
  while (i < end) {
    const b = bytes[i];
    let cp;
    if (b < 0x80) {
      cp = b;
      i += 1;
    } else if (b >= 0xc2 && b < 0xe0 && i + 1 < end && (bytes[i + 1] & 0xc0) === 0x80) {
      cp = ((b & 0x1f) << 6) | (bytes[i + 1] & 0x3f);
      i += 2;
    } else if (b >= 0xe0 && b < 0xf0 && i + 2 < end && (bytes[i + 1] & 0xc0) === 0x80 && (bytes[i + 2] & 0xc0) === 0x80) {
      cp = ((b & 0x0f) << 12) | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f);
      if (cp < 0x800 || (cp >= 0xd800 && cp < 0xe000)) cp = 0xfffd;
      i += 3;
    } else if (
      b >= 0xf0 && b < 0xf5 && i + 3 < end &&
      (bytes[i + 1] & 0xc0) === 0x80 && (bytes[i + 2] & 0xc0) === 0x80 && (bytes[i + 3] & 0xc0) === 0x80
    ) {
      cp = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3f) << 12) | ((bytes[i + 2] & 0x3f) << 6) | (bytes[i + 3] & 0x3f);
      if (cp < 0x10000 || cp > 0x10ffff) cp = 0xfffd;
      i += 4;
    } else {
      cp = 0xfffd;
      i += 1;
    }
    if (cp < 0x10000) {
      units[u++] = cp;
    } else {
      cp -= 0x10000;
      units[u++] = 0xd800 | (cp >> 10);
      units[u++] = 0xdc00 | (cp & 0x3ff);
    }
    if (u >= CHUNK) {
      parts.push(String.fromCharCode.apply(null, units.subarray(0, u)));
      u = 0;
    }
  }
  if (u > 0) parts.push(String.fromCharCode.apply(null, units.subarray(0, u)));
  return parts.length === 1 ? parts[0] : parts.join('');
}

// Bytes below 0x80 read one to one.
export function latin1(bytes, start, end) {
  if (end - start <= CHUNK) return String.fromCharCode.apply(null, bytes.subarray(start, end));
  const parts = [];
  for (let i = start; i < end; i += CHUNK) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, Math.min(end, i + CHUNK))));
  }
  return parts.join('');
}

// The UTF-8 bytes of a text. A lone surrogate becomes U+FFFD.
export function encodeUtf8(text) {
  const n = text.length;
  let out = new Uint8Array(n + (n >> 2) + 16);
  let o = 0;
  for (let i = 0; i < n; i++) {
    let c = text.charCodeAt(i);
    if (o + 4 > out.length) {
      const grown = new Uint8Array(out.length + (n - i) * 3 + 16);
      grown.set(out);
      out = grown;
    }
    if (c < 0x80) {
      out[o++] = c;
    } else if (c < 0x800) {
      out[o++] = 0xc0 | (c >> 6);
      out[o++] = 0x80 | (c & 63);
    } else {
      if (c >= 0xd800 && c < 0xe000) {
        const next = i + 1 < n ? text.charCodeAt(i + 1) : 0;
        if (c < 0xdc00 && next >= 0xdc00 && next < 0xe000) {
          const cp = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
          i++;
          out[o++] = 0xf0 | (cp >> 18);
          out[o++] = 0x80 | ((cp >> 12) & 63);
          out[o++] = 0x80 | ((cp >> 6) & 63);
          out[o++] = 0x80 | (cp & 63);
          continue;
        }
        c = 0xfffd;
      }
      out[o++] = 0xe0 | (c >> 12);
      out[o++] = 0x80 | ((c >> 6) & 63);
      out[o++] = 0x80 | (c & 63);
    }
  }
  return out.subarray(0, o);
}
