// The presentation routes: the list, creating, reading, saving by revision (409, 413, field
// errors), deleting, images with their type checks, colleagues, sharing and the public link, and
// who may do each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { png } from '../src/seedFiles.js';
import { withServer } from './serverHarness.js';

// The save body of a presentation as the client writes it.
const body = (deck, changes = {}) => ({ revision: deck.revision, title: deck.title, theme: deck.theme, slides: deck.slides, ...changes });
const save = (send, who, deck, changes) => send(who, 'PUT', `/slides/presentations/${deck.id}`, { bytes: JSON.stringify(body(deck, changes)) });

test('the demo decks are listed by access, newest first, with their covers', () => withServer(async ({ data }) => {
  const ada = await data('ada', 'GET', '/slides/presentations');
  assert.deepEqual(ada.map((d) => [d.id, d.access]), [['deck-principles', 'edit'], ['deck-review', 'owner'], ['deck-onboarding', 'owner']]);
  const review = ada.find((d) => d.id === 'deck-review');
  assert.deepEqual(review.owner, { id: 'user-ada', name: 'Ada Lovelace' });
  assert.equal(review.slideCount, 4);
  assert.equal(review.cover.layout, 'title');
  assert.deepEqual(Object.keys(review), ['id', 'title', 'owner', 'access', 'theme', 'cover', 'slideCount', 'updatedAt']);
  const grace = await data('grace', 'GET', '/slides/presentations');
  assert.deepEqual(grace.map((d) => [d.id, d.access]), [['deck-principles', 'owner'], ['deck-review', 'view']]);
  assert.deepEqual(await data('alan', 'GET', '/slides/presentations'), []);
}));

test('a new presentation has a title slide; an empty title or unknown theme is refused', () => withServer(async ({ send, data }) => {
  const made = await data('alan', 'POST', '/slides/presentations', { json: { title: '  Launch plan \n', themeId: 'ember' } });
  assert.equal(made.title, 'Launch plan');
  assert.equal(made.access, 'owner');
  assert.equal(made.revision, 1);
  assert.deepEqual(made.theme, { id: 'ember', brandColor: null });
  assert.deepEqual(made.sharedWith, []);
  assert.equal(made.slides.length, 1);
  assert.equal(made.slides[0].elements[0].paragraphs[0].runs[0].text, 'Launch plan');
  assert.match(made.slides[0].id, /^[0-9a-f]{16}$/);
  assert.equal('linkToken' in made, false);
  assert.deepEqual(await data('alan', 'GET', `/slides/presentations/${made.id}`), made);

  for (const [json, path] of [[{ title: ' \n ', themeId: 'ember' }, 'title'], [{ themeId: 'ember' }, 'title'],
    [{ title: 'x'.repeat(161), themeId: 'ember' }, 'title'], [{ title: 'Plan', themeId: 'neon' }, 'themeId']]) {
    const reply = await send('alan', 'POST', '/slides/presentations', { json });
    assert.equal(reply.status, 400, JSON.stringify(json));
    assert.equal(reply.body.error.details[0].path, path);
  }
}));

test('saving goes by revision; the deck is stored as sent', () => withServer(async ({ send, data }) => {
  const deck = await data('ada', 'GET', '/slides/presentations/deck-review');
  const slides = [{ ...deck.slides[0], notes: 'Open with the numbers.' }];
  const saved = await data('ada', 'PUT', '/slides/presentations/deck-review', { bytes: JSON.stringify(body(deck, { slides, title: ' Q3 review ' })) });
  assert.deepEqual(Object.keys(saved), ['revision', 'updatedAt']);
  assert.equal(saved.revision, deck.revision + 1);
  const reread = await data('ada', 'GET', '/slides/presentations/deck-review');
  assert.equal(reread.title, 'Q3 review');
  assert.deepEqual(reread.slides, slides);
  assert.equal(reread.updatedBy, 'Ada Lovelace');

  // The revision just used is stale now.
  const stale = await save(send, 'ada', deck);
  assert.equal(stale.status, 409);
  assert.equal(stale.body.error.code, 'CONFLICT');
  // An editor saves too; a viewer never.
  const principles = await data('ada', 'GET', '/slides/presentations/deck-principles');
  assert.equal((await save(send, 'ada', principles)).status, 200);
  assert.equal((await save(send, 'grace', reread)).status, 403);
  assert.equal((await send('alan', 'PUT', '/slides/presentations/deck-review', { bytes: '{}' })).status, 404);
}));

