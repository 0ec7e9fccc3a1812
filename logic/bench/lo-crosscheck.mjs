// Cross-checks the formula table of test/sheet-formula.test.js (and the extra probes below) against
// LibreOffice: writes the fixture and the formulas into a flat spreadsheet file, lets
// `soffice --headless` calculate it, reads the values back and compares them with what the table
// expects and with what our engine computes. Not run by CI (needs soffice).
// Run: node bench/lo-crosscheck.mjs [--verbose]
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeBook, valueAt, same } from '../test/sheet-helpers.js';
import { displayText } from '../src/sheet/format.js';
import { numberFormat } from '../src/sheet/xlsx/styles.js';
import { err } from '../src/sheet/values.js';

const here = new URL('.', import.meta.url);
const source = readFileSync(new URL('../test/sheet-formula.test.js', here), 'utf8');
const literal = (name) => {
  const start = source.indexOf(`const ${name} = `);
  const open = source.indexOf(name === 'FORMULAS' ? '[' : '{', start);
  const end = name === 'FORMULAS' ? source.indexOf('\n];', open) + 2 : source.indexOf('};', open) + 1;
  return Function(`return (${source.slice(open, end)});`)();
};
const DATA = literal('DATA');
const OTHER = literal('OTHER');
const FORMULAS = literal('FORMULAS');

