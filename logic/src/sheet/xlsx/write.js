// Writing the loaded workbook as an .xlsx file: every sheet's cells (values, formulas with the
// values they computed, formats), merged areas, column widths and frozen panes.
import { tokenize, parse } from '@borgar/fx';
import { isError } from '../values.js';
import { parseLiteral } from '../literal.js';
import { effectiveFormat } from '../format.js';
import { encodeUtf8 } from './utf8.js';
import { escapeXml, escapeText } from './xml.js';
import { writeZip } from './zip.js';
import { StyleSheet } from './styles.js';

const MAIN_NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PKG_REL_NS = 'http://schemas.openxmlformats.org/package/2006/relationships';
const HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/';

// File limits of spreadsheet programs.
const MAX_NAME = 31;
const MAX_TEXT = 32767;
const MAX_FILE_ROWS = 1048576;
const MAX_FILE_COLS = 16384;
// The grid's default column width, and the pixels of one character of the default font.
const DEFAULT_WIDTH = 100;
const DIGIT_WIDTH = 7;

// Errors that every spreadsheet program reads as cell values; newer ones (#SPILL!, #CALC!)
// would make older programs repair the file.
const FILE_ERRORS = new Set(['#NULL!', '#DIV/0!', '#VALUE!', '#REF!', '#NAME?', '#NUM!', '#N/A']);

// Functions that spreadsheet files name with a prefix, because they came after the file
// format's first version.
const PREFIXED = new Map();
for (const name of (
  'ACOT ACOTH AGGREGATE ARABIC ARRAYTOTEXT BASE BETA.DIST BETA.INV BINOM.DIST BINOM.DIST.RANGE BINOM.INV ' +
  'BITAND BITLSHIFT BITOR BITRSHIFT BITXOR BYCOL BYROW CEILING.MATH CEILING.PRECISE CHISQ.DIST CHISQ.DIST.RT ' +
  'CHISQ.INV CHISQ.INV.RT CHISQ.TEST CHOOSECOLS CHOOSEROWS COMBINA CONCAT CONFIDENCE.NORM CONFIDENCE.T COT ' +
  'COTH COVARIANCE.P COVARIANCE.S CSC CSCH DAYS DECIMAL DROP ERF.PRECISE ERFC.PRECISE EXPAND EXPON.DIST F.DIST ' +
  'F.DIST.RT F.INV F.INV.RT F.TEST FILTERXML FLOOR.MATH FLOOR.PRECISE FORECAST.ETS FORECAST.ETS.CONFINT ' +
  'FORECAST.ETS.SEASONALITY FORECAST.ETS.STAT FORECAST.LINEAR FORMULATEXT GAMMA GAMMA.DIST GAMMA.INV ' +
  'GAMMALN.PRECISE GAUSS HSTACK HYPGEOM.DIST IFNA IFS IMCOSH IMCOT IMCSC IMCSCH IMSEC IMSECH IMSINH IMTAN ' +
  'ISFORMULA ISOMITTED ISOWEEKNUM LAMBDA LET LOGNORM.DIST LOGNORM.INV MAKEARRAY MAP MAXIFS MINIFS MODE.MULT ' +
  'MODE.SNGL MUNIT NEGBINOM.DIST NETWORKDAYS.INTL NORM.DIST NORM.INV NORM.S.DIST NORM.S.INV NUMBERVALUE ' +
  'PDURATION PERCENTILE.EXC PERCENTILE.INC PERCENTRANK.EXC PERCENTRANK.INC PERMUTATIONA PHI POISSON.DIST ' +
  'QUARTILE.EXC QUARTILE.INC RANDARRAY RANK.AVG RANK.EQ REDUCE RRI SCAN SEC SECH SEQUENCE SHEET SHEETS SKEW.P ' +
  'SORTBY STDEV.P STDEV.S SWITCH T.DIST T.DIST.2T T.DIST.RT T.INV T.INV.2T T.TEST TAKE TEXTAFTER TEXTBEFORE ' +
  'TEXTJOIN TEXTSPLIT TOCOL TOROW UNICHAR UNICODE UNIQUE VALUETOTEXT VAR.P VAR.S VSTACK WEBSERVICE ' +
  'WEIBULL.DIST WORKDAY.INTL WRAPCOLS WRAPROWS XLOOKUP XMATCH XOR Z.TEST'
).split(' ')) {
  PREFIXED.set(name, '_xlfn.' + name);
}
PREFIXED.set('FILTER', '_xlfn._xlws.FILTER');
PREFIXED.set('SORT', '_xlfn._xlws.SORT');

