// Statistical, engineering and financial functions computed by @formulajs/formulajs, behind the
// engine's own argument conversion and error values.
import * as formulajs from '@formulajs/formulajs';
import { def, numbers, fin, N, T, B, E, isError } from './lib.js';

const ERRORS = new Map(Object.values(E).map((e) => [e.error, e]));

// A library answer in the engine's values: its Error objects become error values, numbers
// outside the finite range #NUM!.
function answer(r) {
  if (r instanceof Error) return ERRORS.get(r.message) || E.VALUE;
  if (typeof r === 'number') return fin(r);
  if (typeof r === 'string' || typeof r === 'boolean') return r;
  return E.VALUE;
}

// Argument converters by letter: n number, b logical, t text, a the numbers of a range or
// array (a copy: the library may sort it in place).
const CONVERT = {
  n: N,
  b: B,
  t: T,
  a: (v, ctx) => {
    const xs = numbers([v], ctx);
    return isError(xs) ? xs : xs.slice();
  },
};

// Parameter names of a signature such as 'T.INV(probability, deg_freedom)': the count of
// required ones and of all of them.
function arity(sig) {
  const params = sig.slice(sig.indexOf('(') + 1, -1).split(',').map((p) => p.trim()).filter(Boolean);
  return [params.filter((p) => !p.startsWith('[')).length, params.length];
}

// The arguments converted by `kinds`, an omitted optional one left undefined; kinds 'A' makes
// the numbers of all arguments one list. The first error met, or the values.
function convertArgs(args, kinds, min, ctx) {
  if (kinds === 'A') {
    const xs = numbers(args, ctx);
    return isError(xs) ? xs : [xs.slice()];
  }
  const values = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === null && i >= min) {
      values.push(undefined);
      continue;
    }
    const v = CONVERT[kinds[i]](args[i], ctx);
    if (isError(v)) return v;
    values.push(v);
  }
  return values;
}

// Registers `name` over the library function f: `kinds` has one converter letter per
// parameter. Each function is named statically so that the bundle keeps only those used.
function wrap(name, kinds, sig, desc, f) {
  if (typeof f !== 'function') throw new Error(`no library function for ${name}`);
  const [min, max] = arity(sig);
  def(name, min, kinds === 'A' ? 255 : max, sig, desc, (args, ctx) => {
    const values = convertArgs(args, kinds, min, ctx);
    if (isError(values)) return values;
    try {
      return answer(f(...values));
    } catch (e) {
      // The library throws on inputs it does not foresee; the cell shows #VALUE!.
      void e;
      return E.VALUE;
    }
  }, { params: kinds.toLowerCase().replace(/[nbt]/g, 'v') });
}

// Left out where the library answers differently from other spreadsheet programs: T.DIST (takes
// its third argument for a count of tails), T.DIST.RT (no negative x), BETA.DIST (density not
// scaled to its bounds), NORMSDIST (the density), ERF (ignores its upper limit), CONVERT (no
// temperatures), DB (no period past the life when the first year is short), ROMAN (no checks
// or forms), BIN2HEX and OCT2HEX (lower-case digits), GAMMA (wrong from the eighth digit).

