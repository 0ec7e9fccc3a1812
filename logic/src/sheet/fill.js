// Filling a series: what a drag of the fill handle writes past a block of source cells.
import { parseLiteral, literalText, numberText } from './literal.js';
import { dateFromSerial, addMonths } from './serial.js';

const NAME_LISTS = [
  ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'],
  ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'],
  ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'],
  ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'],
];

export const MAX_FILL = 100000;

function caseStyle(word) {
  if (word === word.toUpperCase()) return 'upper';
  if (word === word.toLowerCase()) return 'lower';
  return 'title';
}

function styled(word, style) {
  if (style === 'upper') return word.toUpperCase();
  if (style === 'title') return word[0].toUpperCase() + word.slice(1);
  return word;
}

// What one source input is to a series.
function classify(input, dateFlag) {
  if (input === '') return { kind: 'empty', input };
  if (input.length >= 2 && input.startsWith('=')) return { kind: 'formula', input };
  if (input.startsWith("'")) return { kind: 'text', input };
  const { value, format } = parseLiteral(input);
  if (typeof value === 'number') {
    const type = format?.type;
    if (type === 'date' || type === 'datetime' || (dateFlag && type !== 'time')) return { kind: 'date', input, value, format };
    if (type === 'time') return { kind: 'time', input, value, format };
    return { kind: 'number', input, value, format };
  }
  if (typeof value !== 'string') return { kind: 'text', input };
  const word = value.trim();
  const lower = word.toLowerCase();
  for (let l = 0; l < NAME_LISTS.length; l++) {
    const i = NAME_LISTS[l].indexOf(lower);
    if (i >= 0 && word === value) return { kind: 'name', input, list: l, index: i, style: caseStyle(word) };
  }
  const m = /^(.*\D)?(\d{1,15})(\s*)$/s.exec(value);
  if (m) return { kind: 'tnum', input, prefix: m[1] ?? '', n: Number(m[2]), width: m[2].length, suffix: m[3] };
  return { kind: 'text', input };
}

function numberOut(item, v) {
  return item.format ? literalText(v, item.format) : numberText(v);
}

function tnumOut(item, n) {
  return `${item.prefix}${String(Math.abs(n)).padStart(item.width, '0')}${item.suffix}`;
}

function nameOut(item, index) {
  const list = NAME_LISTS[item.list];
  return styled(list[((index % list.length) + list.length) % list.length], item.style);
}

// A constant step between the numbers, or undefined.
function constantStep(ys) {
  const step = ys[1] - ys[0];
  for (let i = 2; i < ys.length; i++) {
    const d = ys[i] - ys[i - 1];
    if (Math.abs(d - step) > 1e-9 * Math.max(1, Math.abs(step), Math.abs(d))) return undefined;
  }
  return step;
}

// The straight line through the numbers at x = 0, 1, …: exact for an even step, else the least
// squares fit.
function trend(ys) {
  const step = constantStep(ys);
  if (step !== undefined) return (x) => ys[0] + step * x;
  const n = ys.length;
  const mx = (n - 1) / 2;
  const my = ys.reduce((s, y) => s + y, 0) / n;
  let sxy = 0;
  let sxx = 0;
  ys.forEach((y, x) => {
    sxy += (x - mx) * (y - my);
    sxx += (x - mx) * (x - mx);
  });
  const slope = sxy / sxx;
  return (x) => my + slope * (x - mx);
}

// A generator of the value at position x (0 … n-1 are the sources) when all sources make one
// series, else undefined.
function series(items) {
  const n = items.length;
  if (n < 2) return undefined;
  const kind = items[0].kind;
  if (!items.every((it) => it.kind === kind)) return undefined;
  const edge = (x) => (x < 0 ? items[0] : items[n - 1]);
  if (kind === 'number' || kind === 'time') {
    const f = trend(items.map((it) => it.value));
    return (x) => numberOut(edge(x), f(x));
  }
  if (kind === 'date') {
    const parts = items.map((it) => dateFromSerial(it.value));
    const months = parts.map((p) => p.y * 12 + p.m);
    const sameDay = parts.every((p) => p.d === parts[0].d);
    const sameTime = items.every((it) => it.value - Math.floor(it.value) === items[0].value - Math.floor(items[0].value));
    const mstep = constantStep(months);
    if (sameDay && sameTime && mstep) return (x) => numberOut(edge(x), addMonths(items[0].value, mstep * x));
    const f = trend(items.map((it) => it.value));
    return (x) => numberOut(edge(x), f(x));
  }
  if (kind === 'tnum') {
    if (!items.every((it) => it.prefix === items[0].prefix && it.suffix === items[0].suffix)) return undefined;
    const step = constantStep(items.map((it) => it.n));
    if (step === undefined) return undefined;
    return (x) => tnumOut(edge(x), items[0].n + step * x);
  }
  if (kind === 'name') {
    if (!items.every((it) => it.list === items[0].list)) return undefined;
    const len = NAME_LISTS[items[0].list].length;
    const step = (((items[1].index - items[0].index) % len) + len) % len;
    for (let i = 2; i < n; i++) if (((((items[i].index - items[i - 1].index) % len) + len) % len) !== step) return undefined;
    return (x) => nameOut(edge(x), items[0].index + step * x);
  }
  return undefined;
}

// One source moved on by `m` steps of its own kind (m is negative backwards): dates by a day,
// times by an hour, numbered and named texts to the next number or name; numbers and other
// texts stay as they are.
function advance(item, m) {
  switch (item.kind) {
    case 'date':
      return numberOut(item, item.value + m);
    case 'time':
      return numberOut(item, item.value + m / 24);
    case 'tnum':
      return tnumOut(item, item.n + m);
    case 'name':
      return nameOut(item, item.index + m);
    default:
      return item.input;
  }
}

// The inputs of `count` cells past the sources (in fill order, the first one next to the
// sources): options { axis: "row" | "col", back: fill runs up or left, dates: per source,
// whether it shows as a date }. Formulas move with their cells through `shift`, a function
// from [[input, rows, cols], …] to the moved inputs.
export function fillSeries(inputs, count, options, shift) {
  if (!Array.isArray(inputs) || !inputs.every((s) => typeof s === 'string')) throw new TypeError('the sources must be a list of texts');
  if (!Number.isInteger(count) || count < 0) throw new TypeError('the count must be a whole number');
  if (count > MAX_FILL) throw new RangeError(`at most ${MAX_FILL} cells are filled at once`);
  const n = inputs.length;
  if (n === 0) return [];
  const back = options?.back === true;
  const byRow = options?.axis !== 'col';
  const dates = Array.isArray(options?.dates) ? options.dates : [];
  const items = inputs.map((s, i) => classify(s, dates[i] === true));
  const line = series(items);
  const out = new Array(count);
  const moves = [];
  for (let k = 0; k < count; k++) {
    const cycle = Math.floor(k / n) + 1;
    const i = back ? n - 1 - (k % n) : k % n;
    const item = items[i];
    if (item.kind === 'formula') {
      const offset = (back ? -1 : 1) * cycle * n;
      moves.push(k);
      out[k] = [item.input, byRow ? offset : 0, byRow ? 0 : offset];
    } else if (line) {
      out[k] = line(back ? -1 - k : n + k);
    } else {
      out[k] = advance(item, back ? -cycle : cycle);
    }
  }
  if (moves.length) {
    const moved = shift ? shift(moves.map((k) => out[k])) : null;
    moves.forEach((k, j) => {
      out[k] = Array.isArray(moved) && typeof moved[j] === 'string' ? moved[j] : out[k][0];
    });
  }
  return out;
}
