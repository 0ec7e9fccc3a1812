// Mathematical, statistical, logical and information functions.
import {
  catalogue, def, alias, lazyFn, numFn, numbers, rangeNumbers, walk, matchAll, itemAt, fin, isMulti, N, B, int,
  E, isRange, scalar, toNumber, toBool, toMatrix, compare, isError, convert,
} from './lib.js';

const sum = (xs) => { let s = 0; for (const x of xs) s += x; return s; };
const guard = (fn) => (args, ctx) => {
  const xs = numbers(args, ctx);
  return isError(xs) ? xs : fin(fn(xs));
};
const guardA = (fn) => (args, ctx) => {
  const xs = numbers(args, ctx, true);
  return isError(xs) ? xs : fin(fn(xs));
};

// x to 15 significant digits, which undoes the binary representation error of decimal
// numbers (1.005 * 100 is 100.49999…) before rounding.
function digits15(x) {
  if (x === 0 || !Number.isFinite(x)) return x;
  const e = Math.floor(Math.log10(x));
  if (e > 290 || e < -290) return x;
  const s = Math.pow(10, 14 - e);
  return 14 - e >= 0 ? Math.round(x * s) / s : Math.round(x / Math.pow(10, e - 14)) * Math.pow(10, e - 14);
}

function roundTo(n, digits, mode) {
  if (digits > 300 || digits < -300) return digits > 0 ? n : 0;
  const f = Math.pow(10, Math.abs(digits));
  const x = digits >= 0 ? Math.abs(n) * f : Math.abs(n) / f;
  const y = digits15(x);
  const r = mode === 'down' ? Math.floor(y) : mode === 'up' ? Math.ceil(y) : Math.round(y);
  const back = digits >= 0 ? r / f : r * f;
  return n < 0 ? -back : back;
}

function variance(xs, sample) {
  const n = xs.length;
  if (n < (sample ? 2 : 1)) return E.DIV0;
  const m = sum(xs) / n;
  let s = 0;
  for (const x of xs) s += (x - m) * (x - m);
  return s / (sample ? n - 1 : n);
}

function sorted(xs) {
  return Float64Array.from(xs).sort();
}

function percentileInc(xs, p) {
  if (!xs.length || p < 0 || p > 1) return E.NUM;
  const s = sorted(xs);
  const h = (s.length - 1) * p;
  const lo = Math.floor(h);
  return lo + 1 < s.length ? s[lo] + (h - lo) * (s[lo + 1] - s[lo]) : s[lo];
}

function gcd(a, b) {
  while (b) [a, b] = [b, a % b];
  return a;
}

// 171! and beyond overflow a number: the loop never runs longer than that, however large n.
function fact(n) {
  if (n > 170) return Infinity;
  let r = 1;
  for (let i = 2; i <= n; i++) r *= i;
  return r;
}

