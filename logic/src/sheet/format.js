// Display text of a value under a cell format, and the tidy form of cell formats.
import { format as formatNumber } from 'numfmt';
import { isError } from './values.js';
import { dateText, timeText } from './literal.js';

const NUMERIC_TYPES = new Set(['number', 'currency', 'accounting', 'percent', 'scientific']);
const GROUPED_TYPES = new Set(['number', 'currency', 'accounting']);
export const FORMAT_TYPES = new Set([...NUMERIC_TYPES, 'date', 'time', 'datetime', 'text']);

// The number of a plain cell: up to ten significant digits, whole numbers below 10^15 in full,
// and scientific notation for very large or very small magnitudes.
export function generalText(n) {
  if (!Number.isFinite(n)) return '#NUM!';
  if (n === 0) return '0';
  const a = Math.abs(n);
  const e = Math.floor(Math.log10(a));
  if (e >= 15 || e < -9) {
    const [mantissa, exp] = n.toExponential(5).split('e');
    const m = mantissa.replace(/\.?0+$/, '');
    const x = Number(exp);
    return `${m}E${x < 0 ? '-' : '+'}${String(Math.abs(x)).padStart(2, '0')}`;
  }
  if (e >= 9) return String(Math.round(n));
  const s = n.toFixed(Math.min(20, 9 - e)).replace(/\.?0+$/, '');
  return s === '-0' ? '0' : s;
}

const symbols = new Map();
let fallbackCurrency = 'USD';

// The code of money cells that carry none; the host sets the organization's.
export function defaultCurrency() {
  return fallbackCurrency;
}

export function setDefaultCurrency(code) {
  if (typeof code === 'string' && /^[A-Za-z]{3}$/.test(code)) fallbackCurrency = code.toUpperCase();
}

// The symbol shown for a currency code ("$" for USD, "CHF" for CHF); the code itself when the
// platform does not know it.
export function currencySymbol(code) {
  const key = typeof code === 'string' && /^[A-Za-z]{3}$/.test(code) ? code.toUpperCase() : fallbackCurrency;
  let symbol = symbols.get(key);
  if (symbol === undefined) {
    try {
      const parts = new Intl.NumberFormat('en-US', { style: 'currency', currency: key, currencyDisplay: 'symbol' }).formatToParts(1);
      symbol = parts.find((p) => p.type === 'currency')?.value ?? key;
    } catch {
      symbol = key;
    }
    symbols.set(key, symbol);
  }
  return symbol;
}

function clampDecimals(d, fallback) {
  return Number.isInteger(d) ? Math.min(Math.max(d, 0), 20) : fallback;
}

function quoted(text) {
  return `"${text.replace(/"/g, '')}"`;
}

// The number-format pattern of a numeric type, or undefined for the other types.
function pattern(format) {
  const type = format.type;
  if (!NUMERIC_TYPES.has(type)) return undefined;
  const decimals = clampDecimals(format.decimals, type === 'percent' ? 0 : 2);
  const grouped = GROUPED_TYPES.has(type) && format.thousands !== false;
  const body = `${grouped ? '#,##0' : '0'}${decimals > 0 ? `.${'0'.repeat(decimals)}` : ''}`;
  switch (type) {
    case 'number':
      return body;
    case 'percent':
      return `${body}%`;
    case 'scientific':
      return `${body}E+00`;
    default: {
      const symbol = currencySymbol(format.currency);
      const sym = quoted(/^[A-Za-z]+$/.test(symbol) ? `${symbol} ` : symbol);
      if (type === 'currency') return `${sym}${body}`;
      return `${sym}${body};(${sym}${body});${quoted(`${symbol} -`)}`;
    }
  }
}

