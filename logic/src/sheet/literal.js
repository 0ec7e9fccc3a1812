// Literal inputs: what a typed text that is not a formula means as a value.
import { err } from './values.js';

// The value of a cell input that does not start with "=", and the number format it implies
// (none when it implies none).
export function parseLiteral(input) {
  if (input === '') return { value: null };
  if (input.startsWith("'")) return { value: input.slice(1) };
  const n = Number(input);
  if (input.trim() !== '' && Number.isFinite(n)) return { value: n };
  if (/^(true|false)$/i.test(input)) return { value: input.toLowerCase() === 'true' };
  if (/^#/.test(input)) return { value: err(input.toUpperCase()) };
  return { value: input };
}
