import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeBook, valueAt } from './sheet-helpers.js';
import { functionList } from '../src/sheet/formula/functions.js';

// Functions computed by the formula library: examples of the spreadsheet documentation, numbers
// to the digits the examples give.
const EXAMPLES = [
  // distributions
  
  ['=T.DIST.2T(1.959999998,60)', 0.05464493], ['=T.INV(0.75,2)', 0.8164966],
  ['=T.INV.2T(0.546449,60)', 0.606533], ['=CHISQ.DIST(0.5,1,TRUE)', 0.52049988], ['=CHISQ.DIST(2,3,FALSE)', 0.20755375],
  ['=CHISQ.DIST.RT(18.307,10)', 0.0500006], ['=CHISQ.INV(0.93,1)', 3.283020287], ['=CHISQ.INV.RT(0.050001,10)', 18.30697],
  ['=BINOM.DIST(6,10,0.5,FALSE)', 0.2050781], ['=BINOM.DIST(6,10,0.5,TRUE)', 0.828125], ['=BINOM.INV(6,0.5,0.75)', 4],
  ['=POISSON.DIST(2,5,TRUE)', 0.124652], ['=POISSON.DIST(2,5,FALSE)', 0.084224], ['=EXPON.DIST(0.2,10,TRUE)', 0.86466472],
  ['=EXPON.DIST(0.2,10,FALSE)', 1.35335283], ['=GAMMALN(4)', 1.791759469], ['=GAMMA.DIST(10.00001131,9,2,FALSE)', 0.032639],
  ['=GAMMA.DIST(10.00001131,9,2,TRUE)', 0.068094], ['=GAMMA.INV(0.068094,9,2)', 10.0000112],
  ['=BETA.INV(0.685470581,8,10,1,3)', 2],
  ['=F.DIST(15.2069,6,4,TRUE)', 0.99], ['=F.DIST(15.2069,6,4,FALSE)', 0.0012238], ['=F.DIST.RT(15.207,6,4)', 0.01],
  ['=F.INV(0.01,6,4)', 0.10930991], ['=F.INV.RT(0.01,6,4)', 15.20686], ['=LOGNORM.DIST(4,3.5,1.2,TRUE)', 0.0390836],
  ['=LOGNORM.DIST(4,3.5,1.2,FALSE)', 0.0176176], ['=LOGNORM.INV(0.039084,3.5,1.2)', 4.0000252],
  ['=WEIBULL.DIST(105,20,100,TRUE)', 0.929581], ['=WEIBULL.DIST(105,20,100,FALSE)', 0.035589],
  ['=NEGBINOM.DIST(10,5,0.25,TRUE)', 0.3135141], ['=NEGBINOM.DIST(10,5,0.25,FALSE)', 0.0550487],
  ['=HYPGEOM.DIST(1,4,8,20,TRUE)', 0.4654283], ['=HYPGEOM.DIST(1,4,8,20,FALSE)', 0.3632611],
  ['=CONFIDENCE.NORM(0.05,2.5,50)', 0.692952], ['=CONFIDENCE.T(0.05,1,50)', 0.28419685], ['=FISHER(0.75)', 0.9729551],
  ['=FISHERINV(0.972955)', 0.75], ['=PHI(0.75)', 0.301137432], ['=GAUSS(2)', 0.47724987],
  // statistics of ranges
  ['=SKEW(3,4,5,2,3,4,5,6,4,7)', 0.359543], ['=SKEW.P(3,4,5,2,3,4,5,6,4,7)', 0.303193], ['=KURT(3,4,5,2,3,4,5,6,4,7)', -0.151799637],
  ['=TRIMMEAN({4,5,6,7,2,3,4,5,1,2,3},0.2)', 3.777777778], ['=SKEW(A1:A3,"x")', '#VALUE!'],
  // engineering
  ['=ERFC(1)', 0.15729921], ['=ERF.PRECISE(1)', 0.84270079],
  
  ['=BITAND(13,25)', 9], ['=BITOR(23,10)', 31], ['=BITXOR(5,3)', 6], ['=BITLSHIFT(4,2)', 16], ['=BITRSHIFT(13,2)', 3],
  ['=BITAND(-1,5)', '#NUM!'], ['=DELTA(5,4)', 0], ['=DELTA(5,5)', 1], ['=GESTEP(5,4)', 1],
  ['=BIN2OCT(1001,3)', '011'], ['=HEX2BIN("F",8)', '00001111'],
  ['=HEX2OCT("F",3)', '017'], ['=OCT2BIN(3,3)', '011'], 
  ['=COMPLEX(3,4)', '3+4i'], ['=COMPLEX(3,4,"j")', '3+4j'], ['=COMPLEX(0,1)', 'i'], ['=IMABS("5+12i")', 13],
  ['=IMAGINARY("3+4i")', 4], ['=IMREAL("6-9i")', 6], ['=IMARGUMENT("3+4i")', 0.92729522], ['=IMCONJUGATE("3+4i")', '3-4i'],
  ['=IMDIV("-238+240i","10+24i")', '5+12i'], ['=IMSUB("13+4i","5+3i")', '8+i'], ['=IMREAL(IMSQRT("1+i"))', 1.09868411346781],
  ['=IMAGINARY(IMEXP("1+i"))', 2.28735528717884], ['=IMREAL(IMLN("3+4i"))', 1.6094379124341], ['=IMREAL(IMPOWER("2+3i",3))', -46],
  ['=IMAGINARY(IMCOS("1+i"))', -0.988897705762865],
  // math and text
  ['=ARABIC("LVII")', 57], ['=BASE(7,2)', '111'], ['=BASE(15,2,10)', '0000001111'],
  ['=DECIMAL("FF",16)', 255], ['=DECIMAL(111,2)', 7], ['=COMBINA(4,3)', 20], ['=FACTDOUBLE(6)', 48], ['=FACTDOUBLE(7)', 105],
  ['=SQRTPI(1)', 1.772453851], ['=COT(30)', -0.156119952], ['=CSC(15)', 1.537780562], ['=SEC(45)', 1.903594407],
  ['=COTH(2)', 1.037314721], ['=CSCH(1.5)', 0.469642441], ['=SECH(1)', 0.648054274], ['=ACOT(2)', 0.463647609], ['=ACOTH(6)', 0.168236118],
  // dates and finance
  ['=DAYS360(DATE(2011,1,30),DATE(2011,12,31))', 330], ['=DAYS360(DATE(2011,1,1),DATE(2011,2,1))', 30],
  ['=DAYS360(DATE(2011,2,28),DATE(2011,3,31))', 30], ['=DAYS360(DATE(2011,1,31),DATE(2011,3,31),TRUE)', 60],
  ['=SLN(30000,7500,10)', 2250], ['=SYD(30000,7500,10,1)', 4090.909091], ['=SYD(30000,7500,10,10)', 409.0909091],
  
  ['=DDB(2400,300,10*365,1)', 1.315068493], ['=DDB(2400,300,10*12,1,2)', 40], ['=DDB(2400,300,10,1,2)', 480],
  ['=DDB(2400,300,10,2,1.5)', 306], ['=DDB(2400,300,10,10)', 22.1225472],
  ['=EFFECT(0.0525,4)', 0.053542667], ['=NOMINAL(0.053543,4)', 0.05250032],
  ['=MIRR({-120000,39000,30000,21000,37000,46000},0.1,0.12)', 0.126094], ['=MIRR({-120000,39000,30000,21000},0.1,0.12)', -0.048044655],
  ['=PDURATION(2.5%,2000,2200)', 3.859866163], ['=RRI(96,10000,11000)', 0.0009933],
  ['=CUMIPMT(0.09/12,30*12,125000,13,24,0)', -11135.23213], ['=CUMPRINC(0.09/12,360,125000,13,24,0)', -934.1071234],
  ['=ISPMT(0.1/12,1,3*12,8000000)', -64814.8148], ['=DOLLARDE(1.02,16)', 1.125], ['=DOLLARFR(1.125,16)', 1.02],
  // the engine's own conversion and errors
  ['=GAMMALN("x")', '#VALUE!'], ['=GAMMALN(A9)', '#DIV/0!'], ['=FISHER(TRUE)', '#NUM!'], 
  ['=SUMPRODUCT(BITAND(A1:A3,1))', 2], 
];