// ---- math ----
def('ABS', 1, 1, 'ABS(number)', 'The absolute value of a number.', numFn(Math.abs));
def('ACOS', 1, 1, 'ACOS(number)', 'The arccosine of a number, in radians.', numFn((x) => (x < -1 || x > 1 ? E.NUM : Math.acos(x))));
def('ACOSH', 1, 1, 'ACOSH(number)', 'The inverse hyperbolic cosine of a number.', numFn((x) => (x < 1 ? E.NUM : Math.acosh(x))));
def('ASIN', 1, 1, 'ASIN(number)', 'The arcsine of a number, in radians.', numFn((x) => (x < -1 || x > 1 ? E.NUM : Math.asin(x))));
def('ASINH', 1, 1, 'ASINH(number)', 'The inverse hyperbolic sine of a number.', numFn(Math.asinh));
def('ATAN', 1, 1, 'ATAN(number)', 'The arctangent of a number, in radians.', numFn(Math.atan));
def('ATAN2', 2, 2, 'ATAN2(x, y)', 'The angle of the point (x, y) from the x axis, in radians.', numFn((x, y) => (x === 0 && y === 0 ? E.DIV0 : Math.atan2(y, x))));
def('ATANH', 1, 1, 'ATANH(number)', 'The inverse hyperbolic tangent of a number.', numFn((x) => (x <= -1 || x >= 1 ? E.NUM : Math.atanh(x))));
def('CEILING', 1, 2, 'CEILING(number, [significance])', 'Rounds a number up to the nearest multiple of significance.', numFn((x, s = 1) => {
  if (s === 0) return 0;
  if (x > 0 && s < 0) return E.NUM;
  return Math.ceil(Number((x / s).toPrecision(15))) * s;
}));
def('CEILING.MATH', 1, 3, 'CEILING.MATH(number, [significance], [mode])', 'Rounds a number up to the nearest multiple of significance; mode rounds negative numbers away from zero.', numFn((x, s = 1, mode = 0) => {
  s = Math.abs(s);
  if (s === 0) return 0;
  const q = Number((x / s).toPrecision(15));
  return (x < 0 && mode ? Math.floor(q) : Math.ceil(q)) * s;
}));
def('COMBIN', 2, 2, 'COMBIN(n, k)', 'The number of ways to choose k items out of n.', numFn((n, k) => {
  n = Math.trunc(n); k = Math.trunc(k);
  if (n < 0 || k < 0 || k > n) return E.NUM;
  // C(n, k) = C(n, n - k); with k at most n / 2 the product passes the largest number within
  // about a thousand steps, so the loop stops there however large n is.
  k = Math.min(k, n - k);
  let r = 1;
  for (let i = 1; i <= k && r !== Infinity; i++) r = (r * (n - k + i)) / i;
  return Math.round(r);
}));
def('COS', 1, 1, 'COS(angle)', 'The cosine of an angle in radians.', numFn(Math.cos));
def('COSH', 1, 1, 'COSH(number)', 'The hyperbolic cosine of a number.', numFn(Math.cosh));
def('DEGREES', 1, 1, 'DEGREES(angle)', 'Converts radians to degrees.', numFn((x) => (x * 180) / Math.PI));
def('EVEN', 1, 1, 'EVEN(number)', 'Rounds a number away from zero to the nearest even integer.', numFn((x) => { const r = Math.ceil(Math.abs(x) / 2) * 2; return x < 0 ? -r : r; }));
def('EXP', 1, 1, 'EXP(number)', 'e raised to the power of a number.', numFn(Math.exp));
def('FACT', 1, 1, 'FACT(number)', 'The factorial of a number.', numFn((x) => (x < 0 ? E.NUM : fact(Math.trunc(x)))));
def('FLOOR', 1, 2, 'FLOOR(number, [significance])', 'Rounds a number down to the nearest multiple of significance.', numFn((x, s = 1) => {
  if (s === 0) return x === 0 ? 0 : E.DIV0;
  if (x > 0 && s < 0) return E.NUM;
  return Math.floor(Number((x / s).toPrecision(15))) * s;
}));
def('FLOOR.MATH', 1, 3, 'FLOOR.MATH(number, [significance], [mode])', 'Rounds a number down to the nearest multiple of significance; mode rounds negative numbers towards zero.', numFn((x, s = 1, mode = 0) => {
  s = Math.abs(s);
  if (s === 0) return 0;
  const q = Number((x / s).toPrecision(15));
  return (x < 0 && mode ? Math.ceil(q) : Math.floor(q)) * s;
}));
def('GCD', 1, 255, 'GCD(number1, [number2], …)', 'The greatest common divisor of integers.', guard((xs) => {
  if (xs.some((x) => x < 0)) return E.NUM;
  return xs.reduce((a, x) => gcd(a, Math.trunc(x)), 0);
}), { params: 'a' });
def('INT', 1, 1, 'INT(number)', 'Rounds a number down to the nearest integer.', numFn(Math.floor));
def('LCM', 1, 255, 'LCM(number1, [number2], …)', 'The least common multiple of integers.', guard((xs) => {
  if (xs.some((x) => x < 0)) return E.NUM;
  return xs.reduce((a, x) => { x = Math.trunc(x); return a === 0 || x === 0 ? 0 : (a * x) / gcd(a, x); }, 1);
}), { params: 'a' });
def('LN', 1, 1, 'LN(number)', 'The natural logarithm of a number.', numFn((x) => (x <= 0 ? E.NUM : Math.log(x))));
def('LOG', 1, 2, 'LOG(number, [base])', 'The logarithm of a number to a base (10 when left out).', numFn((x, b = 10) => (x <= 0 || b <= 0 ? E.NUM : b === 1 ? E.DIV0 : Math.log(x) / Math.log(b))));
def('LOG10', 1, 1, 'LOG10(number)', 'The base-10 logarithm of a number.', numFn((x) => (x <= 0 ? E.NUM : Math.log10(x))));
def('MOD', 2, 2, 'MOD(number, divisor)', 'The remainder after division, with the sign of the divisor.', numFn((x, d) => {
  if (d === 0) return E.DIV0;
  const r = x - d * Math.floor(x / d);
  return Math.abs(r - d) < 1e-12 * Math.abs(d) ? 0 : r;
}));
def('MROUND', 2, 2, 'MROUND(number, multiple)', 'Rounds a number to the nearest multiple.', numFn((x, m) => {
  if (m === 0) return 0;
  if (Math.sign(x) * Math.sign(m) < 0) return E.NUM;
  return roundTo(x / m, 0) * m;
}));
def('ODD', 1, 1, 'ODD(number)', 'Rounds a number away from zero to the nearest odd integer.', numFn((x) => {
  let r = Math.ceil(Math.abs(x));
  if (r % 2 === 0) r += 1;
  return x < 0 ? -r : r;
}));
def('PI', 0, 0, 'PI()', 'The number π.', () => Math.PI);
def('POWER', 2, 2, 'POWER(number, power)', 'A number raised to a power.', numFn((x, y) => (x === 0 && y === 0 ? E.NUM : x === 0 && y < 0 ? E.DIV0 : Math.pow(x, y))));
def('PRODUCT', 1, 255, 'PRODUCT(number1, [number2], …)', 'The product of the numbers.', guard((xs) => xs.reduce((a, x) => a * x, xs.length ? 1 : 0)), { params: 'a' });
def('QUOTIENT', 2, 2, 'QUOTIENT(numerator, denominator)', 'The integer part of a division.', numFn((x, y) => (y === 0 ? E.DIV0 : Math.trunc(x / y))));
def('RADIANS', 1, 1, 'RADIANS(angle)', 'Converts degrees to radians.', numFn((x) => (x * Math.PI) / 180));
def('RAND', 0, 0, 'RAND()', 'A random number from 0 up to 1.', () => Math.random(), { volatile: true });
def('RANDBETWEEN', 2, 2, 'RANDBETWEEN(low, high)', 'A random integer between two numbers.', numFn((lo, hi) => {
  lo = Math.ceil(lo); hi = Math.floor(hi);
  return lo > hi ? E.NUM : lo + Math.floor(Math.random() * (hi - lo + 1));
}), { volatile: true });
def('ROUND', 1, 2, 'ROUND(number, [digits])', 'Rounds a number to a number of digits, halves away from zero.', numFn((x, d = 0) => roundTo(x, Math.trunc(d))));
def('ROUNDDOWN', 1, 2, 'ROUNDDOWN(number, [digits])', 'Rounds a number towards zero.', numFn((x, d = 0) => roundTo(x, Math.trunc(d), 'down')));
def('ROUNDUP', 1, 2, 'ROUNDUP(number, [digits])', 'Rounds a number away from zero.', numFn((x, d = 0) => roundTo(x, Math.trunc(d), 'up')));
def('SIGN', 1, 1, 'SIGN(number)', 'The sign of a number: 1, 0 or -1.', numFn(Math.sign));
def('SIN', 1, 1, 'SIN(angle)', 'The sine of an angle in radians.', numFn(Math.sin));
def('SINH', 1, 1, 'SINH(number)', 'The hyperbolic sine of a number.', numFn(Math.sinh));
def('SQRT', 1, 1, 'SQRT(number)', 'The square root of a number.', numFn((x) => (x < 0 ? E.NUM : Math.sqrt(x))));
def('SUM', 1, 255, 'SUM(number1, [number2], …)', 'Adds the numbers.', (args, ctx) => {
  const r = args[0];
  if (args.length === 1 && isRange(r) && r.c1 === r.c2 && r.r2 - r.r1 >= 32 && r.sheet.runningSum) {
    const run = r.sheet.runningSum(r.r1, r.c1);
    if (run) return fin(run.upTo(r.r2));
  }
  if (args.length === 1 && isRange(args[0])) {
    const entry = rangeNumbers(args[0]);
    if (isError(entry.nums)) return entry.nums;
    if (entry.sum === undefined) entry.sum = fin(sum(entry.nums));
    return entry.sum;
  }
  const xs = numbers(args, ctx);
  return isError(xs) ? xs : fin(sum(xs));
}, { params: 'a' });
def('SUMSQ', 1, 255, 'SUMSQ(number1, [number2], …)', 'The sum of the squares of the numbers.', guard((xs) => xs.reduce((a, x) => a + x * x, 0)), { params: 'a' });
def('TAN', 1, 1, 'TAN(angle)', 'The tangent of an angle in radians.', numFn(Math.tan));
def('TANH', 1, 1, 'TANH(number)', 'The hyperbolic tangent of a number.', numFn(Math.tanh));
def('TRUNC', 1, 2, 'TRUNC(number, [digits])', 'Cuts a number to a number of digits.', numFn((x, d = 0) => roundTo(x, Math.trunc(d), 'down')));

