import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { zipSync, strToU8 } from 'fflate';
import { binary } from '../src/index.js';
import { packSheets, unpackSheets } from '../src/sheet/xlsx-reply.js';
import { readXlsx } from '../src/sheet/xlsx/read.js';
import { readZipDirectory } from '../src/sheet/xlsx/zip.js';
import { NOT_XLSX, TOO_LARGE_UNPACKED, ENCRYPTED, NO_WORKBOOK, BINARY, TOO_MANY_CELLS, TOO_MANY_SHEETS } from '../src/sheet/xlsx/errors.js';

// Small packages built by hand, part by part.
const MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const PKG = 'http://schemas.openxmlformats.org/package/2006/relationships';

function sheetXml(rowsXml, prefix = '') {
  const p = prefix ? prefix + ':' : '';
  const ns = prefix ? `xmlns:${prefix}="${MAIN}"` : `xmlns="${MAIN}"`;
  return `<?xml version="1.0" encoding="UTF-8"?><${p}worksheet ${ns}><${p}sheetData>${rowsXml}</${p}sheetData></${p}worksheet>`;
}

// parts: { sheets: [[name, sheetXml]], strings: [si xml...], bookPr, styles, files: { path: text } }
function xlsxPackage({ sheets = [], strings = null, bookPr = '', styles = null, files = {} } = {}) {
  const out = {
    '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
    '_rels/.rels': `<Relationships xmlns="${PKG}"><Relationship Id="rId1" Type="${R}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
  };
  const rels = [];
  const list = [];
  sheets.forEach(([name, xml, type = 'worksheet'], i) => {
    rels.push(`<Relationship Id="rId${i + 1}" Type="${R}/${type}" Target="/xl/worksheets/sheet${i + 1}.xml"/>`);
    list.push(`<sheet name="${name}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`);
    out[`xl/worksheets/sheet${i + 1}.xml`] = xml;
  });
  if (strings) {
    rels.push(`<Relationship Id="rIdS" Type="${R}/sharedStrings" Target="sharedStrings.xml"/>`);
    out['xl/sharedStrings.xml'] = `<sst xmlns="${MAIN}">${strings.join('')}</sst>`;
  }
  if (styles) {
    rels.push(`<Relationship Id="rIdT" Type="${R}/styles" Target="styles.xml"/>`);
    out['xl/styles.xml'] = `<styleSheet xmlns="${MAIN}">${styles}</styleSheet>`;
  }
  out['xl/_rels/workbook.xml.rels'] = `<Relationships xmlns="${PKG}">${rels.join('')}</Relationships>`;
  out['xl/workbook.xml'] = `<workbook xmlns="${MAIN}" xmlns:r="${R}">${bookPr}<sheets>${list.join('')}</sheets></workbook>`;
  Object.assign(out, files);
  const tree = {};
  for (const [path, text] of Object.entries(out)) if (text !== null) tree[path] = typeof text === 'string' ? strToU8(text) : text;
  return zipSync(tree);
}

const fixture = (name) => new Uint8Array(fs.readFileSync(new URL(`./fixtures/${name}`, import.meta.url)));

// "xlsx.read" over the bridge, as the program calls it, and its packed reply read back.
function importFile(bytes) {
  return unpackSheets(binary('xlsx.read', typeof bytes === 'string' ? strToU8(bytes) : bytes));
}

test('a file written by another spreadsheet program reads as its values, formulas as their results', () => {
  assert.deepEqual(importFile(fixture('program-values.xlsx')), {
    sheets: [
      {
        name: 'program-values',
        rows: [
          ['Item', 'Qty', 'Price', 'Total', 'Note'],
          ['Apples', 3, 0.5, 1.5, 'fresh'],
          ['Pears', 2, 1.25, 2.5, 'with, comma'],
          ['Plums', null, 2, 0, 'say "hi"'],
          ['Sum', 5, null, 4, 'small'],
          ['Ratio', '#DIV/0!', 0, '#DIV/0!', 11],
          ['Text', "'007", 'Apples & Pears', 46373, 'Ünïcødé ✓'],
        ],
      },
    ],
  });
  // Rich text runs, line breaks, empty rows, sparse cells, relationship ids that are not the
  // sheet numbers, a second sheet.
  assert.deepEqual(importFile(fixture('program-rich.xlsx')).sheets, [
    {
      name: 'Budget',
      rows: [['Rich bold text', 42, 1, 46373, 84], [], [], [], [null, null, 'line one\nline two', 'x <&> y!', true]],
    },
    { name: 'Second', rows: [['x <&> y', -0.000125, '#VALUE!']] },
  ]);
});

