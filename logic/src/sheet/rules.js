// Conditions of conditional formats, filters and validations, judged against cell values.
import { isError } from './values.js';
import { parseLiteral } from './literal.js';
import { compareText, isBlank, plainText } from './order.js';

function sameNumber(a, b) {
  return Math.abs(a - b) <= 1e-12 * Math.max(1, Math.abs(a), Math.abs(b));
}

// An operand typed as text ("10", "10%", "2026-12-17", "TRUE") as a value.
function operandValue(a) {
  if (a === undefined || a === null) return null;
  if (typeof a !== 'string') return a;
  return parseLiteral(a).value;
}

function textOf(value, context) {
  return context && typeof context.text === 'string' ? context.text : plainText(value);
}

// Orders a value against an operand: negative, 0 or positive, or undefined when they are of
// kinds that do not compare (a number and a text, an empty cell and anything).
function compare(value, operand) {
  if (isBlank(value) || isBlank(operand)) return undefined;
  if (typeof value === 'number' && typeof operand === 'number') return sameNumber(value, operand) ? 0 : value - operand;
  if (typeof value === 'string' && typeof operand === 'string') return compareText(value, operand);
  if (typeof value === 'boolean' && typeof operand === 'boolean') return Number(value) - Number(operand);
  return undefined;
}

function equals(value, a, context) {
  const operand = operandValue(a);
  if (isBlank(value)) return isBlank(operand);
  if (isBlank(operand)) return false;
  if (isError(value) || isError(operand)) return value === operand || textOf(value, context).toUpperCase() === String(a).trim().toUpperCase();
  if (compare(value, operand) === 0) return true;
  // A formatted number still equals the text it shows ("$5.00", "12%").
  return typeof a === 'string' && compareText(textOf(value, context), a.trim()) === 0;
}

function between(value, a, b) {
  const lo = operandValue(a);
  const hi = operandValue(b);
  const c1 = compare(value, lo);
  const c2 = compare(value, hi);
  if (c1 === undefined || c2 === undefined) return false;
  const swapped = compare(lo, hi) > 0;
  return swapped ? c1 <= 0 && c2 >= 0 : c1 >= 0 && c2 <= 0;
}

const VALIDATION_KINDS = new Set(['list', 'listRange', 'number', 'date', 'length']);

const statsOf = new WeakMap();

// What the range-wide conditions need of the values of a rule's range, worked out once per
// values list.
function rangeStats(values) {
  let stats = statsOf.get(values);
  if (stats) return stats;
  const counts = new Map();
  const numbers = [];
  for (const v of values) {
    const k = valueKey(v);
    if (k !== undefined) counts.set(k, (counts.get(k) ?? 0) + 1);
    if (typeof v === 'number' && Number.isFinite(v)) numbers.push(v);
  }
  numbers.sort((x, y) => y - x);
  const sum = numbers.reduce((s, x) => s + x, 0);
  stats = {
    counts,
    numbers,
    average: numbers.length ? sum / numbers.length : undefined,
    min: numbers.length ? numbers[numbers.length - 1] : undefined,
    max: numbers.length ? numbers[0] : undefined,
  };
  statsOf.set(values, stats);
  return stats;
}

function valueKey(v) {
  if (isBlank(v)) return undefined;
  if (typeof v === 'number') return `n${v}`;
  if (typeof v === 'boolean') return `b${v}`;
  if (isError(v)) return `e${v.error}`;
  return `s${String(v).toLowerCase()}`;
}

function rankCount(a, total) {
  const s = typeof a === 'string' ? a.trim() : String(a ?? '');
  if (s === '') return 10;
  const pct = /^(\d+(?:\.\d+)?)\s*%$/.exec(s);
  if (pct) return Math.ceil((total * Number(pct[1])) / 100);
  const n = Number(s);
  return Number.isFinite(n) ? Math.floor(n) : 0;
}

// Whether a condition ({op, a, b}, as conditional rules and filter conditions carry it) holds
// for a value. `context` may carry `text` (the cell's display text, for the text conditions)
// and `values` (all values of the rule's range, for duplicates, top and bottom and averages;
// pass the same list for every cell of a range). A validation rule (kind "list", "listRange",
// "number", "date" or "length") holds when the value passes it, with its list items in
// `context.options`.
export function conditionMatches(rule, value, context) {
  if (!rule || typeof rule !== 'object') return false;
  if (VALIDATION_KINDS.has(rule.kind)) return validationPasses(rule, value, context?.options);
  const { op, a, b } = rule;
  const blank = isBlank(value);
  switch (op) {
    case 'empty':
      return blank;
    case 'notEmpty':
      return !blank;
    case 'contains':
    case 'notContains':
    case 'startsWith':
    case 'endsWith': {
      const needle = String(a ?? '').toLowerCase();
      const hay = textOf(value, context).toLowerCase();
      const hit = !blank && (op === 'startsWith' ? hay.startsWith(needle) : op === 'endsWith' ? hay.endsWith(needle) : hay.includes(needle));
      return op === 'notContains' ? !hit : hit;
    }
    case 'eq':
      return equals(value, a, context);
    case 'neq':
      return !equals(value, a, context);
    case 'gt':
    case 'gte':
    case 'lt':
    case 'lte': {
      const c = compare(value, operandValue(a));
      if (c === undefined) return false;
      return op === 'gt' ? c > 0 : op === 'gte' ? c >= 0 : op === 'lt' ? c < 0 : c <= 0;
    }
    case 'between':
      return between(value, a, b);
    case 'notBetween':
      return !blank && !between(value, a, b);
    case 'duplicate':
    case 'unique': {
      const k = valueKey(value);
      if (k === undefined || !Array.isArray(context?.values)) return false;
      const n = rangeStats(context.values).counts.get(k) ?? 0;
      return op === 'duplicate' ? n > 1 : n === 1;
    }
    case 'top':
    case 'bottom': {
      if (typeof value !== 'number' || !Array.isArray(context?.values)) return false;
      const { numbers } = rangeStats(context.values);
      const n = Math.min(rankCount(a, numbers.length), numbers.length);
      if (n <= 0) return false;
      return op === 'top' ? value >= numbers[n - 1] : value <= numbers[numbers.length - n];
    }
    case 'aboveAverage':
    case 'belowAverage': {
      if (typeof value !== 'number' || !Array.isArray(context?.values)) return false;
      const avg = rangeStats(context.values).average;
      if (avg === undefined) return false;
      return op === 'aboveAverage' ? value > avg : value < avg;
    }
    default:
      return false;
  }
}

