// Text and date functions. Dates are serial day numbers counted from 30 December 1899.
import * as numfmt from 'numfmt';
import { def, numFn, walk, N, T, B, int, E, isRange, scalar, toNumber, toText, isError, fin, convert } from './lib.js';
import { MAX_TEXT } from './evaluate.js';
import { parseLiteral } from '../literal.js';
import { wildcardSearch } from './wildcard.js';

const DAY_MS = 86400000;
const EPOCH = 25569; // serial of 1970-01-01

export function serialFromDate(y, m, d) {
  return Date.UTC(y, m - 1, d) / DAY_MS + EPOCH;
}

export function dateFromSerial(serial) {
  const dt = new Date((Math.floor(serial) - EPOCH) * DAY_MS);
  return { y: dt.getUTCFullYear(), m: dt.getUTCMonth() + 1, d: dt.getUTCDate(), wd: dt.getUTCDay() };
}

function textFn(f) {
  return (args, ctx) => {
    const s = T(args[0], ctx);
    return isError(s) ? s : f(s);
  };
}

// ---- text ----
def('CONCATENATE', 1, 255, 'CONCATENATE(text1, [text2], …)', 'Joins texts into one.', (args, ctx) => {
  let out = '';
  for (const a of args) {
    const s = T(a, ctx);
    if (isError(s)) return s;
    if (out.length + s.length > MAX_TEXT) return E.VALUE;
    out += s;
  }
  return out;
});
def('CONCAT', 1, 255, 'CONCAT(text1, [text2], …)', 'Joins texts and the cells of ranges into one.', (args, ctx) => {
  let out = '';
  const e = walk(args, ctx, (v) => {
    if (isError(v)) return v;
    const s = toText(v);
    if (out.length + s.length > MAX_TEXT) return E.VALUE;
    out += s;
    return undefined;
  });
  return e !== undefined ? e : out;
}, { params: 'a' });
def('TEXTJOIN', 3, 255, 'TEXTJOIN(delimiter, ignore_empty, text1, …)', 'Joins texts with a delimiter between them.', (args, ctx) => {
  const values = convert(args, ctx, T, B);
  if (isError(values)) return values;
  const [d, skip] = values;
  const parts = [];
  let length = -d.length;
  const e = walk(args.slice(2), ctx, (v) => {
    if (isError(v)) return v;
    const s = toText(v);
    if (skip && s === '') return undefined;
    length += d.length + s.length;
    if (length > MAX_TEXT) return E.VALUE;
    parts.push(s);
    return undefined;
  });
  return e !== undefined ? e : parts.join(d);
}, { params: 'vva' });
def('LEFT', 1, 2, 'LEFT(text, [count])', 'The first characters of a text.', (args, ctx) => {
  const s = T(args[0], ctx);
  if (isError(s)) return s;
  const n = args.length > 1 ? int(args[1], ctx) : 1;
  if (isError(n)) return n;
  return n < 0 ? E.VALUE : s.slice(0, n);
});
def('RIGHT', 1, 2, 'RIGHT(text, [count])', 'The last characters of a text.', (args, ctx) => {
  const s = T(args[0], ctx);
  if (isError(s)) return s;
  const n = args.length > 1 ? int(args[1], ctx) : 1;
  if (isError(n)) return n;
  return n < 0 ? E.VALUE : n === 0 ? '' : s.slice(-n);
});
def('MID', 3, 3, 'MID(text, start, count)', 'Characters from the middle of a text.', (args, ctx) => {
  const values = convert(args, ctx, T, int, int);
  if (isError(values)) return values;
  const [s, a, n] = values;
  return a < 1 || n < 0 ? E.VALUE : s.substr(a - 1, n);
});
def('LEN', 1, 1, 'LEN(text)', 'The number of characters in a text.', textFn((s) => s.length));
def('LOWER', 1, 1, 'LOWER(text)', 'A text in lower case.', textFn((s) => s.toLowerCase()));
// Letters whose capital is more than one letter (ß) stay as they are, as in other spreadsheet
// programs: a text keeps its length through a change of case.
function upper(s) {
  const up = s.toUpperCase();
  if (up.length === s.length) return up;
  let out = '';
  for (const ch of s) {
    const u = ch.toUpperCase();
    out += u.length === ch.length ? u : ch;
  }
  return out;
}
def('UPPER', 1, 1, 'UPPER(text)', 'A text in upper case.', textFn(upper));
def('PROPER', 1, 1, 'PROPER(text)', 'A text with the first letter of each word capitalised.', textFn((s) => s.toLowerCase().replace(/(^|[^\p{L}])(\p{L})/gu, (m, a, b) => a + upper(b))));
def('TRIM', 1, 1, 'TRIM(text)', 'A text without leading, trailing and repeated spaces.', textFn((s) => s.replace(/ +/g, ' ').replace(/^ | $/g, '')));
def('CLEAN', 1, 1, 'CLEAN(text)', 'A text without non-printing characters.', textFn((s) => s.replace(/[\x00-\x1f]/g, '')));
def('EXACT', 2, 2, 'EXACT(text1, text2)', 'TRUE when two texts are exactly the same, case included.', (args, ctx) => {
  const a = T(args[0], ctx);
  if (isError(a)) return a;
  const b = T(args[1], ctx);
  return isError(b) ? b : a === b;
});
def('REPT', 2, 2, 'REPT(text, times)', 'A text repeated a number of times.', (args, ctx) => {
  const values = convert(args, ctx, T, int);
  if (isError(values)) return values;
  const [s, n] = values;
  if (n < 0 || s.length * n > MAX_TEXT) return E.VALUE;
  return s.repeat(n);
});
def('SUBSTITUTE', 3, 4, 'SUBSTITUTE(text, old, new, [instance])', 'Replaces occurrences of a text by another.', (args, ctx) => {
  const values = convert(args, ctx, T, T, T);
  if (isError(values)) return values;
  const [s, a, b] = values;
  if (a === '') return s;
  if (args.length < 4) {
    const pieces = s.split(a);
    if (s.length + (pieces.length - 1) * (b.length - a.length) > MAX_TEXT) return E.VALUE;
    return pieces.join(b);
  }
  const k = int(args[3], ctx);
  if (isError(k)) return k;
  if (k < 1) return E.VALUE;
  let at = -1;
  for (let i = 0; i < k; i++) {
    at = s.indexOf(a, at + 1);
    if (at < 0) return s;
  }
  return s.slice(0, at) + b + s.slice(at + a.length);
});
def('REPLACE', 4, 4, 'REPLACE(text, start, count, new)', 'Replaces part of a text by position.', (args, ctx) => {
  const values = convert(args, ctx, T, int, int, T);
  if (isError(values)) return values;
  const [s, a, n, b] = values;
  if (a < 1 || n < 0) return E.VALUE;
  return s.slice(0, a - 1) + b + s.slice(a - 1 + n);
});