test('every kind of cell reads as its value', () => {
  const strings = [
    '<si><t>plain</t></si>',
    '<si><r><t>ri</t></r><r><rPr><b/></rPr><t xml:space="preserve">ch </t></r><rPh sb="0" eb="1"><t>guide</t></rPh></si>',
    '<si><t>a_x000D_b &amp; _x005F_x0041_ &#8364;</t></si>',
    '<si/>',
    '<si><t><![CDATA[<raw> & ]]>done</t></si>',
  ];
  const rows =
    '<row r="1">' +
    '<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>4</v></c>' +
    '<c r="E1" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c>' +
    '<c r="F1" t="b"><v>1</v></c><c r="G1" t="b"><v>0</v></c><c r="H1" t="e"><v>#N/A</v></c>' +
    '<c r="I1" t="str"><f>A1</f><v>from formula</v></c><c r="J1"><f>1+1</f><v>2</v></c>' +
    '<c r="K1" t="d"><v>2026-12-17T12:00:00</v></c><c r="L1"><f>NOW()</f></c><c r="M1" t="s"><v>3</v></c><c r="N1" t="s"><v>99</v></c>' +
    '</row>' +
    '<!-- cells without a reference follow the one before; so do rows -->' +
    '<row r="3"><c><v>1</v></c><c><v>2.5E-3</v></c><c r="E3"><v>-3</v></c><c s="1"><v>4</v></c></row>' +
    '<row><c r="B4"><v>5</v></c></row>' +
    '<row r="10001"><c r="A10001"><v>1</v></c></row>' +
    '<row r="6"><c r="GS6"><v>1</v></c><c r="GR6"><v>199</v></c></row>';
  const sheets = readXlsx(xlsxPackage({ sheets: [['Kinds', sheetXml(rows)]], strings }));
  assert.equal(sheets.length, 1);
  const [sheet] = sheets;
  assert.equal(sheet.rows.length, 6);
  assert.deepEqual(sheet.rows[0], [
    'plain', 'rich ', 'a\rb & _x0041_ €', '<raw> & done', 'inline', true, false, '#N/A', 'from formula', 2, 46373.5,
  ]);
  assert.deepEqual(sheet.rows[1], []);
  assert.deepEqual(sheet.rows[2], [1, 0.0025, null, null, -3, 4]);
  assert.deepEqual(sheet.rows[3], [null, 5]);
  assert.deepEqual(sheet.rows[4], []);
  assert.equal(sheet.rows[5].length, 200);
  assert.equal(sheet.rows[5][199], 199);
});

test('sheets come in tab order, prefixed names read alike, and only worksheets count', () => {
  const prefixed = sheetXml('<x:row r="2"><x:c r="B2"><x:v>7</x:v></x:c></x:row>', 'x');
  const bytes = xlsxPackage({
    sheets: [
      ['Zeta &amp; co', sheetXml('<row r="1"><c r="A1"><v>1</v></c></row>')],
      ['Chart', '<chartsheet/>', 'chartsheet'],
      ['Alpha', prefixed],
      ['Empty', sheetXml('')],
    ],
  });
  assert.deepEqual(readXlsx(bytes), [
    { name: 'Zeta & co', rows: [[1]] },
    { name: 'Alpha', rows: [[], [null, 7]] },
    { name: 'Empty', rows: [] },
  ]);
  // Sheets that point at a missing part, or at a part another sheet already read, are broken.
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const broken = xlsxPackage({
    sheets: [['One', sheetXml('<row r="1"><c r="A1"><v>1</v></c></row>')]],
    files: {
      'xl/_rels/workbook.xml.rels': `<Relationships><Relationship Id="a" Type="${R}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="b" Type="${R}/worksheet" Target="worksheets/gone.xml"/><Relationship Id="c" Type="${R}/worksheet" Target="../xl/./worksheets/Sheet1.xml"/><Relationship Id="e" Type="${R}/worksheet" Target="worksheets/my%20sheet.xml"/></Relationships>`,
      'xl/workbook.xml': `<workbook xmlns:r="${R}"><sheets><sheet name="One" r:id="a"/><sheet name="Gone" r:id="b"/><sheet name="Again" r:id="c"/><sheet name="Unknown" r:id="d"/><sheet name="Spaced" r:id="e"/></sheets></workbook>`,
      'xl/worksheets/my sheet.xml': sheetXml('<row r="1"><c r="A1"><v>3</v></c></row>'),
    },
  });
  // (A part name may come percent-encoded.)
  assert.deepEqual(readXlsx(broken), [{ name: 'One', rows: [[1]] }, { name: 'Spaced', rows: [[3]] }]);
  const many = xlsxPackage({ sheets: Array.from({ length: 501 }, (_, i) => [`S${i}`, sheetXml('')]) });
  assert.deepEqual(importFile(many), { error: TOO_MANY_SHEETS });
});