// Known places where LibreOffice answers differently from Excel by design (or lacks the function);
// we keep Excel's answer there.
const BOOLEAN = 'LibreOffice keeps TRUE as the number 1 (a boolean cell counts as a number)';
const OWN_ERROR = 'LibreOffice answers with its own ErrNNN code where Excel gives a standard error';
const EXCEL_ONLY = new Map([
  ['=0^0', 'Excel gives #NUM!, LibreOffice 1'],
  ['=1&TRUE', 'Excel joins TRUE as the text TRUE, LibreOffice as 1'],
  ['=CONCATENATE("a",1,TRUE)', 'Excel joins TRUE as the text TRUE, LibreOffice as 1'],
  ['="a"<TRUE', 'Excel orders booleans after text, LibreOffice treats TRUE as a number'],
  ['=1+', 'Excel refuses the entry; we keep it as a #NAME? cell'],
  ['=SUM(1', 'LibreOffice closes the parenthesis itself; Excel refuses the entry; we show #NAME?'],
  ['=GS1', 'our sheets have 200 columns; LibreOffice more'],
  ['=A10001', 'our sheets have 10,000 rows; LibreOffice more'],
  ['=SUM(A1:A5,"2",TRUE)', 'Excel adds text numbers and booleans given directly; LibreOffice refuses the text'],
  ['=SUM(B1:B5)', BOOLEAN], ['=COUNT(A1:B5)', BOOLEAN], ['=SUBTOTAL(2,A1:B5)', BOOLEAN], ['=ISLOGICAL(B5)', BOOLEAN],
  ['=COUNTIF(C1,10)', 'Excel counts the text "10" as matching 10; LibreOffice does not'],
  ['=SMALL(A1:A5,6)', 'Excel #NUM!, LibreOffice #VALUE!'],
  ['=MODE(1,2,3)', 'Excel #N/A, LibreOffice #VALUE!'],
  ['=ADDRESS(1,1,1,TRUE,"My Sheet")', 'LibreOffice writes its own sheet separator "."'],
  ['=YEAR(-1)', 'Excel has no dates before 1900, LibreOffice does'],
  ['=TYPE(A1:A2)', 'Excel gives 64 for a range, LibreOffice #VALUE!'],
  ['=@A1:A5', 'LibreOffice 7.4 does not know the @ operator'], ['=@A2', 'LibreOffice 7.4 does not know the @ operator'],
  // probes
  ['=MROUND(10,-3)', 'Excel #NUM! for signs that differ'], ['=POWER(-8,1/3)', 'Excel #NUM! for a root of a negative number'],
  ['=(-8)^(1/3)', 'Excel #NUM! for a root of a negative number'], ['=ATAN2(0,0)', 'Excel #DIV/0!'], ['=RANK(2.5,A1:A5)', 'Excel #N/A for a number not in the list'],
  ['=SMALL(A1:A5,0)', 'Excel #NUM!'], ['=MODE(B1:B5)', 'Excel #N/A'], ['=LEN(TRUE)', 'Excel joins TRUE as the text TRUE'], ['=TYPE(TRUE)', 'Excel 4 for a boolean'],
  ['=UPPER("straße")', 'Excel keeps ß; LibreOffice writes the capital ẞ'], ['=FIND("","abc")', 'Excel finds the empty text at the start'],
  ['=CHAR(0)', 'Excel #VALUE!'], ['=CODE("")', 'Excel #VALUE!'], ['=CODE("€")', 'Excel 128 in the Western set; LibreOffice the first UTF-8 byte'],
  ['=TEXT(1/3,"General")', 'Excel General shows up to 11 characters'], ['=TEXT(123456789012,"General")', 'Excel General shows up to 11 characters'],
  ['=2/3*1E+20&""', 'LibreOffice writes three exponent digits'], ['=1E-20&""', 'LibreOffice writes three exponent digits'],
  ['=123456789012345678&""', 'LibreOffice writes three exponent digits'], ['=ISODD("3")', 'Excel takes a number in text'],
  ['=ERROR.TYPE(#N/A)', 'Excel 7 for #N/A'], ['=DATE(10000,1,1)', 'Excel dates end in 9999'], ['=HOUR(-1)', 'Excel #NUM! for a negative time'],
  ['=DATEDIF(DATE(2020,1,1),DATE(2020,1,1),"x")', 'Excel #NUM! for an unknown unit'], ['=NPV(0.1,B1:B5,1)', BOOLEAN],
  ['=NORM.S.INV(0)', 'Excel #NUM!'], ['=STANDARDIZE(1,0,0)', 'Excel #NUM! for a zero deviation'], ['=SUMPRODUCT(B1:B5)', BOOLEAN],
  ['=SUMPRODUCT(A1:A5,B1:B5)', BOOLEAN], ['=MAX("3",2)', 'Excel takes a number in text given directly'], ['=COUNT({1,"x",TRUE})', 'Excel does not count booleans of an array'],
  ['=TRIM("a"&CHAR(160)&"b")', 'LibreOffice\'s CHAR(160) is another character'], ['=WEEKNUM(DATE(2026,1,4),3)', 'Excel #NUM! for an unknown type'],
  ['=IRR({-100,10,10,10})', 'LibreOffice finds no rate either; our #NUM! matches its failure'],
  ['=PROPER("ßa")', 'Excel keeps ß; LibreOffice writes the capital ẞ'], ['=CHAR(128)', 'Excel: the Western set\'s €'],
  ['=CODE(CHAR(150))', 'Excel: codes of the Western set; LibreOffice the first UTF-8 byte'], ['=CODE("中")', 'Excel 63 (?) outside its set'],
  ['=10^15&""', 'Excel writes 16 digits and more with an exponent'],
  ['=SECOND(TIME(0,0,59.6))', 'Excel\'s TIME drops the fraction of a second'],


  ...['=ABS()', '=SQRT(-1)', '=LN(0)', '=LEFT("abc",-1)', '=VALUE("x")', '=CHOOSE(4,"a","b","c")', '=VLOOKUP(1,A1:B5,3,FALSE)',
    '=INDEX(A1:A5,9)', '=OFFSET(A1,-1,0)', '=DATEDIF(DATE(2023,1,1),DATE(2020,1,1),"Y")', '=SUBTOTAL(12,A1)', '=BIN2DEC("102")']
    .map((f) => [f, OWN_ERROR]),
]);

// Extra probes with no expected value: only our engine against LibreOffice.
const PROBES = (() => {
  try {
    return JSON.parse(readFileSync(new URL('./lo-probes.json', here), 'utf8'));
  } catch {
    return [];
  }
})();

