// Literal inputs: what a typed text that is not a formula means as a value, and the number
// format its spelling implies (12% is a percentage, $5 a currency amount, 2026-12-17 a date).
import { err, ERROR_CODES } from './values.js';
import { isValidDate, serialFromDate, partsFromSerial } from './serial.js';

const CURRENCY_OF_SYMBOL = { $: 'USD', '€': 'EUR', '£': 'GBP', '¥': 'JPY' };
const SYMBOL_OF_CURRENCY = { USD: '$', EUR: '€', GBP: '£', JPY: '¥' };
const MAX_DECIMALS = 10;

const NUMBER_RE =
  /^([+-])?\s*([$€£¥])?\s*([+-])?\s*(\d{1,3}(?:,\d{3})+(?:\.\d*)?|\d+(?:\.\d*)?(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)\s*(%|[$€£¥])?$/;

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const MONTH_NAMES = [
  'january', 'february', 'march', 'april', 'may', 'june',
  'july', 'august', 'september', 'october', 'november', 'december',
];

function monthOfName(name) {
  const n = name.toLowerCase().replace(/\.$/, '');
  if (n === 'sept') return 9;
  let i = MONTHS.indexOf(n);
  if (i < 0) i = MONTH_NAMES.indexOf(n);
  return i < 0 ? 0 : i + 1;
}

function fullYear(text) {
  const y = Number(text);
  if (text.length === 2) return y < 30 ? 2000 + y : 1900 + y;
  return text.length === 4 && y >= 1000 ? y : NaN;
}

// A number spelled as text: { value, format? } or undefined when the text is no number.
function parseNumber(text) {
  let s = text;
  let negate = false;
  const paren = /^\((.*)\)$/.exec(s);
  if (paren) {
    s = paren[1].trim();
    if (/^[+-]|^[$€£¥]\s*[+-]/.test(s)) return undefined;
    negate = true;
  }
  const m = NUMBER_RE.exec(s);
  if (!m) return undefined;
  const [, sign1, prefix, sign2, digits, suffix] = m;
  if (sign1 && sign2) return undefined;
  const suffixCurrency = suffix && suffix !== '%' ? suffix : undefined;
  if (prefix && suffix) return undefined;
  const sign = sign1 || sign2;
  if (sign2 && !prefix) return undefined; // "+ -5" and the like
  const grouped = digits.includes(',');
  const scientific = /[eE]/.test(digits);
  const symbol = prefix || suffixCurrency;
  if (scientific && (symbol || suffix === '%')) return undefined;
  let value = Number(digits.replace(/,/g, ''));
  if (!Number.isFinite(value)) return undefined;
  if (suffix === '%') value /= 100;
  if (sign === '-') value = -value;
  if (negate) value = -value;
  if (value === 0) value = 0; // no negative zero
  const fraction = /\.(\d*)/.exec(digits.replace(/[eE].*$/, ''));
  const typed = Math.min(fraction ? fraction[1].length : 0, MAX_DECIMALS);
  if (symbol) return { value, format: { type: 'currency', currency: CURRENCY_OF_SYMBOL[symbol], decimals: typed > 0 ? 2 : 0 } };
  if (suffix === '%') return { value, format: { type: 'percent', decimals: typed } };
  if (scientific) return { value, format: { type: 'scientific', decimals: 2 } };
  if (grouped) return { value, format: { type: 'number', decimals: typed, thousands: true } };
  return { value };
}

// A calendar date: the serial of the day, or undefined.
function parseDate(text) {
  let m = /^(\d{4})([-/])(\d{1,2})\2(\d{1,2})$/.exec(text);
  if (m) return dateSerial(Number(m[1]), Number(m[3]), Number(m[4]));
  m = /^(\d{1,2})([/-])(\d{1,2})\2(\d{4}|\d{2})$/.exec(text);
  if (m) {
    const a = Number(m[1]);
    const b = Number(m[3]);
    const y = fullYear(m[4]);
    // Month first; a first number that cannot be a month but can be a day reads day first.
    return a > 12 && b <= 12 ? dateSerial(y, b, a) : dateSerial(y, a, b);
  }
  m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text);
  if (m) return dateSerial(Number(m[3]), Number(m[2]), Number(m[1]));
  m = /^([a-z]{3,9}\.?)\s+(\d{1,2})(?:st|nd|rd|th)?,?\s+(\d{4})$/i.exec(text);
  if (m) return dateSerial(Number(m[3]), monthOfName(m[1]), Number(m[2]));
  m = /^(\d{1,2})(?:\s+|-)([a-z]{3,9}\.?)(?:,?\s+|-)(\d{4}|\d{2})$/i.exec(text);
  if (m) return dateSerial(fullYear(m[3]), monthOfName(m[2]), Number(m[1]));
  return undefined;
}

