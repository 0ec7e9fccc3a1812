// Merged areas: adding merges to a sheet's list, and whether frozen panes cut through a merge.
import { readRange, rangeText, MAX_ROWS, MAX_COLS } from './range-text.js';

function readRanges(list, what) {
  if (!Array.isArray(list)) throw new TypeError(`${what} must be a list of ranges`);
  return list.map((v) => {
    const r = readRange(v);
    if (!r || r.r2 >= MAX_ROWS || r.c2 >= MAX_COLS) throw new TypeError(`${what} holds a range outside the sheet`);
    return r;
  });
}

function overlaps(a, b) {
  return a.r1 <= b.r2 && a.r2 >= b.r1 && a.c1 <= b.c2 && a.c2 >= b.c1;
}

function frozenCount(n) {
  return Number.isInteger(n) && n > 0 ? n : 0;
}

// The first merge that frozen rows or columns would split: one that starts above (left of) the
// frozen edge and ends below (right of) it.
function splitByFrozen(merges, frozenRows, frozenCols) {
  const fr = frozenCount(frozenRows);
  const fc = frozenCount(frozenCols);
  return merges.find((m) => (fr > 0 && m.r1 < fr && m.r2 >= fr) || (fc > 0 && m.c1 < fc && m.c2 >= fc));
}

// The sheet's merges after merging the given ranges, or a text saying why they cannot be
// merged. One-cell ranges merge nothing; a new area replaces every merge it overlaps.
export function applyMerges(current, request, frozenRows, frozenCols) {
  const merges = readRanges(current, 'the merges');
  const wanted = readRanges(request?.merge, 'the ranges to merge').filter((r) => r.r1 !== r.r2 || r.c1 !== r.c2);
  if (!wanted.length) return 'Select more than one cell to merge.';
  for (let i = 0; i < wanted.length; i++)
    for (let j = i + 1; j < wanted.length; j++)
      if (overlaps(wanted[i], wanted[j])) return `The areas ${rangeText(wanted[i])} and ${rangeText(wanted[j])} overlap.`;
  const split = splitByFrozen(wanted, frozenRows, frozenCols);
  if (split) return `${rangeText(split)} would cross the edge of the frozen rows or columns. Unfreeze them first.`;
  const kept = merges.filter((m) => !wanted.some((w) => overlaps(m, w)));
  return [...kept, ...wanted];
}

// Why frozen panes of the given counts conflict with the merges, or null when they do not.
export function mergeProblem(merges, frozenRows, frozenCols) {
  if ((frozenRows !== undefined && frozenRows !== null && !Number.isInteger(frozenRows)) || frozenRows < 0) return 'Frozen rows must be a whole number, 0 or more.';
  if ((frozenCols !== undefined && frozenCols !== null && !Number.isInteger(frozenCols)) || frozenCols < 0) return 'Frozen columns must be a whole number, 0 or more.';
  const split = splitByFrozen(readRanges(merges, 'the merges'), frozenRows, frozenCols);
  return split ? `Freezing there would split the merged cells ${rangeText(split)}. Unmerge them or freeze a different number of rows or columns.` : null;
}
