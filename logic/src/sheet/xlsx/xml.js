// A small pull scanner over the UTF-8 bytes of an XML part, and the escapes of XML text.
//
// It knows just enough XML for the parts of a spreadsheet file: start, end and empty-element
// tags with attributes, text, CDATA sections, comments, processing instructions and a doctype
// (skipped; its entity declarations are never expanded). Names are compared on the bytes of
// their local part, so a prefixed element (<x:row>) reads like an unprefixed one. Nothing is
// decoded into text unless asked for. A scanner may see only the start of a part (not final):
// whatever runs past the end of its bytes then sets `cut` and reads as the end.
import { decodeUtf8 } from './utf8.js';

export const START = 1;
export const END = 2;
export const EOF = 0;

const LT = 60;
const GT = 62;
const SLASH = 47;
const BANG = 33;
const QUESTION = 63;
const COLON = 58;
const EQUALS = 61;
const QUOT = 34;
const APOS = 39;
const AMP = 38;

function isSpace(b) {
  return b === 32 || b === 10 || b === 13 || b === 9;
}

// The bytes of an ASCII name, for comparing names without making strings.
export function nameBytes(name) {
  const out = new Uint8Array(name.length);
  for (let i = 0; i < name.length; i++) out[i] = name.charCodeAt(i);
  return out;
}

function indexOfSeq(bytes, seq, from) {
  const first = seq[0];
  for (let p = bytes.indexOf(first, from); p >= 0; p = bytes.indexOf(first, p + 1)) {
    let k = 1;
    while (k < seq.length && bytes[p + k] === seq[k]) k++;
    if (k === seq.length) return p;
  }
  return -1;
}

function matchAt(bytes, seq, at) {
  for (let k = 0; k < seq.length; k++) if (bytes[at + k] !== seq[k]) return false;
  return true;
}

const COMMENT_END = nameBytes('-->');
const PI_END = nameBytes('?>');
const CDATA_START = nameBytes('<![CDATA[');
const CDATA_END = nameBytes(']]>');

export class XmlScanner {
  constructor(bytes, start = 0, final = true) {
    this.bytes = bytes;
    this.pos = start;
    this.final = final;
    this.cut = false;
    this.type = EOF;
    this.localStart = 0;
    this.nameEnd = 0;
    this.attrStart = 0;
    this.attrEnd = 0;
    this.empty = false; // an empty-element tag: <a/> (no END follows)
    this.valueStart = 0;
    this.valueEnd = 0;
    // Skip a byte order mark.
    if (start === 0 && bytes[start] === 0xef && bytes[start + 1] === 0xbb && bytes[start + 2] === 0xbf) this.pos += 3;
  }

  // The end of the bytes came before the end of what was being read.
  stop() {
    if (!this.final) this.cut = true;
    this.pos = this.bytes.length;
    return (this.type = EOF);
  }

  // Moves to the next start or end tag; answers its type (START, END or EOF).
  next() {
    const b = this.bytes;
    if (this.cut) return EOF;
    for (;;) {
      const lt = b.indexOf(LT, this.pos);
      if (lt < 0) return this.stop();
      const c = b[lt + 1];
      if (c === BANG) {
        let end;
        if (b[lt + 2] === 45 && b[lt + 3] === 45) {
          end = indexOfSeq(b, COMMENT_END, lt + 4);
          if (end >= 0) end += 3;
        } else if (b[lt + 2] === 91) {
          end = indexOfSeq(b, CDATA_END, lt + 9);
          if (end >= 0) end += 3;
        } else {
          end = skipDoctype(b, lt + 2);
        }
        if (end < 0) return this.stop();
        this.pos = end;
        continue;
      }
      if (c === QUESTION) {
        const end = indexOfSeq(b, PI_END, lt + 2);
        if (end < 0) return this.stop();
        this.pos = end + 2;
        continue;
      }
      if (c === SLASH) {
        let p = lt + 2;
        this.localStart = p;
        while (p < b.length && b[p] !== GT && !isSpace(b[p])) {
          if (b[p] === COLON) this.localStart = p + 1;
          p++;
        }
        this.nameEnd = p;
        const gt = b.indexOf(GT, p);
        if (gt < 0) return this.stop();
        this.pos = gt + 1;
        this.empty = false;
        return (this.type = END);
      }
      let p = lt + 1;
      this.localStart = p;
      while (p < b.length) {
        const d = b[p];
        if (d === GT || d === SLASH || isSpace(d)) break;
        if (d === COLON) this.localStart = p + 1;
        p++;
      }
      this.nameEnd = p;
      this.attrStart = p;
      // Find the tag's end; '>' may stand inside a quoted attribute value.
      let quote = 0;
      while (p < b.length) {
        const d = b[p];
        if (quote) {
          if (d === quote) quote = 0;
        } else if (d === QUOT || d === APOS) {
          quote = d;
        } else if (d === GT) {
          break;
        }
        p++;
      }
      if (p >= b.length) return this.stop();
      this.empty = p > this.attrStart && b[p - 1] === SLASH;
      this.attrEnd = this.empty ? p - 1 : p;
      this.pos = p + 1;
      return (this.type = START);
    }
  }

