import { test } from 'node:test';
import assert from 'node:assert/strict';
import { call } from '../src/index.js';

const run = (name, ...args) => JSON.parse(call(name, JSON.stringify(args)));

const box = (x, y, w, h, extra = {}) => ({ id: 'e1', type: 'text', x, y, w, h, fontSize: 36, ...extra });

test('fitBox moves a box back onto the slide without resizing it when keeping the size', () => {
  const cases = [
    [[-40, 20, 400, 300], [0, 20, 400, 300]],
    [[1400, 700, 400, 300], [1200, 600, 400, 300]],
    [[10.6, 20.4, 400.5, 300], [11, 20, 401, 300]],
    [[-5, -5, 2000, 1000], [0, 0, 1600, 900]],
  ];
  for (const [[x, y, w, h], want] of cases) {
    const fitted = run('fitBox', box(x, y, w, h, { color: 'muted' }), 'size');
    assert.deepEqual([fitted.x, fitted.y, fitted.w, fitted.h], want, `from ${[x, y, w, h]}`);
    assert.equal(fitted.id, 'e1');
    assert.equal(fitted.color, 'muted');
  }
});

test('fitBox shrinks a box from its far edges when keeping the position', () => {
  const cases = [
    [[1400, 700, 400, 300], [1400, 700, 200, 200]],
    [[100, 100, 2, 3], [100, 100, 16, 16]],
    [[1599, 899, 50, 50], [1584, 884, 16, 16]],
  ];
  for (const [[x, y, w, h], want] of cases) {
    const fitted = run('fitBox', box(x, y, w, h), 'position');
    assert.deepEqual([fitted.x, fitted.y, fitted.w, fitted.h], want, `from ${[x, y, w, h]}`);
  }
  const line = run('fitBox', box(400, 450, 800, 0, { type: 'shape', shape: 'line' }), 'position');
  assert.equal(line.h, 0, 'a line may stay flat');
});

test('fitBox refuses what it cannot fit', () => {
  assert.throws(() => call('fitBox', JSON.stringify([box(0, 0, 10, 10), 'both'])), /keep/);
  assert.throws(() => call('fitBox', JSON.stringify([box('a', 0, 10, 10), 'size'])), /x must be a number/);
  assert.throws(() => call('fitBox', JSON.stringify([null, 'size'])), /element/);
});

test('layoutSlide gives every layout its boxes with ids from the seed, and refuses others', () => {
  const counts = { title: 2, 'title-content': 2, 'two-columns': 3, section: 2, 'image-caption': 2, blank: 0 };
  for (const [layout, count] of Object.entries(counts)) {
    const slide = run('layoutSlide', layout, 't');
    assert.equal(slide.layout, layout);
    assert.equal(slide.id, 't');
    assert.equal(slide.notes, '');
    assert.deepEqual(slide.elements.map((e) => e.id), Array.from({ length: count }, (_, i) => `t${i + 1}`));
    for (const element of slide.elements) {
      assert.ok(element.x >= 0 && element.y >= 0 && element.x + element.w <= 1600 && element.y + element.h <= 900, layout);
      assert.ok(['text', 'image'].includes(element.type));
    }
  }
  assert.throws(() => call('layoutSlide', '["poster","t"]'), /unknown layout poster/);
});

test('copySlide copies deeply, ids included', () => {
  const slide = { id: 's1', layout: 'blank', background: 'surface', notes: 'n', elements: [box(1, 2, 30, 40)] };
  const copy = run('copySlide', slide);
  assert.deepEqual(copy, slide);
  assert.throws(() => call('copySlide', '[{"id":"s"}]'), /elements/);
});

test('themeColors resolves each theme and puts a brand colour in place of the accent', () => {
  for (const id of ['aurora', 'midnight', 'ember', 'forest', 'dusk']) {
    const colors = run('themeColors', { id, brandColor: null });
    for (const key of ['background', 'surface', 'text', 'muted', 'accent', 'secondary'])
      assert.match(colors[key], /^#[0-9a-f]{6}$/, `${id}.${key}`);
    assert.ok(run('contrastRatio', colors.text, colors.background) >= 7, `${id}: text reads on its background`);
    assert.ok(run('contrastRatio', colors.accent, colors.background) >= 3, `${id}: accent reads on its background`);
  }
  assert.equal(run('themeColors', { id: 'aurora', brandColor: '#ABCDEF' }).accent, '#abcdef');
  assert.throws(() => call('themeColors', '[{"id":"neon","brandColor":null}]'), /unknown theme neon/);
  assert.throws(() => call('themeColors', '[{"id":"aurora","brandColor":"red"}]'), /not a colour/);
});

test('contrastRatio follows relative luminance, either order, short and long forms', () => {
  const cases = [
    ['#000000', '#ffffff', 21],
    ['#fff', '#000', 21],
    ['#777777', '#777777', 1],
    ['#0369a1', '#ffffff', 5.93],
    ['#ffffff', '#0369a1', 5.93],
  ];
  for (const [a, b, want] of cases) assert.ok(Math.abs(run('contrastRatio', a, b) - want) < 0.01, `${a} on ${b}`);
  assert.throws(() => call('contrastRatio', '["#12345","#ffffff"]'), /not a colour/);
  assert.throws(() => call('contrastRatio', '[null,"#ffffff"]'), /not a colour/);
});