function finder(insensitive) {
  return (args, ctx) => {
    const needle = T(args[0], ctx);
    if (isError(needle)) return needle;
    const hay = T(args[1], ctx);
    if (isError(hay)) return hay;
    const start = args.length > 2 ? int(args[2], ctx) : 1;
    if (isError(start)) return start;
    if (start < 1 || start > hay.length + 1) return E.VALUE;
    if (!insensitive) {
      const i = hay.indexOf(needle, start - 1);
      return i < 0 ? E.VALUE : i + 1;
    }
    const at = wildcardSearch(needle, hay, start - 1);
    return at < 0 ? E.VALUE : at + 1;
  };
}
def('FIND', 2, 3, 'FIND(find, within, [start])', 'The position of a text within another, case-sensitive.', finder(false));
def('SEARCH', 2, 3, 'SEARCH(find, within, [start])', 'The position of a text within another, ignoring case; allows * and ? wildcards.', finder(true));
def('VALUE', 1, 1, 'VALUE(text)', 'A text that looks like a number, as a number.', (args, ctx) => {
  const v = scalar(args[0], ctx);
  if (isError(v) || typeof v === 'number') return v;
  if (typeof v === 'boolean') return E.VALUE;
  return toNumber(v === null ? '0' : v);
});
def('TEXT', 2, 2, 'TEXT(value, format)', 'A number formatted as text by a format code such as "0.00" or "yyyy-mm-dd".', (args, ctx) => {
  const values = convert(args, ctx, scalar, T);
  if (isError(values)) return values;
  const [v, f] = values;
  let x = v;
  if (typeof v === 'string') {
    const n = toNumber(v);
    x = isError(n) ? v : n;
  }
  try {
    return numfmt.format(f, x === null ? 0 : x);
  } catch {
    return E.VALUE;
  }
});
def('FIXED', 1, 3, 'FIXED(number, [decimals], [no_commas])', 'A number rounded and written as text.', (args, ctx) => {
  const n = N(args[0], ctx);
  if (isError(n)) return n;
  const d = args.length > 1 && args[1] !== null ? int(args[1], ctx) : 2;
  if (isError(d)) return d;
  const plain = args.length > 2 ? B(args[2], ctx) : false;
  if (isError(plain)) return plain;
  const f = Math.pow(10, d);
  const r = (Math.sign(n) * Math.round(Math.abs(n) * f)) / f;
  const digits = Math.max(0, Math.min(d, 100));
  return r.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: !plain });
});
// CHAR and CODE speak the Windows Western character set of 1 to 255 (its codes 128 to 159 are
// these characters); UNICHAR and UNICODE cover the rest.
const WESTERN = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f'
  + '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