test('a save body over 1,000,000 bytes is refused, one of exactly that size is read', () => withServer(async ({ send, data }) => {
  const deck = await data('ada', 'GET', '/slides/presentations/deck-onboarding');
  // 100 empty slides whose notes (at most 10,000 characters each) fill the body to `bytes`.
  const sized = (revision, bytes) => {
    const slides = Array.from({ length: 100 }, (_, i) => ({ id: `s${i}`, layout: 'blank', background: 'background', elements: [], notes: '' }));
    let left = bytes - Buffer.byteLength(JSON.stringify(body(deck, { revision, slides })));
    for (const slide of slides) {
      slide.notes = 'n'.repeat(Math.min(10_000, left));
      left -= slide.notes.length;
    }
    const text = JSON.stringify(body(deck, { revision, slides }));
    assert.equal(Buffer.byteLength(text), bytes);
    return text;
  };
  const path = '/slides/presentations/deck-onboarding';
  assert.equal((await send('ada', 'PUT', path, { bytes: sized(deck.revision, 1_000_000) })).status, 200);
  const reply = await send('ada', 'PUT', path, { bytes: sized(deck.revision + 1, 1_000_001) });
  assert.equal(reply.status, 413);
  assert.equal(reply.body.error.code, 'PAYLOAD_TOO_LARGE');
  assert.equal((await data('ada', 'GET', path)).revision, deck.revision + 1);
}));

test('a save with a broken field names it', () => withServer(async ({ send, data }) => {
  const deck = await data('ada', 'GET', '/slides/presentations/deck-review');
  const element = deck.slides[0].elements[0];
  const withElement = (changes) => ({ slides: [{ ...deck.slides[0], elements: [{ ...element, ...changes }] }] });
  const cases = [
    [{ title: ' \t ' }, 'title'],
    [{ revision: 1.5 }, 'revision'],
    [{ theme: { id: 'neon', brandColor: null } }, 'theme.id'],
    [{ theme: { id: 'aurora', brandColor: 'blue' } }, 'theme.brandColor'],
    [{ slides: [] }, 'slides'],
    [{ slides: Array.from({ length: 101 }, () => deck.slides[0]) }, 'slides'],
    [{ slides: [{ ...deck.slides[0], notes: undefined }] }, 'slides.0.notes'],
    [withElement({ x: 10.5 }), 'slides.0.elements.0.x'],
    [withElement({ fontSize: '36' }), 'slides.0.elements.0.fontSize'],
    [{ slides: [{ ...deck.slides[0], elements: Array.from({ length: 51 }, () => element) }] }, 'slides.0.elements'],
  ];
  for (const [changes, path] of cases) {
    const reply = await save(send, 'ada', deck, changes);
    assert.equal(reply.status, 400, path);
    assert.equal(reply.body.error.details[0].path, path);
  }
  const broken = await send('ada', 'PUT', '/slides/presentations/deck-review', { bytes: '{"revision":' });
  assert.equal(broken.status, 400);
  assert.equal((await data('ada', 'GET', '/slides/presentations/deck-review')).revision, deck.revision);
}));

test('only the owner deletes', () => withServer(async ({ send, data }) => {
  assert.equal((await send('ada', 'DELETE', '/slides/presentations/deck-principles')).status, 403);
  assert.equal((await send('grace', 'DELETE', '/slides/presentations/deck-review')).status, 403);
  assert.deepEqual(await data('ada', 'DELETE', '/slides/presentations/deck-review'), { deleted: true });
  assert.equal((await send('ada', 'GET', '/slides/presentations/deck-review')).status, 404);
  assert.equal((await send('ada', 'DELETE', '/slides/presentations/deck-review')).status, 404);
}));