// ---- distributions ----
wrap('T.DIST.2T', 'nn', 'T.DIST.2T(x, deg_freedom)', "The two-tailed Student's t-distribution at x.", formulajs.TDIST['2T']);
wrap('T.INV', 'nn', 'T.INV(probability, deg_freedom)', "The x at which the left-tailed Student's t-distribution reaches a probability.", formulajs.T.INV);
wrap('T.INV.2T', 'nn', 'T.INV.2T(probability, deg_freedom)', "The x at which the two-tailed Student's t-distribution reaches a probability.", formulajs.TINV['2T']);
wrap('CHISQ.DIST', 'nnb', 'CHISQ.DIST(x, deg_freedom, cumulative)', 'The chi-squared distribution at x.', formulajs.CHISQ.DIST);
wrap('CHISQ.DIST.RT', 'nn', 'CHISQ.DIST.RT(x, deg_freedom)', 'The right-tailed chi-squared distribution at x.', formulajs.CHISQ.DIST.RT);
wrap('CHISQ.INV', 'nn', 'CHISQ.INV(probability, deg_freedom)', 'The x at which the left-tailed chi-squared distribution reaches a probability.', formulajs.CHISQ.INV);
wrap('CHISQ.INV.RT', 'nn', 'CHISQ.INV.RT(probability, deg_freedom)', 'The x at which the right-tailed chi-squared distribution reaches a probability.', formulajs.CHISQ.INV.RT);
wrap('BINOM.DIST', 'nnnb', 'BINOM.DIST(successes, trials, probability, cumulative)', 'The binomial distribution: the probability of a number of successes in trials.', formulajs.BINOM.DIST);
wrap('BINOM.INV', 'nnn', 'BINOM.INV(trials, probability, alpha)', 'The smallest number of successes whose cumulative binomial distribution reaches alpha.', formulajs.BINOM.INV);
wrap('POISSON.DIST', 'nnb', 'POISSON.DIST(x, mean, cumulative)', 'The Poisson distribution at x.', formulajs.POISSON.DIST);
wrap('EXPON.DIST', 'nnb', 'EXPON.DIST(x, lambda, cumulative)', 'The exponential distribution at x.', formulajs.EXPON.DIST);
wrap('GAMMALN', 'n', 'GAMMALN(number)', 'The natural logarithm of the gamma function.', formulajs.GAMMALN);
wrap('GAMMA.DIST', 'nnnb', 'GAMMA.DIST(x, alpha, beta, cumulative)', 'The gamma distribution at x.', formulajs.GAMMA.DIST);
wrap('GAMMA.INV', 'nnn', 'GAMMA.INV(probability, alpha, beta)', 'The x at which the cumulative gamma distribution reaches a probability.', formulajs.GAMMA.INV);
wrap('BETA.INV', 'nnnnn', 'BETA.INV(probability, alpha, beta, [low], [high])', 'The x at which the cumulative beta distribution reaches a probability.', formulajs.BETA.INV);
wrap('F.DIST', 'nnnb', 'F.DIST(x, deg_freedom1, deg_freedom2, cumulative)', 'The F distribution at x.', formulajs.F.DIST);
wrap('F.DIST.RT', 'nnn', 'F.DIST.RT(x, deg_freedom1, deg_freedom2)', 'The right-tailed F distribution at x.', formulajs.F.DIST.RT);
wrap('F.INV', 'nnn', 'F.INV(probability, deg_freedom1, deg_freedom2)', 'The x at which the left-tailed F distribution reaches a probability.', formulajs.F.INV);
wrap('F.INV.RT', 'nnn', 'F.INV.RT(probability, deg_freedom1, deg_freedom2)', 'The x at which the right-tailed F distribution reaches a probability.', formulajs.F.INV.RT);
wrap('LOGNORM.DIST', 'nnnb', 'LOGNORM.DIST(x, mean, deviation, cumulative)', 'The lognormal distribution at x.', formulajs.LOGNORM.DIST);
wrap('LOGNORM.INV', 'nnn', 'LOGNORM.INV(probability, mean, deviation)', 'The x at which the cumulative lognormal distribution reaches a probability.', formulajs.LOGNORM.INV);
wrap('WEIBULL.DIST', 'nnnb', 'WEIBULL.DIST(x, alpha, beta, cumulative)', 'The Weibull distribution at x.', formulajs.WEIBULL.DIST);
wrap('NEGBINOM.DIST', 'nnnb', 'NEGBINOM.DIST(failures, successes, probability, cumulative)', 'The negative binomial distribution: the probability of a number of failures before a number of successes.', formulajs.NEGBINOM.DIST);
wrap('HYPGEOM.DIST', 'nnnnb', 'HYPGEOM.DIST(sample_successes, sample_size, population_successes, population_size, cumulative)', 'The hypergeometric distribution: the probability of successes in a sample drawn without replacement.', formulajs.HYPGEOM.DIST);
wrap('CONFIDENCE.NORM', 'nnn', 'CONFIDENCE.NORM(alpha, deviation, size)', 'Half the width of a confidence interval of a mean, by the normal distribution.', formulajs.CONFIDENCE.NORM);
wrap('CONFIDENCE.T', 'nnn', 'CONFIDENCE.T(alpha, deviation, size)', "Half the width of a confidence interval of a mean, by Student's t-distribution.", formulajs.CONFIDENCE.T);
wrap('FISHER', 'n', 'FISHER(x)', 'The Fisher transformation of x.', formulajs.FISHER);
wrap('FISHERINV', 'n', 'FISHERINV(y)', 'The inverse of the Fisher transformation.', formulajs.FISHERINV);
wrap('PHI', 'n', 'PHI(x)', 'The density of the standard normal distribution at x.', formulajs.PHI);
wrap('GAUSS', 'n', 'GAUSS(z)', 'The probability that a standard normal value lies between the mean and z deviations from it.', formulajs.GAUSS);

