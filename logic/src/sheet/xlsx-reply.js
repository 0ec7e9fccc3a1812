// The sheets of a read .xlsx file packed for the host, which reads them straight from typed
// arrays instead of parsing one large JSON text. The reply is a list:
//   [layout, kinds, numbers, texts, ends, table]
// layout  Int32Array: the sheet count, then per sheet its name (a text index) and row count,
//         then that many row lengths.
// kinds   Uint8Array: per cell, row after row and sheet after sheet, one of KIND.
// numbers Float64Array: the value of each number cell, in cell order.
// texts   Int32Array: the text index of each text cell, in cell order.
// ends    Int32Array: where each text of the table ends (UTF-16 units); a text starts where the
//         one before it ends.
// table   the texts, each once, one after the other.
// A file that cannot be read answers [reason] instead.

export const KIND = Object.freeze({ empty: 0, number: 1, text: 2, false: 3, true: 4 });

export function packSheets(sheets) {
  let rowCount = 0;
  let cellCount = 0;
  let numberCount = 0;
  let textCount = 0;
  for (const { rows } of sheets) {
    rowCount += rows.length;
    for (const row of rows) {
      cellCount += row.length;
      for (let c = 0; c < row.length; c++) {
        const value = row[c];
        if (typeof value === 'string') textCount++;
        else if (typeof value === 'number' && Number.isFinite(value)) numberCount++;
      }
    }
  }

  const layout = new Int32Array(1 + 2 * sheets.length + rowCount);
  const kinds = new Uint8Array(cellCount);
  const numbers = new Float64Array(numberCount);
  const texts = new Int32Array(textCount);
  // A text met again (a shared string, a repeated label) is sent once.
  const index = new Map();
  const pieces = [];
  const textIndex = (text) => {
    let i = index.get(text);
    if (i === undefined) {
      i = pieces.length;
      index.set(text, i);
      pieces.push(text);
    }
    return i;
  };

  let l = 0;
  let k = 0;
  let n = 0;
  let t = 0;
  layout[l++] = sheets.length;
  for (const { name, rows } of sheets) {
    layout[l++] = textIndex(String(name));
    layout[l++] = rows.length;
    for (const row of rows) {
      layout[l++] = row.length;
      for (let c = 0; c < row.length; c++) {
        const value = row[c];
        if (typeof value === 'string') {
          kinds[k] = KIND.text;
          texts[t++] = textIndex(value);
        } else if (typeof value === 'number' && Number.isFinite(value)) {
          kinds[k] = KIND.number;
          numbers[n++] = value;
        } else if (value === true) {
          kinds[k] = KIND.true;
        } else if (value === false) {
          kinds[k] = KIND.false;
        }
        k++;
      }
    }
  }

  const ends = new Int32Array(pieces.length);
  let end = 0;
  for (let i = 0; i < pieces.length; i++) ends[i] = end += pieces[i].length;
  return [layout, kinds, numbers, texts, ends, pieces.join('')];
}

// The packed reply read back as { sheets } or { error }: the host's reading, for tests and tools.
export function unpackSheets(reply) {
  if (reply.length === 1) return { error: reply[0] };
  const [layout, kinds, numbers, texts, ends, table] = reply;
  const text = (i) => table.slice(i === 0 ? 0 : ends[i - 1], ends[i]);
  const sheets = [];
  let l = 1;
  let k = 0;
  let n = 0;
  let t = 0;
  for (let s = 0; s < layout[0]; s++) {
    const name = text(layout[l++]);
    const rows = [];
    for (let r = layout[l++]; r > 0; r--) {
      const row = [];
      for (let c = layout[l++]; c > 0; c--) {
        const kind = kinds[k++];
        row.push(kind === KIND.number ? numbers[n++] : kind === KIND.text ? text(texts[t++]) : kind === KIND.empty ? null : kind === KIND.true);
      }
      rows.push(row);
    }
    sheets.push({ name, rows });
  }
  return { sheets };
}
