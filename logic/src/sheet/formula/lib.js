// Shared helpers of the function catalogue: registration, argument coercion and criteria.
import { isError } from '../values.js';
import {
  E, Range, isRange, scalar, toNumber, toText, toBool, toMatrix, compare, lift1, lift2, clock, evaluate, liftable, liftCall,
} from './evaluate.js';
import { parseLiteral } from '../literal.js';
import { wildcardMatcher } from './wildcard.js';

export const catalogue = new Map();

// Registers a function. `sig` and `desc` are what the function list shows; `opts.lazy` hands the
// function its argument trees instead of values; `opts.volatile` recalculates it on every change.
// `opts.params` says which parameters take ranges and arrays whole ('a') and which one value
// each ('v', the default), one letter per parameter: the last letter repeats, or the letters
// after a '*' repeat as a group ('a*av': a range, then pairs of range and value). A range or
// array given for one value makes the call apply item by item (see liftCall).
export function def(name, min, max, sig, desc, fn, opts = {}) {
  const whole = paramKinds(opts.params || 'v');
  catalogue.set(name, { name, min, max, sig, desc, fn, whole, lazy: !!opts.lazy, volatile: !!opts.volatile });
}

function paramKinds(spec) {
  const star = spec.indexOf('*');
  const head = star < 0 ? spec.slice(0, -1) : spec.slice(0, star);
  const group = star < 0 ? spec.slice(-1) : spec.slice(star + 1);
  if (!/^[av]*$/.test(head) || !/^[av]+$/.test(group)) throw new Error(`bad parameter kinds ${spec}`);
  if (head === '' && group.length === 1) return group === 'a' ? () => true : () => false;
  return (i) => (i < head.length ? head[i] : group[(i - head.length) % group.length]) === 'a';
}

const oneValue = () => false;

// A lazy function: core(get, n, ctx) asks for the value of argument i by get(i), so that only
// the arguments it needs are evaluated (an omitted one counts as 0). When a deciding argument
// (drivers(n) lists them) is an array, every argument is evaluated and the core applied item
// by item, as for any function given an array where it takes one value.
export function lazyFn(drivers, core) {
  return (nodes, ctx) => {
    const n = nodes.length;
    const known = new Array(n).fill(UNSET);
    const arg = (i) => (nodes[i].t === 'empty' ? 0 : evaluate(nodes[i], ctx));
    for (const i of drivers(n)) {
      known[i] = arg(i);
      if (liftable(known[i])) {
        for (let k = 0; k < n; k++) if (known[k] === UNSET) known[k] = arg(k);
        return liftCall((items) => core((k) => items[k], n, ctx), known, oneValue, ctx);
      }
    }
    return core((i) => (known[i] !== UNSET ? known[i] : arg(i)), n, ctx);
  };
}

const UNSET = Symbol('unset');

export function alias(name, target) {
  const f = catalogue.get(target);
  catalogue.set(name, { ...f, name, sig: name + f.sig.slice(target.length) });
}

export const S = scalar;

export function N(v, ctx) {
  const s = scalar(v, ctx);
  return isError(s) ? s : toNumber(s);
}

export function T(v, ctx) {
  const s = scalar(v, ctx);
  return isError(s) ? s : toText(s);
}

export function B(v, ctx) {
  const s = scalar(v, ctx);
  return isError(s) ? s : toBool(s);
}

export function int(v, ctx) {
  const n = N(v, ctx);
  return isError(n) ? n : Math.trunc(n);
}

// The leading arguments, each through its converter (N, T, B, int...): the first error met, or
// the converted values in order.
export function convert(args, ctx, ...converters) {
  const values = [];
  for (let i = 0; i < converters.length; i++) {
    const value = converters[i](args[i], ctx);
    if (isError(value)) return value;
    values.push(value);
  }
  return values;
}

export function isMulti(v) {
  return Array.isArray(v) || (isRange(v) && (v.r1 !== v.r2 || v.c1 !== v.c2));
}