test('a workbook on the 1904 date system gives its dates as serials of the 1900 system, times and durations unchanged', () => {
  // Formats by style: 0 general, 1 built-in date, 2 date, 3 number, 4 built-in time, 5 time,
  // 6 duration, 7 built-in date and time, 8 date and time.
  const formats = ['0', '14', '170', '171', '20', '172', '46', '22', '173'];
  const styles =
    '<numFmts><numFmt numFmtId="170" formatCode="dd/mm/yyyy"/><numFmt numFmtId="171" formatCode="0.0"/>' +
    '<numFmt numFmtId="172" formatCode="hh:mm AM/PM"/><numFmt numFmtId="173" formatCode="yyyy-mm-dd hh:mm"/></numFmts>' +
    '<cellStyleXfs><xf numFmtId="14"/></cellStyleXfs>' +
    `<cellXfs>${formats.map((id) => `<xf numFmtId="${id}"/>`).join('')}</cellXfs>`;
  const row = (r, v) => `<row r="${r}">${formats.map((_, s) => `<c r="${String.fromCharCode(65 + s)}${r}" s="${s}"><v>${v}</v></c>`).join('')}</row>`;
  const sheet = sheetXml(row(1, 100) + row(2, 0.7708));
  assert.deepEqual(readXlsx(xlsxPackage({ sheets: [['S', sheet]], styles, bookPr: '<workbookPr date1904="1"/>' }))[0].rows, [
    [100, 1562, 1562, 100, 100, 100, 100, 1562, 1562],
    [0.7708, 1462.7708, 1462.7708, 0.7708, 0.7708, 0.7708, 0.7708, 1462.7708, 1462.7708],
  ]);
  assert.deepEqual(readXlsx(xlsxPackage({ sheets: [['S', sheet]], styles }))[0].rows, [Array(9).fill(100), Array(9).fill(0.7708)]);
});

// Patches the unpacked size that the central directory claims for one entry.
function claimSize(bytes, name, size) {
  const out = bytes.slice();
  const view = new DataView(out.buffer);
  for (let p = out.length - 46; p >= 0; p--) {
    if (view.getUint32(p, true) !== 0x02014b50) continue;
    const nameLen = view.getUint16(p + 28, true);
    if (Buffer.from(out.subarray(p + 46, p + 46 + nameLen)).toString() === name) {
      view.setUint32(p + 24, size, true);
      return out;
    }
  }
  throw new Error(`no entry ${name}`);
}

function bigSheet(cells) {
  let rows = '';
  for (let r = 1; r <= cells / 10; r++) {
    rows += `<row r="${r}">`;
    for (let c = 0; c < 10; c++) rows += `<c r="${String.fromCharCode(65 + c)}${r}"><v>0</v></c>`;
    rows += '</row>';
  }
  return sheetXml(rows);
}