// ---- statistics of ranges ----
wrap('SKEW', 'A', 'SKEW(number1, [number2], …)', 'The skewness of a sample.', formulajs.SKEW);
wrap('SKEW.P', 'A', 'SKEW.P(number1, [number2], …)', 'The skewness of a whole population.', formulajs.SKEW.P);
wrap('KURT', 'A', 'KURT(number1, [number2], …)', 'The kurtosis of a sample.', formulajs.KURT);
wrap('TRIMMEAN', 'an', 'TRIMMEAN(array, percent)', 'The mean of the numbers without a fraction of the largest and smallest.', formulajs.TRIMMEAN);

// ---- engineering ----
wrap('ERFC', 'n', 'ERFC(x)', 'The complementary error function at x.', formulajs.ERFC);
wrap('ERF.PRECISE', 'n', 'ERF.PRECISE(x)', 'The error function from 0 to x.', formulajs.ERF);
wrap('ERFC.PRECISE', 'n', 'ERFC.PRECISE(x)', 'The complementary error function at x.', formulajs.ERFC);
wrap('BITAND', 'nn', 'BITAND(number1, number2)', 'The bitwise AND of two numbers.', formulajs.BITAND);
wrap('BITOR', 'nn', 'BITOR(number1, number2)', 'The bitwise OR of two numbers.', formulajs.BITOR);
wrap('BITXOR', 'nn', 'BITXOR(number1, number2)', 'The bitwise exclusive OR of two numbers.', formulajs.BITXOR);
wrap('BITLSHIFT', 'nn', 'BITLSHIFT(number, shift)', 'A number shifted left by a number of bits.', formulajs.BITLSHIFT);
wrap('BITRSHIFT', 'nn', 'BITRSHIFT(number, shift)', 'A number shifted right by a number of bits.', formulajs.BITRSHIFT);
wrap('DELTA', 'nn', 'DELTA(number1, [number2])', '1 when two numbers are equal, else 0.', formulajs.DELTA);
wrap('GESTEP', 'nn', 'GESTEP(number, [step])', '1 when a number is at least the step, else 0.', formulajs.GESTEP);
wrap('BIN2OCT', 'tn', 'BIN2OCT(text, [places])', 'A binary number written in octal.', formulajs.BIN2OCT);
wrap('HEX2BIN', 'tn', 'HEX2BIN(text, [places])', 'A hexadecimal number written in binary.', formulajs.HEX2BIN);
wrap('HEX2OCT', 'tn', 'HEX2OCT(text, [places])', 'A hexadecimal number written in octal.', formulajs.HEX2OCT);
wrap('OCT2BIN', 'tn', 'OCT2BIN(text, [places])', 'An octal number written in binary.', formulajs.OCT2BIN);

// Complex numbers are texts such as "3+4i".
wrap('COMPLEX', 'nnt', 'COMPLEX(real, imaginary, [suffix])', 'A complex number as text from its real and imaginary parts.', formulajs.COMPLEX);
const complex1 = [
  ['IMABS', 'The absolute value of a complex number.', formulajs.IMABS], ['IMAGINARY', 'The imaginary part of a complex number.', formulajs.IMAGINARY],
  ['IMREAL', 'The real part of a complex number.', formulajs.IMREAL], ['IMARGUMENT', 'The angle of a complex number, in radians.', formulajs.IMARGUMENT],
  ['IMCONJUGATE', 'The complex conjugate of a complex number.', formulajs.IMCONJUGATE], ['IMCOS', 'The cosine of a complex number.', formulajs.IMCOS],
  ['IMSIN', 'The sine of a complex number.', formulajs.IMSIN], ['IMTAN', 'The tangent of a complex number.', formulajs.IMTAN],
  ['IMEXP', 'e raised to the power of a complex number.', formulajs.IMEXP], ['IMLN', 'The natural logarithm of a complex number.', formulajs.IMLN],
  ['IMLOG10', 'The base-10 logarithm of a complex number.', formulajs.IMLOG10], ['IMLOG2', 'The base-2 logarithm of a complex number.', formulajs.IMLOG2],
  ['IMSQRT', 'The square root of a complex number.', formulajs.IMSQRT],
];
for (const [name, desc, f] of complex1) wrap(name, 't', `${name}(complex)`, desc, f);
wrap('IMPOWER', 'tn', 'IMPOWER(complex, power)', 'A complex number raised to a power.', formulajs.IMPOWER);
wrap('IMDIV', 'tt', 'IMDIV(complex1, complex2)', 'The quotient of two complex numbers.', formulajs.IMDIV);
wrap('IMSUB', 'tt', 'IMSUB(complex1, complex2)', 'The difference of two complex numbers.', formulajs.IMSUB);

