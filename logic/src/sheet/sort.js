// The order of rows under sort keys.
import { compareValues } from './order.js';
import { valueAt } from './sheet-data.js';

// The given rows in sorted order: keys [{col, desc}] in priority order; numbers before texts
// before booleans before errors (reversed when descending), empty cells last either way; rows
// that tie keep their given order.
export function sortOrder(book, sheetId, rows, keys) {
  if (!Array.isArray(rows) || !rows.every((r) => Number.isInteger(r))) throw new TypeError('rows must be a list of whole numbers');
  if (!Array.isArray(keys)) throw new TypeError('keys must be a list');
  const ks = keys.filter((k) => k && Number.isInteger(k.col) && k.col >= 0).map((k) => ({ col: k.col, desc: k.desc === true }));
  if (!ks.length) return rows.slice();
  const values = rows.map((r) => ks.map((k) => valueAt(book, sheetId, r, k.col)));
  const idx = rows.map((_, i) => i);
  idx.sort((i, j) => {
    for (let k = 0; k < ks.length; k++) {
      const c = compareValues(values[i][k], values[j][k], ks[k].desc);
      if (c !== 0) return c;
    }
    return i - j;
  });
  return idx.map((i) => rows[i]);
}
