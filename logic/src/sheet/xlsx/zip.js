// Reading and writing the zip container of an .xlsx file.
//
// Reading takes the central directory apart itself and inflates only the entries asked for,
// under a budget of unpacked bytes for the whole file: an entry that says it is larger than the
// budget left is refused before inflating, and inflation stops as soon as the bytes produced
// pass what is left, whatever the entry claimed (checked each time the output window fills).
import { zipSync } from 'fflate';
import { inflate } from './inflate.js';
import { decodeUtf8 } from './utf8.js';
import { XlsxError, NOT_XLSX, TOO_LARGE_UNPACKED, ENCRYPTED } from './errors.js';

const SIG_EOCD = 0x06054b50;
const SIG_EOCD64 = 0x06064b50;
const SIG_LOCATOR64 = 0x07064b50;
const SIG_CENTRAL = 0x02014b50;
const SIG_LOCAL = 0x04034b50;

function u16(b, p) {
  return b[p] | (b[p + 1] << 8);
}
function u32(b, p) {
  return (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) | (b[p + 3] << 24)) >>> 0;
}
function u64(b, p) {
  return u32(b, p) + u32(b, p + 4) * 0x100000000;
}

// The entries of a zip archive: a Map from the lower-cased entry name (no leading slash) to
// { name, method, flags, csize, usize, offset }. Throws XlsxError when the bytes are no zip.
export function readZipDirectory(bytes) {
  const n = bytes.length;
  if (n >= 8 && u32(bytes, 0) === 0xe011cfd0 && u32(bytes, 4) === 0xe11ab1a1) throw new XlsxError(ENCRYPTED);
  let eocd = -1;
  for (let p = n - 22; p >= 0 && p >= n - 22 - 65535; p--) {
    if (bytes[p] === 0x50 && u32(bytes, p) === SIG_EOCD) {
      eocd = p;
      break;
    }
  }
  if (eocd < 0) throw new XlsxError(NOT_XLSX);
  let count = u16(bytes, eocd + 10);
  let size = u32(bytes, eocd + 12);
  let start = u32(bytes, eocd + 16);
  if ((count === 0xffff || start === 0xffffffff || size === 0xffffffff) && eocd >= 20 && u32(bytes, eocd - 20) === SIG_LOCATOR64) {
    const at = u64(bytes, eocd - 12);
    if (at + 56 <= n && u32(bytes, at) === SIG_EOCD64) {
      count = u64(bytes, at + 32);
      size = u64(bytes, at + 40);
      start = u64(bytes, at + 48);
    }
  }
  if (start + size > n) throw new XlsxError(NOT_XLSX);
  const entries = new Map();
  let p = start;
  for (let i = 0; i < count; i++) {
    if (p + 46 > n || u32(bytes, p) !== SIG_CENTRAL) throw new XlsxError(NOT_XLSX);
    const flags = u16(bytes, p + 8);
    const method = u16(bytes, p + 10);
    let csize = u32(bytes, p + 20);
    let usize = u32(bytes, p + 24);
    const nameLen = u16(bytes, p + 28);
    const extraLen = u16(bytes, p + 30);
    const commentLen = u16(bytes, p + 32);
    let offset = u32(bytes, p + 42);
    const nameAt = p + 46;
    if (nameAt + nameLen + extraLen > n) throw new XlsxError(NOT_XLSX);
    // Zip64: the real sizes and offset sit in an extra field, in this order, for each value
    // whose 32-bit field is all ones.
    for (let e = nameAt + nameLen, end = e + extraLen; e + 4 <= end; ) {
      const id = u16(bytes, e);
      const len = u16(bytes, e + 2);
      if (id === 1) {
        let q = e + 4;
        if (usize === 0xffffffff && q + 8 <= e + 4 + len) { usize = u64(bytes, q); q += 8; }
        if (csize === 0xffffffff && q + 8 <= e + 4 + len) { csize = u64(bytes, q); q += 8; }
        if (offset === 0xffffffff && q + 8 <= e + 4 + len) { offset = u64(bytes, q); }
      }
      e += 4 + len;
    }
    const name = decodeUtf8(bytes, nameAt, nameAt + nameLen).replace(/\\/g, '/').replace(/^\/+/, '');
    const key = name.toLowerCase();
    if (!entries.has(key)) entries.set(key, { name, method, flags, csize, usize, offset });
    p = nameAt + nameLen + extraLen + commentLen;
  }
  return entries;
}

// Counts the unpacked bytes of one file against a fixed limit.
export class UnpackBudget {
  constructor(limit) {
    this.left = limit;
  }
  take(count) {
    this.left -= count;
    if (this.left < 0) throw new XlsxError(TOO_LARGE_UNPACKED);
  }
}

// The unpacked bytes of one entry, whole, counted against the budget.
export function readEntry(bytes, entry, budget) {
  let whole = null;
  // Room for all of it at once, as far as the entry tells the truth.
  streamEntry(bytes, entry, budget, Math.min(entry.usize, budget.left) + 512, (out, start, end, final) => {
    if (final) whole = out.subarray(start, end);
    return start;
  });
  return whole;
}

// Unpacks one entry a piece at a time: drain(bytes, start, end, final) sees the unpacked
// bytes[start, end) not yet taken and answers how far it took them (all of them when final).
// `capacity` is the size of the window to start with.
export function streamEntry(bytes, entry, budget, capacity, drain) {
  if (entry.flags & 1) throw new XlsxError(ENCRYPTED);
  const at = entry.offset;
  if (at + 30 > bytes.length || u32(bytes, at) !== SIG_LOCAL) throw new XlsxError(NOT_XLSX);
  const dataAt = at + 30 + u16(bytes, at + 26) + u16(bytes, at + 28);
  const dataEnd = dataAt + entry.csize;
  if (dataEnd > bytes.length) throw new XlsxError(NOT_XLSX);
  const data = bytes.subarray(dataAt, dataEnd);
  if (entry.method === 0) {
    budget.take(data.length);
    drain(data, 0, data.length, true);
    return;
  }
  if (entry.method !== 8) throw new XlsxError(NOT_XLSX);
  // The size the entry claims is checked first, so that an honest large file is refused at once.
  if (entry.usize > budget.left) budget.take(entry.usize);
  inflate(data, capacity, (count) => budget.take(count), drain);
}

// A zip archive of the given files: an array of [name, bytes], in that order, deflated.
export function writeZip(files, mtime) {
  const tree = Object.create(null);
  for (const [name, data] of files) tree[name] = [data, { level: 6 }];
  return zipSync(tree, { mtime });
}
