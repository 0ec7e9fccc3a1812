// Reading the cells of one worksheet part as rows of values, a window of its bytes at a time
// as it unpacks (see read.js for what the values are).
import { XmlScanner, START, END, EOF, nameBytes, unescapeUnits } from './xml.js';
import { decodeUtf8, latin1 } from './utf8.js';
import { XlsxError, TOO_MANY_CELLS } from './errors.js';

export const MAX_ROWS = 10000;
export const MAX_COLS = 200;
// Far beyond what can be imported, but small enough that the reply stays a sane size.
export const MAX_VALUES = 2000000;
export const MAX_CHARS = 100000000;

const N = {
  row: nameBytes('row'),
  c: nameBytes('c'),
  r: nameBytes('r'),
  v: nameBytes('v'),
  is: nameBytes('is'),
  t: nameBytes('t'),
  rPh: nameBytes('rPh'),
};

// Serial of 1904-01-01 on the 1900 date system.
const SHIFT_1904 = 1462;

const LT = 60;
const GT = 62;
const SLASH = 47;

function isSpace(d) {
  return d === 32 || d === 10 || d === 13 || d === 9;
}

// Reads a cell reference such as "AB12" in bytes[p, end) into ref.col and ref.row (0-based);
// false when it is not one.
function readRef(b, p, end, ref) {
  let col = 0;
  while (p < end) {
    const d = b[p] | 0x20; // lower case
    if (d < 97 || d > 122) break;
    col = col * 26 + (d - 96);
    if (col > 100000) return false;
    p++;
  }
  let row = 0;
  const digits = p;
  while (p < end && b[p] >= 48 && b[p] <= 57) {
    row = row * 10 + (b[p] - 48);
    if (row > 1e9) return false;
    p++;
  }
  if (p !== end || col === 0) return false;
  ref.col = col - 1;
  ref.row = p > digits ? row - 1 : -1;
  return true;
}

// The whole number written in bytes[p, end), or -1.
function readIndex(b, p, end) {
  let n = 0;
  if (p === end) return -1;
  for (; p < end; p++) {
    const d = b[p] - 48;
    if (d < 0 || d > 9) return -1;
    n = n * 10 + d;
    if (n > 1e9) return -1;
  }
  return n;
}

// Cell types, from the t attribute.
const T_NUMBER = 0;
const T_SHARED = 1;
const T_INLINE = 2;
const T_STR = 3;
const T_BOOL = 4;
const T_ERROR = 5;
const T_DATE = 6;

function cellType(b, s, e) {
  switch (e - s) {
    case 1:
      return b[s] === 115 ? T_SHARED : b[s] === 98 ? T_BOOL : b[s] === 101 ? T_ERROR : b[s] === 100 ? T_DATE : T_NUMBER;
    case 3:
      return b[s] === 115 ? T_STR : T_NUMBER;
    case 9:
      return b[s] === 105 ? T_INLINE : T_NUMBER;
    default:
      return T_NUMBER;
  }
}

const POW10 = [1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15];

// The number written in bytes[start, end), or NaN.
function numberAt(b, start, end) {
  while (start < end && isSpace(b[start])) start++;
  while (end > start && isSpace(b[end - 1])) end--;
  if (start === end) return NaN;
  // Up to 15 digits, with or without a decimal point: the digits as a whole number are exact,
  // and one division by an exact power of ten rounds the same way as reading the text does.
  let p = b[start] === 45 ? start + 1 : start;
  let n = 0;
  let digits = 0;
  let point = -1;
  for (; p < end; p++) {
    const d = b[p] - 48;
    if (d >= 0 && d <= 9) {
      n = n * 10 + d;
      digits++;
    } else if (d === -2 && point < 0) {
      point = p;
    } else {
      break;
    }
  }
  if (p === end && digits > 0 && digits <= 15) {
    if (point >= 0) n /= POW10[end - point - 1];
    return b[start] === 45 ? -n : n;
  }
  return Number(shortText(b, start, end));
}

// Reused arrays, one per length, for turning short runs of bytes into text without a typed
// array view per call.
const UNITS = [];

// The text of bytes[start, end), each byte one character.
function shortText(b, start, end) {
  const n = end - start;
  if (n > 64) return latin1(b, start, end);
  let units = UNITS[n];
  if (units === undefined) units = UNITS[n] = new Array(n).fill(0);
  for (let i = 0; i < n; i++) units[i] = b[start + i];
  return String.fromCharCode.apply(null, units);
}

// The cells of one worksheet part, read a window of its bytes at a time as it unpacks.
export class SheetReader {
  constructor(strings, dateStyles, counts) {
    this.strings = strings;
    this.dateStyles = dateStyles;
    this.counts = counts;
    this.rows = [];
    this.rowIndex = -1;
    this.colIndex = -1;
    this.ref = { col: 0, row: 0 };
    // Bounds of the values of the current cell tag's r, t and s attributes (-1: absent).
    this.r0 = this.r1 = this.t0 = this.t1 = this.s0 = this.s1 = -1;
  }