function close(actual, expected) {
  if (typeof expected === 'number' && typeof actual === 'number') {
    const decimals = (String(expected).split('.')[1] || '').length;
    return Math.abs(actual - expected) <= 0.6 * 10 ** -decimals;
  }
  if (typeof expected === 'string' && expected.startsWith('#')) return actual?.error === expected;
  return actual === expected;
}

test('library functions give the documented values, with the engine\'s errors', () => {
  const cells = { A1: '1', A2: '2', A3: '3', A9: '=1/0' };
  EXAMPLES.forEach(([f], i) => { cells[`H${i + 1}`] = f; });
  const book = makeBook({ S: cells });
  const wrong = [];
  EXAMPLES.forEach(([f, expected], i) => {
    const actual = valueAt(book, `H${i + 1}`);
    if (!close(actual, expected)) wrong.push(`${f} gave ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
  });
  assert.deepEqual(wrong, []);
});

test('the function list shows the library functions with their signatures', () => {
  const list = new Map(functionList().map(([name, sig, desc]) => [name, [sig, desc]]));
  assert.equal(list.get('BETA.INV')[0], 'BETA.INV(probability, alpha, beta, [low], [high])');
  assert.match(list.get('MIRR')[1], /cash flows/);
  assert.equal(list.get('T.DIST'), undefined);
  for (const [name, [sig, desc]] of list) assert.ok(sig.startsWith(`${name}(`) && desc.length > 10, name);
});