def('SUMPRODUCT', 1, 255, 'SUMPRODUCT(array1, [array2], …)', 'Multiplies the arrays item by item and adds the products.', (args, ctx) => {
  const mats = args.map((a) => toMatrix(isMulti(a) ? a : scalar(a, ctx)));
  const rows = mats[0].length;
  const cols = mats[0][0].length;
  if (mats.some((m) => m.length !== rows || m[0].length !== cols)) return E.VALUE;
  let total = 0;
  for (let i = 0; i < rows; i++) {
    for (let j = 0; j < cols; j++) {
      let p = 1;
      for (const m of mats) {
        const v = m[i][j];
        if (isError(v)) return v;
        p *= typeof v === 'number' ? v : 0;
      }
      total += p;
    }
  }
  return fin(total);
}, { params: 'a' });

function ifsAggregate(agg) {
  return (args, ctx) => {
    const target = args[0];
    const pairs = [];
    for (let i = 1; i + 1 < args.length; i += 2) pairs.push([args[i], args[i + 1]]);
    if ((args.length - 1) % 2) return E.VALUE;
    const xs = [];
    const e = matchAll(pairs, ctx, (i, j) => {
      const v = itemAt(target, i, j);
      xs.push(v);
    });
    if (e) return e;
    return agg(xs);
  };
}

function ifAggregate(agg) {
  return (args, ctx) => {
    const target = args.length > 2 && args[2] !== null ? args[2] : args[0];
    const xs = [];
    const e = matchAll([[args[0], args[1]]], ctx, (i, j) => xs.push(itemAt(target, i, j)));
    if (e) return e;
    return agg(xs);
  };
}