  // Whether the current tag's local name is the given name (from nameBytes).
  is(name) {
    const b = this.bytes;
    const s = this.localStart;
    if (this.nameEnd - s !== name.length) return false;
    for (let i = 0; i < name.length; i++) if (b[s + i] !== name[i]) return false;
    return true;
  }

  // The current tag's local name as text.
  localName() {
    return decodeUtf8(this.bytes, this.localStart, this.nameEnd);
  }

  // Finds an attribute of the current start tag by its local name (from nameBytes); on success
  // valueStart/valueEnd bound its raw value and the answer is true.
  find(name) {
    const b = this.bytes;
    let p = this.attrStart;
    const end = this.attrEnd;
    while (p < end) {
      while (p < end && isSpace(b[p])) p++;
      let local = p;
      const nameStart = p;
      while (p < end && b[p] !== EQUALS && !isSpace(b[p])) {
        if (b[p] === COLON) local = p + 1;
        p++;
      }
      const nameEnd = p;
      while (p < end && isSpace(b[p])) p++;
      if (b[p] !== EQUALS) {
        if (p === nameStart) p++;
        continue;
      }
      p++;
      while (p < end && isSpace(b[p])) p++;
      const q = b[p];
      if (q !== QUOT && q !== APOS) return false;
      const vs = p + 1;
      let ve = vs;
      while (ve < end && b[ve] !== q) ve++;
      p = ve + 1;
      if (nameEnd - local === name.length) {
        let k = 0;
        while (k < name.length && b[local + k] === name[k]) k++;
        if (k === name.length) {
          this.valueStart = vs;
          this.valueEnd = ve;
          return true;
        }
      }
    }
    return false;
  }

  // An attribute's value as text (entities decoded), or undefined when the tag lacks it.
  attr(name) {
    if (!this.find(name)) return undefined;
    return unescapeXml(decodeUtf8(this.bytes, this.valueStart, this.valueEnd));
  }

  // The character data of the current element up to its end tag (text and CDATA, including
  // that of any child elements), leaving the scanner after the end tag. '' for an empty tag.
  text() {
    if (this.empty) return '';
    const b = this.bytes;
    let depth = 0;
    let out = '';
    for (;;) {
      const lt = b.indexOf(LT, this.pos);
      const stop = lt < 0 ? b.length : lt;
      if (stop > this.pos) out += textOf(b, this.pos, stop);
      if (lt < 0) {
        this.stop();
        return out;
      }
      if (b[lt + 1] === BANG && matchAt(b, CDATA_START, lt)) {
        const end = indexOfSeq(b, CDATA_END, lt + 9);
        if (end < 0 && !this.final) {
          this.stop();
          return out;
        }
        out += decodeUtf8(b, lt + 9, end < 0 ? b.length : end);
        this.pos = end < 0 ? b.length : end + 3;
        continue;
      }
      this.pos = lt;
      const type = this.next();
      if (type === START && !this.empty) depth++;
      else if (type === END) {
        if (depth === 0) return out;
        depth--;
      } else if (type === EOF) return out;
    }
  }

  // For an element holding nothing but plain text (no markup, no entity), the common case of a
  // cell value: bounds that text with valueStart/valueEnd, moves after the end tag and answers
  // true. Otherwise answers false and moves nowhere; text() then reads the element.
  plainText() {
    if (this.empty) {
      this.valueStart = this.valueEnd = this.pos;
      return true;
    }
    const b = this.bytes;
    const lt = b.indexOf(LT, this.pos);
    if (lt < 0 || b[lt + 1] !== SLASH) return false;
    for (let p = this.pos; p < lt; p++) if (b[p] === AMP) return false;
    const gt = b.indexOf(GT, lt);
    if (gt < 0) return false;
    this.valueStart = this.pos;
    this.valueEnd = lt;
    this.pos = gt + 1;
    this.type = END;
    return true;
  }

