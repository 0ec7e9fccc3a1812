// A text document as Markdown and as plain text, for export and copying. Both start with the
// title (when there is one); list items of one list stand on consecutive lines, every other
// block is a paragraph of its own.
import { blockText, checkBlocks, checkRuns } from './runs.js';

const isListItem = (block) => block.type === 'bullet' || block.type === 'numbered';
const sameList = (a, b) => isListItem(a) && a.type === b.type;

function headingLevel(block) {
  const level = Number.isInteger(block.level) ? block.level : 1;
  return Math.min(Math.max(level, 1), 6);
}

// Joins the blocks' texts: a line break between items of one list, a blank line elsewhere.
function joinBlocks(blocks, write) {
  let out = '';
  let previous = null;
  let number = 0;
  for (const block of blocks) {
    number = block.type === 'numbered' ? number + 1 : 0;
    const text = write(block, number);
    if (previous !== null) out += sameList(previous, block) ? '\n' : '\n\n';
    out += text;
    previous = block;
  }
  return out;
}

// The title on one line, trimmed.
function titleLine(title) {
  if (typeof title !== 'string') throw new Error('title must be a string');
  return title.trim().replace(/\s+/g, ' ');
}

function withTitle(heading, body) {
  if (heading === '') return body === '' ? '' : `${body}\n`;
  return body === '' ? `${heading}\n` : `${heading}\n\n${body}\n`;
}

// ---- Markdown ----

// Characters that would otherwise start emphasis, links, code, HTML or escapes.
const escapeInline = (text) => text.replace(/[\\`*_[\]~<>|]/g, '\\$&');

// Characters that would make a line a heading, quote, list item or rule.
function escapeLineStart(line) {
  return line
    .replace(/^(\s*)([#>+=-])/, '$1\\$2')
    .replace(/^(\s*\d+)([.)])/, '$1\\$2');
}

const markOrder = [
  ['bold', '**', '**'],
  ['italic', '*', '*'],
  ['strike', '~~', '~~'],
  ['underline', '<u>', '</u>'],
];

// A link's target inside ( ): spaces and parentheses would end it.
const linkTarget = (href) => href.replace(/[\s()<>]/g, (c) => encodeURIComponent(c));

function inlineMarkdown(runs) {
  let out = '';
  for (const run of checkRuns(runs ?? [])) {
    if (run.text === '') continue;
    // Emphasis does not work against white space, so the run's outer spaces stay outside it.
    const [, lead, core, trail] = /^(\s*)([\s\S]*?)(\s*)$/.exec(run.text);
    let text = escapeInline(core);
    if (core !== '') {
      for (const [mark, open, close] of markOrder) {
        if (run.marks.includes(mark)) text = `${open}${text}${close}`;
      }
      if (run.href !== null) text = `[${text}](${linkTarget(run.href)})`;
    }
    out += lead + text + trail;
  }
  // A line break inside a block is a hard break.
  return out.split('\n').map(escapeLineStart).join('\\\n');
}

function fenced(text) {
  const longest = Math.max(2, ...(text.match(/`+/g) ?? []).map((ticks) => ticks.length));
  const fence = '`'.repeat(longest + 1);
  return `${fence}\n${text}\n${fence}`;
}

const prefixLines = (text, prefix) => text.split('\n').map((line) => prefix + line).join('\n');

function blockMarkdown(block, number) {
  const text = () => (Array.isArray(block.runs) ? inlineMarkdown(block.runs) : escapeLineStart(escapeInline(blockText(block))));
  switch (block.type) {
    case 'heading':
      return `${'#'.repeat(headingLevel(block))} ${text().replace(/\\\n/g, ' ')}`;
    case 'bullet':
      return `- ${prefixLines(text(), '  ').slice(2)}`;
    case 'numbered':
      return `${number}. ${prefixLines(text(), ' '.repeat(`${number}. `.length)).slice(`${number}. `.length)}`;
    case 'quote':
      return prefixLines(text(), '> ');
    case 'code':
      return fenced(blockText(block));
    case 'divider':
      return '---';
    case 'image': {
      const alt = typeof block.alt === 'string' ? escapeInline(block.alt.replace(/\s+/g, ' ')) : '';
      const id = typeof block.imageId === 'string' ? linkTarget(block.imageId) : '';
      return `![${alt}](images/${id})`;
    }
    default:
      return text();
  }
}

export function writerToMarkdown(title, blocks) {
  const line = titleLine(title);
  return withTitle(line === '' ? '' : `# ${escapeInline(line)}`, joinBlocks(checkBlocks(blocks), blockMarkdown));
}

// ---- Plain text ----

function blockPlain(block, number) {
  const text = blockText(block);
  switch (block.type) {
    case 'bullet':
      return `• ${prefixLines(text, '  ').slice(2)}`;
    case 'numbered':
      return `${number}. ${prefixLines(text, ' '.repeat(`${number}. `.length)).slice(`${number}. `.length)}`;
    case 'quote':
      return prefixLines(text, '> ');
    case 'code':
      return prefixLines(text, '    ');
    case 'divider':
      return '* * *';
    case 'image':
      return typeof block.alt === 'string' && block.alt.trim() !== '' ? `[Image: ${block.alt.trim()}]` : '[Image]';
    default:
      return text;
  }
}

export function writerToText(title, blocks) {
  return withTitle(titleLine(title), joinBlocks(checkBlocks(blocks), blockPlain));
}
