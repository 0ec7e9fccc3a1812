// Cell values as the workbook engine holds them: a number, a string, a boolean, null for an
// empty cell, or an error value made by err(). Error values are shared frozen objects, so two
// errors of one kind compare equal with ===.

const errors = new Map();

export const ERROR_CODES = ['#NULL!', '#DIV/0!', '#VALUE!', '#REF!', '#NAME?', '#NUM!', '#N/A', '#CIRC!', '#SPILL!'];

export function err(code) {
  let value = errors.get(code);
  if (!value) {
    value = Object.freeze({ error: code });
    errors.set(code, value);
  }
  return value;
}

export function isError(value) {
  return value !== null && typeof value === 'object' && typeof value.error === 'string';
}

// The JSON form of a value ("book.read"): errors as their code text.
export function valueJSON(value) {
  return isError(value) ? value.error : value;
}