// Scalar functions of numbers; arrays are taken item by item by the evaluator (see liftCall).
export function numFn(f) {
  return (args, ctx) => {
    const ns = [];
    for (let i = 0; i < args.length; i++) {
      // An omitted first number is 0; an omitted later one takes its default.
      const a = args[i];
      const n = a === null ? (i === 0 ? 0 : undefined) : N(a, ctx);
      if (isError(n)) return n;
      ns.push(n);
    }
    return fin(f(...ns));
  };
}

export function fin(r) {
  if (typeof r === 'number') return Number.isFinite(r) ? r : E.NUM;
  return r;
}

// Every value of the arguments, flattened: ranges and arrays give their items (empty cells of a
// range left out), direct arguments give themselves. fn(value, direct) may answer an error to
// stop the walk.
export function walk(args, ctx, fn) {
  for (const a of args) {
    if (isRange(a)) {
      let stop;
      a.each((v) => {
        if (stop === undefined) {
          const r = fn(v, false);
          if (r !== undefined) stop = r;
        }
      });
      if (stop !== undefined) return stop;
    } else if (Array.isArray(a)) {
      for (const row of a) for (const v of row) {
        const r = fn(v, false);
        if (r !== undefined) return r;
      }
    } else {
      const r = fn(a, true);
      if (r !== undefined) return r;
    }
  }
  return undefined;
}

// The numbers of the arguments as SUM sees them: numbers in ranges and arrays, direct arguments
// coerced (TRUE is 1, "3" is 3, other text an error). `all` also counts text (as 0) and booleans
// found in ranges, as the A-variants do. Answers the list or an error.
export function numbers(args, ctx, all = false) {
  if (!all && args.length === 1 && isRange(args[0])) return rangeNumbers(args[0]).nums;
  const out = [];
  for (const a of args) {
    if (!all && isRange(a)) {
      const r = rangeNumbers(a).nums;
      if (isError(r)) return r;
      for (let i = 0; i < r.length; i++) out.push(r[i]);
      continue;
    }
    const e = walk([a], ctx, (v, direct) => {
      if (isError(v)) return v;
      if (typeof v === 'number') out.push(v);
      else if (direct) {
        const n = toNumber(v);
        if (isError(n)) return n;
        out.push(n);
      } else if (all) {
        if (typeof v === 'boolean') out.push(v ? 1 : 0);
        else if (typeof v === 'string') out.push(0);
      }
      return undefined;
    });
    if (e !== undefined) return e;
  }
  return out;
}

// The numbers of a range (or its first error), kept per sheet for ranges of some size while
// none of their columns changes, so that many formulas over one long range read it once.
// Callers must not change the answered list.
export function rangeNumbers(range) {
  const sheet = range.sheet;
  const area = (range.r2 - range.r1 + 1) * (range.c2 - range.c1 + 1);
  let key;
  if (area >= 32 && sheet.colGen) {
    if (!sheet.aggregates) sheet.aggregates = new Map();
    key = `${range.r1},${range.c1},${range.r2},${range.c2}`;
    const hit = sheet.aggregates.get(key);
    if (hit) {
      let fresh = true;
      for (let c = range.c1; c <= range.c2 && fresh; c++) if (sheet.colGen(c) > hit.gen) fresh = false;
      if (fresh) return hit;
    }
  }
  const gen = clock.gen;
  const nums = [];
  let error;
  range.each((v) => {
    if (error !== undefined) return;
    if (typeof v === 'number') nums.push(v);
    else if (isError(v)) error = v;
  });
  const entry = { gen, nums: error !== undefined ? error : nums, sum: undefined };
  if (key !== undefined) {
    // Bounded memory: many long ranges that differ (running totals) start the cache over.
    const size = isError(entry.nums) ? 1 : entry.nums.length + 1;
    if (sheet.aggregates.size > 20000 || (sheet.aggregateItems || 0) + size > 2000000) {
      sheet.aggregates.clear();
      sheet.aggregateItems = 0;
    }
    sheet.aggregates.set(key, entry);
    sheet.aggregateItems = (sheet.aggregateItems || 0) + size;
  }
  return entry;
}

// ---- criteria of COUNTIF, SUMIF and their kin ----

