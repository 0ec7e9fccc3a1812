// Times reading a generated .xlsx file of about 10 MB, the way the program does it (bytes in,
// "xlsx.read" answering typed arrays), and writing such a workbook. With JavaScriptCore's shell
// (jsc) installed, also times the bundled script there; with a spreadsheet program installed
// (soffice), times that program opening the same file.
//   node bench/xlsx-read.mjs [sheets]
//   node bench/xlsx-read.mjs --save <file>   only writes the generated file (for bench_workbook)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { binary } from '../src/index.js';
import { writeXlsx } from '../src/sheet/xlsx/write.js';
import { readXlsx } from '../src/sheet/xlsx/read.js';

const saveTo = process.argv[2] === '--save' ? process.argv[3] : undefined;
const SHEETS = saveTo ? 7 : Number(process.argv[2] ?? 7);
const ROWS = 10000;
const COLS = 20;

let seed = 7;
const random = () => {
  seed = (seed * 1103515245 + 12345) >>> 0;
  return seed / 4294967296;
};
const words = Array.from({ length: 40000 }, (_, i) => `${['alpha', 'beta', 'gamma', 'delta', 'Grüße'][i % 5]}-${Math.floor(random() * 1e9).toString(36)}`);

const spec = {};
const layout = [];
for (let s = 0; s < SHEETS; s++) {
  const cells = [];
  for (let r = 0; r < ROWS; r++) {
    for (let c = 0; c < COLS; c++) {
      const kind = c % 5;
      if (kind === 0) cells.push([r, c, '', words[Math.floor(random() * words.length)]]);
      else if (kind === 1) cells.push([r, c, '', Math.round(random() * 1e6) / 100]);
      else if (kind === 2) cells.push([r, c, '', Math.floor(random() * 100000)]);
      else if (kind === 3) cells.push([r, c, `=B${r + 1}*C${r + 1}`, random() * 1e7]);
      else cells.push([r, c, '', random() < 0.5]);
    }
  }
  spec[`s${s}`] = { name: `Sheet ${s + 1}`, cells };
  layout.push({ id: `s${s}`, name: `Sheet ${s + 1}`, merges: [], colWidths: {}, frozenRows: 1, frozenCols: 0 });
}
// The accessors of the loaded workbook that writing uses.
const book = {
  sheetIds: () => Object.keys(spec),
  sheetName: (id) => spec[id].name,
  cells: (id) => spec[id].cells.map(([row, col, input, value]) => [row, col, { input, format: null, value }]),
};

const time = (label, fn) => {
  const start = process.hrtime.bigint();
  const result = fn();
  console.log(`${label}: ${(Number(process.hrtime.bigint() - start) / 1e6).toFixed(0)} ms`);
  return result;
};

const bytes = time(`write ${SHEETS * ROWS * COLS} cells`, () => writeXlsx(book, layout));
console.log(`file: ${(bytes.length / 1048576).toFixed(1)} MB`);
if (saveTo) {
  fs.writeFileSync(saveTo, bytes);
  process.exit(0);
}
time('read (bytes to rows)', () => readXlsx(bytes));
const reply = time('xlsx.read (bytes in, typed arrays out)', () => binary('xlsx.read', bytes));
const replySize = reply.reduce((sum, part) => sum + (typeof part === 'string' ? 2 * part.length : part.byteLength), 0);
console.log(`reply: ${(replySize / 1048576).toFixed(1)} MB in ${reply.length} parts`);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'xlsx-bench-'));
try {
  const file = path.join(dir, 'bench.xlsx');
  fs.writeFileSync(file, bytes);
  try {
    const bundle = execFileSync('npx', ['esbuild', 'src/index.js', '--bundle', '--format=iife', '--target=es2022', '--platform=neutral', '--main-fields=module,main', '--log-level=warning'], {
      cwd: new URL('..', import.meta.url).pathname,
      encoding: 'utf8',
      maxBuffer: 1 << 26,
    });
    fs.writeFileSync(path.join(dir, 'bundle.js'), bundle);
    fs.writeFileSync(
      path.join(dir, 'run.js'),
      `load(${JSON.stringify(path.join(dir, 'bundle.js'))});
      const bytes = new Uint8Array(readFile(${JSON.stringify(file)}, 'binary'));
      const t = Date.now();
      IVRALogic.binary('xlsx.read', bytes);
      print('jsc: xlsx.read (bytes in, typed arrays out): ' + (Date.now() - t) + ' ms');`,
    );
    process.stdout.write(execFileSync('jsc', [path.join(dir, 'run.js')], { encoding: 'utf8' }));
  } catch {
    console.log('jsc: not installed');
  }
  const run = (args) => execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dir}/profile`, ...args], { stdio: 'ignore' });
  try {
    run(['--version']); // first start sets up the profile; not counted
    time('soffice start alone', () => run(['--version']));
    time('soffice open + write CSV of every sheet', () =>
      run(['--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1', '--outdir', dir, file]),
    );
  } catch {
    console.log('soffice: not installed');
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
