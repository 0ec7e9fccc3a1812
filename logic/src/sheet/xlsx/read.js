// Reading the sheets of an .xlsx file as rows of values.
//
// Each worksheet, in the workbook's tab order, becomes { name, rows }: rows[r][c] is the value
// of the cell at row r, column c (0-based): a number, a text, a boolean, an error code as text,
// or null for an empty cell. A formula cell gives the value the file stored for it. Dates stay
// serial numbers (days since 1899-12-30; a workbook on the 1904 date system is shifted onto
// that one). Only rows and columns within the sheet size the engine knows are kept.
import { isDateFormat, getFormatInfo } from 'numfmt';
import { readZipDirectory, readEntry, streamEntry, UnpackBudget } from './zip.js';
import { XmlScanner, START, END, EOF, nameBytes, unescapeUnits } from './xml.js';
import { SheetReader } from './sheet.js';
import { XlsxError, NOT_XLSX, NO_WORKBOOK, BINARY, TOO_MANY_SHEETS } from './errors.js';

export { MAX_ROWS, MAX_COLS, MAX_VALUES, MAX_CHARS } from './sheet.js';

export const UNPACK_LIMIT = 200 * 1024 * 1024;
export const MAX_SHEETS = 500;
// Unpacked bytes of a sheet part held at a time (more when one cell is larger).
const SHEET_WINDOW = 256 * 1024;

const N = {
  relationship: nameBytes('Relationship'),
  workbook: nameBytes('workbook'),
  sheet: nameBytes('sheet'),
  workbookPr: nameBytes('workbookPr'),
  id: nameBytes('id'),
  Id: nameBytes('Id'),
  type: nameBytes('Type'),
  target: nameBytes('Target'),
  targetMode: nameBytes('TargetMode'),
  name: nameBytes('name'),
  date1904: nameBytes('date1904'),
  si: nameBytes('si'),
  t: nameBytes('t'),
  rPh: nameBytes('rPh'),
  numFmt: nameBytes('numFmt'),
  numFmtId: nameBytes('numFmtId'),
  formatCode: nameBytes('formatCode'),
  cellXfs: nameBytes('cellXfs'),
  xf: nameBytes('xf'),
};

// Built-in formats that show a date (pure times and durations such as 18 to 21 and 45 to 47 keep
// their value on either date system).
const BUILTIN_DATE_FORMATS = new Set([14, 15, 16, 17, 22, 27, 28, 29, 30, 31, 34, 35, 36, 50, 51, 52, 53, 54, 57, 58]);

export function readXlsx(bytes, limit = UNPACK_LIMIT) {
  const dir = readZipDirectory(bytes);
  const budget = new UnpackBudget(limit);
  const entryOf = (path) => {
    if (!path) return undefined;
    let entry = dir.get(path.toLowerCase());
    if (!entry && path.includes('%')) {
      try {
        entry = dir.get(decodeURIComponent(path).toLowerCase());
      } catch {
        entry = undefined;
      }
    }
    return entry;
  };
  const part = (path) => {
    const entry = entryOf(path);
    return entry ? readEntry(bytes, entry, budget) : null;
  };

  const rootRels = readRels(part('_rels/.rels'), '');
  let bookPath = 'xl/workbook.xml';
  for (const rel of rootRels.values()) {
    if (rel.type.endsWith('/officeDocument')) {
      bookPath = rel.target;
      break;
    }
  }
  if (/\.bin$/i.test(bookPath)) throw new XlsxError(BINARY);
  const book = part(bookPath);
  if (!book) throw new XlsxError(NO_WORKBOOK);
  const dirOf = bookPath.slice(0, bookPath.lastIndexOf('/') + 1);
  const bookRels = readRels(part(dirOf + '_rels/' + bookPath.slice(dirOf.length) + '.rels'), dirOf);
  const { sheets, date1904 } = readBook(book);

  let stringsPath = dirOf + 'sharedStrings.xml';
  let stylesPath = dirOf + 'styles.xml';
  for (const rel of bookRels.values()) {
    if (rel.type.endsWith('/sharedStrings')) stringsPath = rel.target;
    else if (rel.type.endsWith('/styles')) stylesPath = rel.target;
  }
  const strings = readStrings(part(stringsPath));
  // Only a 1904 workbook needs to know which cells hold dates.
  const dateStyles = date1904 ? readDateStyles(part(stylesPath)) : null;

  const counts = { values: 0, chars: 0 };
  const out = [];
  const seen = new Set();
  for (const sheet of sheets) {
    const rel = bookRels.get(sheet.rid);
    // Chart and dialog sheets hold no cells; a sheet whose part is missing, or that another
    // sheet already stands for, is a broken reference.
    if (!rel || !rel.type.endsWith('/worksheet') || seen.has(rel.target.toLowerCase())) continue;
    seen.add(rel.target.toLowerCase());
    const entry = entryOf(rel.target);
    if (!entry) continue;
    if (out.length === MAX_SHEETS) throw new XlsxError(TOO_MANY_SHEETS);
    // Sheet parts are the bulk of a file: each is read as it unpacks, never held whole.
    const reader = new SheetReader(strings, dateStyles, counts);
    streamEntry(bytes, entry, budget, SHEET_WINDOW, (data, start, end, final) => reader.scan(data, start, end, final));
    out.push({ name: sheet.name, rows: reader.finish() });
  }
  return out;
}