const xml = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// Functions newer than the first file format carry a prefix in files.
const NEWER = ['IFNA', 'MAXIFS', 'MINIFS', 'TEXTJOIN', 'CONCAT', 'XOR', 'IFS', 'SWITCH', 'XLOOKUP', 'XMATCH', 'DAYS',
  'ISOWEEKNUM', 'NORM.S.DIST', 'NORM.DIST', 'NORM.S.INV', 'NORM.INV', 'ISFORMULA', 'FORMULATEXT', 'STDEV.S', 'STDEV.P',
  'VAR.S', 'VAR.P', 'MODE.SNGL', 'PERCENTILE.INC', 'PERCENTILE.EXC', 'QUARTILE.INC', 'QUARTILE.EXC', 'RANK.EQ', 'RANK.AVG',
  'CEILING.MATH', 'FLOOR.MATH', 'AGGREGATE', 'T.DIST', 'T.INV', 'CHISQ.DIST', 'EXPON.DIST', 'BINOM.DIST', 'POISSON.DIST',
  'GAMMA', 'SHEET', 'SHEETS', 'UNICHAR', 'UNICODE', 'BITAND', 'BITOR', 'BITXOR', 'ARABIC', 'BASE', 'DECIMAL', 'COT', 'SEC', 'CSC',
  'ACOT', 'COTH', 'NUMBERVALUE', 'CEILING.PRECISE', 'FLOOR.PRECISE', 'WORKDAY.INTL', 'NETWORKDAYS.INTL', 'FORECAST.LINEAR',
  'COVARIANCE.S', 'COVARIANCE.P', 'LOGNORM.DIST', 'GAMMA.DIST', 'WEIBULL.DIST', 'CONFIDENCE.NORM', 'CONFIDENCE.T', 'F.DIST', 'Z.TEST'];
const newer = new RegExp(`(^|[^A-Za-z0-9_.])(${NEWER.map((n) => n.replace('.', '\\.')).join('|')})\\(`, 'gi');
const fileFormula = (f) => f.split('"').map((part, i) => (i % 2 ? part : part.replace(newer, '$1_xlfn.$2('))).join('"');

function cellXml(input) {
  if (input === undefined) return '<table:table-cell/>';
  if (input.startsWith('=')) return `<table:table-cell table:formula="msoxl:${xml(fileFormula(input))}"/>`;
  if (input.startsWith("'")) return `<table:table-cell office:value-type="string"><text:p>${xml(input.slice(1))}</text:p></table:table-cell>`;
  if (/^(TRUE|FALSE)$/i.test(input)) return `<table:table-cell office:value-type="boolean" office:boolean-value="${input.toLowerCase()}"/>`;
  if (input.trim() !== '' && Number.isFinite(Number(input))) return `<table:table-cell office:value-type="float" office:value="${Number(input)}"/>`;
  return `<table:table-cell office:value-type="string"><text:p>${xml(input)}</text:p></table:table-cell>`;
}

function tableXml(name, cells) {
  const grid = [];
  for (const [a1, input] of Object.entries(cells)) {
    const m = /^([A-Z]+)(\d+)$/.exec(a1);
    const col = [...m[1]].reduce((n, ch) => n * 26 + ch.charCodeAt(0) - 64, 0) - 1;
    const row = Number(m[2]) - 1;
    (grid[row] ??= [])[col] = input;
  }
  const rows = [];
  for (let r = 0; r < grid.length; r++) {
    const row = grid[r] ?? [];
    const cols = [];
    for (let c = 0; c < row.length; c++) cols.push(cellXml(row[c]));
    rows.push(`<table:table-row>${cols.join('') || '<table:table-cell/>'}</table:table-row>`);
  }
  return `<table:table table:name="${xml(name)}">${rows.join('\n')}</table:table>`;
}