test('a sheet part reads the same when it unpacks in pieces, whatever falls on the edge of a piece', () => {
  // Rows of every kind of cell and markup, their lengths varying so that the edges of the
  // unpacked pieces fall everywhere within them; one cell larger than a piece.
  const strings = ['<si><t>shared</t></si>', '<si><r><t>ri</t></r><r><t>ch</t></r></si>'];
  const big = 'x'.repeat(700000);
  const kinds = [
    (r) => `<c r="A${r}" t="s"><v>${r % 2}</v></c>`,
    (r) => `<c r="B${r}"><v>${r}.${'5'.repeat(r % 17)}</v></c>`,
    (r) => `<c r="C${r}"><f>A${r}*2</f><v>${(r * 1234.5678901234567).toString()}</v></c>`,
    (r) => `<c r="D${r}" t="inlineStr"><is><r><t>in &amp; ${r}</t></r><r><t><![CDATA[<${r}>]]></t></r></is></c>`,
    (r) => `<!-- ${'c'.repeat(r % 300)} --><c r="E${r}" t="b"><v>${r % 2}</v></c>`,
    (r) => `<x:c r="F${r}" t="str" xmlns:x="${MAIN}"><x:v>a&#x41;_x0042_${r}</x:v></x:c>`,
    (r) => (r === 3000 ? `<c r="G${r}" t="inlineStr"><is><t>${big}</t></is></c>` : `<c r="G${r}" t="e"><v>#DIV/0!</v></c>`),
  ];
  let rows = '';
  const expected = [];
  for (let r = 1; r <= 6000; r++) {
    rows += `<row r="${r}">${kinds.map((kind) => kind(r)).join('')}</row>`;
    expected.push([
      ['shared', 'rich'][r % 2],
      Number(`${r}.${'5'.repeat(r % 17)}`),
      r * 1234.5678901234567,
      `in & ${r}<${r}>`,
      r % 2 === 1,
      `aAB${r}`,
      r === 3000 ? big : '#DIV/0!',
    ]);
  }
  const parts = { sheets: [['Big', sheetXml(rows)]], strings };
  const packed = readXlsx(xlsxPackage(parts));
  assert.equal(packed[0].rows.length, expected.length);
  for (let r = 0; r < expected.length; r++) assert.deepEqual(packed[0].rows[r], expected[r], `row ${r + 1}`);
});

test('a file that unpacks to more than the limit is refused, whatever its entries claim', () => {
  const sheet = bigSheet(30000); // about 600 KB of XML, a few KB packed
  const limit = 1024 * 1024;
  const one = xlsxPackage({ sheets: [['A', sheet]] });
  assert.equal(readXlsx(one, limit)[0].rows.length, 3000);
  // Together over the limit, though each entry is under it.
  const two = xlsxPackage({ sheets: [['A', sheet], ['B', sheet]] });
  assert.throws(() => readXlsx(two, limit), { message: TOO_LARGE_UNPACKED });
  // An entry that understates its size is stopped while it inflates.
  const lying = claimSize(xlsxPackage({ sheets: [['A', sheet.repeat(2)]] }), 'xl/worksheets/sheet1.xml', 100);
  assert.throws(() => readXlsx(lying, limit), { message: TOO_LARGE_UNPACKED });
  // An entry that owns up to being too large is refused before inflating; over the bridge with
  // the real limit of 200 MB.
  const claimed = claimSize(one, 'xl/worksheets/sheet1.xml', 201 * 1024 * 1024);
  assert.deepEqual(importFile(claimed), { error: TOO_LARGE_UNPACKED });
});

test('a file with far more cells than can be imported is refused instead of answered', () => {
  const row = '<row><c t="s"><v>0</v></c>' + '<c t="s"><v>0</v></c>'.repeat(199) + '</row>';
  const sheet = sheetXml(row.repeat(200)); // 40,000 cells of 5,000 characters
  const text = '<si><t>' + 'x'.repeat(5000) + '</t></si>';
  assert.deepEqual(importFile(xlsxPackage({ sheets: [['A', sheet]], strings: [text] })), { error: TOO_MANY_CELLS });
});

// Overwrites the first packed byte of an entry: 0xff starts a block of an invalid type.
function corrupt(bytes, name) {
  const entry = readZipDirectory(bytes).get(name);
  const out = bytes.slice();
  const at = entry.offset + 30 + (out[entry.offset + 26] | (out[entry.offset + 27] << 8)) + (out[entry.offset + 28] | (out[entry.offset + 29] << 8));
  out[at] = 0xff;
  return out;
}

test('a file that is not a readable workbook answers an error text, never an exception', () => {
  const good = xlsxPackage({ sheets: [['A', sheetXml('<row r="1"><c r="A1"><v>1</v></c></row>')]] });
  const cfb = new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0, 0, 0]);
  const cases_data = [
    ['not a zip', 'just some text', NOT_XLSX],
    ['empty', '', NOT_XLSX],
    ['cut short', good.subarray(0, good.length >> 1), NOT_XLSX],
    ['a damaged entry', corrupt(good, 'xl/workbook.xml'), NOT_XLSX],
    ['protected or old format', cfb, ENCRYPTED],
    ['a zip of something else', zipSync({ 'mimetype': strToU8('application/vnd.oasis.opendocument.spreadsheet') }), NO_WORKBOOK],
    ['a workbook part that is not XML', xlsxPackage({ files: { 'xl/workbook.xml': new Uint8Array([0, 1, 2, 60, 60, 255]) } }), NOT_XLSX],
    ['a binary workbook', xlsxPackage({ files: { '_rels/.rels': `<Relationships><Relationship Id="a" Type="x/officeDocument" Target="xl/workbook.bin"/></Relationships>` } }), BINARY],
  ];
  for (const [label, input, error] of cases_data) assert.deepEqual(importFile(input), { error }, label);
});

