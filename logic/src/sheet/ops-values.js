// Engine operations of this module, by name: literals and formats, rules and lists, filters,
// sorting, charts, fill series, merges and delimited text.
import { isError, valueJSON } from './values.js';
import { parseLiteral } from './literal.js';
import { normalizeFormat, effectiveFormat } from './format.js';
import { validationPasses } from './rules.js';
import { listOptions } from './lists.js';
import { filterHidden, filterValues } from './filter.js';
import { sortOrder } from './sort.js';
import { chartData, chartDataParts, chartGuess, chartTicks } from './chart.js';
import { fillSeries } from './fill.js';
import { applyMerges, mergeProblem } from './merges.js';
import { parseDelimited, stringifyDelimited } from './delimited.js';
import { requireBook, requireSheet } from './sheet-data.js';
import { shiftFormula } from './formula/shift.js';
import { strFromU8 } from 'fflate';

function text(input, what) {
  if (typeof input !== 'string') throw new TypeError(`${what} must be a text`);
  return input;
}

// How an input shows under a format: "text", "number", "currency", "accounting", "percent",
// "scientific", "date", "time", "datetime", "boolean", "error", "formula" or "empty".
function displayType(input, format) {
  const s = text(input, 'the input');
  const f = format && typeof format === 'object' ? format : undefined;
  if (f?.type === 'text') return 'text';
  if (s.length >= 2 && s.startsWith('=')) return f?.type ?? 'formula';
  const { value, format: implied } = parseLiteral(s);
  if (value === null) return f?.type ?? 'empty';
  if (typeof value === 'string') return 'text';
  if (typeof value === 'boolean') return 'boolean';
  if (typeof value !== 'number') return 'error';
  return effectiveFormat(f, implied)?.type ?? 'number';
}

// Formulas of filled cells move through the formula engine's own shifting.
function shiftFormulas(list) {
  return list.map(([input, dr, dc]) => shiftFormula(input, dr, dc));
}

function sheetOf(sheetId) {
  const book = requireBook();
  return [book, requireSheet(book, sheetId)];
}

export const operations = {
  // An error literal answers as an object, not a text, so that a text-formatted cell keeps such
  // an input as text (the store protects inputs whose literal is not a text).
  sheetLiteral: (input) => {
    const value = parseLiteral(text(input, 'the input')).value;
    return isError(value) ? { error: value.error } : valueJSON(value);
  },
  sheetDisplayFormat: (input, format) => ({ type: displayType(input, format) }),
  sheetNormalizeFormats: (formats) => {
    if (!Array.isArray(formats)) throw new TypeError('the formats must be a list');
    return formats.map(normalizeFormat);
  },
  sheetValidationPassesValue: (rule, value, options) => validationPasses(rule, value, options),
  'book.lists': (sheetId, validations) => {
    const [book, sid] = sheetOf(sheetId);
    if (!Array.isArray(validations)) throw new TypeError('the validations must be a list');
    return validations.map((v) => listOptions(book, sid, v));
  },
  'book.filterHidden': (sheetId, filter) => filterHidden(...sheetOf(sheetId), filter),
  'book.filterValues': (sheetId, filter, col) => filterValues(...sheetOf(sheetId), filter, col),
  'book.sortOrder': (sheetId, rows, keys) => sortOrder(...sheetOf(sheetId), rows, keys),
  'book.chartData': (sheetId, chart) => chartData(...sheetOf(sheetId), chart),
  'book.chartGuess': (sheetId, selection) => chartGuess(...sheetOf(sheetId), selection),
  sheetChartTicks: (min, max, count) => chartTicks(min, max, count),
  sheetFillSeries: (inputs, count, options) => fillSeries(inputs, count, options, shiftFormulas),
  sheetApplyMerges: (current, request, frozenRows, frozenCols) => applyMerges(current, request, frozenRows, frozenCols),
  sheetMergeProblem: (merges, frozenRows, frozenCols) => mergeProblem(merges, frozenRows, frozenCols),
  sheetParseDelimited: (textIn, delimiter) => parseDelimited(textIn, delimiter),
  sheetStringifyDelimited: (rows, delimiter) => stringifyDelimited(rows, delimiter),
};

// On bytes: the arguments as the UTF-8 JSON text of a list.
export const byteOperations = {
  'book.chartData': (bytes) => {
    const [sheetId, chart] = JSON.parse(strFromU8(bytes));
    return chartDataParts(...sheetOf(sheetId), chart);
  },
};
