// Wildcard patterns of the criteria, lookup and search functions: "*" any run of characters, "?"
// any one character, "~" takes the next character literally; letters match regardless of case.
//
// Matching works on the pattern's pieces between stars: the first piece must sit at the start,
// the last at the end (for a whole-text match) and each one between at its earliest place after
// the one before; taking the earliest place never loses a match. That bounds the work by the
// text's length times the pattern's, where a backtracking regular expression of the same pattern
// (a*a*a*…b) takes time exponential in the number of stars.

// One UTF-16 unit per unit, so that positions stay those of the original text.
function fold(s) {
  let out = '';
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    const low = ch.toLowerCase();
    out += low.length === 1 ? low : ch;
  }
  return out;
}

// The pattern as its pieces between stars; each piece a list of characters, null for "?".
function pieces(pattern) {
  const list = [[]];
  for (let i = 0; i < pattern.length; i++) {
    let ch = pattern[i];
    if (ch === '*') {
      list.push([]);
      continue;
    }
    if (ch === '~' && i + 1 < pattern.length) ch = pattern[++i];
    else if (ch === '?') ch = null;
    list[list.length - 1].push(ch === null ? null : fold(ch));
  }
  return list;
}

function fitsAt(piece, text, at) {
  if (at < 0 || at + piece.length > text.length) return false;
  for (let k = 0; k < piece.length; k++) if (piece[k] !== null && piece[k] !== text[at + k]) return false;
  return true;
}

function earliest(piece, text, from, to) {
  for (let at = from; at + piece.length <= to; at++) if (fitsAt(piece, text, at)) return at;
  return -1;
}

// Whether the middle pieces fit one after another between `from` and `to`.
function middlesFit(list, text, from, to) {
  let p = from;
  for (let k = 1; k < list.length - 1; k++) {
    const at = earliest(list[k], text, p, to);
    if (at < 0) return false;
    p = at + list[k].length;
  }
  return true;
}

// A test of whole texts against the pattern.
export function wildcardMatcher(pattern) {
  const list = pieces(pattern);
  const first = list[0];
  const last = list[list.length - 1];
  return (value) => {
    const text = fold(value);
    if (list.length === 1) return text.length === first.length && fitsAt(first, text, 0);
    if (first.length + last.length > text.length) return false;
    if (!fitsAt(first, text, 0) || !fitsAt(last, text, text.length - last.length)) return false;
    return middlesFit(list, text, first.length, text.length - last.length);
  };
}

// The first position at or after `from` where a part of `value` matches the pattern, or -1.
export function wildcardSearch(pattern, value, from = 0) {
  const list = pieces(pattern);
  const text = fold(value);
  const first = list[0];
  const start = earliest(first, text, from, text.length);
  if (start < 0) return -1;
  // The rest only gets harder to fit from a later start, so the earliest start decides.
  let p = start + first.length;
  for (let k = 1; k < list.length; k++) {
    const at = earliest(list[k], text, p, text.length);
    if (at < 0) return -1;
    p = at + list[k].length;
  }
  return start;
}