const numbersOnly = (xs) => {
  const out = [];
  for (const v of xs) {
    if (isError(v)) return v;
    if (typeof v === 'number') out.push(v);
  }
  return out;
};
const aggSum = (xs) => { const n = numbersOnly(xs); return isError(n) ? n : fin(sum(n)); };
const aggAvg = (xs) => { const n = numbersOnly(xs); return isError(n) ? n : n.length ? sum(n) / n.length : E.DIV0; };
const aggMax = (xs) => { const n = numbersOnly(xs); return isError(n) ? n : n.length ? Math.max(...n) : 0; };
const aggMin = (xs) => { const n = numbersOnly(xs); return isError(n) ? n : n.length ? Math.min(...n) : 0; };

def('SUMIF', 2, 3, 'SUMIF(range, criterion, [sum_range])', 'Adds the cells that meet a criterion.', ifAggregate(aggSum), { params: 'ava' });
def('SUMIFS', 3, 255, 'SUMIFS(sum_range, criteria_range1, criterion1, …)', 'Adds the cells that meet every criterion.', ifsAggregate(aggSum), { params: 'a*av' });
def('AVERAGEIF', 2, 3, 'AVERAGEIF(range, criterion, [average_range])', 'The average of the cells that meet a criterion.', ifAggregate(aggAvg), { params: 'ava' });
def('AVERAGEIFS', 3, 255, 'AVERAGEIFS(average_range, criteria_range1, criterion1, …)', 'The average of the cells that meet every criterion.', ifsAggregate(aggAvg), { params: 'a*av' });
def('MAXIFS', 3, 255, 'MAXIFS(max_range, criteria_range1, criterion1, …)', 'The largest of the cells that meet every criterion.', ifsAggregate(aggMax), { params: 'a*av' });
def('MINIFS', 3, 255, 'MINIFS(min_range, criteria_range1, criterion1, …)', 'The smallest of the cells that meet every criterion.', ifsAggregate(aggMin), { params: 'a*av' });
def('COUNTIF', 2, 2, 'COUNTIF(range, criterion)', 'Counts the cells that meet a criterion.', (args, ctx) => {
  let n = 0;
  const e = matchAll([[args[0], args[1]]], ctx, () => { n++; });
  return e || n;
}, { params: 'av' });
def('COUNTIFS', 2, 255, 'COUNTIFS(criteria_range1, criterion1, …)', 'Counts the cells that meet every criterion.', (args, ctx) => {
  if (args.length % 2) return E.VALUE;
  const pairs = [];
  for (let i = 0; i < args.length; i += 2) pairs.push([args[i], args[i + 1]]);
  let n = 0;
  const e = matchAll(pairs, ctx, () => { n++; });
  return e || n;
}, { params: '*av' });

