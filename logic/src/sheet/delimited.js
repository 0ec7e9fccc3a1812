// Delimited text (comma- or tab-separated): fields in double quotes may hold the delimiter,
// line breaks and doubled quotes; records end with CRLF, LF or CR.

function delimiterOf(d) {
  if (d === undefined || d === null || d === '') return ',';
  if (typeof d !== 'string') throw new TypeError('the delimiter must be a text');
  if (d.includes('"') || /[\r\n]/.test(d)) throw new TypeError('the delimiter cannot be a quote or a line break');
  return d;
}

// Rows of fields. A line break at the very end ends the last row and adds no empty one.
export function parseDelimited(text, delimiter) {
  if (typeof text !== 'string') throw new TypeError('the text must be a text');
  const d = delimiterOf(delimiter);
  const rows = [];
  let row = [];
  let field = '';
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  const n = text.length;
  if (i >= n) return rows;
  let quoted = false;
  let fieldStart = true;
  while (i < n) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"') {
        if (text[i + 1] === '"') {
          field += '"';
          i += 2;
        } else {
          quoted = false;
          i += 1;
        }
      } else {
        // Take the run up to the next quote at once.
        const q = text.indexOf('"', i);
        const end = q < 0 ? n : q;
        field += text.slice(i, end);
        i = end;
      }
      continue;
    }
    if (ch === '"' && fieldStart) {
      quoted = true;
      fieldStart = false;
      i += 1;
    } else if (text.startsWith(d, i)) {
      row.push(field);
      field = '';
      fieldStart = true;
      i += d.length;
    } else if (ch === '\r' || ch === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      fieldStart = true;
      i += ch === '\r' && text[i + 1] === '\n' ? 2 : 1;
    } else {
      field += ch;
      fieldStart = false;
      i += 1;
    }
  }
  const last = text[n - 1];
  if (!(last === '\n' || last === '\r') || quoted) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

// The rows as delimited text, lines joined by LF; fields holding the delimiter, a quote or a
// line break are quoted, and a row of one empty field is written as "" so that it reads back.
export function stringifyDelimited(rows, delimiter) {
  if (!Array.isArray(rows) || !rows.every((r) => Array.isArray(r))) throw new TypeError('the rows must be a list of lists');
  const d = delimiterOf(delimiter);
  const quote = (f) => {
    const s = f === null || f === undefined ? '' : String(f);
    return s.includes(d) || /["\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
  };
  return rows.map((r) => (r.length === 1 && (r[0] === '' || r[0] === null || r[0] === undefined) ? '""' : r.map(quote).join(d))).join('\n');
}
