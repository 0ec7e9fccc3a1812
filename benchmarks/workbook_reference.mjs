// The benchmark workbook: 100,000 formulas on one sheet of 10,000 rows, in chains, ranges and
// lookups, over 10,000 input numbers and a 10,000-row lookup table.
//   node workbook_reference.mjs --emit <file>   writes the cells as the engine's "book.load" takes them
//   node workbook_reference.mjs --reference     times the reference engine (installed on demand into
//                                               workbook-reference/, never into the program)
import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const rows = 10000;

// Columns: A inputs, B..G and J..M formulas (10 × 10,000), H/I the lookup table.
export function workbook() {
  const grid = [];
  for (let r = 1; r <= rows; r += 1) {
    const back = (n) => Math.max(1, r - n);
    const line = [];
    line[0] = String((r * 37) % 1000);                                        // A
    line[1] = `=A${r}*2+1`;                                                   // B
    line[2] = r === 1 ? '=B1' : `=C${r - 1}+B${r}`;                           // C: a chain down the sheet
    line[3] = `=SUM(A${back(99)}:A${r})`;                                     // D: a rolling range
    line[4] = `=VLOOKUP(MOD(${r}*7,${rows})+1,$H$1:$I$${rows},2,FALSE)`;      // E: exact lookups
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

function emit(file) {
  const cells = [];
  workbook().forEach((line, row) => line.forEach((input, col) => {
    cells.push({ sheetId: 's1', row, col, input, format: null });
  }));
  writeFileSync(file, JSON.stringify(cells));
}

function reference() {
  const here = join(dirname(fileURLToPath(import.meta.url)), 'workbook-reference');
  if (!existsSync(join(here, 'node_modules', 'hyperformula')))
    execFileSync('npm', ['install', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: here, stdio: 'inherit' });
  const require = createRequire(join(here, 'package.json'));
  const { HyperFormula } = require('hyperformula');
  const grid = workbook().map((line) => line.map((input) => (input.startsWith('=') ? input : Number(input))));
  let started = process.hrtime.bigint();
  const hf = HyperFormula.buildFromArray(grid, { licenseKey: 'gpl-v3' });
  const load = Number(process.hrtime.bigint() - started) / 1e6;
  const before = hf.getCellValue({ sheet: 0, row: probe.row, col: probe.col });
  started = process.hrtime.bigint();
  hf.setCellContents({ sheet: 0, row: change.row, col: change.col }, [[Number(change.input)]]);
  const after = hf.getCellValue({ sheet: 0, row: probe.row, col: probe.col });
  const recalc = Number(process.hrtime.bigint() - started) / 1e6;
  process.stdout.write(JSON.stringify({ load, recalc, before, after }) + '\n');
}

if (process.argv[2] === '--emit') emit(process.argv[3]);
else if (process.argv[2] === '--reference') reference();