// ---- statistics ----
def('AVERAGE', 1, 255, 'AVERAGE(number1, [number2], …)', 'The arithmetic mean of the numbers.', guard((xs) => (xs.length ? sum(xs) / xs.length : E.DIV0)), { params: 'a' });
def('AVERAGEA', 1, 255, 'AVERAGEA(value1, [value2], …)', 'The mean of the values, text counting as 0 and TRUE as 1.', guardA((xs) => (xs.length ? sum(xs) / xs.length : E.DIV0)), { params: 'a' });
def('COUNT', 1, 255, 'COUNT(value1, [value2], …)', 'Counts the numbers.', (args) => {
  let n = 0;
  walk(args, null, (v, direct) => {
    if (typeof v === 'number') n++;
    else if (direct && (typeof v === 'boolean' || (typeof v === 'string' && !isError(toNumber(v))))) n++;
  });
  return n;
}, { params: 'a' });
def('COUNTA', 1, 255, 'COUNTA(value1, [value2], …)', 'Counts the values that are not empty.', (args) => {
  let n = 0;
  walk(args, null, (v, direct) => { if (v !== null || direct) n++; });
  return n;
}, { params: 'a' });
def('COUNTBLANK', 1, 1, 'COUNTBLANK(range)', 'Counts the empty cells of a range.', (args) => {
  const r = args[0];
  if (!isRange(r)) return E.VALUE;
  let filled = 0;
  r.each((v) => { if (v !== '') filled++; });
  return r.rows * r.cols - filled;
}, { params: 'a' });
def('MAX', 1, 255, 'MAX(number1, [number2], …)', 'The largest number.', guard((xs) => { let m = -Infinity; for (const x of xs) if (x > m) m = x; return xs.length ? m : 0; }), { params: 'a' });
def('MAXA', 1, 255, 'MAXA(value1, [value2], …)', 'The largest value, text counting as 0 and TRUE as 1.', guardA((xs) => (xs.length ? Math.max(...xs) : 0)), { params: 'a' });
def('MIN', 1, 255, 'MIN(number1, [number2], …)', 'The smallest number.', guard((xs) => { let m = Infinity; for (const x of xs) if (x < m) m = x; return xs.length ? m : 0; }), { params: 'a' });
def('MINA', 1, 255, 'MINA(value1, [value2], …)', 'The smallest value, text counting as 0 and TRUE as 1.', guardA((xs) => (xs.length ? Math.min(...xs) : 0)), { params: 'a' });
def('MEDIAN', 1, 255, 'MEDIAN(number1, [number2], …)', 'The middle number.', guard((xs) => (xs.length ? percentileInc(xs, 0.5) : E.NUM)), { params: 'a' });
def('MODE', 1, 255, 'MODE(number1, [number2], …)', 'The most frequent number.', guard((xs) => {
  const counts = new Map();
  let best = E.NA;
  let bestN = 1;
  for (const x of xs) {
    const n = (counts.get(x) || 0) + 1;
    counts.set(x, n);
    if (n > bestN) { bestN = n; best = x; }
  }
  return best;
}), { params: 'a' });
alias('MODE.SNGL', 'MODE');
def('LARGE', 2, 2, 'LARGE(array, k)', 'The k-th largest number.', (args, ctx) => {
  const xs = numbers([args[0]], ctx);
  if (isError(xs)) return xs;
  const k = int(args[1], ctx);
  if (isError(k)) return k;
  if (k < 1 || k > xs.length) return E.NUM;
  return sorted(xs)[xs.length - k];
}, { params: 'av' });
def('SMALL', 2, 2, 'SMALL(array, k)', 'The k-th smallest number.', (args, ctx) => {
  const xs = numbers([args[0]], ctx);
  if (isError(xs)) return xs;
  const k = int(args[1], ctx);
  if (isError(k)) return k;
  if (k < 1 || k > xs.length) return E.NUM;
  return sorted(xs)[k - 1];
}, { params: 'av' });
def('RANK', 2, 3, 'RANK(number, ref, [ascending])', 'The rank of a number in a list.', (args, ctx) => {
  const x = N(args[0], ctx);
  if (isError(x)) return x;
  const xs = numbers([args[1]], ctx);
  if (isError(xs)) return xs;
  const asc = args[2] == null ? false : B(args[2], ctx);
  if (isError(asc)) return asc;
  if (!xs.includes(x)) return E.NA;
  let rank = 1;
  for (const y of xs) if (asc ? y < x : y > x) rank++;
  return rank;
}, { params: 'vav' });
alias('RANK.EQ', 'RANK');
def('STDEV', 1, 255, 'STDEV(number1, [number2], …)', 'The standard deviation of a sample.', guard((xs) => { const v = variance(xs, true); return isError(v) ? v : Math.sqrt(v); }), { params: 'a' });
alias('STDEV.S', 'STDEV');
def('STDEVP', 1, 255, 'STDEVP(number1, [number2], …)', 'The standard deviation of a whole population.', guard((xs) => { const v = variance(xs, false); return isError(v) ? v : Math.sqrt(v); }), { params: 'a' });
alias('STDEV.P', 'STDEVP');
def('VAR', 1, 255, 'VAR(number1, [number2], …)', 'The variance of a sample.', guard((xs) => variance(xs, true)), { params: 'a' });
alias('VAR.S', 'VAR');
def('VARP', 1, 255, 'VARP(number1, [number2], …)', 'The variance of a whole population.', guard((xs) => variance(xs, false)), { params: 'a' });
alias('VAR.P', 'VARP');
def('PERCENTILE', 2, 2, 'PERCENTILE(array, k)', 'The k-th percentile (0 to 1) of the numbers.', (args, ctx) => {
  const xs = numbers([args[0]], ctx);
  if (isError(xs)) return xs;
  const k = N(args[1], ctx);
  return isError(k) ? k : percentileInc(xs, k);
}, { params: 'av' });
alias('PERCENTILE.INC', 'PERCENTILE');
def('QUARTILE', 2, 2, 'QUARTILE(array, quart)', 'The quartile (0 to 4) of the numbers.', (args, ctx) => {
  const xs = numbers([args[0]], ctx);
  if (isError(xs)) return xs;
  const q = int(args[1], ctx);
  if (isError(q)) return q;
  return q < 0 || q > 4 ? E.NUM : percentileInc(xs, q / 4);
}, { params: 'av' });
alias('QUARTILE.INC', 'QUARTILE');

function pairedNumbers(a, b) {
  const ma = toMatrix(a).flat();
  const mb = toMatrix(b).flat();
  if (ma.length !== mb.length) return E.NA;
  const xs = [];
  const ys = [];
  for (let i = 0; i < ma.length; i++) {
    if (isError(ma[i])) return ma[i];
    if (isError(mb[i])) return mb[i];
    if (typeof ma[i] === 'number' && typeof mb[i] === 'number') { xs.push(ma[i]); ys.push(mb[i]); }
  }
  return [xs, ys];
}

function regression(args, fn) {
  const p = pairedNumbers(args[0], args[1]);
  if (isError(p)) return p;
  const [ys, xs] = p;
  const n = xs.length;
  if (n < 1) return E.DIV0;
  const mx = sum(xs) / n;
  const my = sum(ys) / n;
  let sxy = 0, sxx = 0, syy = 0;
  for (let i = 0; i < n; i++) {
    sxy += (xs[i] - mx) * (ys[i] - my);
    sxx += (xs[i] - mx) ** 2;
    syy += (ys[i] - my) ** 2;
  }
  return fn({ n, mx, my, sxy, sxx, syy });
}