def('CHAR', 1, 1, 'CHAR(number)', 'The character with a code from 1 to 255.', numFn((n) => {
  n = Math.trunc(n);
  if (n < 1 || n > 255) return E.VALUE;
  return n >= 128 && n < 160 ? WESTERN[n - 128] : String.fromCharCode(n);
}));
def('CODE', 1, 1, 'CODE(text)', 'The code of the first character of a text; 63 (?) for one outside codes 1 to 255.', textFn((s) => {
  if (s === '') return E.VALUE;
  const c = s.charCodeAt(0);
  if (c < 128 || (c >= 160 && c <= 255)) return c;
  const i = WESTERN.indexOf(s[0]);
  return i >= 0 ? 128 + i : 63;
}));
def('UNICHAR', 1, 1, 'UNICHAR(number)', 'The character with a Unicode code point.', numFn((n) => (n < 1 || n > 0x10ffff ? E.VALUE : String.fromCodePoint(Math.trunc(n)))));
def('UNICODE', 1, 1, 'UNICODE(text)', 'The Unicode code point of the first character.', textFn((s) => (s === '' ? E.VALUE : s.codePointAt(0))));
def('T', 1, 1, 'T(value)', 'The value when it is text, else the empty text.', (args, ctx) => {
  const v = scalar(args[0], ctx);
  return isError(v) ? v : typeof v === 'string' ? v : '';
});

// ---- dates and times ----
function dateArg(v, ctx) {
  const s = scalar(v, ctx);
  if (isError(s)) return s;
  if (typeof s === 'string') {
    const lit = parseLiteral(s.trim()).value;
    return typeof lit === 'number' ? lit : E.VALUE;
  }
  const n = toNumber(s);
  if (isError(n)) return n;
  return n < 0 ? E.NUM : n;
}

function datePart(f) {
  return (args, ctx) => {
    const d = dateArg(args[0], ctx);
    return isError(d) ? d : f(d);
  };
}

