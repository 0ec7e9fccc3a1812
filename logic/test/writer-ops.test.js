import { test } from 'node:test';
import assert from 'node:assert/strict';
import { call } from '../src/index.js';

const run = (name, ...args) => JSON.parse(call(name, JSON.stringify(args)));
const r = (text, marks = [], href = null) => ({ text, marks, href });
const para = (id, ...runs) => ({ id, type: 'paragraph', runs });

test('normalizeRuns joins like neighbours, drops empty runs and keeps text, order and unknown marks', () => {
  const cases = [
    [[], []],
    [[r(''), r('')], []],
    [[r('a', ['bold']), r(''), r('b', ['bold'])], [r('ab', ['bold'])]],
    [[r('a', ['bold']), r('b', ['italic'])], [r('a', ['bold']), r('b', ['italic'])]],
    [[r('a', [], 'https://x'), r('b', [], 'https://y')], [r('a', [], 'https://x'), r('b', [], 'https://y')]],
    [[r('a', ['highlight']), r('b', ['highlight'])], [r('ab', ['highlight'])]],
    [[{ text: 'a' }, { text: 'b', marks: null, href: null }], [r('ab')]],
  ];
  for (const [runs, want] of cases) assert.deepEqual(run('normalizeRuns', runs), want, JSON.stringify(runs));
});

test('normalizeRuns refuses what is not a list of runs', () => {
  assert.throws(() => call('normalizeRuns', JSON.stringify([null])), /runs/);
  assert.throws(() => call('normalizeRuns', JSON.stringify([[{ text: 1 }]])), /text/);
  assert.throws(() => call('normalizeRuns', JSON.stringify([[{ text: 'a', marks: 'bold' }]])), /marks/);
});

test('countWords counts the words of text blocks and code, not of dividers or images', () => {
  const cases = [
    [[], 0],
    [[para('a', r('Hello, '), r('world', ['bold']))], 2],
    [[para('a', r('don’t stop-gap e.g. 3.14 — end'))], 5],
    [[para('a', r('日本語のテキスト'))], 8],
    [[{ id: 'c', type: 'code', text: 'let x = 1' }, { id: 'd', type: 'divider' }], 3],
    [[{ id: 'i', type: 'image', imageId: 'p', alt: 'two words' }], 0],
    [[{ id: 'h', type: 'heading', level: 5, runs: [r('Deep title')] }], 2],
  ];
  for (const [blocks, want] of cases) assert.equal(run('countWords', blocks), want, JSON.stringify(blocks));
});

const sample = [
  { id: 'h1', type: 'heading', level: 1, runs: [r('Intro')] },
  { id: 'h4', type: 'heading', level: 4, runs: [r('Deep')] },
  para('p', r('Plain '), r('bold', ['bold']), r(' and '), r('link', ['italic'], 'https://example.org/a b'), r(' *x*')),
  { id: 'n1', type: 'numbered', runs: [r('one')] },
  { id: 'n2', type: 'numbered', runs: [r('two')] },
  { id: 'b1', type: 'bullet', runs: [r('dot')] },
  { id: 'q', type: 'quote', runs: [r('said\nthis')] },
  { id: 'c', type: 'code', text: 'a ``` b' },
  { id: 'd', type: 'divider' },
  { id: 'i', type: 'image', imageId: 'img7', alt: 'A cat' },
  { id: 'i2', type: 'image', imageId: 'img8', alt: '' },
  { id: 'u', type: 'callout', runs: [r('# not a heading')] },
];

test('writerToMarkdown writes every block type', () => {
  const want = [
    '# Report',
    '',
    '# Intro',
    '',
    '#### Deep',
    '',
    'Plain **bold** and [*link*](https://example.org/a%20b) \\*x\\*',
    '',
    '1. one',
    '2. two',
    '',
    '- dot',
    '',
    '> said\\',
    '> this',
    '',
    '````',
    'a ``` b',
    '````',
    '',
    '---',
    '',
    '![A cat](images/img7)',
    '',
    '![](images/img8)',
    '',
    '\\# not a heading',
    '',
  ].join('\n');
  assert.equal(run('writerToMarkdown', ' Report ', sample), want);
});

test('writerToText writes every block type as readable text', () => {
  const want = [
    'Report',
    '',
    'Intro',
    '',
    'Deep',
    '',
    'Plain bold and link *x*',
    '',
    '1. one',
    '2. two',
    '',
    '• dot',
    '',
    '> said',
    '> this',
    '',
    '    a ``` b',
    '',
    '* * *',
    '',
    '[Image: A cat]',
    '',
    '[Image]',
    '',
    '# not a heading',
    '',
  ].join('\n');
  assert.equal(run('writerToText', 'Report', sample), want);
});

test('the document writers handle an empty title, an empty document and bad input', () => {
  assert.equal(run('writerToMarkdown', '', []), '');
  assert.equal(run('writerToText', '  ', [para('p', r('x'))]), 'x\n');
  assert.equal(run('writerToMarkdown', 'T', []), '# T\n');
  assert.equal(run('writerToMarkdown', '', [para('p', r(' spaced ', ['bold']))]), ' **spaced** \n');
  assert.throws(() => call('writerToText', JSON.stringify([null, []])), /title/);
  assert.throws(() => call('writerToMarkdown', JSON.stringify(['t', [{ type: 'paragraph' }]])), /id and type/);
});
