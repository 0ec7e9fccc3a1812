// Reading and writing cell ranges in A1 notation: "B3", "A1:C10", "$A$1:$B$2", whole columns
// "A:C" and rows "2:5", optionally after a sheet name ("Lists!B2:B20", "'My list'!A:A").
export const MAX_ROWS = 10000;
export const MAX_COLS = 200;

export function columnLetters(col) {
  let s = '';
  for (let n = col + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
}

function columnIndex(letters) {
  let v = 0;
  for (const ch of letters.toUpperCase()) v = v * 26 + (ch.charCodeAt(0) - 64);
  return v - 1;
}

// "A1" for one cell, "A1:C10" otherwise.
export function rangeText(r) {
  const a = `${columnLetters(r.c1)}${r.r1 + 1}`;
  return r.r1 === r.r2 && r.c1 === r.c2 ? a : `${a}:${columnLetters(r.c2)}${r.r2 + 1}`;
}

const CELL = /^\$?([A-Za-z]{1,3})\$?(\d{1,5})$/;
const COL = /^\$?([A-Za-z]{1,3})$/;
const ROW = /^\$?(\d{1,5})$/;

// { sheet?: name, r1, c1, r2, c2 } with ordered corners inside the grid, or undefined. Whole
// columns run over all rows and whole rows over all columns.
export function parseRangeText(text) {
  if (typeof text !== 'string') return undefined;
  let s = text.trim();
  let sheet;
  const bang = s.lastIndexOf('!');
  if (bang >= 0) {
    let name = s.slice(0, bang).trim();
    s = s.slice(bang + 1).trim();
    if (/^'.*'$/.test(name)) name = name.slice(1, -1).replace(/''/g, "'");
    if (name === '') return undefined;
    sheet = name;
  }
  const parts = s.split(':');
  if (parts.length > 2) return undefined;
  const [p, q = p] = parts;
  let r;
  let m1 = CELL.exec(p);
  let m2 = CELL.exec(q);
  if (m1 && m2) {
    r = { r1: Number(m1[2]) - 1, c1: columnIndex(m1[1]), r2: Number(m2[2]) - 1, c2: columnIndex(m2[1]) };
  } else if (parts.length === 2 && (m1 = COL.exec(p)) && (m2 = COL.exec(q))) {
    r = { r1: 0, c1: columnIndex(m1[1]), r2: MAX_ROWS - 1, c2: columnIndex(m2[1]) };
  } else if (parts.length === 2 && (m1 = ROW.exec(p)) && (m2 = ROW.exec(q))) {
    r = { r1: Number(m1[1]) - 1, c1: 0, r2: Number(m2[1]) - 1, c2: MAX_COLS - 1 };
  } else {
    return undefined;
  }
  const out = {
    r1: Math.min(r.r1, r.r2),
    r2: Math.max(r.r1, r.r2),
    c1: Math.min(r.c1, r.c2),
    c2: Math.max(r.c1, r.c2),
  };
  if (out.r1 < 0 || out.c1 < 0 || out.r2 >= MAX_ROWS || out.c2 >= MAX_COLS) return undefined;
  if (sheet !== undefined) out.sheet = sheet;
  return out;
}

function isIndex(n) {
  return Number.isInteger(n) && n >= 0;
}

// A range object {r1, c1, r2, c2} of whole numbers with ordered corners, or undefined.
export function readRange(v) {
  if (!v || typeof v !== 'object') return undefined;
  const { r1, c1, r2, c2 } = v;
  if (![r1, c1, r2, c2].every(isIndex)) return undefined;
  return { r1: Math.min(r1, r2), c1: Math.min(c1, c2), r2: Math.max(r1, r2), c2: Math.max(c1, c2) };
}