function dateSerial(y, m, d) {
  return isValidDate(y, m, d) ? serialFromDate(y, m, d) : undefined;
}

const TIME_RE = /^(\d{1,2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?(?:\s*([ap])\.?m\.?)?$|^(\d{1,2})\s*([ap])\.?m\.?$/i;

// A time of day: the fraction of a day, or undefined.
function parseTime(text) {
  const m = TIME_RE.exec(text);
  if (!m) return undefined;
  let h = Number(m[1] ?? m[5]);
  const min = Number(m[2] ?? 0);
  const sec = Number(m[3] ?? 0);
  const half = (m[4] ?? m[6])?.toLowerCase();
  if (min > 59 || sec >= 60) return undefined;
  if (half) {
    if (h > 12) return undefined;
    if (h === 12) h = 0;
    if (half === 'p') h += 12;
  } else if (h > 23) return undefined;
  return (h * 3600 + min * 60 + sec) / 86400;
}

function parseDateTime(text) {
  const time = parseTime(text);
  if (time !== undefined) return { value: time, format: { type: 'time' } };
  const day = parseDate(text);
  if (day !== undefined) return { value: day, format: { type: 'date' } };
  const m = /^(.+?)(?:\s+|T)(\d{1,2}(?::\d{2}(?::\d{2}(?:\.\d+)?)?(?:\s*[ap]\.?m\.?)?|\s*[ap]\.?m\.?))$/i.exec(text);
  if (!m) return undefined;
  const d = parseDate(m[1].trim());
  const t = parseTime(m[2].trim());
  if (d === undefined || t === undefined) return undefined;
  return { value: d + t, format: { type: 'datetime' } };
}

const ERRORS = new Set(ERROR_CODES);

// The value of a cell input that does not start with "=", and the number format it implies
// (none when it implies none). An apostrophe in front keeps the rest as text.
export function parseLiteral(input) {
  if (input === null || input === undefined || input === '') return { value: null };
  const text = String(input);
  if (text.startsWith("'")) return { value: text.slice(1) };
  const s = text.trim();
  if (s === '') return { value: text };
  if (/^(true|false)$/i.test(s)) return { value: s.toLowerCase() === 'true' };
  if (s.startsWith('#')) {
    const code = s.toUpperCase();
    return ERRORS.has(code) ? { value: err(code) } : { value: text };
  }
  if (s.length > 64) return { value: text };
  return parseNumber(s) ?? parseDateTime(s) ?? { value: text };
}

function pad2(n) {
  return n < 10 ? `0${n}` : String(n);
}

// A plain, locale-independent spelling of a number that reads back as the same value.
export function numberText(n) {
  if (!Number.isFinite(n)) return String(n);
  if (n === 0) return '0';
  const r = Number(n.toPrecision(15));
  const a = Math.abs(r);
  // Past 15 digits before the point the digits would be made up: written with an exponent.
  if (a >= 1e15) return r.toExponential(14).replace(/\.?0+e/, 'e').replace('e', 'E');
  const s = String(r);
  if (!/e/.test(s)) return s;
  if (a >= 1e-9 && a < 1) return r.toFixed(20).replace(/0+$/, '');
  return s.toUpperCase();
}

export function dateText(serial) {
  const p = partsFromSerial(serial);
  return `${String(p.y).padStart(4, '0')}-${pad2(p.m)}-${pad2(p.d)}`;
}

export function timeText(serial) {
  const p = partsFromSerial(serial);
  return `${pad2(p.hh)}:${pad2(p.mm)}${p.ss ? `:${pad2(p.ss)}` : ''}`;
}

// An input that reads back as `value` with the implied format `format` (as parseLiteral gives
// it): the spelling a series fill writes when it continues typed percentages, amounts or dates.
export function literalText(value, format) {
  if (typeof value !== 'number') return value === null || value === undefined ? '' : String(value);
  switch (format?.type) {
    case 'percent':
      return `${numberText(Number((value * 100).toPrecision(15)))}%`;
    case 'currency': {
      const symbol = SYMBOL_OF_CURRENCY[format.currency];
      if (!symbol) return numberText(value);
      const abs = Math.abs(value);
      const digits = format.decimals > 0 || !Number.isInteger(abs) ? abs.toFixed(Math.max(2, format.decimals ?? 0)) : String(abs);
      return `${value < 0 ? '-' : ''}${symbol}${digits}`;
    }
    case 'date':
      return dateText(value);
    case 'time':
      return timeText(value - Math.floor(value));
    case 'datetime':
      return `${dateText(value)} ${timeText(value - Math.floor(value))}`;
    default:
      return numberText(value);
  }
}