  // Reads what is complete of data[start, end); answers where the rest begins, which comes
  // again with more bytes after it. The final call reads all.
  scan(data, start, end, final) {
    const x = new XmlScanner(end === data.length ? data : data.subarray(0, end), start, final);
    let from = start;
    for (;;) {
      const type = x.next();
      if (type === EOF) return x.cut ? from : end;
      if (type === START) {
        if (x.is(N.row)) this.row(x);
        else if (x.is(N.c) && !this.cell(x)) return from;
      }
      from = x.pos;
    }
  }

  finish() {
    const rows = this.rows;
    for (let r = 0; r < rows.length; r++) if (rows[r] === undefined) rows[r] = [];
    return rows;
  }

  row(x) {
    const r = x.find(N.r) ? readIndex(x.bytes, x.valueStart, x.valueEnd) : -1;
    this.rowIndex = r > 0 ? r - 1 : this.rowIndex + 1;
    this.colIndex = -1;
  }

  // One cell, taken whole or not at all: false when its end is not within the bytes yet.
  cell(x) {
    this.cellTag(x);
    const b = x.bytes;
    const ref = this.ref;
    let row = this.rowIndex < 0 ? 0 : this.rowIndex;
    let col;
    if (this.r0 >= 0 && readRef(b, this.r0, this.r1, ref)) {
      col = ref.col;
      if (ref.row >= 0) row = ref.row;
    } else {
      col = this.colIndex + 1;
    }
    if (x.empty) {
      this.colIndex = col;
      return true;
    }
    const type = this.t0 < 0 ? T_NUMBER : cellType(b, this.t0, this.t1);
    const isDate = this.dateStyles !== null && this.s0 >= 0 && this.dateStyles.has(readIndex(b, this.s0, this.s1));
    const value = this.content(x, type, isDate);
    if (x.cut) return false;
    this.colIndex = col;
    if (row >= MAX_ROWS || col >= MAX_COLS || value === null || value === '') return true;
    const counts = this.counts;
    if (++counts.values > MAX_VALUES) throw new XlsxError(TOO_MANY_CELLS);
    if (typeof value === 'string' && (counts.chars += value.length) > MAX_CHARS) throw new XlsxError(TOO_MANY_CELLS);
    const rows = this.rows;
    let line = rows[row];
    if (line === undefined) {
      while (rows.length < row) rows.push([]);
      line = rows[row] = [];
    }
    while (line.length < col) line.push(null);
    line[col] = value;
    return true;
  }

  // The r, t and s attributes of a cell tag in one pass; as with XmlScanner.find, the first of
  // a name counts and an unquoted value ends the search.
  cellTag(x) {
    const b = x.bytes;
    const end = x.attrEnd;
    let p = x.attrStart;
    this.r0 = this.t0 = this.s0 = -1;
    while (p < end) {
      while (p < end && isSpace(b[p])) p++;
      let local = p;
      const nameStart = p;
      while (p < end && b[p] !== 61 && !isSpace(b[p])) {
        if (b[p] === 58) local = p + 1;
        p++;
      }
      const nameEnd = p;
      while (p < end && isSpace(b[p])) p++;
      if (b[p] !== 61) {
        if (p === nameStart) p++;
        continue;
      }
      p++;
      while (p < end && isSpace(b[p])) p++;
      const q = b[p];
      if (q !== 34 && q !== 39) return;
      const vs = p + 1;
      let ve = vs;
      while (ve < end && b[ve] !== q) ve++;
      p = ve + 1;
      if (nameEnd - local !== 1) continue;
      const c = b[local];
      if (c === 114 && this.r0 < 0) {
        this.r0 = vs;
        this.r1 = ve;
      } else if (c === 116 && this.t0 < 0) {
        this.t0 = vs;
        this.t1 = ve;
      } else if (c === 115 && this.s0 < 0) {
        this.s0 = vs;
        this.s1 = ve;
      }
    }
  }

  // The value within a cell's elements: <v> (value), <is> (inline text), <f> (formula, not
  // needed); the scanner ends after the cell's end tag.
  content(x, type, isDate) {
    const fast = this.usualContent(x, type, isDate);
    if (fast !== undefined) return fast;
    const b = x.bytes;
    let value = null;
    while (x.next() !== EOF) {
      if (x.type === END) {
        if (x.is(N.c)) break;
        continue;
      }
      if (x.is(N.v)) {
        value = x.plainText() ? this.value(b, x.valueStart, x.valueEnd, type, isDate) : cellValue(type, x.text(), this.strings, isDate);
      } else if (x.is(N.is)) {
        value = readInline(x);
      } else {
        x.skip();
      }
    }
    return value;
  }

