import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeBook, valueAt, same } from './sheet-helpers.js';
import { wildcardMatcher, wildcardSearch } from '../src/sheet/formula/wildcard.js';

// The fixture every formula below is evaluated against (each formula goes into H1 … of Sheet1).
const DATA = {
  A1: '1', A2: '2', A3: '3', A4: '4', A5: '5',
  B1: 'apple', B2: 'Banana', B3: 'cherry', B5: 'TRUE',
  C1: "'10",
  D1: '=1/0',
  E1: 'x', F1: 'y', G1: 'z', E2: '10', F2: '20', G2: '30',
};
const OTHER = { A1: '7' };

// Formula → the value a spreadsheet program computes for it on that fixture.
const FORMULAS = [
  // operators and precedence
  ['=1+2*3', 7], ['=(1+2)*3', 9], ['=-2^2', 4], ['=2^3^2', 64], ['=10%', 0.1], ['=50%*A2', 1],
  ['=2-+-3', 5], ['=7/2', 3.5], ['=1/0', '#DIV/0!'], ['=0^0', '#NUM!'], ['=0.1+0.2=0.3', true],
  ['="a"&"b"&1.5', 'ab1.5'], ['=1&TRUE', '1TRUE'], ['="x"&1/3', 'x0.333333333333333'],
  ['="x"="X"', true], ['="a"<"B"', true], ['=1<"a"', true], ['="a"<TRUE', true], ['=1<>1', false],
  ['=B4=0', true], ['=B4=""', true], ['=A1:A5', '#VALUE!'],
  // coercions
  ['=C1+1', 11], ['="3"*"4"', 12], ['=TRUE+TRUE', 2], ['="abc"+1', '#VALUE!'], ['=B4+1', 1], ['=" 5 "+1', 6],
  ['=B4', 0], ['=-B1', '#VALUE!'],
  // errors
  ['=D1+1', '#DIV/0!'], ['=#N/A', '#N/A'], ['=NOPE(1)', '#NAME?'], ['=1+', '#NAME?'], ['=SUM(1', '#NAME?'],
  ['="open', '#NAME?'], ['=SUM(A1:A5,D1)', '#DIV/0!'], ['=IFERROR(D1,"x")', 'x'], ['=IFNA(NA(),1)', 1],
  ['=IFNA(D1,1)', '#DIV/0!'], ['=ISERROR(D1)', true], ['=ERROR.TYPE(D1)', 2], ["='No Such'!A1", '#REF!'],
  ["='My Sheet'!A1*2", 14], ['=GS1', '#REF!'], ['=A10001', '#REF!'], ['=ABS()', '#VALUE!'],
  // math and statistics
  ['=SUM(A1:A5)', 15], ['=SUM(A:A)', 15], ['=SUM(A1:A5,"2",TRUE)', 18], ['=SUM(B1:B5)', 0], ['=SUM(1,,2)', 3],
  ['=SUM("x")', '#VALUE!'], ['=AVERAGE(A1:A5)', 3], ['=AVERAGE(B1:B4)', '#DIV/0!'], ['=COUNT(A1:B5)', 5],
  ['=COUNT(1,"2","x",TRUE)', 3], ['=COUNTA(A1:B5)', 9], ['=COUNTBLANK(B1:B5)', 1], ['=MAX(A1:A5)', 5],
  ['=MIN(A1:A5,0)', 0], ['=MAX(B1:B3)', 0], ['=ROUND(2.5,0)', 3], ['=ROUND(-2.5,0)', -3], ['=ROUND(1.005,2)', 1.01],
  ['=ROUND(1234,-2)', 1200], ['=ROUNDDOWN(-1.9,0)', -1], ['=ROUNDUP(1.21,1)', 1.3], ['=MOD(-3,2)', 1],
  ['=MOD(3,-2)', -1], ['=MOD(1,0)', '#DIV/0!'], ['=INT(-1.5)', -2], ['=TRUNC(-1.5)', -1], ['=SQRT(-1)', '#NUM!'],
  ['=POWER(2,10)', 1024], ['=PRODUCT(A1:A5)', 120], ['=SUMPRODUCT(A1:A3,A3:A5)', 26],
  ['=SUMPRODUCT((A1:A5>2)*A1:A5)', 12], ['=SUMPRODUCT(A1:A2,A1:A3)', '#VALUE!'], ['=SUMIF(A1:A5,">2")', 12],
  ['=SUMIF(B1:B5,"*an*",A1:A5)', 2], ['=COUNTIF(B1:B5,"a*")', 1], ['=COUNTIF(A1:A5,3)', 1], ['=COUNTIF(C1,10)', 1],
  ['=COUNTIF(B1:B5,"")', 1], ['=COUNTIF(B1:B5,"<>apple")', 4], ['=COUNTIFS(A1:A5,">1",A1:A5,"<5")', 3],
  ['=AVERAGEIF(A1:A5,"<>3")', 3], ['=MAXIFS(A1:A5,B1:B5,"?????")', 1], ['=MEDIAN(1,2,3,4)', 2.5],
  ['=STDEV(2,4,4,4,5,5,7,9)', 2.138089935299395], ['=STDEVP(2,4,4,4,5,5,7,9)', 2], ['=VAR(1,2,3,4)', 1.6666666666666667],
  ['=LARGE(A1:A5,2)', 4], ['=SMALL(A1:A5,6)', '#NUM!'], ['=RANK(4,A1:A5)', 2], ['=RANK(4,A1:A5,1)', 4],
  ['=PERCENTILE(A1:A5,0.25)', 2], ['=QUARTILE(A1:A5,3)', 4], ['=MODE(1,2,2,3)', 2], ['=MODE(1,2,3)', '#N/A'],
  ['=GCD(12,18)', 6], ['=LCM(4,6)', 12], ['=FACT(5)', 120], ['=COMBIN(5,2)', 10], ['=CEILING(2.1,0.5)', 2.5],
  ['=FLOOR(2.9,1)', 2], ['=MROUND(10,3)', 9], ['=ABS(-3)', 3], ['=SIGN(-2)', -1], ['=EVEN(1.5)', 2], ['=ODD(2)', 3],
  ['=LOG(8,2)', 3], ['=LN(0)', '#NUM!'], ['=CORREL(A1:A5,E2:E6)', '#DIV/0!'], ['=SLOPE(A2:A5,A1:A4)', 1],
  // text
  ['=LEFT("hello",2)', 'he'], ['=RIGHT("hello",3)', 'llo'], ['=MID("hello",2,3)', 'ell'], ['=LEFT("abc",-1)', '#VALUE!'],
  ['=LEN("héllo")', 5], ['=LEN(A5*100)', 3], ['=UPPER("abc")', 'ABC'], ['=PROPER("hello wORLD")', 'Hello World'],
  ['=TRIM("  a   b  ")', 'a b'], ['=SUBSTITUTE("a-b-c","-","+")', 'a+b+c'], ['=SUBSTITUTE("a-b-c","-","+",2)', 'a-b+c'],
  ['=REPLACE("abcdef",2,3,"X")', 'aXef'], ['=FIND("l","hello")', 3], ['=FIND("L","hello")', '#VALUE!'],
  ['=SEARCH("L","hello")', 3], ['=SEARCH("h?l","ahelo")', 2], ['=CONCATENATE("a",1,TRUE)', 'a1TRUE'],
  ['=TEXTJOIN("-",TRUE,"a","","b")', 'a-b'], ['=TEXTJOIN(",",FALSE,A1:A3)', '1,2,3'], ['=CONCAT(A1:A3)', '123'],
  ['=REPT("ab",3)', 'ababab'], ['=EXACT("a","A")', false], ['=VALUE("12.5")', 12.5], ['=VALUE("x")', '#VALUE!'],
  ['=TEXT(1234.567,"#,##0.00")', '1,234.57'], ['=TEXT(0.256,"0%")', '26%'], ['=TEXT(46373,"yyyy-mm-dd")', '2026-12-17'],
  ['=CHAR(65)', 'A'], ['=CODE("a")', 97], ['=T(A1)', ''], ['=FIXED(1234.5,1)', '1,234.5'],
  // logical
  ['=IF(A1>0,"pos","neg")', 'pos'], ['=IF(FALSE,1)', false], ['=IF(TRUE,,2)', 0], ['=IF("x",1,2)', '#VALUE!'],
  ['=IF(A1>0,1,1/0)', 1], ['=AND(TRUE,1,A1)', true], ['=AND(B1)', '#VALUE!'], ['=OR(FALSE,0)', false],
  ['=XOR(TRUE,TRUE)', false], ['=NOT(0)', true], ['=IFS(A1>5,"a",A1>0,"b")', 'b'], ['=IFS(A1>5,"a")', '#N/A'],
  ['=SWITCH(2,1,"one",2,"two","other")', 'two'], ['=SWITCH(9,1,"one","other")', 'other'], ['=CHOOSE(2,"a","b","c")', 'b'],
  ['=CHOOSE(4,"a","b","c")', '#VALUE!'],
  // lookup and reference
  ['=VLOOKUP(3,A1:B5,2,FALSE)', 'cherry'], ['=VLOOKUP(3.5,A1:A5,1)', 3], ['=VLOOKUP(9,A1:B5,2,FALSE)', '#N/A'],
  ['=VLOOKUP(0.5,A1:B5,2)', '#N/A'], ['=VLOOKUP("BANANA",B1:B5,1,FALSE)', 'Banana'], ['=VLOOKUP("ch*",B1:B5,1,FALSE)', 'cherry'],
  ['=VLOOKUP(1,A1:B5,3,FALSE)', '#REF!'], ['=VLOOKUP(4,A1:B5,2,FALSE)', 0], ['=HLOOKUP("y",E1:G2,2,FALSE)', 20],
  ['=MATCH(4,A1:A5,0)', 4], ['=MATCH(4.5,A1:A5)', 4], ['=MATCH("cherry",B1:B5,0)', 3], ['=MATCH(0,A1:A5,1)', '#N/A'],
  ['=MATCH(2,{3,2,1},-1)', 2], ['=INDEX(A1:B5,3,2)', 'cherry'], ['=INDEX(E1:G2,2,3)', 30], ['=INDEX(E1:G1,2)', 'y'],
  ['=INDEX(A1:A5,9)', '#REF!'], ['=SUM(INDEX(A1:A5,2):A4)', 9], ['=SUM(INDEX(A1:B5,0,1))', 15],
  ['=XLOOKUP("z",E1:G1,E2:G2)', 30], ['=XLOOKUP(99,A1:A5,B1:B5,"none")', 'none'], ['=XLOOKUP(99,A1:A5,B1:B5)', '#N/A'],
  ['=XLOOKUP(3.5,A1:A5,A1:A5,,-1)', 3], ['=XLOOKUP(3.5,A1:A5,A1:A5,,1)', 4], ['=XLOOKUP("b*",B1:B5,A1:A5,,2)', 2],
  ['=LOOKUP(2.5,A1:A5,B1:B5)', 'Banana'], ['=ROWS(A1:B5)', 5], ['=COLUMNS(A1:B5)', 2], ['=ROW(C7)', 7],
  ['=COLUMN(C7)', 3], ['=COLUMN()', 8], ['=OFFSET(A1,2,0)', 3], ['=SUM(OFFSET(A1,1,0,3,1))', 9], ['=OFFSET(A1,-1,0)', '#REF!'],
  ['=INDIRECT("A"&4)', 4], ["=INDIRECT(\"'My Sheet'!A1\")", 7], ['=INDIRECT("nonsense")', '#REF!'],
  ['=ADDRESS(2,3)', '$C$2'], ['=ADDRESS(2,3,4)', 'C2'], ["=ADDRESS(1,1,1,TRUE,\"My Sheet\")", "'My Sheet'!$A$1"],
  // dates and times (serial days from 30 December 1899)
  ['=DATE(2026,12,17)', 46373], ['=YEAR(46373)', 2026], ['=MONTH(46373)', 12], ['=DAY(46373)', 17],
  ['=WEEKDAY(46373)', 5], ['=WEEKDAY(46373,2)', 4], ['=DATE(2024,2,30)=DATE(2024,3,1)', true],
  ['=EDATE(DATE(2024,1,31),1)=DATE(2024,2,29)', true], ['=EOMONTH(DATE(2023,1,15),1)=DATE(2023,2,28)', true],
  ['=DATEDIF(DATE(2020,1,15),DATE(2023,3,10),"Y")', 3], ['=DATEDIF(DATE(2020,1,15),DATE(2023,3,10),"M")', 37],
  ['=DATEDIF(DATE(2020,1,15),DATE(2023,3,10),"YM")', 1], ['=DATEDIF(DATE(2023,1,1),DATE(2020,1,1),"Y")', '#NUM!'],
  ['=DAYS(DATE(2024,3,1),DATE(2024,2,1))', 29], ['=TIME(12,30,0)*24', 12.5], ['=HOUR(0.75)', 18],
  ['=MINUTE(TIME(1,2,3))', 2], ['=SECOND(TIME(1,2,3))', 3], ['=NETWORKDAYS(DATE(2026,12,14),DATE(2026,12,20))', 5],
  ['=WORKDAY(DATE(2026,12,18),1)=DATE(2026,12,21)', true], ['=WEEKNUM(DATE(2026,1,4))', 2], ['=ISOWEEKNUM(DATE(2021,1,3))', 53],
  ['=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1))', 0.5], ['=YEAR(-1)', '#NUM!'],
  // information
  ['=ISBLANK(B4)', true], ['=ISNUMBER(C1)', false], ['=ISTEXT(B1)', true], ['=ISLOGICAL(B5)', true],
  ['=ISNA(NA())', true], ['=ISERR(NA())', false], ['=ISREF(A1)', true], ['=TYPE("a")', 2], ['=TYPE(A1:A2)', 64],
  ['=N(TRUE)', 1], ['=ISEVEN(4)', true], ['=ISODD(-3)', true],
  // financial
  ['=PMT(0.05/12,60,10000)', -188.71233644010986], ['=PMT(0,10,1000)', -100], ['=FV(0.1,2,-100)', 210],
  ['=PV(0.1,2,-100)', 173.55371900826447], ['=NPV(0.1,100,100)', 173.55371900826447], ['=NPER(0,-100,1000)', 10],
  ['=RATE(2,-100,173.55371900826447)', 0.1], ['=IRR({-100,60,60})', 0.13066238629180732],
  ['=IPMT(0.1,1,2,1000)', -100], ['=PPMT(0.1,1,2,1000)', -476.19047619047615],
  // more functions
  ['=GEOMEAN(2,8)', 4], ['=HARMEAN(1,4,4)', 2], ['=AVEDEV(1,2,3,4)', 1], ['=DEVSQ(1,2,3)', 2],
  ['=FORECAST(6,A2:A5,A1:A4)', 7], ['=RSQ(A1:A5,A1:A5)', 1], ['=PERMUT(5,2)', 20],
  ['=NORM.S.DIST(1,TRUE)', 0.841344746068543], ['=NORM.S.DIST(-3,TRUE)', 0.00134989803163009],
  ['=NORM.S.DIST(0,FALSE)', 0.398942280401433], ['=NORM.DIST(12,10,2,TRUE)', 0.841344746068543],
  ['=NORM.S.INV(0.975)', 1.95996398454005], ['=NORM.INV(0.5,3,2)', 3], ['=STANDARDIZE(12,10,2)', 1],
  ['=SUBTOTAL(9,A1:A5)', 15], ['=SUBTOTAL(109,A1:A5)', 15], ['=SUBTOTAL(2,A1:B5)', 5], ['=SUBTOTAL(12,A1)', '#VALUE!'],
  ['=HYPERLINK("https://example.org","site")', 'site'], ['=DEC2HEX(255)', 'FF'], ['=DEC2BIN(5,8)', '00000101'],
  ['=HEX2DEC("ff")', 255], ['=BIN2DEC("102")', '#NUM!'], ['=ISFORMULA(D1)', true], ['=ISFORMULA(A1)', false],
  ['=FORMULATEXT(D1)', '=1/0'], ['=FORMULATEXT(A1)', '#N/A'], ['=@A1:A5', '#VALUE!'], ['=@A2', 2],
  // negative numbers in other bases are ten digits of two's complement
  ['=DEC2HEX(-1)', 'FFFFFFFFFF'], ['=DEC2BIN(-512)', '1000000000'], ['=DEC2BIN(-513)', '#NUM!'], ['=DEC2OCT(-8,3)', '7777777770'],
  ['=HEX2DEC("FFFFFFFFFF")', -1], ['=BIN2DEC("1111111111")', -1], ['=OCT2DEC("4000000000")', -536870912], ['=HEX2DEC("7FFFFFFFFF")', 549755813887],
  // week numbering types, European 30/360, case, character codes, long numbers as text, R1C1 addresses
  ['=WEEKNUM(DATE(2026,1,4),21)', 1], ['=WEEKNUM(DATE(2026,1,6),12)', 2], ['=WEEKNUM(DATE(2026,1,5),11)', 2], ['=WEEKNUM(DATE(2026,1,4),3)', '#NUM!'],
  ['=YEARFRAC(DATE(2023,1,31),DATE(2023,3,1),4)', 0.08611111111111111],
  ['=YEARFRAC(DATE(2023,6,1),DATE(2024,3,1),1)', 274 / 366], ['=YEARFRAC(DATE(2024,2,28),DATE(2025,2,28),1)', 1],
  ['=YEARFRAC(DATE(2023,6,1),DATE(2026,3,1),1)', 1004 / (1461 / 4)], ['=YEARFRAC(DATE(2024,2,29),DATE(2025,2,28),0)', 1],
  ['=YEARFRAC(DATE(2023,2,28),DATE(2023,3,31),0)', 31 / 360], ['=UPPER("straße")', 'STRAßE'], ['=PROPER("ßa")', 'ßa'],
  ['=CHAR(128)', '€'], ['=CHAR(256)', '#VALUE!'], ['=CODE(CHAR(150))', 150], ['=CODE("€")', 128], ['=CODE("中")', 63],
  ['=2/3*1E+20&""', '6.66666666666667E+19'], ['=10^15&""', '1E+15'], ['=999999999999999&""', '999999999999999'],
  ['=ADDRESS(1,1,3,FALSE)', 'R[1]C1'], ['=ADDRESS(2,3,1,FALSE)', 'R2C3'], ['=INDEX(A1:A5,-1)', '#VALUE!'],
  ['=INDIRECT("R2C1",FALSE)', 2], ['=SUM(INDIRECT("r1c1:R3C1",FALSE))', 6], ['=INDIRECT("R1C[-7]",FALSE)', 1], ['=INDIRECT("R1C[-8]",FALSE)', '#REF!'],
  ["=INDIRECT(\"'My Sheet'!R1C1\",FALSE)", 7], ['=INDIRECT("R1C1:R2",FALSE)', '#REF!'], ['=INDIRECT("R0C1",FALSE)', '#REF!'],
];