function documentXml(sheets) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:msoxl="http://schemas.microsoft.com/office/excel/formula" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:calculation-settings table:case-sensitive="false" table:use-regular-expressions="false" table:use-wildcards="true" table:search-criteria-must-apply-to-whole-cell="true"/>
${Object.entries(sheets).map(([name, cells]) => tableXml(name, cells)).join('\n')}
</office:spreadsheet></office:body></office:document>
`;
}

const unxml = (s) => s.replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');

const dateSerial = (iso) => {
  const [d, t = '00:00:00'] = iso.split('T');
  const [y, m, day] = d.split('-').map(Number);
  const [hh, mm, ss] = t.split(':').map(Number);
  return (Date.UTC(y, m - 1, day) - Date.UTC(1899, 11, 30)) / 86400000 + (hh * 3600 + mm * 60 + ss) / 86400;
};
const durationDays = (pt) => {
  const m = /^(-)?P(?:(\d+)D)?T(?:(\d+)H)?(?:(\d+)M)?(?:([\d.]+)S)?$/.exec(pt);
  const days = Number(m[2] ?? 0) + Number(m[3] ?? 0) / 24 + Number(m[4] ?? 0) / 1440 + Number(m[5] ?? 0) / 86400;
  return m[1] ? -days : days;
};

// Values of the first table of a calculated flat file: rows of { type, value }.
function readValues(text) {
  const table = /<table:table [^>]*>([\s\S]*?)<\/table:table>/.exec(text)[1];
  const rows = [];
  for (const rm of table.matchAll(/<table:table-row([^>]*?)(?:\/>|>([\s\S]*?)<\/table:table-row>)/g)) {
    const repeat = Number(/table:number-rows-repeated="(\d+)"/.exec(rm[1])?.[1] ?? 1);
    const cells = [];
    for (const cm of (rm[2] ?? '').matchAll(/<table:(?:covered-)?table-cell([^>]*?)(?:\/>|>([\s\S]*?)<\/table:(?:covered-)?table-cell>)/g)) {
      const attrs = cm[1];
      const n = Number(/table:number-columns-repeated="(\d+)"/.exec(attrs)?.[1] ?? 1);
      const type = /calcext:value-type="([^"]+)"/.exec(attrs)?.[1] ?? /office:value-type="([^"]+)"/.exec(attrs)?.[1];
      const paragraphs = [...(cm[2] ?? '').matchAll(/<text:p>([\s\S]*?)<\/text:p>/g)].map((p) => unxml(p[1].replace(/<[^>]+>/g, '')));
      let value = null;
      if (type === 'float' || type === 'percentage' || type === 'currency') value = Number(/office:value="([^"]+)"/.exec(attrs)[1]);
      else if (type === 'date') value = dateSerial(/office:date-value="([^"]+)"/.exec(attrs)[1]);
      else if (type === 'time') value = durationDays(/office:time-value="([^"]+)"/.exec(attrs)[1]);
      else if (type === 'boolean') value = /office:boolean-value="true"/.test(attrs);
      else if (type === 'string') value = unxml(/office:string-value="([^"]*)"/.exec(attrs)?.[1] ?? paragraphs.join('\n'));
      else if (type === 'error') value = { error: paragraphs.join('') };
      for (let i = 0; i < Math.min(n, 64); i++) cells.push(value);
    }
    for (let i = 0; i < Math.min(repeat, 2000); i++) rows.push(cells);
  }
  return rows;
}

// LibreOffice has no boolean value type apart from a format: 1/0 shown as TRUE/FALSE count as booleans.
function agrees(lo, value) {
  if (value === true || value === false) return lo === value || lo === (value ? 1 : 0);
  if (value && typeof value === 'object' && 'error' in value) return lo && typeof lo === 'object' && lo.error === value.error;
  if (typeof value === 'string' && value.startsWith('#')) return lo && typeof lo === 'object' && lo.error === value;
  if (value === null || value === '') return lo === null || lo === '' || (value === null && lo === 0);
  return same(lo, value);
}

const show = (v) => (v && typeof v === 'object' ? (v.error ?? JSON.stringify(v)) : JSON.stringify(v));

// The display texts of test/values-format.test.js: each number under its format, as TEXT of the
// number format code the file writer gives that format.
const formatSource = readFileSync(new URL('../test/values-format.test.js', here), 'utf8');
const formatStart = formatSource.indexOf('[', formatSource.indexOf('const _data = '));
const FORMATS = Function('err', `return (${formatSource.slice(formatStart, formatSource.indexOf('\n];', formatStart) + 2)});`)(err)
  .filter(([value, format]) => typeof value === 'number' && format && numberFormat(format))
  .map(([value, format, text]) => ({
    f: `=TEXT(${value},"${numberFormat(format).replace(/"/g, '""')}")`, expected: text, ours: displayText(value, format), table: true,
  }));