const STYLE_KEYS = ['color', 'fill', 'bold', 'italic', 'underline', 'strike'];

function hexColour(c) {
  const n = typeof c === 'string' ? parseInt(c.slice(1), 16) : NaN;
  return Number.isFinite(n) ? n : 0;
}

function mix(a, b, t) {
  const x = hexColour(a);
  const y = hexColour(b);
  let out = '#';
  for (const shift of [16, 8, 0]) {
    const ca = (x >> shift) & 255;
    const cb = (y >> shift) & 255;
    out += Math.round(ca * (1 - t) + cb * t).toString(16).padStart(2, '0');
  }
  return out;
}

// The style a conditional rule gives a cell, or null when it gives none: "cell" rules their
// style when the condition holds, colour scales a fill between their colours, data bars a bar
// of the value's share of the range. Scales and bars need `context.values`.
export function ruleStyle(rule, value, context) {
  if (!rule || typeof rule !== 'object') return null;
  const kind = rule.kind ?? 'cell';
  if (kind === 'cell') {
    if (!conditionMatches(rule, value, context)) return null;
    const style = {};
    const given = rule.style && typeof rule.style === 'object' ? rule.style : {};
    for (const key of STYLE_KEYS) if (given[key] !== undefined && given[key] !== null) style[key] = given[key];
    return style;
  }
  if (typeof value !== 'number' || !Array.isArray(context?.values)) return null;
  const { min, max } = rangeStats(context.values);
  if (min === undefined) return null;
  if (kind === 'scale') {
    const t = max === min ? 0.5 : (value - min) / (max - min);
    const lo = rule.min ?? '#ffffff';
    const hi = rule.max ?? '#57bb8a';
    if (rule.mid) return { fill: t < 0.5 ? mix(lo, rule.mid, t * 2) : mix(rule.mid, hi, (t - 0.5) * 2) };
    return { fill: mix(lo, hi, t) };
  }
  if (kind === 'bar') {
    const lo = Math.min(0, min);
    const hi = Math.max(0, max);
    const pct = hi === lo ? 0 : Math.min(1, Math.max(0, (value - lo) / (hi - lo)));
    return { bar: { pct, color: typeof rule.color === 'string' ? rule.color : '#4dabf7' } };
  }
  return null;
}

// The styles of several rules that apply to one cell, the earlier rule winning each property.
export function mergeStyles(styles) {
  let out = null;
  for (const s of styles) {
    if (!s) continue;
    out ??= {};
    for (const key of Object.keys(s)) if (!(key in out)) out[key] = s[key];
  }
  return out;
}

function limitHolds(x, op, a, b) {
  const hasA = typeof a === 'number' && Number.isFinite(a);
  const hasB = typeof b === 'number' && Number.isFinite(b);
  if (!hasA) return true; // a rule without a limit limits nothing
  switch (op) {
    case 'eq':
      return sameNumber(x, a);
    case 'neq':
      return !sameNumber(x, a);
    case 'gt':
      return x > a;
    case 'gte':
      return x >= a;
    case 'lt':
      return x < a;
    case 'lte':
      return x <= a;
    case 'notBetween':
      return hasB ? x < Math.min(a, b) || x > Math.max(a, b) : x < a;
    default: // "between", and a rule without an operator
      return hasB ? x >= Math.min(a, b) && x <= Math.max(a, b) : x >= a;
  }
}

// A list without items refuses nothing: there would be no value left to choose.
function inList(value, options) {
  if (!Array.isArray(options) || !options.some((o) => typeof o === 'string')) return true;
  const text = plainText(value).toLowerCase();
  for (const o of options) {
    if (typeof o !== 'string') continue;
    if (o.toLowerCase() === text) return true;
    if (typeof value === 'number') {
      const v = parseLiteral(o).value;
      if (typeof v === 'number' && sameNumber(v, value)) return true;
    }
  }
  return false;
}

// Whether a value may stand in a cell under a validation rule ({kind, values, source, op, a,
// b}); `options` are the list items of a list rule. An empty value always passes.
export function validationPasses(rule, value, options) {
  if (!rule || typeof rule !== 'object' || isBlank(value)) return true;
  switch (rule.kind) {
    case 'list':
      return inList(value, Array.isArray(options) && options.length ? options : rule.values);
    case 'listRange':
      return inList(value, options);
    case 'number':
      return typeof value === 'number' && limitHolds(value, rule.op, rule.a, rule.b);
    case 'date':
      return (
        typeof value === 'number' &&
        limitHolds(Math.floor(value), rule.op, typeof rule.a === 'number' ? Math.floor(rule.a) : rule.a, typeof rule.b === 'number' ? Math.floor(rule.b) : rule.b)
      );
    case 'length':
      return limitHolds([...plainText(value)].length, rule.op, rule.a, rule.b);
    default:
      return true;
  }
}