  // The usual shape of a cell's content, [<f …>…</f> or <f …/>]<v>text</v></c> unprefixed,
  // read straight from the bytes; undefined (nothing moved) for any other.
  usualContent(x, type, isDate) {
    const b = x.bytes;
    let p = x.pos;
    if (b[p] === LT && b[p + 1] === 102 && (b[p + 2] === GT || isSpace(b[p + 2]) || b[p + 2] === SLASH)) {
      const gt = b.indexOf(GT, p);
      if (gt < 0) return undefined;
      // A '>' within a quoted value would end the tag too early: only plain double quotes pass.
      let quotes = 0;
      for (let q = p; q < gt; q++) {
        if (b[q] === 34) quotes++;
        else if (b[q] === 39) return undefined;
      }
      if (quotes & 1) return undefined;
      if (b[gt - 1] === SLASH) {
        p = gt + 1;
      } else {
        const lt = b.indexOf(LT, gt);
        if (lt < 0 || b[lt + 1] !== SLASH || b[lt + 2] !== 102 || b[lt + 3] !== GT) return undefined;
        p = lt + 4;
      }
    }
    if (b[p] !== LT || b[p + 1] !== 118 || b[p + 2] !== GT) return undefined;
    const s = p + 3;
    const e = b.indexOf(LT, s);
    if (e < 0 || b[e + 1] !== SLASH || b[e + 2] !== 118 || b[e + 3] !== GT) return undefined;
    if (b[e + 4] !== LT || b[e + 5] !== SLASH || b[e + 6] !== 99 || b[e + 7] !== GT) return undefined;
    for (let q = s; q < e; q++) if (b[q] === 38) return undefined;
    x.pos = e + 8;
    return this.value(b, s, e, type, isDate);
  }

  // A cell's value from the plain text (no markup, no entities) of its <v>.
  value(b, s, e, type, isDate) {
    if (type === T_NUMBER) {
      const n = numberAt(b, s, e);
      return Number.isFinite(n) ? (isDate ? n + SHIFT_1904 : n) : null;
    }
    if (type === T_SHARED) {
      const strings = this.strings;
      const i = numberAt(b, s, e);
      return Number.isInteger(i) && i >= 0 && i < strings.length ? strings[i] : null;
    }
    if (type === T_BOOL && e - s === 1) return b[s] === 49;
    const text = decodeUtf8(b, s, e);
    return cellValue(type, text.indexOf('\r') >= 0 ? text.replace(/\r\n?/g, '\n') : text, this.strings, isDate);
  }
}

// The text of an <is> element: its <t> and the <t> of its runs, without phonetic guides.
function readInline(x) {
  let text = '';
  if (x.empty) return text;
  let depth = 0;
  while (x.next() !== EOF) {
    if (x.type === END) {
      if (depth === 0) break;
      depth--;
    } else if (x.is(N.t)) {
      text += x.text();
    } else if (x.is(N.rPh)) {
      x.skip();
    } else if (!x.empty) {
      depth++;
    }
  }
  return unescapeUnits(text);
}

// The value of a cell from the text of its <v>.
function cellValue(type, raw, strings, isDate) {
  switch (type) {
    case T_SHARED: {
      const i = Number(raw);
      return Number.isInteger(i) && i >= 0 && i < strings.length ? strings[i] : null;
    }
    case T_INLINE:
    case T_STR:
      return unescapeUnits(raw);
    case T_BOOL:
      return raw.trim() === '1' || raw.trim().toLowerCase() === 'true';
    case T_ERROR:
      return raw.trim() || null;
    case T_DATE:
      return isoSerial(raw.trim());
    default: {
      const text = raw.trim();
      const n = text === '' ? NaN : Number(text);
      if (!Number.isFinite(n)) return null;
      return isDate ? n + SHIFT_1904 : n;
    }
  }
}

// The serial of an ISO 8601 date, time or date and time (cells of type "d"); the text itself
// when it is none.
function isoSerial(text) {
  const m = /^(?:(\d{4})-(\d{2})-(\d{2}))?(?:T?(\d{2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?)?(?:Z|[+-]\d{2}:?\d{2})?$/.exec(text);
  if (!m || text === '' || (m[1] === undefined && m[4] === undefined)) return text || null;
  let days = 0;
  if (m[1] !== undefined) {
    const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    days = Math.round((ms - Date.UTC(1899, 11, 30)) / 86400000);
  }
  if (m[4] !== undefined) days += (Number(m[4]) * 3600 + Number(m[5]) * 60 + Number(m[6] ?? 0)) / 86400;
  return days;
}