def('CORREL', 2, 2, 'CORREL(array1, array2)', 'The correlation coefficient of two sets of numbers.', (args) => regression(args, ({ sxy, sxx, syy }) => (sxx === 0 || syy === 0 ? E.DIV0 : sxy / Math.sqrt(sxx * syy))), { params: 'a' });
def('SLOPE', 2, 2, 'SLOPE(known_ys, known_xs)', 'The slope of the least-squares line.', (args) => regression(args, ({ sxy, sxx }) => (sxx === 0 ? E.DIV0 : sxy / sxx)), { params: 'a' });
def('INTERCEPT', 2, 2, 'INTERCEPT(known_ys, known_xs)', 'Where the least-squares line crosses the y axis.', (args) => regression(args, ({ sxy, sxx, mx, my }) => (sxx === 0 ? E.DIV0 : my - (sxy / sxx) * mx)), { params: 'a' });

// ---- logical ----
// The deciding arguments of the lazy functions below: the first one, or every condition of IFS.
const FIRST = [0];
const first = () => FIRST;
const conditions = (n) => Array.from({ length: n >> 1 }, (_, k) => 2 * k);

def('IF', 1, 3, 'IF(condition, [value_if_true], [value_if_false])', 'One value when a condition holds, another when it does not.', lazyFn(first, (get, n, ctx) => {
  const c = B(get(0), ctx);
  if (isError(c)) return c;
  if (c) return n > 1 ? get(1) : true;
  return n > 2 ? get(2) : false;
}), { lazy: true });
def('IFS', 2, 254, 'IFS(condition1, value1, [condition2, value2], …)', 'The value of the first condition that holds.', lazyFn(conditions, (get, n, ctx) => {
  if (n % 2) return E.VALUE;
  for (let i = 0; i < n; i += 2) {
    const c = B(get(i), ctx);
    if (isError(c)) return c;
    if (c) return get(i + 1);
  }
  return E.NA;
}), { lazy: true });
def('IFERROR', 2, 2, 'IFERROR(value, value_if_error)', 'The value, or another value when it is an error.', lazyFn(first, (get, n, ctx) => {
  const v = get(0);
  return isError(isMulti(v) ? v : scalar(v, ctx)) ? get(1) : v;
}), { lazy: true });
def('IFNA', 2, 2, 'IFNA(value, value_if_na)', 'The value, or another value when it is #N/A.', lazyFn(first, (get, n, ctx) => {
  const v = get(0);
  return (isMulti(v) ? v : scalar(v, ctx)) === E.NA ? get(1) : v;
}), { lazy: true });
def('SWITCH', 3, 254, 'SWITCH(expression, value1, result1, …, [default])', 'The result that goes with the first value equal to the expression.', lazyFn(first, (get, n, ctx) => {
  const x = scalar(get(0), ctx);
  if (isError(x)) return x;
  let i = 1;
  for (; i + 1 < n; i += 2) {
    const v = scalar(get(i), ctx);
    if (isError(v)) return v;
    if (compare(x, v) === 0 && typeof x === typeof v) return get(i + 1);
  }
  return i < n ? get(i) : E.NA;
}), { lazy: true });
def('CHOOSE', 2, 255, 'CHOOSE(index, value1, [value2], …)', 'The value at a position in the list.', lazyFn(first, (get, n, ctx) => {
  const i = int(get(0), ctx);
  if (isError(i)) return i;
  if (i < 1 || i >= n) return E.VALUE;
  return get(i);
}), { lazy: true });

function logical(args, ctx, fold, start) {
  let acc = start;
  let seen = false;
  const e = walk(args, ctx, (v, direct) => {
    if (isError(v)) return v;
    let b;
    if (typeof v === 'boolean') b = v;
    else if (typeof v === 'number') b = v !== 0;
    else if (direct && typeof v === 'string') {
      b = toBool(v);
      if (isError(b)) return b;
    } else return undefined;
    seen = true;
    acc = fold(acc, b);
    return undefined;
  });
  if (e !== undefined) return e;
  return seen ? acc : E.VALUE;
}
def('AND', 1, 255, 'AND(logical1, [logical2], …)', 'TRUE when every argument is true.', (args, ctx) => logical(args, ctx, (a, b) => a && b, true), { params: 'a' });
def('OR', 1, 255, 'OR(logical1, [logical2], …)', 'TRUE when any argument is true.', (args, ctx) => logical(args, ctx, (a, b) => a || b, false), { params: 'a' });
def('XOR', 1, 255, 'XOR(logical1, [logical2], …)', 'TRUE when an odd number of arguments are true.', (args, ctx) => logical(args, ctx, (a, b) => a !== b, false), { params: 'a' });
def('NOT', 1, 1, 'NOT(logical)', 'The opposite of a logical value.', (args, ctx) => {
  const b = B(args[0], ctx);
  return isError(b) ? b : !b;
});
def('TRUE', 0, 0, 'TRUE()', 'The logical value TRUE.', () => true);
def('FALSE', 0, 0, 'FALSE()', 'The logical value FALSE.', () => false);

