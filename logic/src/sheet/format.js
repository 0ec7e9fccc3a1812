// Display text of a value under a cell format.
import { isError } from './values.js';

export function displayText(value, format) {
  void format;
  if (value === null || value === undefined) return '';
  if (isError(value)) return value.error;
  if (typeof value === 'boolean') return value ? 'TRUE' : 'FALSE';
  return String(value);
}