export function escapeRe(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function literalNumber(text) {
  const t = text.trim();
  if (t === '') return undefined;
  const n = Number(t);
  if (Number.isFinite(n)) return n;
  const v = parseLiteral(t).value;
  return typeof v === 'number' ? v : undefined;
}

// A predicate for a criterion value such as 5, ">=10", "<>x", "a*" or "".
export function criterion(c) {
  if (typeof c === 'number') return (v) => typeof v === 'number' ? v === c : typeof v === 'string' && literalNumber(v) === c;
  if (typeof c === 'boolean') return (v) => v === c;
  if (isError(c)) return (v) => v === c;
  if (c === null) c = '';
  const m = /^(<=|>=|<>|<|>|=)?([\s\S]*)$/.exec(c);
  const op = m[1] || '=';
  const rest = m[2];
  const num = literalNumber(rest);
  if (op === '=' || op === '<>') {
    let eq;
    if (rest === '') eq = (v) => v === null || v === '';
    else if (num !== undefined) eq = (v) => (typeof v === 'number' ? v === num : typeof v === 'string' && literalNumber(v) === num);
    else if (/^(TRUE|FALSE)$/i.test(rest)) { const b = rest.toUpperCase() === 'TRUE'; eq = (v) => v === b; }
    else if (/^#/.test(rest)) eq = (v) => isError(v) && v.error === rest.toUpperCase();
    else if (/[*?~]/.test(rest)) { const matches = wildcardMatcher(rest); eq = (v) => typeof v === 'string' && matches(v); }
    else { const low = rest.toLowerCase(); eq = (v) => typeof v === 'string' && v.toLowerCase() === low; }
    return op === '=' ? eq : (v) => !eq(v);
  }
  if (num !== undefined) {
    return (v) => {
      if (typeof v !== 'number') return false;
      const d = compare(v, num);
      return op === '<' ? d < 0 : op === '>' ? d > 0 : op === '<=' ? d <= 0 : d >= 0;
    };
  }
  return (v) => {
    if (typeof v !== 'string') return false;
    const d = compare(v, rest);
    return op === '<' ? d < 0 : op === '>' ? d > 0 : op === '<=' ? d <= 0 : d >= 0;
  };
}

// Walks (range, criterion) pairs together: calls fn(i, j) for each position whose cells meet
// every criterion. Answers an error when the ranges differ in shape.
export function matchAll(pairs, ctx, fn) {
  const mats = [];
  let rows = -1;
  let cols = -1;
  for (const [rng, crit] of pairs) {
    if (!isRange(rng) && !Array.isArray(rng)) return E.VALUE;
    const m = isRange(rng) ? rng : toMatrix(rng);
    const rr = isRange(m) ? m.rows : m.length;
    const cc = isRange(m) ? m.cols : m[0].length;
    if (rows === -1) { rows = rr; cols = cc; } else if (rr !== rows || cc !== cols) return E.VALUE;
    const c = scalar(crit, ctx);
    mats.push([m, criterion(c)]);
  }
  // Clip long ranges (whole columns) to the rows that hold cells.
  let limit = rows;
  if (mats.every(([m]) => isRange(m))) {
    limit = 0;
    for (const [m] of mats) limit = Math.max(limit, Math.min(m.rows, m.sheet.lastRow() - m.r1 + 1));
    // An empty cell may still meet a criterion such as "" or "<>x": keep whole rows then.
    if (mats.some(([, p]) => p(null))) limit = rows;
  }
  for (let i = 0; i < limit; i++) {
    for (let j = 0; j < cols; j++) {
      let ok = true;
      for (const [m, p] of mats) {
        const v = isRange(m) ? m.at(i, j) : m[i][j];
        if (!p(v)) { ok = false; break; }
      }
      if (ok) fn(i, j);
    }
  }
  return undefined;
}

export function itemAt(v, i, j) {
  if (isRange(v)) return i < v.rows && j < v.cols ? v.at(i, j) : null;
  if (Array.isArray(v)) return v[i]?.[j] ?? null;
  return v;
}

export { E, Range, isRange, scalar, toNumber, toText, toBool, toMatrix, compare, isError, lift1, lift2 };
