// Formula text to a syntax tree. Tokens come from @borgar/fx; the grammar and precedence are
// the spreadsheet's: ":" binds tightest, then unary signs, "%", "^", "* /", "+ -", "&" and the
// comparisons.
import { tokenize } from '@borgar/fx';
import { err } from '../values.js';
import { parseRef, anchoredRef, columnIndex, ROWS, COLS } from './refs.js';

const BINARY = {
  '=': 1, '<>': 1, '<': 1, '>': 1, '<=': 1, '>=': 1,
  '&': 2,
  '+': 3, '-': 3,
  '*': 4, '/': 4,
  '^': 5,
};
const UNARY_PREC = 7;
// Deepest nesting of parentheses, function calls and signs a formula may have. Far beyond what
// anyone writes (other spreadsheet programs stop at 64 levels of functions), and low enough that
// evaluating the tree stays well within the smallest script stack: a deeper formula does not
// parse and shows #NAME?.
export const MAX_NESTING = 256;

class FormulaSyntaxError extends Error {}

function fail(message) {
  throw new FormulaSyntaxError(message);
}

// Parses a formula (with or without its leading "=") written in the cell at (row, col). Answers
// { ast, refs, calls } where refs lists every reference node (anchored to the cell, see
// anchoredRef) and calls every function name used; a formula that does not parse answers
// { error } instead. With a `shapes` map, formulas that differ only in where they sit (filled
// down or across) share one answer.
export function parseFormula(text, row = 0, col = 0, shapes = null) {
  // A quick look first: the text with plain cell references made relative finds a known shape
  // without tokenizing.
  const quick = shapes ? quickKey(text, row, col) : null;
  if (quick !== null) {
    const known = shapes.get(quick);
    if (known) return known;
  }
  const parsed = parseText(text, row, col, shapes);
  if (quick !== null) shapes.set(quick, parsed);
  return parsed;
}

// Texts in quotes, or a cell reference within the sheet's bounds that no letter, digit, dot or
// underscore touches on the left and no name character, "(" , "!" or "[" on the right.
const QUICK = /'(?:[^']|'')*'|"(?:[^"]|"")*"|(^|[^A-Za-z0-9_.$])(\$?)([A-Za-z]{1,3})(\$?)([1-9]\d{0,4})(?![A-Za-z0-9_(.!\[])/g;

function quickKey(text, row, col) {
  return '\u0003' + text.replace(QUICK, (m, before, ac, letters, ar, digits) => {
    if (letters === undefined) return m;
    const c = columnIndex(letters);
    const r = Number(digits) - 1;
    if (c >= COLS || r >= ROWS) return m;
    return `${before}\u0001${ac ? '$' + c : '~' + (c - col)}\u0001${ar ? '$' + r : '~' + (r - row)}\u0001`;
  });
}

function parseText(text, row, col, shapes) {
  let tokens;
  try {
    tokens = tokenize(text.startsWith('=') ? text : '=' + text);
  } catch (e) {
    return { error: String(e && e.message) };
  }
  const list = [];
  for (const t of tokens) if (t.type !== 'whitespace' && t.type !== 'fx_prefix') list.push(t);
  let key;
  if (shapes) {
    key = shapeKey(list, row, col);
    const known = shapes.get(key);
    if (known) return known;
  }
  const parsed = parseTokens(list, row, col);
  if (shapes) {
    if (shapes.size >= 50000) shapes.clear();
    shapes.set(key, parsed);
  }
  return parsed;
}

// The formula's tokens with every reference written relative to the cell.
function shapeKey(list, row, col) {
  let key = '';
  for (const t of list) {
    if (t.type === 'range' || t.type === 'range_beam') {
      const ref = parseRef(t.value);
      if (ref) {
        const a = anchoredRef(ref, row, col);
        key += `\u0001${ref.prefix}${ref.kind}${a.one ? 1 : 2}${a.ar1 ? '$' : '~'}${a.r1}${a.ac1 ? '$' : '~'}${a.c1}${a.ar2 ? '$' : '~'}${a.r2}${a.ac2 ? '$' : '~'}${a.c2}`;
        continue;
      }
    }
    key += `\u0001${t.type}\u0002${t.value}`;
  }
  return key;
}

const isOp = (t, v) => t && t.type === 'operator' && t.value === v;

function parseTokens(list, row, col) {
  const parser = new Parser(list, row, col);
  try {
    if (list.length === 0) fail('empty formula');
    for (const t of list) if (t.type === 'unknown') fail(`unknown ${t.value}`);
    const ast = parser.expression(0);
    if (parser.pos < list.length) fail(`unexpected ${list[parser.pos].value}`);
    return { ast, refs: parser.refs, calls: parser.calls };
  } catch (e) {
    // A syntax error, or nesting too deep for the stack.
    return { error: e instanceof FormulaSyntaxError ? e.message : 'too deep' };
  }
}

// Recursive descent over the tokens from `pos`, collecting the reference nodes and function
// names met on the way.
class Parser {
  constructor(list, row, col) {
    this.list = list;
    this.row = row;
    this.col = col;
    this.pos = 0;
    this.nesting = 0;
    this.refs = [];
    this.calls = [];
  }

  peek() {
    return this.list[this.pos];
  }

  refNode(text) {
    const ref = parseRef(text);
    if (!ref) return { t: 'e', v: err('#REF!') };
    const node = anchoredRef(ref, this.row, this.col);
    this.refs.push(node);
    return node;
  }