  // Skips the rest of the current element (after its start tag), leaving the scanner after its
  // end tag.
  skip() {
    if (this.empty || this.type !== START) return;
    let depth = 0;
    for (;;) {
      const type = this.next();
      if (type === START && !this.empty) depth++;
      else if (type === END) {
        if (depth === 0) return;
        depth--;
      } else if (type === EOF) return;
    }
  }
}

function skipDoctype(b, p) {
  // <!DOCTYPE name [ internal subset ]>: the subset may hold '>' of its own.
  let quote = 0;
  let bracket = 0;
  for (; p < b.length; p++) {
    const d = b[p];
    if (quote) {
      if (d === quote) quote = 0;
    } else if (d === QUOT || d === APOS) quote = d;
    else if (d === 91) bracket++;
    else if (d === 93) bracket--;
    else if (d === GT && bracket <= 0) return p + 1;
  }
  return -1;
}

function textOf(b, start, end) {
  let s = decodeUtf8(b, start, end);
  if (s.indexOf('&') >= 0) s = unescapeXml(s);
  if (s.indexOf('\r') >= 0) s = s.replace(/\r\n?/g, '\n');
  return s;
}

const NAMED = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function fromCodePoint(cp) {
  return cp > 0 && cp <= 0x10ffff && !(cp >= 0xd800 && cp < 0xe000) ? String.fromCodePoint(cp) : '\ufffd';
}

// Replaces the five named entities and character references; anything else is kept as written.
export function unescapeXml(s) {
  if (s.indexOf('&') < 0) return s;
  return s.replace(/&(#x[0-9a-fA-F]{1,6}|#[0-9]{1,7}|lt|gt|amp|quot|apos);/g, (whole, ref) => {
    if (ref.charCodeAt(0) !== 35) return NAMED[ref];
    return fromCodePoint(ref.charCodeAt(1) === 120 ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10));
  });
}

// Spreadsheet text escapes: _xHHHH_ stands for the UTF-16 unit HHHH (characters XML cannot
// hold), and _x005F_ for an underscore that would otherwise start such an escape.
export function unescapeUnits(s) {
  if (s.indexOf('_x') < 0) return s;
  return s.replace(/_x([0-9a-fA-F]{4})_/g, (whole, hex) => String.fromCharCode(parseInt(hex, 16)));
}

// Markup text for element content or a double-quoted attribute value: &, <, > and " as
// entities; characters XML 1.0 cannot hold are left out.
export function escapeXml(s) {
  if (!/[&<>"\u0000-\u0008\u000b\u000c\u000e-\u001f\ud800-\udfff\ufffe\uffff]/.test(s)) return s;
  return s.replace(/[&<>"]|[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]|[\ud800-\udbff][\udc00-\udfff]|[\ud800-\udfff]/g, (c) => {
    switch (c) {
      case '&': return '&amp;';
      case '<': return '&lt;';
      case '>': return '&gt;';
      case '"': return '&quot;';
    }
    return c.length === 2 ? c : '';
  });
}

// Cell text: as escapeXml, but characters XML cannot hold (carriage returns too, which XML
// readers turn into line feeds) are kept as _xHHHH_, and an underscore that would read as such
// an escape becomes _x005F_.
export function escapeText(s) {
  if (!/[&<>"\u0000-\u0008\u000b-\u001f\ud800-\udfff\ufffe\uffff]|_x[0-9a-fA-F]{4}_/.test(s)) return s;
  return s.replace(
    /[&<>"]|_(?=x[0-9a-fA-F]{4}_)|[\u0000-\u0008\u000b-\u001f\ufffe\uffff]|[\ud800-\udbff][\udc00-\udfff]|[\ud800-\udfff]/g,
    (c) => {
      switch (c) {
        case '&': return '&amp;';
        case '<': return '&lt;';
        case '>': return '&gt;';
        case '"': return '&quot;';
        case '_': return '_x005F_';
      }
      if (c.length === 2) return c;
      return '_x' + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0') + '_';
    },
  );
}
