// The benchmark workbooks: 100,000 formulas on one sheet of 10,000 rows, in chains, ranges and
// (in "lookups") exact lookups over a 10,000-row table, or (in "plain") arithmetic in their place.
//   node workbook_reference.mjs --emit <file> <book>    writes the cells as the engine's "book.load"
//                                                       takes them, and the formula positions
//   node workbook_reference.mjs --reference <book> <ours>
//                                                       times the reference engine (installed on demand
//                                                       into workbook-reference/, never into the program)
//                                                       and checks every formula value after the change
//                                                       against ours (the file: "book.read"'s reply)
// Installation output goes to standard error; standard output holds the one JSON result line.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const rows = 10000;

// Columns: A inputs, B..G and J..M formulas (10 × 10,000), H/I the lookup table. The exact-match
// flag is written 0, which both engines read as FALSE.
export function workbook(book) {
  const lookups = book === 'lookups';
  const grid = [];
  for (let r = 1; r <= rows; r += 1) {
    const back = (n) => Math.max(1, r - n);
    const line = [];
    line[0] = String((r * 37) % 1000);                                        // A
    line[1] = `=A${r}*2+1`;                                                   // B
    line[2] = r === 1 ? '=B1' : `=C${r - 1}+B${r}`;                           // C: a chain down the sheet
    line[3] = `=SUM(A${back(99)}:A${r})`;                                     // D: a rolling range
    line[4] = lookups
      ? `=VLOOKUP(MOD(${r}*7,${rows})+1,$H$1:$I$${rows},2,0)`                 // E: exact lookups
      : `=MOD(A${r}*7,977)+I${r}`;                                            //    or arithmetic
    line[5] = `=IF(D${r}>B${r},D${r}-B${r},B${r}-D${r})`;                     // F
    line[6] = `=ROUND(F${r}/3,2)+C${r}*0.001`;                                // G
    line[7] = String(r);                                                      // H: keys
    line[8] = String((r * 13) % 977);                                         // I: values
    line[9] = `=AVERAGE(B${r}:G${r})`;                                        // J
    line[10] = `=E${r}*F${r}-G${r}`;                                          // K
    line[11] = `=COUNTIF(A${back(49)}:A${r},">500")`;                         // L
    line[12] = `=IFERROR(K${r}/A${r},0)`;                                     // M
    grid.push(line);
  }
  return grid;
}

// The one input change of the benchmark, and a cell whose value it changes.
export const change = { row: 4999, col: 0, input: '999' };
export const probe = { row: rows - 1, col: 2 };

// [row, col] of every formula, row by row.
function formulaPositions(grid) {
  const out = [];
  grid.forEach((line, row) => line.forEach((input, col) => {
    if (input.startsWith('=')) out.push([row, col]);
  }));
  return out;
}

function emit(file, book) {
  const grid = workbook(book);
  const cells = [];
  grid.forEach((line, row) => line.forEach((input, col) => {
    cells.push({ sheetId: 's1', row, col, input, format: null });
  }));
  writeFileSync(file, JSON.stringify({ cells: JSON.stringify(cells), formulas: formulaPositions(grid) }));
}

// One text per value, alike in both engines: numbers to 12 significant digits (the engines may
// add in another order), errors by their code.
function canonical(v) {
  if (typeof v === 'number') return 'n' + Number(v.toPrecision(12));
  if (typeof v === 'string') return (v.startsWith('#') ? 'e' : 's') + v;
  if (typeof v === 'boolean') return 'b' + v;
  if (v && typeof v === 'object' && typeof v.value === 'string') return 'e' + v.value; // the reference's errors
  return 'z' + v;
}

// FNV-1a over the canonical texts, in order; and how many values are errors.
function checksum(values) {
  let h = 0x811c9dc5;
  let errors = 0;
  for (const v of values) {
    const text = canonical(v);
    if (text.startsWith('e')) errors++;
    for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193) >>> 0;
    h = Math.imul(h ^ 0x0a, 0x01000193) >>> 0;
  }
  return { checksum: h.toString(16).padStart(8, '0'), errors };
}

function reference(book, oursFile) {
  const here = join(dirname(fileURLToPath(import.meta.url)), 'workbook-reference');
  if (!existsSync(join(here, 'node_modules', 'hyperformula')))
    execFileSync('npm', ['install', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: here, stdio: ['ignore', 2, 2] });
  const require = createRequire(join(here, 'package.json'));
  const { HyperFormula } = require('hyperformula');
  const grid = workbook(book);
  const input = grid.map((line) => line.map((text) => (text.startsWith('=') ? text : Number(text))));
  let started = process.hrtime.bigint();
  // Full precision, as ours answers (no rounding of results for display), and an index for exact
  // lookups, as ours keeps one.
  const hf = HyperFormula.buildFromArray(input, { licenseKey: 'gpl-v3', smartRounding: false, useColumnIndex: true });
  const load = Number(process.hrtime.bigint() - started) / 1e6;
  const before = hf.getCellValue({ sheet: 0, row: probe.row, col: probe.col });
  started = process.hrtime.bigint();
  hf.setCellContents({ sheet: 0, row: change.row, col: change.col }, [[Number(change.input)]]);
  const after = hf.getCellValue({ sheet: 0, row: probe.row, col: probe.col });
  const recalc = Number(process.hrtime.bigint() - started) / 1e6;

  const positions = formulaPositions(grid);
  const theirs = positions.map(([row, col]) => hf.getCellValue({ sheet: 0, row, col }));
  const ours = JSON.parse(readFileSync(oursFile, 'utf8')).map((pair) => pair[0]);
  if (ours.length !== theirs.length) throw new Error(`${ours.length} values of ours, ${theirs.length} of the reference`);
  const differing = [];
  for (let i = 0; i < ours.length && differing.length < 5; i++) {
    if (canonical(ours[i]) !== canonical(theirs[i])) differing.push({ at: positions[i], ours: canonical(ours[i]), theirs: canonical(theirs[i]) });
  }
  const result = { load, recalc, before, after, formulas: positions.length, ours: checksum(ours), theirs: checksum(theirs), differing };
  process.stdout.write(JSON.stringify(result) + '\n');
}

if (process.argv[2] === '--emit') emit(process.argv[3], process.argv[4] ?? 'lookups');
else if (process.argv[2] === '--reference') reference(process.argv[3] ?? 'lookups', process.argv[4]);
