// A1 references: column letters, parsing of reference texts and writing them back.

export const ROWS = 10000;
export const COLS = 200;

export function columnName(col) {
  let n = col + 1;
  let s = '';
  while (n > 0) {
    s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
    n = Math.floor((n - 1) / 26);
  }
  return s;
}

export function columnIndex(letters) {
  let v = 0;
  for (let i = 0; i < letters.length; i++) v = v * 26 + (letters.charCodeAt(i) & ~32) - 64;
  return v - 1;
}

const SHEET_PREFIX = /^(?:'((?:[^']|'')+)'|([^'!]+))!/;
const CELLS = /^(\$?)([A-Za-z]{1,3})(\$?)(\d{1,7})(?::(\$?)([A-Za-z]{1,3})(\$?)(\d{1,7}))?$/;
const COLUMNS = /^(\$?)([A-Za-z]{1,3}):(\$?)([A-Za-z]{1,3})$/;
const ROWLINES = /^(\$?)(\d{1,7}):(\$?)(\d{1,7})$/;

// Reads a reference text such as A1, $B$2:C9, A:C, 3:5 or 'My sheet'!A1. The result holds the
// sheet name (null when unqualified), the raw prefix text, the kind ("cells", "cols" or "rows"),
// the corners as written (0-based; whole columns and rows have null rows or columns) and the
// absolute flags. Nothing when the text is no reference.
export function parseRef(text) {
  let sheet = null;
  let prefix = '';
  let rest = text;
  const m = SHEET_PREFIX.exec(text);
  if (m) {
    sheet = m[1] !== undefined ? m[1].replace(/''/g, "'") : m[2];
    prefix = m[0];
    rest = text.slice(m[0].length);
  }
  let r;
  if ((r = CELLS.exec(rest))) {
    const two = r[6] !== undefined;
    return {
      sheet, prefix, kind: 'cells',
      c1: columnIndex(r[2]), r1: Number(r[4]) - 1, ac1: r[1] === '$', ar1: r[3] === '$',
      c2: two ? columnIndex(r[6]) : undefined, r2: two ? Number(r[8]) - 1 : undefined,
      ac2: two && r[5] === '$', ar2: two && r[7] === '$', two,
    };
  }
  if ((r = COLUMNS.exec(rest))) {
    return {
      sheet, prefix, kind: 'cols', two: true,
      c1: columnIndex(r[2]), ac1: r[1] === '$', c2: columnIndex(r[4]), ac2: r[3] === '$',
      r1: null, r2: null, ar1: false, ar2: false,
    };
  }
  if ((r = ROWLINES.exec(rest))) {
    return {
      sheet, prefix, kind: 'rows', two: true,
      r1: Number(r[2]) - 1, ar1: r[1] === '$', r2: Number(r[4]) - 1, ar2: r[3] === '$',
      c1: null, c2: null, ac1: false, ac2: false,
    };
  }
  return null;
}

// The rectangle a parsed reference covers, corners ordered; whole columns and rows span the
// sheet. `valid` is false when a corner lies outside the sheet.
export function refBounds(ref) {
  let r1, r2, c1, c2;
  if (ref.kind === 'cols') {
    r1 = 0; r2 = ROWS - 1; c1 = ref.c1; c2 = ref.c2;
  } else if (ref.kind === 'rows') {
    c1 = 0; c2 = COLS - 1; r1 = ref.r1; r2 = ref.r2;
  } else {
    r1 = ref.r1; c1 = ref.c1;
    r2 = ref.two ? ref.r2 : r1; c2 = ref.two ? ref.c2 : c1;
  }
  if (r1 > r2) [r1, r2] = [r2, r1];
  if (c1 > c2) [c1, c2] = [c2, c1];
  const valid = r1 >= 0 && c1 >= 0 && r2 < ROWS && c2 < COLS;
  return { r1, c1, r2, c2, valid };
}

export function quoteSheet(name) {
  return /^[A-Za-z_][A-Za-z0-9_.]*$/.test(name) && !/^[A-Za-z]{1,3}\d+$/.test(name) && !/^(TRUE|FALSE)$/i.test(name)
    ? name
    : `'${name.replace(/'/g, "''")}'`;
}

// Writes a parsed reference back as text, keeping its sheet prefix as it was written.
export function formatRef(ref) {
  const col = (c, abs) => (abs ? '$' : '') + columnName(c);
  const row = (r, abs) => (abs ? '$' : '') + (r + 1);
  let body;
  if (ref.kind === 'cols') body = `${col(ref.c1, ref.ac1)}:${col(ref.c2, ref.ac2)}`;
  else if (ref.kind === 'rows') body = `${row(ref.r1, ref.ar1)}:${row(ref.r2, ref.ar2)}`;
  else {
    body = col(ref.c1, ref.ac1) + row(ref.r1, ref.ar1);
    if (ref.two) body += ':' + col(ref.c2, ref.ac2) + row(ref.r2, ref.ar2);
  }
  return ref.prefix + body;
}

// A reference as formula trees hold it, relative to the cell the formula sits in: each corner
// coordinate is absolute (flag set) or an offset from that cell, so that one tree serves every
// cell holding the same formula filled down or across. Whole columns and rows are absolute in
// the other direction.
export function anchoredRef(ref, row, col) {
  let r1, r2, c1, c2, ar1, ar2, ac1, ac2;
  if (ref.kind === 'cols') {
    r1 = 0; r2 = ROWS - 1; ar1 = ar2 = true;
    c1 = ref.c1; c2 = ref.c2; ac1 = ref.ac1; ac2 = ref.ac2;
  } else if (ref.kind === 'rows') {
    c1 = 0; c2 = COLS - 1; ac1 = ac2 = true;
    r1 = ref.r1; r2 = ref.r2; ar1 = ref.ar1; ar2 = ref.ar2;
  } else {
    r1 = ref.r1; c1 = ref.c1; ar1 = ref.ar1; ac1 = ref.ac1;
    if (ref.two) {
      r2 = ref.r2; c2 = ref.c2; ar2 = ref.ar2; ac2 = ref.ac2;
    } else {
      r2 = r1; c2 = c1; ar2 = ar1; ac2 = ac1;
    }
  }
  return {
    t: 'ref', sheet: ref.sheet, one: ref.kind === 'cells' && !ref.two,
    r1: ar1 ? r1 : r1 - row, c1: ac1 ? c1 : c1 - col, r2: ar2 ? r2 : r2 - row, c2: ac2 ? c2 : c2 - col,
    ar1, ac1, ar2, ac2, epoch: null, target: null,
  };
}

// The rectangle an anchored reference covers from a cell, corners ordered; `valid` is false when
// it reaches outside the sheet.
export function placeRef(node, row, col) {
  let r1 = node.ar1 ? node.r1 : row + node.r1;
  let r2 = node.ar2 ? node.r2 : row + node.r2;
  let c1 = node.ac1 ? node.c1 : col + node.c1;
  let c2 = node.ac2 ? node.c2 : col + node.c2;
  if (r1 > r2) [r1, r2] = [r2, r1];
  if (c1 > c2) [c1, c2] = [c2, c1];
  return { r1, c1, r2, c2, valid: r1 >= 0 && c1 >= 0 && r2 < ROWS && c2 < COLS };
}