test('formulas compute what a spreadsheet program computes', () => {
  const cells = { ...DATA };
  FORMULAS.forEach(([f], i) => { cells[`H${i + 1}`] = f; });
  const book = makeBook({ Sheet1: cells, 'My Sheet': OTHER });
  const wrong = [];
  FORMULAS.forEach(([f, expected], i) => {
    const actual = valueAt(book, `H${i + 1}`);
    if (!same(actual, expected)) wrong.push(`${f} gave ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
  });
  assert.deepEqual(wrong, []);
});

test('SUBTOTAL leaves out the subtotals inside its ranges', () => {
  const book = makeBook({ S: { A1: '1', A2: '2', A3: '=SUBTOTAL(9,A1:A2)', A4: '4', A5: '=SUBTOTAL(9,A1:A4)', A6: '=SUM(A1:A4)' } });
  assert.deepEqual([valueAt(book, 'A3'), valueAt(book, 'A5'), valueAt(book, 'A6')], [3, 7, 10]);
});

test('a range as a cell result takes the cell in the formula\'s row or column; an array result its first item', () => {
  const book = makeBook({ S: { A1: '1', A2: '2', A3: '3', B2: '=A1:A3*10', B3: '=A1:A3', B5: '=A1:A3', D1: '4', E1: '5', E4: '=D1:F1' } });
  assert.equal(valueAt(book, 'B2'), 10);
  assert.equal(valueAt(book, 'B3'), 3);
  assert.equal(valueAt(book, 'B5').error, '#VALUE!');
  assert.equal(valueAt(book, 'E4'), 5);
});

test('nesting is bounded: a formula nested deeper than any sheet needs is #NAME?, whatever the script stack', () => {
  const nest = (open, close, n) => `=${open.repeat(n)}A1${close.repeat(n)}`;
  const cases = [
    // formula → value
    [nest('(', ')', 200), 1],
    [nest('ABS(', ')', 200), 1],
    [`=${'-'.repeat(200)}A1`, 1],
    [nest('(', ')', 2500), '#NAME?'], // 5,000 characters of parentheses
    [nest('IF(TRUE,', ')', 1000), '#NAME?'],
    [nest('-(', ')', 1700), '#NAME?'],
    [`=${'-'.repeat(5000)}A1`, '#NAME?'],
    [`=1${'+1'.repeat(5000)}`, 5001], // long but flat
    [`=A1${'+A1*2-1'.repeat(2000)}`, 2001],
    [`=A1${'%'.repeat(300)}`, '#NAME?'],
    [`=SUM(A1${':A1'.repeat(600)})`, '#NAME?'],
    [`=SUM(A1${':A1'.repeat(20)})`, 1],
  ];
  const cells = { A1: '1' };
  cases.forEach(([f], i) => { cells[`B${i + 1}`] = f; });
  const book = makeBook({ S: cells });
  cases.forEach(([f, expected], i) => assert.ok(same(valueAt(book, `B${i + 1}`), expected), `${f.slice(0, 20)}… (${f.length})`));
});

test('wildcard patterns match as * ? and ~ say, ignoring case', () => {
  const whole = [
    // pattern, text, matches the whole text
    ['a*', 'Apple', true], ['*E', 'apple', true], ['a?p*e', 'apple', true], ['a?e', 'apple', false],
    ['*', '', true], ['?', '', false], ['', '', true], ['a**b', 'ab', true], ['*ab*ab*', 'xabyab', true],
    ['*ab*ab*', 'xaby', false], ['ab*ba', 'aba', false], ['~*', '*', true], ['~*', 'a', false], ['~?x', '?X', true],
    ['a~~b', 'a~b', true], ['*a*a*a*b', 'aaab', true], ['*a*a*a*b', 'aabb', false], ['ß*', 'ßx', true], ['i*', 'İx', false],
  ];
  for (const [pattern, text, want] of whole) assert.equal(wildcardMatcher(pattern)(text), want, `${pattern} ~ ${text}`);
  const search = [
    // pattern, text, from, first position (-1 none)
    ['b', 'abcb', 0, 1], ['b', 'abcb', 2, 3], ['C?', 'abcb', 0, 2], ['c?', 'abc', 0, -1], ['a*c', 'xxabbc', 0, 2],
    ['a*d', 'xxabbc', 0, -1], ['', 'abc', 1, 1], ['*', 'abc', 0, 0], ['~*', 'a*b', 0, 1], ['İ', 'aİ', 0, 1],
  ];
  for (const [pattern, text, from, want] of search) assert.equal(wildcardSearch(pattern, text, from), want, `${pattern} in ${text}`);
});

test('patterns with many stars take linear time against long texts', () => {
  const stars = '*a'.repeat(12) + '*b';
  const started = Date.now();
  const book = makeBook({
    S: {
      A1: 'a'.repeat(10000), A2: `${'a'.repeat(10000)}b`,
      B1: `=COUNTIF(A1:A2,"${stars}")`, B2: `=SEARCH("${stars.slice(1)}",A1)`, B3: `=MATCH("${stars}",A1:A2,0)`,
      B4: `=SEARCH("${stars.slice(1)}",A2)`,
    },
  });
  assert.deepEqual(['B1', 'B2', 'B3', 'B4'].map((a) => valueAt(book, a)?.error ?? valueAt(book, a)), [1, '#VALUE!', 2, 1]);
  // Generous for a busy machine: the faults this guards against took minutes.
  assert.ok(Date.now() - started < 10000);
});

test('texts stay within 32,767 characters, arrays within a sheet\'s size, and huge counts answer at once', () => {
  const cases = [
    ['=LEN(REPT("a",32767)&"")', 32767], ['=LEN(REPT("a",32767)&"b")', '#VALUE!'], ['=LEN(A1&A1)', '#VALUE!'], ['=COUNT(LEN(A1:A2&A1))', 1],
    ['=LEN(SUBSTITUTE(REPT("a",100),"a","aa"))', 200], ['=LEN(SUBSTITUTE(REPT("a",30000),"a",REPT("b",30000)))', '#VALUE!'],
    ['=LEN(CONCAT(REPT("a",30000),REPT("a",30000)))', '#VALUE!'], ['=LEN(CONCATENATE(REPT("a",30000),REPT("a",30000)))', '#VALUE!'],
    ['=LEN(TEXTJOIN(",",TRUE,REPT("a",16383),REPT("a",16383)))', 32767], ['=LEN(TEXTJOIN(",",TRUE,REPT("a",16384),REPT("a",16383)))', '#VALUE!'],
    ['=LEN(REPLACE("a",1,0,REPT("b",32767)))', '#VALUE!'], ['=LEN(C40)', '#VALUE!'],
    ['=FACT(170)', 7.257415615307994e306], ['=FACT(1E15)', '#NUM!'], ['=COMBIN(1E15,2)', 4.999999999999995e29],
    ['=COMBIN(1E15,5E14)', '#NUM!'], ['=COMBIN(100000000,99999999)', 1e8], ['=PERMUT(1E15,1E15)', '#NUM!'], ['=PERMUT(10,3)', 720],
    ['=SUMPRODUCT(D1:D10000*TRANSPOSE(D1:D10000))', '#NUM!'], ['=SUMPRODUCT(D1:D10000*TRANSPOSE(D1:D200))', 4],
  ];
  // C1 … C40: each cell joins the one above with itself.
  const cells = { A1: `=REPT("x",20000)`, C1: '=REPT("ab",8000)', D1: '2' };
  for (let r = 2; r <= 40; r++) cells[`C${r}`] = `=C${r - 1}&C${r - 1}`;
  cases.forEach(([f], i) => { cells[`B${i + 1}`] = f; });
  const started = Date.now();
  const book = makeBook({ S: cells });
  const wrong = [];
  cases.forEach(([f, expected], i) => {
    const actual = valueAt(book, `B${i + 1}`);
    if (!same(actual, expected)) wrong.push(`${f} gave ${JSON.stringify(actual)}`);
  });
  assert.deepEqual(wrong, []);
  assert.equal(valueAt(book, 'C2').length, 32000);
  // Generous for a busy machine: the faults this guards against took minutes.
  assert.ok(Date.now() - started < 10000);
});