const all = [
  ...FORMULAS.map(([f, expected]) => ({ f, expected, table: true, group: 'formula table' })),
  ...FORMATS.map((x) => ({ ...x, group: 'format table' })),
  ...PROBES.map((f) => ({ f, table: false, group: 'probes' })),
];
const cells = { ...DATA };
all.forEach(({ f }, i) => { cells[`H${i + 1}`] = f; });

const dir = mkdtempSync(join(tmpdir(), 'lo-check-'));
try {
  writeFileSync(join(dir, 'check.fods'), documentXml({ Sheet1: cells, 'My Sheet': OTHER }));
  execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dir}/profile`, '--convert-to', 'fods', '--outdir', join(dir, 'out'), join(dir, 'check.fods')], { stdio: 'ignore' });
  const rows = readValues(readFileSync(join(dir, 'out', 'check.fods'), 'utf8'));
  const book = makeBook({ Sheet1: cells, 'My Sheet': OTHER });
  let agree = 0;
  let lacking = 0;
  const differ = [];
  const byDesign = [];
  const groups = new Map();
  all.forEach(({ f, expected, table, ours: given, group }, i) => {
    if (!groups.has(group)) groups.set(group, { n: 0, agree: 0, design: 0, differ: 0, lacking: 0 });
    const g = groups.get(group);
    g.n++;
    const counts = [agree, byDesign.length, differ.length, lacking];
    const lo = rows[i]?.[7] ?? null;
    const ours = given ?? valueAt(book, `H${i + 1}`);
    if (lo && lo.error === '#NAME?' && !(ours && ours.error === '#NAME?')) {
      lacking++;
      if (process.argv.includes('--verbose')) console.log(`LibreOffice lacks: ${f}`);
      return;
    }
    const line = `${f}: ours ${show(ours)}${table ? `, table ${show(expected)}` : ''}, LibreOffice ${show(lo)}`;
    if (agrees(lo, ours)) agree++;
    else if (EXCEL_ONLY.has(f)) byDesign.push(`${line} (${EXCEL_ONLY.get(f)})`);
    else if (lo && /^Err:5/.test(lo.error ?? '') && ours && ours.error) byDesign.push(`${line} (${OWN_ERROR})`);
    else if (/^=TEXT\(.*_\(/.test(f)) byDesign.push(`${line} (the cell shows accounting amounts without the padding that aligns them)`);
    else differ.push(line);
    g.agree += agree - counts[0]; g.design += byDesign.length - counts[1]; g.differ += differ.length - counts[2];
  });
  for (const [name, g] of groups) {
    console.log(`${name}: ${g.n} cases, ${g.agree} agree, ${g.design} differ by design, ${g.differ} differ otherwise, ${g.n - g.agree - g.design - g.differ} LibreOffice lacks`);
  }
  console.log(`${all.length} formulas: ${agree} agree with LibreOffice, ${byDesign.length} differ where LibreOffice differs from Excel by design, ${differ.length} differ otherwise, ${lacking} use functions LibreOffice lacks`);
  if (process.argv.includes('--verbose')) for (const d of byDesign) console.log(`  by design: ${d}`);
  for (const d of differ) console.log(`  DIFFERS: ${d}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