// ---- math and text ----
wrap('ARABIC', 't', 'ARABIC(text)', 'A Roman numeral as a number.', formulajs.ARABIC);
wrap('BASE', 'nnn', 'BASE(number, radix, [min_length])', 'A number written in a base from 2 to 36.', formulajs.BASE);
wrap('DECIMAL', 'tn', 'DECIMAL(text, radix)', 'A number written in a base from 2 to 36, as a decimal number.', formulajs.DECIMAL);
wrap('COMBINA', 'nn', 'COMBINA(n, k)', 'The number of ways to choose k items out of n, repetitions allowed.', formulajs.COMBINA);
wrap('FACTDOUBLE', 'n', 'FACTDOUBLE(number)', 'The double factorial of a number.', formulajs.FACTDOUBLE);
wrap('SQRTPI', 'n', 'SQRTPI(number)', 'The square root of a number times π.', formulajs.SQRTPI);
wrap('COT', 'n', 'COT(angle)', 'The cotangent of an angle in radians.', formulajs.COT);
wrap('CSC', 'n', 'CSC(angle)', 'The cosecant of an angle in radians.', formulajs.CSC);
wrap('SEC', 'n', 'SEC(angle)', 'The secant of an angle in radians.', formulajs.SEC);
wrap('COTH', 'n', 'COTH(number)', 'The hyperbolic cotangent of a number.', formulajs.COTH);
wrap('CSCH', 'n', 'CSCH(number)', 'The hyperbolic cosecant of a number.', formulajs.CSCH);
wrap('SECH', 'n', 'SECH(number)', 'The hyperbolic secant of a number.', formulajs.SECH);
wrap('ACOT', 'n', 'ACOT(number)', 'The arccotangent of a number, in radians.', formulajs.ACOT);
wrap('ACOTH', 'n', 'ACOTH(number)', 'The inverse hyperbolic cotangent of a number.', formulajs.ACOTH);

// ---- dates and finance ----
wrap('DAYS360', 'nnb', 'DAYS360(start, end, [european])', 'The days between two dates in a year of twelve 30-day months.', formulajs.DAYS360);
wrap('SLN', 'nnn', 'SLN(cost, salvage, life)', 'The straight-line depreciation of an asset for one period.', formulajs.SLN);
wrap('SYD', 'nnnn', 'SYD(cost, salvage, life, period)', "The sum-of-years' digits depreciation of an asset for a period.", formulajs.SYD);
wrap('DDB', 'nnnnn', 'DDB(cost, salvage, life, period, [factor])', 'The double-declining balance depreciation of an asset for a period.', formulajs.DDB);
wrap('EFFECT', 'nn', 'EFFECT(nominal_rate, periods_per_year)', 'The effective annual interest rate of a nominal rate.', formulajs.EFFECT);
wrap('NOMINAL', 'nn', 'NOMINAL(effect_rate, periods_per_year)', 'The nominal annual interest rate of an effective rate.', formulajs.NOMINAL);
wrap('MIRR', 'ann', 'MIRR(values, finance_rate, reinvest_rate)', 'The modified internal rate of return of cash flows.', formulajs.MIRR);
wrap('PDURATION', 'nnn', 'PDURATION(rate, present_value, future_value)', 'The number of periods an investment needs to reach a value.', formulajs.PDURATION);
wrap('RRI', 'nnn', 'RRI(periods, present_value, future_value)', 'The interest rate per period that grows an investment to a value.', formulajs.RRI);
wrap('CUMIPMT', 'nnnnnn', 'CUMIPMT(rate, periods, present_value, start_period, end_period, type)', 'The interest paid on a loan between two periods.', formulajs.CUMIPMT);
wrap('CUMPRINC', 'nnnnnn', 'CUMPRINC(rate, periods, present_value, start_period, end_period, type)', 'The principal paid on a loan between two periods.', formulajs.CUMPRINC);
wrap('ISPMT', 'nnnn', 'ISPMT(rate, period, periods, present_value)', 'The interest paid in one period of a loan with even principal payments.', formulajs.ISPMT);
wrap('DOLLARDE', 'nn', 'DOLLARDE(fractional_dollar, fraction)', 'A price written as a fraction, as a decimal number.', formulajs.DOLLARDE);
wrap('DOLLARFR', 'nn', 'DOLLARFR(decimal_dollar, fraction)', 'A decimal price written as a fraction.', formulajs.DOLLARFR);