def('DATE', 3, 3, 'DATE(year, month, day)', 'The serial number of a date.', (args, ctx) => {
  const values = convert(args, ctx, int, int, int);
  if (isError(values)) return values;
  let [y, m, d] = values;
  if (y < 0 || y > 9999) return E.NUM;
  if (y < 1900) y += 1900;
  const s = serialFromDate(y, m, d);
  return s < 0 ? E.NUM : s;
});
def('DATEVALUE', 1, 1, 'DATEVALUE(text)', 'The serial number of a date written as text.', (args, ctx) => {
  const s = T(args[0], ctx);
  if (isError(s)) return s;
  const v = parseLiteral(s.trim()).value;
  return typeof v === 'number' ? Math.floor(v) : E.VALUE;
});
def('TIMEVALUE', 1, 1, 'TIMEVALUE(text)', 'The fraction of a day of a time written as text.', (args, ctx) => {
  const s = T(args[0], ctx);
  if (isError(s)) return s;
  const v = parseLiteral(s.trim()).value;
  return typeof v === 'number' ? v - Math.floor(v) : E.VALUE;
});
def('YEAR', 1, 1, 'YEAR(date)', 'The year of a date.', datePart((d) => dateFromSerial(d).y));
def('MONTH', 1, 1, 'MONTH(date)', 'The month of a date, 1 to 12.', datePart((d) => dateFromSerial(d).m));
def('DAY', 1, 1, 'DAY(date)', 'The day of the month of a date.', datePart((d) => dateFromSerial(d).d));
def('HOUR', 1, 1, 'HOUR(time)', 'The hour of a time, 0 to 23.', datePart((d) => Math.floor(Math.round((d - Math.floor(d)) * 86400) / 3600) % 24));
def('MINUTE', 1, 1, 'MINUTE(time)', 'The minute of a time.', datePart((d) => Math.floor(Math.round((d - Math.floor(d)) * 86400) / 60) % 60));
def('SECOND', 1, 1, 'SECOND(time)', 'The second of a time.', datePart((d) => Math.round((d - Math.floor(d)) * 86400) % 60));
def('TIME', 3, 3, 'TIME(hour, minute, second)', 'The fraction of a day of a time.', numFn((h, m, s) => {
  const t = Math.trunc(h) * 3600 + Math.trunc(m) * 60 + Math.trunc(s);
  return t < 0 ? E.NUM : (t % 86400) / 86400;
}));
def('WEEKDAY', 1, 2, 'WEEKDAY(date, [type])', 'The day of the week: 1 (Sunday) to 7 with type 1; 1 (Monday) to 7 with type 2; 0 (Monday) to 6 with type 3.', (args, ctx) => {
  const d = dateArg(args[0], ctx);
  if (isError(d)) return d;
  const type = args.length > 1 ? int(args[1], ctx) : 1;
  if (isError(type)) return type;
  const wd = dateFromSerial(d).wd; // 0 = Sunday
  if (type === 1) return wd + 1;
  if (type === 2) return ((wd + 6) % 7) + 1;
  if (type === 3) return (wd + 6) % 7;
  if (type >= 11 && type <= 17) return ((wd - (type - 10) + 7) % 7) + 1;
  return E.NUM;
});
// The weekday (0 Sunday … 6 Saturday) each WEEKNUM type starts its weeks on; type 21 counts
// ISO weeks.
const WEEK_STARTS = new Map([[1, 0], [2, 1], [11, 1], [12, 2], [13, 3], [14, 4], [15, 5], [16, 6], [17, 0]]);
function isoWeek(d) {
  d = Math.floor(d);
  const wd = (dateFromSerial(d).wd + 6) % 7; // Monday 0
  const thursday = d - wd + 3;
  const { y } = dateFromSerial(thursday);
  return Math.floor((thursday - serialFromDate(y, 1, 1)) / 7) + 1;
}
def('WEEKNUM', 1, 2, 'WEEKNUM(date, [type])', 'The week of the year, weeks starting on Sunday (type 1) or Monday (type 2); 11 to 17 start on Monday to Sunday, 21 counts ISO weeks.', (args, ctx) => {
  const d = dateArg(args[0], ctx);
  if (isError(d)) return d;
  const type = args.length > 1 && args[1] !== null ? int(args[1], ctx) : 1;
  if (isError(type)) return type;
  if (type === 21) return isoWeek(d);
  if (!WEEK_STARTS.has(type)) return E.NUM;
  const { y } = dateFromSerial(d);
  const jan1 = serialFromDate(y, 1, 1);
  const offset = (dateFromSerial(jan1).wd - WEEK_STARTS.get(type) + 7) % 7;
  return Math.floor((Math.floor(d) - jan1 + offset) / 7) + 1;
});
def('ISOWEEKNUM', 1, 1, 'ISOWEEKNUM(date)', 'The ISO week number of a date.', datePart(isoWeek));
def('TODAY', 0, 0, 'TODAY()', "Today's date.", () => {
  const n = new Date();
  return serialFromDate(n.getFullYear(), n.getMonth() + 1, n.getDate());
}, { volatile: true });
def('NOW', 0, 0, 'NOW()', 'The current date and time.', () => {
  const n = new Date();
  return serialFromDate(n.getFullYear(), n.getMonth() + 1, n.getDate()) + (n.getHours() * 3600 + n.getMinutes() * 60 + n.getSeconds()) / 86400;
}, { volatile: true });