// ---- information ----
const is = (name, desc, test, params = 'v') => def(name, 1, 1, `${name}(value)`, desc, (args, ctx) => test(scalar(args[0], ctx), args[0]), { params });
is('ISBLANK', 'TRUE when the value is an empty cell.', (v) => v === null);
is('ISERROR', 'TRUE when the value is any error.', (v) => isError(v));
is('ISERR', 'TRUE when the value is an error other than #N/A.', (v) => isError(v) && v !== E.NA);
is('ISNA', 'TRUE when the value is #N/A.', (v) => v === E.NA);
is('ISNUMBER', 'TRUE when the value is a number.', (v) => typeof v === 'number');
is('ISTEXT', 'TRUE when the value is text.', (v) => typeof v === 'string');
is('ISNONTEXT', 'TRUE when the value is not text.', (v) => typeof v !== 'string');
is('ISLOGICAL', 'TRUE when the value is TRUE or FALSE.', (v) => typeof v === 'boolean');
is('ISREF', 'TRUE when the value is a reference.', (v, raw) => isRange(raw), 'a');
def('ISEVEN', 1, 1, 'ISEVEN(number)', 'TRUE when the number is even.', (args, ctx) => { const n = N(args[0], ctx); return isError(n) ? n : Math.trunc(n) % 2 === 0; });
def('ISODD', 1, 1, 'ISODD(number)', 'TRUE when the number is odd.', (args, ctx) => { const n = N(args[0], ctx); return isError(n) ? n : Math.abs(Math.trunc(n) % 2) === 1; });
def('NA', 0, 0, 'NA()', 'The error value #N/A.', () => E.NA);
def('ERROR.TYPE', 1, 1, 'ERROR.TYPE(error)', 'The number of an error kind.', (args, ctx) => {
  const v = scalar(args[0], ctx);
  const i = ['#NULL!', '#DIV/0!', '#VALUE!', '#REF!', '#NAME?', '#NUM!', '#N/A'].indexOf(isError(v) ? v.error : '');
  return i < 0 ? E.NA : i + 1;
});
def('TYPE', 1, 1, 'TYPE(value)', 'The kind of a value: 1 number, 2 text, 4 logical, 16 error, 64 array.', (args, ctx) => {
  if (isMulti(args[0])) return 64;
  const v = scalar(args[0], ctx);
  return typeof v === 'number' || v === null ? 1 : typeof v === 'string' ? 2 : typeof v === 'boolean' ? 4 : 16;
}, { params: 'a' });
def('N', 1, 1, 'N(value)', 'A value as a number: numbers unchanged, TRUE 1, anything else 0.', (args, ctx) => {
  const v = scalar(args[0], ctx);
  return isError(v) ? v : typeof v === 'number' ? v : v === true ? 1 : 0;
});


// ---- more statistics ----
def('GEOMEAN', 1, 255, 'GEOMEAN(number1, [number2], …)', 'The geometric mean of positive numbers.', guard((xs) => {
  if (!xs.length || xs.some((x) => x <= 0)) return E.NUM;
  return Math.exp(xs.reduce((a, x) => a + Math.log(x), 0) / xs.length);
}), { params: 'a' });
def('HARMEAN', 1, 255, 'HARMEAN(number1, [number2], …)', 'The harmonic mean of positive numbers.', guard((xs) => {
  if (!xs.length || xs.some((x) => x <= 0)) return E.NUM;
  return xs.length / xs.reduce((a, x) => a + 1 / x, 0);
}), { params: 'a' });
def('AVEDEV', 1, 255, 'AVEDEV(number1, [number2], …)', 'The average distance of the numbers from their mean.', guard((xs) => {
  if (!xs.length) return E.NUM;
  const m = sum(xs) / xs.length;
  return xs.reduce((a, x) => a + Math.abs(x - m), 0) / xs.length;
}), { params: 'a' });
def('DEVSQ', 1, 255, 'DEVSQ(number1, [number2], …)', 'The sum of squared distances of the numbers from their mean.', guard((xs) => {
  if (!xs.length) return E.NUM;
  const m = sum(xs) / xs.length;
  return xs.reduce((a, x) => a + (x - m) * (x - m), 0);
}), { params: 'a' });
def('FORECAST', 3, 3, 'FORECAST(x, known_ys, known_xs)', 'The y value of the least-squares line at x.', (args, ctx) => {
  const x = N(args[0], ctx);
  if (isError(x)) return x;
  return regression([args[1], args[2]], ({ sxy, sxx, mx, my }) => (sxx === 0 ? E.DIV0 : my + (sxy / sxx) * (x - mx)));
}, { params: 'va' });
alias('FORECAST.LINEAR', 'FORECAST');
def('RSQ', 2, 2, 'RSQ(known_ys, known_xs)', 'The square of the correlation coefficient.', (args) => regression(args, ({ sxy, sxx, syy }) => (sxx === 0 || syy === 0 ? E.DIV0 : (sxy * sxy) / (sxx * syy))), { params: 'a' });
def('PERMUT', 2, 2, 'PERMUT(n, k)', 'The number of ordered ways to choose k items out of n.', numFn((n, k) => {
  n = Math.trunc(n); k = Math.trunc(k);
  if (n < 0 || k < 0 || k > n) return E.NUM;
  let r = 1;
  for (let i = 0; i < k && r !== Infinity; i++) r *= n - i;
  return r;
}));

// The standard normal distribution through erf: its Taylor series near zero, the continued
// fraction of erfc further out.
function normCdf(z) {
  const t = Math.abs(z) / Math.SQRT2;
  let erf;
  if (t < 2.5) {
    let term = t;
    let s = t;
    for (let n = 1; n < 60; n++) {
      term *= (-t * t) / n;
      s += term / (2 * n + 1);
    }
    erf = (2 / Math.sqrt(Math.PI)) * s;
  } else {
    let f = 0;
    for (let n = 60; n >= 1; n--) f = (n / 2) / (t + f);
    erf = 1 - Math.exp(-t * t) / Math.sqrt(Math.PI) / (t + f);
  }
  return z >= 0 ? 0.5 * (1 + erf) : 0.5 * (1 - erf);
}

