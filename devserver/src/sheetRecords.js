// The shapes of the spreadsheet records that clients send and read back: cell formats, sheet
// metadata with its rules, and charts. A stored record must read back in every client, which
// refuses a whole reply for one member of the wrong type, so everything is checked on the way in.
//
// A shape is 'text', 'int', 'number', 'bool', or an object: {list: shape}, {map: shape, key: regex},
// {fields: {name: shape}, required: [names]}, {nullable: shape} (a list entry that may be null).
// `read` gives the checked value, keeping only the members a shape names; an optional member that
// is absent or null is left out.
import { ChatError } from './chat.js';

export const ROWS = 10_000;
export const COLS = 200;

class ShapeError extends Error {
  constructor(path, message) {
    super(message);
    this.path = path;
  }
}

const at = (path, key) => (path === '' ? String(key) : `${path}.${key}`);

function read(value, shape, path) {
  if (typeof shape === 'string') {
    const fits = {
      text: typeof value === 'string',
      int: Number.isSafeInteger(value),
      number: typeof value === 'number' && Number.isFinite(value),
      bool: typeof value === 'boolean',
    }[shape];
    if (!fits) throw new ShapeError(path, `${path} must be ${{ text: 'text', int: 'a whole number', number: 'a number', bool: 'true or false' }[shape]}.`);
    return value;
  }
  if (shape.nullable) return value === null ? null : read(value, shape.nullable, path);
  if (shape.list) {
    if (!Array.isArray(value)) throw new ShapeError(path, `${path} must be a list.`);
    return value.map((v, i) => read(v, shape.list, at(path, i)));
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new ShapeError(path, `${path} must be an object.`);
  const out = {};
  if (shape.map) {
    for (const [key, v] of Object.entries(value)) {
      if (!shape.key.test(key)) throw new ShapeError(at(path, key), `${at(path, key)} is not a valid key.`);
      out[key] = read(v, shape.map, at(path, key));
    }
    return out;
  }
  for (const [name, inner] of Object.entries(shape.fields)) {
    const v = value[name];
    if (v === undefined || v === null) {
      if (shape.required?.includes(name)) throw new ShapeError(at(path, name), `${at(path, name)} is required.`);
      continue;
    }
    out[name] = read(v, inner, at(path, name));
  }
  return out;
}

// The checked value, or a 400 naming the member at fault.
export function checked(value, shape, path) {
  try {
    return read(value, shape, path);
  } catch (error) {
    if (!(error instanceof ShapeError)) throw error;
    throw new ChatError(400, 'VALIDATION_ERROR', error.message, [{ path: error.path, message: error.message }]);
  }
}

const fields = (required, all) => ({ fields: all, required });
const INDEX = /^(0|[1-9]\d{0,4})$/;

export const RANGE = fields(['r1', 'c1', 'r2', 'c2'], { r1: 'int', c1: 'int', r2: 'int', c2: 'int' });

export const FORMAT = fields([], {
  bold: 'bool', italic: 'bool', underline: 'bool', strike: 'bool', font: 'text', size: 'int', color: 'text',
  align: 'text', valign: 'text', wrap: 'text', indent: 'int', type: 'text', decimals: 'int', currency: 'text',
  thousands: 'bool', fill: 'text',
  borders: { map: fields(['style', 'color'], { style: 'text', color: 'text' }), key: /^[trbl]$/ },
});

const CONDITION = fields(['op'], { op: 'text', a: 'text', b: 'text' });
export const FILTER = fields(['range', 'criteria'], {
  range: RANGE,
  criteria: { map: fields([], { hidden: { list: 'text' }, condition: CONDITION }), key: INDEX },
});
const VALIDATION = fields(['range', 'rule', 'reject'], {
  range: RANGE,
  rule: fields(['kind'], { kind: 'text', values: { list: 'text' }, source: 'text', op: 'text', a: 'number', b: 'number' }),
  reject: 'bool',
  message: 'text',
});
const CONDITIONAL = fields(['range', 'rule'], {
  range: RANGE,
  rule: fields(['kind'], {
    kind: 'text', op: 'text', a: 'text', b: 'text',
    style: fields([], {
      color: 'text', fill: 'text', bold: 'bool', italic: 'bool', underline: 'bool', strike: 'bool',
      bar: fields(['pct', 'color'], { pct: 'number', color: 'text' }),
    }),
    min: 'text', mid: 'text', max: 'text', color: 'text',
  }),
});

// The members of a metadata patch other than the name and the filter (which may be null).
export const META_PATCH = {
  colWidths: { map: 'int', key: INDEX },
  rowHeights: { map: 'int', key: INDEX },
  hiddenRows: { list: 'int' },
  hiddenCols: { list: 'int' },
  frozenRows: 'int',
  frozenCols: 'int',
  merges: { list: RANGE },
  validations: { list: VALIDATION },
  conditionalFormats: { list: CONDITIONAL },
};

// The chart members a client may set; id, workbookId and sheetId are fixed by the server.
export const CHART_FIELDS = {
  type: 'text', title: 'text', range: 'text', seriesIn: 'text', seriesNames: 'bool', categoryLabels: 'bool',
  legend: 'text', xAxisTitle: 'text', yAxisTitle: 'text', palette: 'text', seriesColors: { list: { nullable: 'text' } },
  dataLabels: 'bool', anchor: fields(['row', 'col'], { row: 'int', col: 'int' }), offsetX: 'int', offsetY: 'int',
  width: 'int', height: 'int',
};
