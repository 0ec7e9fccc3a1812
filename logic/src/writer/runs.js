// Runs and blocks of a text document: checking what the host sends, joining runs, the plain text
// of a block and counting words.

const blockTypes = new Set(['paragraph', 'heading', 'bullet', 'numbered', 'quote', 'code', 'divider', 'image']);

export function checkRuns(runs) {
  if (!Array.isArray(runs)) throw new Error('runs must be a list');
  return runs.map((run, i) => {
    if (run === null || typeof run !== 'object') throw new Error(`run ${i} must be an object`);
    if (typeof run.text !== 'string') throw new Error(`run ${i}: text must be a string`);
    const marks = run.marks ?? [];
    if (!Array.isArray(marks) || marks.some((m) => typeof m !== 'string')) {
      throw new Error(`run ${i}: marks must be a list of strings`);
    }
    const href = run.href ?? null;
    if (href !== null && typeof href !== 'string') throw new Error(`run ${i}: href must be a string`);
    return { text: run.text, marks: [...marks], href };
  });
}

export function checkBlocks(blocks) {
  if (!Array.isArray(blocks)) throw new Error('blocks must be a list');
  for (const [i, block] of blocks.entries()) {
    if (block === null || typeof block !== 'object') throw new Error(`block ${i} must be an object`);
    if (typeof block.id !== 'string' || typeof block.type !== 'string') {
      throw new Error(`block ${i}: id and type must be strings`);
    }
  }
  return blocks;
}

export const isKnownBlockType = (type) => blockTypes.has(type);

const sameMarks = (a, b) => a.length === b.length && a.every((mark, i) => mark === b[i]);

// The same text in the same order with no empty run; neighbours with the same marks (in the same
// order) and the same link are joined. Marks the client does not know pass through unchanged.
export function normalizeRuns(runs) {
  const joined = [];
  for (const run of checkRuns(runs)) {
    if (run.text === '') continue;
    const last = joined[joined.length - 1];
    if (last && last.href === run.href && sameMarks(last.marks, run.marks)) last.text += run.text;
    else joined.push(run);
  }
  return joined;
}

// The runs' texts joined; a code block's own text when it has no runs.
export function blockText(block) {
  if (Array.isArray(block.runs)) return block.runs.map((run) => (typeof run?.text === 'string' ? run.text : '')).join('');
  if (block.type === 'code' && typeof block.text === 'string') return block.text;
  return '';
}

// Ideographs and kana count one word each, as there are no spaces between such words; other
// words are letters, marks and digits, joined by an apostrophe, hyphen or dot inside them.
const wordPattern =
  /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]|(?:(?![\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}])[\p{L}\p{N}\p{M}_])+(?:['’.\-](?:(?![\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}])[\p{L}\p{N}\p{M}_])+)*/gu;

export function countText(text) {
  return (text.match(wordPattern) ?? []).length;
}

// The words of every block's text, code included; dividers and images have none.
export function countWords(blocks) {
  let words = 0;
  for (const block of checkBlocks(blocks)) words += countText(blockText(block));
  return words;
}