function addMonths(serial, months, endOfMonth) {
  const { y, m, d } = dateFromSerial(serial);
  const total = y * 12 + (m - 1) + months;
  const ny = Math.floor(total / 12);
  const nm = (total % 12) + 1;
  const last = dateFromSerial(serialFromDate(ny, nm + 1, 0)).d;
  return serialFromDate(ny, nm, endOfMonth ? last : Math.min(d, last));
}
def('EDATE', 2, 2, 'EDATE(start, months)', 'The date a number of months before or after a date.', (args, ctx) => {
  const d = dateArg(args[0], ctx);
  if (isError(d)) return d;
  const m = int(args[1], ctx);
  return isError(m) ? m : addMonths(d, m, false);
});
def('EOMONTH', 2, 2, 'EOMONTH(start, months)', 'The last day of the month a number of months away.', (args, ctx) => {
  const d = dateArg(args[0], ctx);
  if (isError(d)) return d;
  const m = int(args[1], ctx);
  return isError(m) ? m : addMonths(d, m, true);
});
def('DAYS', 2, 2, 'DAYS(end, start)', 'The number of days between two dates.', (args, ctx) => {
  const a = dateArg(args[0], ctx);
  if (isError(a)) return a;
  const b = dateArg(args[1], ctx);
  return isError(b) ? b : Math.floor(a) - Math.floor(b);
});
def('DATEDIF', 3, 3, 'DATEDIF(start, end, unit)', 'The difference of two dates in "Y", "M", "D", "MD", "YM" or "YD" units.', (args, ctx) => {
  const values = convert(args, ctx, dateArg, dateArg, T);
  if (isError(values)) return values;
  const [a, b, unit] = values;
  if (a > b) return E.NUM;
  const s = dateFromSerial(a);
  const e = dateFromSerial(b);
  let months = (e.y - s.y) * 12 + (e.m - s.m);
  if (e.d < s.d) months--;
  switch (unit.toUpperCase()) {
    case 'Y': return Math.floor(months / 12);
    case 'M': return months;
    case 'D': return Math.floor(b) - Math.floor(a);
    case 'YM': return months % 12;
    case 'MD': {
      if (e.d >= s.d) return e.d - s.d;
      const prevLast = dateFromSerial(serialFromDate(e.y, e.m, 0)).d;
      return prevLast - s.d + e.d < 0 ? 0 : Math.floor(b) - serialFromDate(e.y, e.m - 1, s.d);
    }
    case 'YD': {
      let start = serialFromDate(e.y, s.m, s.d);
      if (start > b) start = serialFromDate(e.y - 1, s.m, s.d);
      return Math.floor(b) - start;
    }
    default: return E.NUM;
  }
});

function holidaySet(v, ctx) {
  const set = new Set();
  if (v === undefined || v === null) return set;
  const e = walk([v], ctx, (x) => {
    if (isError(x)) return x;
    if (typeof x === 'number') set.add(Math.floor(x));
    return undefined;
  });
  return e !== undefined ? e : set;
}
const weekend = (s) => { const wd = dateFromSerial(s).wd; return wd === 0 || wd === 6; };

def('NETWORKDAYS', 2, 3, 'NETWORKDAYS(start, end, [holidays])', 'The number of working days (Monday to Friday) between two dates, both included.', (args, ctx) => {
  const values = convert(args, ctx, dateArg, dateArg, holidaySet);
  if (isError(values)) return values;
  let [a, b, hol] = values;
  a = Math.floor(a); b = Math.floor(b);
  const sign = a <= b ? 1 : -1;
  if (sign < 0) [a, b] = [b, a];
  if (b - a > 1e6) return E.NUM;
  let n = 0;
  for (let s = a; s <= b; s++) if (!weekend(s) && !hol.has(s)) n++;
  return sign * n;
}, { params: 'vva' });
def('WORKDAY', 2, 3, 'WORKDAY(start, days, [holidays])', 'The date a number of working days before or after a date.', (args, ctx) => {
  const values = convert(args, ctx, dateArg, int, holidaySet);
  if (isError(values)) return values;
  let [a, n, hol] = values;
  if (Math.abs(n) > 1e6) return E.NUM;
  let s = Math.floor(a);
  const step = n < 0 ? -1 : 1;
  while (n !== 0) {
    s += step;
    if (!weekend(s) && !hol.has(s)) n -= step;
  }
  return s;
}, { params: 'vva' });
def('YEARFRAC', 2, 3, 'YEARFRAC(start, end, [basis])', 'The fraction of a year between two dates (basis 0: 30/360, 1: actual, 2: actual/360, 3: actual/365, 4: European 30/360).', (args, ctx) => {
  const values = convert(args, ctx, dateArg, dateArg);
  if (isError(values)) return values;
  let [a, b] = values;
  const basis = args.length > 2 ? int(args[2], ctx) : 0;
  if (isError(basis)) return basis;
  a = Math.floor(a); b = Math.floor(b);
  if (a > b) [a, b] = [b, a];
  const s = dateFromSerial(a);
  const e = dateFromSerial(b);
  switch (basis) {
    case 0: {
      // US 30/360, with the rule for the last day of February.
      const lastOfFeb = (p) => p.m === 2 && p.d === dateFromSerial(serialFromDate(p.y, 3, 1) - 1).d;
      let d1 = s.d, d2 = e.d;
      if (d1 === 31 && d2 === 31) { d1 = 30; d2 = 30; }
      else if (d1 === 31) d1 = 30;
      else if (d1 === 30 && d2 === 31) d2 = 30;
      else if (lastOfFeb(s) && lastOfFeb(e)) { d1 = 30; d2 = 30; }
      else if (lastOfFeb(s)) d1 = 30;
      return ((e.y - s.y) * 360 + (e.m - s.m) * 30 + (d2 - d1)) / 360;
    }
    case 1: {
      const leap = (y) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
      const withinYear = s.y === e.y || (e.y === s.y + 1 && (s.m > e.m || (s.m === e.m && s.d >= e.d)));
      if (withinYear) {
        // A span of a year at most counts in days of 366 when it holds a 29 February.
        const feb29 = (y) => leap(y) && serialFromDate(y, 2, 29) >= a && serialFromDate(y, 2, 29) <= b;
        const long = s.y === e.y ? leap(s.y) : feb29(s.y) || feb29(e.y);
        return (b - a) / (long ? 366 : 365);
      }
      const years = e.y - s.y + 1;
      const days = serialFromDate(e.y + 1, 1, 1) - serialFromDate(s.y, 1, 1);
      return fin((b - a) / (days / years));
    }
    case 2: return (b - a) / 360;
    case 3: return (b - a) / 365;
    case 4: return ((e.y - s.y) * 360 + (e.m - s.m) * 30 + (Math.min(e.d, 30) - Math.min(s.d, 30))) / 360;
    default: return E.NUM;
  }
});


