// The order of cell values that sorting and value lists share: numbers, then texts (ignoring
// case), then FALSE before TRUE, then errors; empty cells (and empty texts) after everything.
import { isError } from './values.js';
import { generalText } from './format.js';

const collator = new Intl.Collator('en', { sensitivity: 'accent' });

export function isBlank(value) {
  return value === null || value === undefined || value === '';
}

// 0 number, 1 text, 2 boolean, 3 error, 4 empty.
export function typeRank(value) {
  if (isBlank(value)) return 4;
  if (typeof value === 'number') return 0;
  if (typeof value === 'string') return 1;
  if (typeof value === 'boolean') return 2;
  return isError(value) ? 3 : 1;
}

export function compareText(a, b) {
  return collator.compare(a, b);
}

// Compares two values of the same rank.
export function compareSameRank(rank, a, b) {
  switch (rank) {
    case 0:
      return a - b;
    case 1:
      return collator.compare(a, b);
    case 2:
      return (a ? 1 : 0) - (b ? 1 : 0);
    default:
      return 0;
  }
}

// Ascending order; `desc` reverses everything but the place of empty cells, which stay last.
export function compareValues(a, b, desc = false) {
  const ra = typeRank(a);
  const rb = typeRank(b);
  if (ra === 4 || rb === 4) return ra === rb ? 0 : ra === 4 ? 1 : -1;
  const c = ra !== rb ? ra - rb : compareSameRank(ra, a, b);
  return desc ? -c : c;
}

// The plain text of a value where no display text is at hand.
export function plainText(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return generalText(value);
  if (typeof value === 'boolean') return value ? 'TRUE' : 'FALSE';
  if (isError(value)) return value.error;
  return String(value);
}