function normPdf(z) {
  return Math.exp(-0.5 * z * z) / Math.sqrt(2 * Math.PI);
}

// Inverse of the standard normal distribution (Acklam), polished with one Halley step.
function normInv(p) {
  const a = [-3.969683028665376e1, 2.209460984245205e2, -2.759285104469687e2, 1.38357751867269e2, -3.066479806614716e1, 2.506628277459239];
  const b = [-5.447609879822406e1, 1.615858368580409e2, -1.556989798598866e2, 6.680131188771972e1, -1.328068155288572e1];
  const c = [-7.784894002430293e-3, -3.223964580411365e-1, -2.400758277161838, -2.549732539343734, 4.374664141464968, 2.938163982698783];
  const d = [7.784695709041462e-3, 3.224671290700398e-1, 2.445134137142996, 3.754408661907416];
  const lo = 0.02425;
  let x;
  if (p < lo) {
    const q = Math.sqrt(-2 * Math.log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p <= 1 - lo) {
    const q = p - 0.5;
    const r = q * q;
    x = ((((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q) / (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  } else {
    const q = Math.sqrt(-2 * Math.log(1 - p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  const e = normCdf(x) - p;
  const u = e * Math.sqrt(2 * Math.PI) * Math.exp((x * x) / 2);
  return x - u / (1 + (x * u) / 2);
}

def('NORM.S.DIST', 2, 2, 'NORM.S.DIST(z, cumulative)', 'The standard normal distribution at z.', (args, ctx) => {
  const values = convert(args, ctx, N, B);
  if (isError(values)) return values;
  const [z, cum] = values;
  return cum ? normCdf(z) : normPdf(z);
});
def('NORM.DIST', 4, 4, 'NORM.DIST(x, mean, deviation, cumulative)', 'The normal distribution at x.', (args, ctx) => {
  const xs = [];
  for (const a of args.slice(0, 3)) {
    const n = N(a, ctx);
    if (isError(n)) return n;
    xs.push(n);
  }
  const cum = B(args[3], ctx);
  if (isError(cum)) return cum;
  const [x, m, s] = xs;
  if (s <= 0) return E.NUM;
  return cum ? normCdf((x - m) / s) : normPdf((x - m) / s) / s;
});
alias('NORMDIST', 'NORM.DIST');
def('NORM.S.INV', 1, 1, 'NORM.S.INV(probability)', 'The z at which the standard normal distribution reaches a probability.', numFn((p) => (p <= 0 || p >= 1 ? E.NUM : normInv(p))));
alias('NORMSINV', 'NORM.S.INV');
def('NORM.INV', 3, 3, 'NORM.INV(probability, mean, deviation)', 'The x at which the normal distribution reaches a probability.', numFn((p, m, s) => (p <= 0 || p >= 1 || s <= 0 ? E.NUM : m + s * normInv(p))));
alias('NORMINV', 'NORM.INV');
def('STANDARDIZE', 3, 3, 'STANDARDIZE(x, mean, deviation)', 'How many deviations x lies from the mean.', numFn((x, m, s) => (s <= 0 ? E.NUM : (x - m) / s)));

// ---- SUBTOTAL: aggregates that leave out other subtotals inside their ranges ----
const SUBTOTALS = { 1: 'AVERAGE', 2: 'COUNT', 3: 'COUNTA', 4: 'MAX', 5: 'MIN', 6: 'PRODUCT', 7: 'STDEV', 8: 'STDEVP', 9: 'SUM', 10: 'VAR', 11: 'VARP' };

function isSubtotal(cell) {
  let ast = cell && cell.formula && cell.formula.ast;
  while (ast && ast.t === 'paren') ast = ast.a;
  return !!ast && ast.t === 'call' && ast.name === 'SUBTOTAL';
}

def('SUBTOTAL', 2, 255, 'SUBTOTAL(function, range1, …)', 'An aggregate of ranges that leaves out the subtotals inside them: 1 AVERAGE, 2 COUNT, 3 COUNTA, 4 MAX, 5 MIN, 6 PRODUCT, 7 STDEV, 8 STDEVP, 9 SUM, 10 VAR, 11 VARP (101 … 111 alike).', (args, ctx) => {
  const k = int(args[0], ctx);
  if (isError(k)) return k;
  const name = SUBTOTALS[k > 100 ? k - 100 : k];
  if (!name) return E.VALUE;
  const parts = [];
  for (const a of args.slice(1)) {
    if (!isRange(a)) { parts.push(a); continue; }
    const rows = [];
    a.each((v, i, j) => {
      const cell = a.sheet.get ? a.sheet.get(a.r1 + i, a.c1 + j) : undefined;
      if (!isSubtotal(cell)) rows.push(v);
    });
    parts.push([rows.length ? rows : [null]]);
  }
  return catalogue.get(name).fn(parts, ctx);
}, { params: 'va' });