test('images: PNG, JPEG and WebP by their first bytes, read back by whoever sees the deck', () => withServer(async ({ send, data }) => {
  const picture = png(4, 4, () => [255, 0, 0]);
  const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]);
  const webp = Buffer.concat([Buffer.from('RIFF'), Buffer.alloc(4), Buffer.from('WEBPVP8 ')]);
  for (const [bytes, type] of [[picture, 'image/png'], [jpeg, 'image/jpeg'], [webp, 'image/webp']]) {
    const made = await data('ada', 'POST', '/slides/presentations/deck-review/images', { bytes, type });
    assert.match(made.id, /^img-/);
    const back = await send('grace', 'GET', `/slides/presentations/deck-review/images/${made.id}`);
    assert.equal(back.status, 200);
    assert.equal(back.type, type);
    assert.ok(back.body.equals(bytes));
  }
  const refusals = [
    [picture, 'image/gif', 400], [jpeg, 'image/png', 400], [Buffer.from('<svg/>'), 'image/webp', 400], [picture, 'text/html', 400],
  ];
  for (const [bytes, type, status] of refusals)
    assert.equal((await send('ada', 'POST', '/slides/presentations/deck-review/images', { bytes, type })).status, status, type);
  assert.equal((await send('grace', 'POST', '/slides/presentations/deck-review/images', { bytes: picture, type: 'image/png' })).status, 403);
  const big = Buffer.concat([picture, Buffer.alloc(10 * 1024 * 1024)]);
  assert.equal((await send('ada', 'POST', '/slides/presentations/deck-review/images', { bytes: big, type: 'image/png' })).status, 413);

  // The seeded picture. An id with a slash, or of dots encoded as the client encodes them (a
  // single %2E would be read as a dot segment before it is sent), names no other path.
  const seeded = await send('ada', 'GET', '/slides/presentations/deck-onboarding/images/img-floor-plan');
  assert.equal(seeded.type, 'image/png');
  assert.equal((await send('grace', 'GET', '/slides/presentations/deck-onboarding/images/img-floor-plan')).status, 404);
  for (const id of ['..%2F..%2Fdeck-review', '%252E%252E', 'img-floor-plan%2F'])
    assert.equal((await send('ada', 'GET', `/slides/presentations/deck-onboarding/images/${id}`)).status, 404, id);
}));

test('sharing and links are the owner\'s; the links show to the owner only', () => withServer(async ({ send, data }) => {
  const people = await data('ada', 'GET', '/slides/people');
  assert.ok(people.some((p) => p.id === 'user-alan'));
  assert.ok(!people.some((p) => p.id === 'user-ada' || p.id === 'user-ines'));

  const shared = await data('ada', 'PUT', '/slides/presentations/deck-review/sharing', {
    json: { sharedWith: [{ userId: 'user-alan', access: 'edit' }, { userId: 'user-ada', access: 'view' }], link: true },
  });
  assert.deepEqual(shared.sharedWith, [{ id: 'user-alan', name: 'Alan Turing', access: 'edit' }]);
  assert.match(shared.linkToken, /^[\w-]{22}$/);
  const again = await data('ada', 'PUT', '/slides/presentations/deck-review/sharing', {
    json: { sharedWith: [{ userId: 'user-alan', access: 'view' }], link: true },
  });
  assert.equal(again.linkToken, shared.linkToken);
  assert.equal((await send('grace', 'GET', '/slides/presentations/deck-review')).status, 404);
  const alan = await data('alan', 'GET', '/slides/presentations/deck-review');
  assert.equal(alan.access, 'view');
  assert.equal('linkToken' in alan, false);
  const off = await data('ada', 'PUT', '/slides/presentations/deck-review/sharing', { json: { sharedWith: [], link: false } });
  assert.equal('linkToken' in off, false);

  for (const json of [{ sharedWith: [{ userId: 'user-ines', access: 'view' }], link: false }, { sharedWith: [], link: 'yes' },
    { sharedWith: [{ userId: 'user-alan', access: 'owner' }], link: false }])
    assert.equal((await send('ada', 'PUT', '/slides/presentations/deck-review/sharing', { json })).status, 400);
  assert.equal((await send('ada', 'PUT', '/slides/presentations/deck-principles/sharing', { json: { sharedWith: [], link: false } })).status, 403);

  const on = await data('ada', 'PUT', '/slides/presentations/deck-review/public', { json: { enabled: true, regenerate: false } });
  assert.match(on.publicPath, /^\/shared\/slides\/[\w-]{22}$/);
  const same = await data('ada', 'PUT', '/slides/presentations/deck-review/public', { json: { enabled: true, regenerate: false } });
  assert.equal(same.publicPath, on.publicPath);
  const renewed = await data('ada', 'PUT', '/slides/presentations/deck-review/public', { json: { enabled: true, regenerate: true } });
  assert.notEqual(renewed.publicPath, on.publicPath);
  const closed = await data('ada', 'PUT', '/slides/presentations/deck-review/public', { json: { enabled: false, regenerate: false } });
  assert.equal('publicPath' in closed, false);
  assert.equal((await send('ada', 'PUT', '/slides/presentations/deck-principles/public', { json: { enabled: true } })).status, 403);
}));
