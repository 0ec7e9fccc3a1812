// A small stand-in for the loaded workbook, built from A1-keyed inputs, for the book queries.
import { parseLiteral } from '../src/sheet/literal.js';
import { displayText, effectiveFormat } from '../src/sheet/format.js';
import { setCurrentBook } from '../src/sheet/book.js';

function position(a1) {
  const m = /^([A-Z]+)(\d+)$/.exec(a1);
  let col = 0;
  for (const ch of m[1]) col = col * 26 + ch.charCodeAt(0) - 64;
  return [Number(m[2]) - 1, col - 1];
}

// sheets: [{ id, name, cells: { A1: input | { input, format } } }]
export function fakeBook(sheets) {
  const data = new Map();
  for (const s of sheets) {
    const cells = new Map();
    for (const [a1, given] of Object.entries(s.cells ?? {})) {
      const { input, format } = typeof given === 'string' ? { input: given } : given;
      const [r, c] = position(a1);
      const lit = parseLiteral(input);
      cells.set(`${r}:${c}`, { r, c, cell: { input, format, value: lit.value }, text: displayText(lit.value, effectiveFormat(format, lit.format)) });
    }
    data.set(s.id, { name: s.name, cells });
  }
  const sheet = (id) => data.get(id);
  return {
    sheetIds: () => [...data.keys()],
    sheetName: (id) => sheet(id)?.name,
    sheetIdByName: (name) => [...data.entries()].find(([, s]) => s.name === name)?.[0],
    cell: (id, r, c) => sheet(id)?.cells.get(`${r}:${c}`)?.cell,
    text: (id, r, c) => sheet(id)?.cells.get(`${r}:${c}`)?.text ?? '',
    *cells(id) {
      for (const e of sheet(id)?.cells.values() ?? []) yield [e.r, e.c, e.cell];
    },
    extent(id) {
      let rows = 0;
      let cols = 0;
      for (const e of sheet(id)?.cells.values() ?? []) {
        rows = Math.max(rows, e.r + 1);
        cols = Math.max(cols, e.c + 1);
      }
      return { rows, cols };
    },
  };
}

export function loadFakeBook(sheets) {
  const book = fakeBook(sheets);
  setCurrentBook(book);
  return book;
}