test('anything but bytes answers an error text', () => {
  for (const input of [undefined, null, 42, 'PK', [80, 75], new Uint16Array(4), new ArrayBuffer(4)])
    assert.deepEqual(binary('xlsx.read', input), [NOT_XLSX], String(input));
  assert.throws(() => binary('xlsx.result', new Uint8Array(0)), /unknown operation xlsx.result/);
  assert.throws(() => binary('__proto__', new Uint8Array(0)), /unknown operation __proto__/);
});

test('the packed reply holds each kind of value, each text once, and reads back whole', () => {
  const sheets = [
    { name: 'A', rows: [['x', 1.5, true, null, false, 'x'], [], [null, -3, 'A']] },
    { name: 'x', rows: [] },
    { name: 'C', rows: [[1e300, '', 'ü😀'], [0]] },
  ];
  const reply = packSheets(sheets);
  assert.deepEqual(reply.slice(0, 5).map((part) => part.constructor.name), ['Int32Array', 'Uint8Array', 'Float64Array', 'Int32Array', 'Int32Array']);
  // Sheet names share the table: A, x, C, '', ü😀.
  assert.deepEqual([...reply[0]], [3, 0, 3, 6, 0, 3, 1, 0, 2, 2, 3, 1]);
  assert.deepEqual([...reply[1]], [2, 1, 4, 0, 3, 2, 0, 1, 2, 1, 2, 2, 1]);
  assert.deepEqual([...reply[2]], [1.5, -3, 1e300, 0]);
  assert.deepEqual([...reply[3]], [1, 1, 0, 3, 4]);
  assert.equal(reply[5], 'AxCü😀');
  assert.deepEqual([...reply[4]], [1, 2, 3, 3, 6]);
  assert.deepEqual(unpackSheets(reply), { sheets });
  assert.deepEqual(packSheets([]).map((part) => part.length), [1, 0, 0, 0, 0, 0]);
});

test('names and ids like built-in members are plain data', () => {
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const bytes = xlsxPackage({
    sheets: [
      ['__proto__', sheetXml('<row r="1"><c r="A1" t="inlineStr"><is><t>constructor</t></is></c></row>')],
      ['constructor', sheetXml('<row r="1"><c r="A1"><v>2</v></c></row>')],
    ],
    files: {
      'xl/_rels/workbook.xml.rels':
        `<Relationships><Relationship Id="__proto__" Type="${R}/worksheet" Target="worksheets/sheet1.xml"/>` +
        `<Relationship Id="toString" Type="${R}/worksheet" Target="worksheets/sheet2.xml"/></Relationships>`,
      'xl/workbook.xml': `<workbook xmlns:r="${R}"><sheets><sheet name="__proto__" r:id="__proto__"/><sheet name="constructor" r:id="toString"/><sheet name="hasOwnProperty" r:id="valueOf"/></sheets></workbook>`,
    },
  });
  const reply = importFile(bytes);
  assert.deepEqual(reply.sheets.map((s) => [s.name, s.rows]), [['__proto__', [['constructor']]], ['constructor', [[2]]]]);
  assert.deepEqual(Object.keys(Object.prototype), []);
  assert.equal({}.constructor, Object);
});

test('the bundled script reads a file in a context without the host platform\'s globals', async () => {
  const { build } = await import('esbuild');
  const vm = await import('node:vm');
  const out = await build({
    entryPoints: [new URL('../src/index.js', import.meta.url).pathname],
    bundle: true,
    format: 'iife',
    target: 'es2022',
    platform: 'neutral',
    mainFields: ['module', 'main'],
    write: false,
    logLevel: 'silent',
  });
  const context = vm.createContext({});
  vm.runInContext(out.outputFiles[0].text, context);
  assert.equal(vm.runInContext('typeof TextDecoder + typeof Buffer + typeof atob', context), 'undefinedundefinedundefined');
  const bytes = vm.runInContext('(list) => new Uint8Array(list)', context)([...fixture('program-rich.xlsx')]);
  const reply = unpackSheets(context.IVRALogic.binary('xlsx.read', bytes));
  assert.deepEqual(reply.sheets[1], { name: 'Second', rows: [['x <&> y', -0.000125, '#VALUE!']] });
});