def('HYPERLINK', 1, 2, 'HYPERLINK(url, [label])', 'A link: shows its label, or the address when there is none.', (args, ctx) => {
  const url = T(args[0], ctx);
  if (isError(url)) return url;
  if (args.length < 2 || args[1] === null) return url;
  const label = scalar(args[1], ctx);
  return label === null ? url : label;
});

function baseFn(name, base, digitsMax, desc) {
  def(name, 1, 2, `${name}(number, [places])`, desc, (args, ctx) => {
    const n = int(args[0], ctx);
    if (isError(n)) return n;
    if (n < -digitsMax - 1 || n > digitsMax) return E.NUM;
    // Negative numbers are written as ten digits of two's complement, whatever the places.
    if (n < 0) return (base ** 10 + n).toString(base).toUpperCase();
    let s = n.toString(base).toUpperCase();
    if (args.length > 1 && args[1] !== null) {
      const p = int(args[1], ctx);
      if (isError(p)) return p;
      if (p < s.length || p > 10) return E.NUM;
      s = s.padStart(p, '0');
    }
    return s;
  });
}
baseFn('DEC2BIN', 2, 511, 'A number written in binary.');
baseFn('DEC2HEX', 16, 549755813887, 'A number written in hexadecimal.');
baseFn('DEC2OCT', 8, 536870911, 'A number written in octal.');

function fromBase(name, base, pattern, desc) {
  def(name, 1, 1, `${name}(text)`, desc, (args, ctx) => {
    const s = T(args[0], ctx);
    if (isError(s)) return s;
    const t = s.trim();
    if (!pattern.test(t)) return E.NUM;
    // Ten digits whose first is the upper half of the base are a negative two's complement.
    const n = parseInt(t, base);
    return t.length === 10 && n >= base ** 10 / 2 ? n - base ** 10 : n;
  });
}
fromBase('BIN2DEC', 2, /^[01]{1,10}$/, 'A binary number as a decimal number.');
fromBase('HEX2DEC', 16, /^[0-9a-fA-F]{1,10}$/, 'A hexadecimal number as a decimal number.');
fromBase('OCT2DEC', 8, /^[0-7]{1,10}$/, 'An octal number as a decimal number.');

def('ISFORMULA', 1, 1, 'ISFORMULA(reference)', 'TRUE when the cell holds a formula.', (args) => {
  const r = args[0];
  if (!isRange(r)) return isError(r) ? r : E.VALUE;
  const cell = r.sheet.get(r.r1, r.c1);
  return !!(cell && cell.formula);
}, { params: 'a' });
def('FORMULATEXT', 1, 1, 'FORMULATEXT(reference)', 'The formula of a cell as text.', (args) => {
  const r = args[0];
  if (!isRange(r)) return isError(r) ? r : E.VALUE;
  const cell = r.sheet.get(r.r1, r.c1);
  return cell && cell.formula ? cell.input : E.NA;
}, { params: 'a' });