// The text a cell shows for its value under its format (a format object as cells carry it,
// or undefined/null for none).
export function displayText(value, format) {
  if (value === null || value === undefined) return '';
  if (isError(value)) return value.error;
  if (typeof value === 'boolean') return value ? 'TRUE' : 'FALSE';
  if (typeof value !== 'number') return String(value);
  if (!Number.isFinite(value)) return '#NUM!';
  const type = format?.type;
  if (type === 'date') return dateText(value);
  if (type === 'time') return timeText(value - Math.floor(value));
  if (type === 'datetime') return `${dateText(value)} ${timeText(value - Math.floor(value))}`;
  const p = format && pattern(format);
  if (!p) return generalText(value);
  return formatNumber(p, value, { throws: false, nbsp: false });
}

// The format a value shows under: the cell's own format when it names a number type, else the
// format the typed literal implied (as parseLiteral gives it) over the cell's other fields.
export function effectiveFormat(cellFormat, implied) {
  if (!implied || cellFormat?.type) return cellFormat ?? undefined;
  return cellFormat ? { ...cellFormat, ...implied } : implied;
}

const ALIGN = new Set(['left', 'center', 'right']);
const VALIGN = new Set(['top', 'middle', 'bottom']);
const WRAP = new Set(['wrap', 'clip']);
const BORDER_STYLES = new Set(['thin', 'medium', 'thick', 'dashed', 'dotted', 'double']);
const NAMED_FILLS = new Set(['yellow', 'green', 'blue', 'red', 'purple', 'orange', 'gray']);
const EDGES = ['t', 'r', 'b', 'l'];

function colour(c) {
  if (typeof c !== 'string') return undefined;
  const s = c.trim().toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(s)) return s;
  if (/^#[0-9a-f]{3}$/.test(s)) return `#${s[1]}${s[1]}${s[2]}${s[2]}${s[3]}${s[3]}`;
  return undefined;
}

function whole(n, lo, hi) {
  if (typeof n !== 'number' || !Number.isFinite(n)) return undefined;
  return Math.min(Math.max(Math.round(n), lo), hi);
}

// The tidy form of a cell format: fields of the wrong type or with values no reader knows are
// dropped, whole numbers kept within their bounds, colours written as #rrggbb, style flags that
// are off and the default font size left out. A format with nothing left is null (no format).
export function normalizeFormat(f) {
  if (f === null || typeof f !== 'object' || Array.isArray(f)) return null;
  const out = {};
  for (const key of ['bold', 'italic', 'underline', 'strike']) if (f[key] === true) out[key] = true;
  if (typeof f.font === 'string' && f.font.trim() !== '') out.font = f.font.trim();
  const size = whole(f.size, 6, 72);
  if (size !== undefined && size !== 13) out.size = size;
  const color = colour(f.color);
  if (color) out.color = color;
  if (ALIGN.has(f.align)) out.align = f.align;
  if (VALIGN.has(f.valign)) out.valign = f.valign;
  if (WRAP.has(f.wrap)) out.wrap = f.wrap;
  const indent = whole(f.indent, 0, 10);
  if (indent !== undefined) out.indent = indent;
  if (FORMAT_TYPES.has(f.type)) out.type = f.type;
  const decimals = whole(f.decimals, 0, 10);
  if (decimals !== undefined) out.decimals = decimals;
  if (typeof f.currency === 'string' && /^[A-Za-z]{3}$/.test(f.currency.trim())) out.currency = f.currency.trim().toUpperCase();
  if (typeof f.thousands === 'boolean') out.thousands = f.thousands;
  if (typeof f.fill === 'string') {
    const name = f.fill.trim().toLowerCase();
    const fill = NAMED_FILLS.has(name) ? name : colour(f.fill);
    if (fill) out.fill = fill;
  }
  if (f.borders !== null && typeof f.borders === 'object' && !Array.isArray(f.borders)) {
    const borders = {};
    for (const edge of EDGES) {
      const e = Object.hasOwn(f.borders, edge) ? f.borders[edge] : undefined;
      const c = e && typeof e === 'object' ? colour(e.color) : undefined;
      if (c && BORDER_STYLES.has(e.style)) borders[edge] = { style: e.style, color: c };
    }
    out.borders = borders;
  }
  return Object.keys(out).length ? out : null;
}