// The relationships of a part: a Map from id to { type, target }, the target resolved against
// the folder of the part they belong to.
function readRels(data, base) {
  const rels = new Map();
  if (!data) return rels;
  const x = new XmlScanner(data);
  while (x.next() !== EOF) {
    if (x.type !== START || !x.is(N.relationship)) continue;
    if (x.attr(N.targetMode) === 'External') continue;
    const id = x.attr(N.Id);
    const target = x.attr(N.target);
    if (id === undefined || target === undefined) continue;
    rels.set(id, { type: x.attr(N.type) || '', target: resolve(base, target) });
  }
  return rels;
}

function resolve(base, target) {
  const path = target.startsWith('/') ? target.slice(1) : base + target;
  const parts = [];
  for (const piece of path.split('/')) {
    if (piece === '..') parts.pop();
    else if (piece !== '.' && piece !== '') parts.push(piece);
  }
  return parts.join('/');
}

function readBook(data) {
  const sheets = [];
  let date1904 = false;
  let seen = false;
  const x = new XmlScanner(data);
  while (x.next() !== EOF) {
    if (x.type !== START) continue;
    if (x.is(N.workbook)) {
      seen = true;
    } else if (x.is(N.sheet)) {
      sheets.push({ name: x.attr(N.name) ?? '', rid: x.attr(N.id) });
    } else if (x.is(N.workbookPr)) {
      const v = x.attr(N.date1904);
      date1904 = v === '1' || v === 'true';
    }
  }
  if (!seen) throw new XlsxError(NOT_XLSX);
  return { sheets, date1904 };
}

// The shared strings, in order; the runs of rich text joined, phonetic guides left out.
function readStrings(data) {
  const strings = [];
  if (!data) return strings;
  const x = new XmlScanner(data);
  let text = null;
  while (x.next() !== EOF) {
    if (x.type === START) {
      if (x.is(N.si)) {
        if (x.empty) strings.push('');
        else text = '';
      } else if (text !== null) {
        if (x.is(N.t)) text += x.text();
        else if (x.is(N.rPh)) x.skip();
      }
    } else if (x.type === END && text !== null && x.is(N.si)) {
      strings.push(unescapeUnits(text));
      text = null;
    }
  }
  return strings;
}

// Which cell style indexes show dates: a Set of indexes into cellXfs.
function readDateStyles(data) {
  const styles = new Set();
  if (!data) return styles;
  const custom = new Map();
  const x = new XmlScanner(data);
  let inXfs = false;
  let index = 0;
  while (x.next() !== EOF) {
    if (x.type === START && x.is(N.numFmt)) {
      custom.set(Number(x.attr(N.numFmtId)), x.attr(N.formatCode) ?? '');
    } else if (x.type === START && x.is(N.cellXfs)) {
      inXfs = !x.empty;
    } else if (x.type === END && x.is(N.cellXfs)) {
      inXfs = false;
    } else if (x.type === START && inXfs && x.is(N.xf)) {
      const id = Number(x.attr(N.numFmtId) ?? 0);
      const code = custom.get(id);
      if (code !== undefined ? safeIsDate(code) : BUILTIN_DATE_FORMATS.has(id)) styles.add(index);
      index++;
      x.skip();
    }
  }
  return styles;
}

function safeIsDate(code) {
  try {
    const type = isDateFormat(code) && getFormatInfo(code).type;
    return type === 'date' || type === 'datetime';
  } catch {
    return false;
  }
}