// Column letters of a 0-based column.
export function columnName(col) {
  let name = '';
  for (let n = col + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}

function cellName(row, col) {
  return columnName(col) + (row + 1);
}

// Sheet names that spreadsheet programs accept: at most 31 characters, none of : \\ / ? * [ ],
// no apostrophe at either end, not "History", unique regardless of case. Answers the names in
// order, and a Map from each name as formulas may write it (lower case) to the name in the
// file of the first sheet that bore it.
export function fileSheetNames(names) {
  const taken = new Set();
  const out = [];
  const sheets = new Map();
  names.forEach((original, i) => {
    let base = String(original ?? '')
      .replace(/[\u0000-\u001f\\/?*[\]:]/g, ' ')
      .replace(/^'+|'+$/g, '');
    if (base.trim() === '') base = `Sheet${i + 1}`;
    base = cut(base, MAX_NAME);
    let name = base;
    for (let n = 2; taken.has(name.toLowerCase()) || name.toLowerCase() === 'history'; n++) {
      const suffix = ` (${n})`;
      name = cut(base, MAX_NAME - suffix.length) + suffix;
    }
    taken.add(name.toLowerCase());
    out.push(name);
    const key = String(original ?? '').toLowerCase();
    if (!sheets.has(key)) sheets.set(key, name);
  });
  return { names: out, sheets };
}

// The first `max` UTF-16 units of a text, without splitting a surrogate pair.
function cut(text, max) {
  if (text.length <= max) return text;
  const code = text.charCodeAt(max - 1);
  return text.slice(0, code >= 0xd800 && code < 0xdc00 ? max - 1 : max);
}

function unquoteSheet(prefix) {
  return prefix.startsWith("'") && prefix.endsWith("'") ? prefix.slice(1, -1).replace(/''/g, "'") : prefix;
}

const REF_TYPES = new Set(['range', 'range_beam', 'range_named', 'range_ternary']);

// A formula (without its "=") as files write it: newer functions with their prefix, and
// references to other sheets under the sheets' names in the file (from fileSheetNames), or
// #REF! for a sheet the workbook does not have. Null for a formula that does not parse: files
// cannot hold it, and spreadsheet programs would refuse the whole file for it.
export function fileFormula(formula, sheets) {
  let tokens;
  try {
    tokens = tokenize(formula);
    parse(tokens);
  } catch {
    return null;
  }
  let out = '';
  for (const token of tokens) {
    let text = token.value;
    if (token.type === 'func') {
      const upper = text.toUpperCase();
      const bare = upper.replace(/^(?:_XLFN\.)?(?:_XLWS\.)?/, '');
      text = PREFIXED.get(bare) ?? (bare === upper ? upper : '_xlfn.' + bare);
    } else if (sheets && REF_TYPES.has(token.type)) {
      const bang = text.lastIndexOf('!');
      if (bang > 0) {
        const prefix = sheetRef(text.slice(0, bang), sheets);
        text = prefix === null ? '#REF!' : prefix + text.slice(bang);
      }
    }
    out += text;
  }
  return out;
}

// The prefix of a reference (a sheet, or a span of sheets, quoted or not) with the names the
// sheets have in the file; null when it names a sheet the workbook does not have.
function sheetRef(prefix, sheets) {
  const plain = unquoteSheet(prefix);
  const whole = sheets.get(plain.toLowerCase());
  const names = whole !== undefined ? [whole] : plain.split(':').map((part) => sheets.get(part.toLowerCase()));
  if (names.length > 2 || names.some((name) => name === undefined)) return null;
  const file = names.join(':');
  return file === plain ? prefix : "'" + file.replace(/'/g, "''") + "'";
}

function numberText(n) {
  return Object.is(n, -0) ? '0' : String(n);
}

function textElement(text) {
  const t = text.length > MAX_TEXT ? cut(text, MAX_TEXT) : text;
  const space = /^\s|\s$/.test(t) ? ' xml:space="preserve"' : '';
  return `<t${space}>${escapeText(t)}</t>`;
}

class SharedStrings {
  constructor() {
    this.index = new Map();
    this.list = [];
    this.uses = 0;
  }
  add(text) {
    this.uses++;
    let i = this.index.get(text);
    if (i === undefined) {
      i = this.list.length;
      this.index.set(text, i);
      this.list.push(text);
    }
    return i;
  }
  xml() {
    const parts = [HEAD, `<sst xmlns="${MAIN_NS}" count="${this.uses}" uniqueCount="${this.list.length}">`];
    for (const text of this.list) parts.push('<si>', textElement(text), '</si>');
    parts.push('</sst>');
    return parts.join('');
  }
}

const DATE_TYPES = new Set(['date', 'time', 'datetime']);

// The XML of one cell, or '' when it has nothing to write. `shown` is the format the grid shows
// the cell with, where the book knows it.
function cellXml(row, col, cell, strings, styles, sheetNames, shown) {
  const input = typeof cell.input === 'string' ? cell.input : '';
  const formula = input.length > 1 && input.charCodeAt(0) === 61 ? input.slice(1) : null;
  let format = cell.format && typeof cell.format === 'object' ? cell.format : null;
  let value = cell.value;
  // A formula whose result shows as a date or time (=DATE(…), =A1+1 of a date) is written with
  // that format, so that other programs show it alike.
  if (formula !== null && shown && typeof shown === 'object' && DATE_TYPES.has(shown.type)) format = shown;
  if (formula === null && typeof value === 'number' && input !== '' && !(format && format.type)) {
    // A typed date, percentage or amount carries its own format.
    let implied;
    try {
      implied = parseLiteral(input).format;
    } catch {
      implied = undefined;
    }
    if (implied && typeof implied === 'object') format = effectiveFormat(format, implied) ?? null;
  }
  const style = format ? styles.index(format) : 0;
  const ref = cellName(row, col);
  const s = style ? ` s="${style}"` : '';
  if (typeof value === 'number' && !Number.isFinite(value)) value = { error: '#NUM!' };
  const text = formula === null ? null : fileFormula(formula, sheetNames);
  // A formula that does not parse is kept as the text it is.
  if (formula !== null && text === null) value = input;
  const f = text === null ? '' : `<f>${escapeXml(text)}</f>`;
  if (typeof value === 'number') return `<c r="${ref}"${s}>${f}<v>${numberText(value)}</v></c>`;
  if (typeof value === 'boolean') return `<c r="${ref}"${s} t="b">${f}<v>${value ? 1 : 0}</v></c>`;
  if (isError(value)) {
    if (FILE_ERRORS.has(value.error)) return `<c r="${ref}"${s} t="e">${f}<v>${escapeXml(value.error)}</v></c>`;
    if (f) return `<c r="${ref}"${s}>${f}</c>`;
    value = value.error;
  }
  if (typeof value === 'string') {
    if (f) {
      const shown = value.length > MAX_TEXT ? cut(value, MAX_TEXT) : value;
      return `<c r="${ref}"${s} t="str">${f}<v>${escapeText(shown)}</v></c>`;
    }
    if (value === '') return style ? `<c r="${ref}"${s}/>` : '';
    return `<c r="${ref}"${s} t="s"><v>${strings.add(value)}</v></c>`;
  }
  if (f) return `<c r="${ref}"${s}>${f}</c>`;
  return style ? `<c r="${ref}"${s}/>` : '';
}

function widthChars(px) {
  return Math.round((Math.min(Math.max(px, 0), 1790) / DIGIT_WIDTH) * 256) / 256;
}

function colsXml(colWidths) {
  if (!colWidths || typeof colWidths !== 'object') return '';
  const cols = [];
  for (const key of Object.keys(colWidths)) {
    if (!/^\d{1,5}$/.test(key)) continue;
    const col = Number(key);
    const width = colWidths[key];
    if (col >= MAX_FILE_COLS || typeof width !== 'number' || !Number.isFinite(width)) continue;
    cols.push([col, width]);
  }
  if (!cols.length) return '';
  cols.sort((a, b) => a[0] - b[0]);
  return `<cols>${cols.map(([col, width]) => `<col min="${col + 1}" max="${col + 1}" width="${widthChars(width)}" customWidth="1"/>`).join('')}</cols>`;
}

function count(value, max) {
  return Number.isInteger(value) && value > 0 ? Math.min(value, max) : 0;
}

function viewXml(frozenRows, frozenCols, selected) {
  const tab = selected ? ' tabSelected="1"' : '';
  if (!frozenRows && !frozenCols) return `<sheetViews><sheetView${tab} workbookViewId="0"/></sheetViews>`;
  const pane = frozenRows && frozenCols ? 'bottomRight' : frozenRows ? 'bottomLeft' : 'topRight';
  let attrs = '';
  if (frozenCols) attrs += ` xSplit="${frozenCols}"`;
  if (frozenRows) attrs += ` ySplit="${frozenRows}"`;
  const topLeft = cellName(frozenRows, frozenCols);
  return (
    `<sheetViews><sheetView${tab} workbookViewId="0">` +
    `<pane${attrs} topLeftCell="${topLeft}" activePane="${pane}" state="frozen"/>` +
    `<selection pane="${pane}" activeCell="${topLeft}" sqref="${topLeft}"/>` +
    '</sheetView></sheetViews>'
  );
}

// The merged areas that files can hold: corners in order, inside the sheet, more than one cell,
// and no two overlapping (the earlier one wins).
function mergesXml(merges) {
  if (!Array.isArray(merges)) return '';
  const kept = [];
  for (const m of merges) {
    if (!m || typeof m !== 'object') continue;
    const { r1, c1, r2, c2 } = m;
    if (![r1, c1, r2, c2].every(Number.isInteger)) continue;
    const top = Math.min(r1, r2), bottom = Math.max(r1, r2), left = Math.min(c1, c2), right = Math.max(c1, c2);
    if (top < 0 || left < 0 || bottom >= MAX_FILE_ROWS || right >= MAX_FILE_COLS) continue;
    if (top === bottom && left === right) continue;
    if (kept.some((k) => k.top <= bottom && top <= k.bottom && k.left <= right && left <= k.right)) continue;
    kept.push({ top, bottom, left, right });
  }
  if (!kept.length) return '';
  const items = kept.map((k) => `<mergeCell ref="${cellName(k.top, k.left)}:${cellName(k.bottom, k.right)}"/>`);
  return `<mergeCells count="${kept.length}">${items.join('')}</mergeCells>`;
}

function sheetXml(book, known, sheet, index, strings, styles, sheetNames) {
  const cells = [];
  if (typeof sheet.id === 'string' && known.has(sheet.id)) {
    for (const [row, col, cell] of book.cells(sheet.id)) {
      if (!Number.isInteger(row) || !Number.isInteger(col) || row < 0 || col < 0 || row >= MAX_FILE_ROWS || col >= MAX_FILE_COLS) continue;
      if (cell && typeof cell === 'object') cells.push([row, col, cell]);
    }
  }
  cells.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const body = [];
  let lastRow = -1;
  let maxRow = -1;
  let maxCol = -1;
  for (const [row, col, cell] of cells) {
    const shown = typeof book.displayFormat === 'function' ? book.displayFormat(cell) : null;
    const xml = cellXml(row, col, cell, strings, styles, sheetNames, shown);
    if (!xml) continue;
    if (row !== lastRow) {
      if (lastRow >= 0) body.push('</row>');
      body.push(`<row r="${row + 1}">`);
      lastRow = row;
    }
    body.push(xml);
    maxRow = row;
    if (col > maxCol) maxCol = col;
  }
  if (lastRow >= 0) body.push('</row>');
  const frozenRows = count(sheet.frozenRows, MAX_FILE_ROWS - 1);
  const frozenCols = count(sheet.frozenCols, MAX_FILE_COLS - 1);
  const dimension = maxRow < 0 ? 'A1' : `A1:${cellName(maxRow, maxCol)}`;
  return (
    HEAD +
    `<worksheet xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">` +
    `<dimension ref="${dimension}"/>` +
    viewXml(frozenRows, frozenCols, index === 0) +
    `<sheetFormatPr defaultColWidth="${widthChars(DEFAULT_WIDTH)}" defaultRowHeight="15"/>` +
    colsXml(sheet.colWidths) +
    (body.length ? `<sheetData>${body.join('')}</sheetData>` : '<sheetData/>') +
    mergesXml(sheet.merges) +
    '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>' +
    '</worksheet>'
  );
}

// The .xlsx bytes of the workbook `book` (the accessor of book.js), its sheets in the order and
// with the layout of `sheets`: [{ id, name, merges, colWidths, frozenRows, frozenCols }].
export function writeXlsx(book, sheets, mtime = Date.now()) {
  const list = sheets.filter((s) => s && typeof s === 'object');
  if (!list.length) list.push({ id: null, name: 'Sheet1' });
  const known = new Set(book.sheetIds());
  const { names, sheets: fileNames } = fileSheetNames(list.map((s) => s.name));
  const strings = new SharedStrings();
  const styles = new StyleSheet();
  const sheetParts = list.map((sheet, i) => sheetXml(book, known, sheet, i, strings, styles, fileNames));

  const files = [];
  const overrides = [
    `<Override PartName="/xl/workbook.xml" ContentType="${TYPE}sheet.main+xml"/>`,
    `<Override PartName="/xl/styles.xml" ContentType="${TYPE}styles+xml"/>`,
    `<Override PartName="/xl/sharedStrings.xml" ContentType="${TYPE}sharedStrings+xml"/>`,
    ...sheetParts.map((_, i) => `<Override PartName="/xl/worksheets/sheet${i + 1}.xml" ContentType="${TYPE}worksheet+xml"/>`),
  ];
  files.push([
    '[Content_Types].xml',
    HEAD +
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      overrides.join('') +
      '</Types>',
  ]);
  files.push([
    '_rels/.rels',
    HEAD + `<Relationships xmlns="${PKG_REL_NS}"><Relationship Id="rId1" Type="${REL}officeDocument" Target="xl/workbook.xml"/></Relationships>`,
  ]);
  const rels = sheetParts.map((_, i) => `<Relationship Id="rId${i + 1}" Type="${REL}worksheet" Target="worksheets/sheet${i + 1}.xml"/>`);
  rels.push(`<Relationship Id="rId${sheetParts.length + 1}" Type="${REL}styles" Target="styles.xml"/>`);
  rels.push(`<Relationship Id="rId${sheetParts.length + 2}" Type="${REL}sharedStrings" Target="sharedStrings.xml"/>`);
  files.push(['xl/_rels/workbook.xml.rels', HEAD + `<Relationships xmlns="${PKG_REL_NS}">${rels.join('')}</Relationships>`]);
  const sheetList = names.map((name, i) => `<sheet name="${escapeXml(name)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`);
  files.push([
    'xl/workbook.xml',
    HEAD +
      `<workbook xmlns="${MAIN_NS}" xmlns:r="${REL_NS}">` +
      '<workbookPr/><bookViews><workbookView activeTab="0"/></bookViews>' +
      `<sheets>${sheetList.join('')}</sheets>` +
      // The stored results are the engine's; let the opening program compute its own.
      '<calcPr calcId="191029" fullCalcOnLoad="1"/>' +
      '</workbook>',
  ]);
  sheetParts.forEach((xml, i) => files.push([`xl/worksheets/sheet${i + 1}.xml`, xml]));
  files.push(['xl/styles.xml', styles.xml()]);
  files.push(['xl/sharedStrings.xml', strings.xml()]);
  return writeZip(files.map(([name, text]) => [name, encodeUtf8(text)]), mtime);
}