  // One operand: a constant, a reference or name, a function call, or what an operator opens.
  primary() {
    const t = this.list[this.pos++];
    if (!t) fail('unexpected end');
    switch (t.type) {
      case 'number': {
        const v = Number(t.value);
        if (!Number.isFinite(v)) fail('bad number');
        return { t: 'n', v };
      }
      case 'string': {
        const s = t.value;
        if (s.length < 2 || !s.endsWith('"')) fail('unterminated text');
        return { t: 's', v: s.slice(1, -1).replace(/""/g, '"') };
      }
      case 'bool':
        return { t: 'b', v: t.value.toUpperCase() === 'TRUE' };
      case 'error':
        return { t: 'e', v: err(t.value.toUpperCase()) };
      case 'range':
      case 'range_beam':
        return this.refNode(t.value);
      case 'context':
        return this.goneRef();
      case 'range_named':
        return { t: 'name', v: t.value };
      case 'func':
        return this.call(t.value);
      case 'operator':
        return this.opened(t.value);
      default:
        return fail(`unexpected ${t.value}`);
    }
  }

  // Sheet1!#REF! and the like: a reference that is already gone.
  goneRef() {
    if (isOp(this.peek(), '!')) this.pos++;
    const e = this.list[this.pos++];
    if (!e || e.type !== 'error') fail('bad reference');
    return { t: 'e', v: err(e.value.toUpperCase()) };
  }

  // A function call after its name: the arguments in parentheses, any of them left empty.
  call(text) {
    if (!isOp(this.peek(), '(')) fail('expected (');
    this.pos++;
    const name = text.toUpperCase().replace(/^_XLFN\.|^_XLWS\./, '');
    this.calls.push(name);
    const args = [];
    if (isOp(this.peek(), ')')) {
      this.pos++;
    } else {
      for (;;) {
        const n = this.peek();
        if (isOp(n, ',') || isOp(n, ')')) args.push({ t: 'empty' });
        else args.push(this.expression(0));
        const sep = this.list[this.pos++];
        if (isOp(sep, ')')) break;
        if (!isOp(sep, ',')) fail('expected , or )');
      }
    }
    return { t: 'call', name, args };
  }

  // What an operator opens an operand with: parentheses, a sign, "@" or an array constant.
  opened(op) {
    if (op === '(') {
      const inner = this.expression(0);
      if (!isOp(this.list[this.pos++], ')')) fail('expected )');
      return { t: 'paren', a: inner };
    }
    if (op === '-' || op === '+') {
      const a = this.expression(UNARY_PREC);
      return op === '-' ? { t: 'neg', a } : { t: 'pos', a };
    }
    if (op === '@') return { t: 'at', a: this.expression(UNARY_PREC) };
    if (op === '{') return this.arrayLiteral();
    return fail(`unexpected ${op}`);
  }

  arrayLiteral() {
    const list = this.list;
    const rows = [[]];
    for (;;) {
      let sign = 1;
      let t = list[this.pos++];
      while (t && t.type === 'operator' && (t.value === '-' || t.value === '+')) {
        if (t.value === '-') sign = -sign;
        t = list[this.pos++];
      }
      if (!t) fail('unterminated array');
      let v;
      if (t.type === 'number') v = sign * Number(t.value);
      else if (t.type === 'string') v = t.value.slice(1, -1).replace(/""/g, '"');
      else if (t.type === 'bool') v = t.value.toUpperCase() === 'TRUE';
      else if (t.type === 'error') v = err(t.value.toUpperCase());
      else fail('bad array item');
      rows[rows.length - 1].push(v);
      const sep = list[this.pos++];
      if (isOp(sep, '}')) break;
      if (isOp(sep, ';')) rows.push([]);
      else if (!isOp(sep, ',')) fail('bad array');
    }
    const w = rows[0].length;
    if (rows.some((r) => r.length !== w)) fail('ragged array');
    return { t: 'arr', v: rows };
  }

  // A primary with the range operator and postfix percent applied.
  postfix() {
    let node = this.primary();
    const outer = this.nesting;
    for (;;) {
      const t = this.peek();
      if (isOp(t, ':')) {
        this.pos++;
        if (++this.nesting > MAX_NESTING) fail('nested too deeply');
        const b = this.primary();
        node = { t: 'range', a: node, b };
      } else {
        this.nesting = outer;
        return node;
      }
    }
  }

  expression(minPrec) {
    const outer = this.nesting;
    if (++this.nesting > MAX_NESTING) fail('nested too deeply');
    const node = this.operand(minPrec);
    this.nesting = outer;
    return node;
  }

  operand(minPrec) {
    let left = minPrec >= UNARY_PREC ? this.postfix() : null;
    if (left === null) {
      const t = this.peek();
      left = t && t.type === 'operator' && (t.value === '-' || t.value === '+') ? this.primary() : this.postfix();
    }
    for (;;) {
      const t = this.peek();
      if (!t || t.type !== 'operator') return left;
      if (t.value === '%') {
        if (minPrec > 6) return left;
        // Each % wraps what stands before it: a nesting level of its own.
        if (++this.nesting > MAX_NESTING) fail('nested too deeply');
        this.pos++;
        left = { t: 'pct', a: left };
        continue;
      }
      const prec = BINARY[t.value];
      if (prec === undefined || prec < minPrec) return left;
      this.pos++;
      const right = this.expression(prec + 1);
      left = { t: 'op', op: t.value, a: left, b: right };
    }
  }
}
