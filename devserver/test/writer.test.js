// The text document routes: the list, creating, reading, saving by version (409, 413, field
// errors), deleting, comments, the history with previews and restores, images with their ids and
// types, colleagues, sharing and the public link, and who may do each.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { png } from '../src/seedFiles.js';
import { withServer } from './serverHarness.js';

// The save body as the client writes it.
const body = (doc, changes = {}) => JSON.stringify({ version: doc.version, title: doc.title, blocks: doc.blocks, ...changes });
const save = (send, who, doc, changes) => send(who, 'PUT', `/writer/documents/${doc.id}`, { bytes: body(doc, changes) });
const PICTURE = png(4, 4, () => [10, 20, 30]);

test('the list and a document have the client\'s shapes, by access, newest first', () => withServer(async ({ data }) => {
  const ada = await data('ada', 'GET', '/writer/documents');
  assert.deepEqual(ada.map((d) => [d.id, d.access]), [['doc-launch', 'owner'], ['doc-guide', 'edit'], ['doc-meeting', 'owner']]);
  assert.deepEqual(Object.keys(ada[0]), ['id', 'title', 'owner', 'access', 'updatedAt', 'updatedBy']);
  assert.deepEqual(ada[0].owner, { id: 'user-ada', name: 'Ada Lovelace' });
  const grace = await data('grace', 'GET', '/writer/documents');
  assert.deepEqual(grace.map((d) => [d.id, d.access]), [['doc-launch', 'comment'], ['doc-guide', 'owner'], ['doc-meeting', 'view']]);
  assert.deepEqual(await data('alan', 'GET', '/writer/documents'), []);

  const launch = await data('ada', 'GET', '/writer/documents/doc-launch');
  assert.deepEqual(Object.keys(launch), ['id', 'title', 'owner', 'access', 'updatedAt', 'updatedBy', 'blocks', 'version', 'sharedWith']);
  assert.deepEqual(launch.sharedWith, [{ id: 'user-grace', name: 'Grace Hopper', access: 'comment' }]);
  // Every kind of block is there, each with only the members it has.
  const types = new Set(launch.blocks.map((b) => b.type));
  for (const type of ['heading', 'paragraph', 'bullet', 'numbered', 'quote', 'code', 'divider', 'image']) assert.ok(types.has(type), type);
  assert.deepEqual(Object.keys(launch.blocks.find((b) => b.type === 'divider')), ['id', 'type']);
  assert.deepEqual(Object.keys(launch.blocks.find((b) => b.type === 'code')), ['id', 'type', 'text']);
  assert.ok(launch.blocks.find((b) => b.type === 'image').alt.length > 0);
  assert.ok(launch.blocks.every((b) => /^[A-Za-z0-9_-]{12}$/.test(b.id)));
  const link = launch.blocks.flatMap((b) => b.runs ?? []).find((r) => r.href);
  assert.deepEqual(Object.keys(link), ['text', 'marks', 'href']);
}));

test('creating trims the title and starts with an empty paragraph; a blank or long title is refused', () => withServer(async ({ send, data }) => {
  const made = await data('alan', 'POST', '/writer/documents', { json: { title: '  Q3 launch plan \n' } });
  assert.equal(made.title, 'Q3 launch plan');
  assert.equal(made.access, 'owner');
  assert.equal(made.version, 1);
  assert.deepEqual(made.sharedWith, []);
  assert.equal(made.blocks.length, 1);
  assert.deepEqual({ ...made.blocks[0], id: 'x' }, { id: 'x', type: 'paragraph', runs: [] });
  assert.deepEqual(await data('alan', 'GET', `/writer/documents/${made.id}`), made);
  assert.deepEqual(await data('alan', 'GET', `/writer/documents/${made.id}/versions`), []);

  for (const json of [{ title: ' \n ' }, {}, { title: 'x'.repeat(161) }]) {
    const reply = await send('alan', 'POST', '/writer/documents', { json });
    assert.equal(reply.status, 400, JSON.stringify(json));
    assert.equal(reply.body.error.details[0].path, 'title');
  }
}));

test('saving goes by version, keeps the blocks as sent and refuses bad blocks', () => withServer(async ({ send, data }) => {
  const doc = await data('ada', 'GET', '/writer/documents/doc-meeting');
  const blocks = [
    { id: 'AAAAAAAAAAAA', type: 'heading', level: 2, runs: [{ text: 'Hi', marks: ['bold', 'sparkle'], href: null }] },
    { id: 'BBBBBBBBBBBB', type: 'paragraph', runs: [{ text: 'x', marks: null }], level: null, text: null },
    { id: 'CCCCCCCCCCCC', type: 'image', imageId: '', alt: '' },
    { id: 'DDDDDDDDDDDD', type: 'callout', runs: [] },
  ];
  const saved = await data('ada', 'PUT', '/writer/documents/doc-meeting', { bytes: body(doc, { blocks, title: ' Notes ' }) });
  assert.deepEqual(Object.keys(saved), ['version', 'updatedAt']);
  assert.equal(saved.version, doc.version + 1);
  const reread = await data('ada', 'GET', '/writer/documents/doc-meeting');
  assert.equal(reread.title, 'Notes');
  assert.equal(reread.updatedAt, saved.updatedAt);
  assert.deepEqual(reread.blocks, [blocks[0], { id: 'BBBBBBBBBBBB', type: 'paragraph', runs: [{ text: 'x', marks: [], href: null }] }, blocks[2], blocks[3]]);

  // The version just used is stale now.
  const stale = await save(send, 'ada', doc);
  assert.equal(stale.status, 409);
  assert.equal(stale.body.error.code, 'CONFLICT');

  const bad = [
    [{ version: '2' }, 'version'], [{ title: '  ' }, 'title'], [{ blocks: {} }, 'blocks'],
    [{ blocks: [{ type: 'paragraph' }] }, 'blocks.0.id'],
    [{ blocks: [{ id: 'a', type: 'paragraph' }, { id: 'a', type: 'quote' }] }, 'blocks.1.id'],
    [{ blocks: [{ id: 'a', type: 'heading', level: 1.5 }] }, 'blocks.0.level'],
    [{ blocks: [{ id: 'a', type: 'paragraph', runs: [{ text: 1 }] }] }, 'blocks.0.runs.0.text'],
    [{ blocks: [{ id: 'a', type: 'image', imageId: '../../auth/me' }] }, 'blocks.0.imageId'],
    [{ blocks: [{ id: 'a', type: 'image', imageId: 'x', alt: 'a'.repeat(301) }] }, 'blocks.0.alt'],
  ];
  for (const [changes, path] of bad) {
    const reply = await save(send, 'ada', reread, changes);
    assert.equal(reply.status, 400, JSON.stringify(changes));
    assert.equal(reply.body.error.details[0].path, path);
  }
  assert.equal((await send('ada', 'PUT', '/writer/documents/doc-meeting', { bytes: '{"version":' })).status, 400);
}));

test('a save body over 1,000,000 bytes is refused, one of exactly that size is read', () => withServer(async ({ send, data }) => {
  const doc = await data('ada', 'GET', '/writer/documents/doc-meeting');
  const sized = (version, bytes) => {
    const blocks = [{ id: 'AAAAAAAAAAAA', type: 'code', text: '' }];
    blocks[0].text = 'n'.repeat(bytes - Buffer.byteLength(body(doc, { version, blocks })));
    const text = body(doc, { version, blocks });
    assert.equal(Buffer.byteLength(text), bytes);
    return text;
  };
  const over = await send('ada', 'PUT', '/writer/documents/doc-meeting', { bytes: sized(doc.version, 1_000_001) });
  assert.equal(over.status, 413);
  assert.equal(over.body.error.code, 'PAYLOAD_TOO_LARGE');
  const exact = await data('ada', 'PUT', '/writer/documents/doc-meeting', { bytes: sized(doc.version, 1_000_000) });
  assert.equal(exact.version, doc.version + 1);
}));

test('each role reaches only what it may', () => withServer(async ({ send, data }) => {
  const launch = await data('ada', 'GET', '/writer/documents/doc-launch'); // Grace comments
  const meeting = await data('ada', 'GET', '/writer/documents/doc-meeting'); // Grace reads
  const guide = await data('grace', 'GET', '/writer/documents/doc-guide'); // Ada edits
  const status = async (who, method, path, options) => (await send(who, method, path, options)).status;
  const blockId = launch.blocks[1].id;
  const versionId = (await data('ada', 'GET', '/writer/documents/doc-launch/versions'))[1].id;

  // Readers and commenters cannot save, restore or upload; a reader cannot comment either.
  for (const doc of [launch, meeting]) {
    assert.equal((await save(send, 'grace', doc)).status, 403);
    assert.equal(await status('grace', 'POST', `/writer/documents/${doc.id}/images`, { bytes: PICTURE, type: 'image/png' }), 403);
  }
  assert.equal(await status('grace', 'POST', `/writer/documents/doc-launch/versions/${versionId}/restore`, { json: { version: launch.version } }), 403);
  assert.equal(await status('grace', 'POST', '/writer/documents/doc-launch/comments', { json: { blockId, body: 'Fine by me.' } }), 200);
  assert.equal(await status('grace', 'POST', '/writer/documents/doc-meeting/comments', { json: { blockId: meeting.blocks[0].id, body: 'Hm' } }), 403);
  const comment = (await data('grace', 'GET', '/writer/documents/doc-meeting/comments'));
  assert.deepEqual(comment, []);

  // Only the owner shares, switches the link and deletes; an editor saves.
  assert.equal((await save(send, 'ada', guide)).status, 200);
  for (const [method, path, json] of [['PUT', '/sharing', { sharedWith: [] }], ['PUT', '/public', { enabled: true, regenerate: false }], ['DELETE', '', undefined]]) {
    assert.equal(await status('ada', method, `/writer/documents/doc-guide${path}`, { json }), 403, `${method} ${path}`);
    assert.equal(await status('grace', method, `/writer/documents/doc-launch${path}`, { json }), 403, `${method} ${path}`);
  }

  // Someone it is not shared with, or from another organization, finds nothing at all.
  for (const path of ['', '/comments', '/versions', `/versions/${versionId}`, '/images/img-timeline']) {
    assert.equal(await status('alan', 'GET', `/writer/documents/doc-launch${path}`), 404, path);
  }
  assert.equal((await save(send, 'alan', launch)).status, 404);
  assert.equal(await status('alan', 'DELETE', '/writer/documents/doc-launch'), 404);
  assert.equal(await status('katherine', 'GET', '/writer/documents/doc-launch'), 404);
  assert.equal(await status('katherine', 'GET', '/writer/documents'), 200);

  // The owner deletes, and then it is gone for everyone.
  assert.deepEqual(await data('ada', 'DELETE', '/writer/documents/doc-launch'), { deleted: true });
  assert.equal(await status('grace', 'GET', '/writer/documents/doc-launch'), 404);
  assert.equal(await status('ada', 'GET', '/writer/documents/doc-launch/comments'), 404);
}));

test('comments are added on a block, resolved and reopened', () => withServer(async ({ send, data }) => {
  const seeded = await data('ada', 'GET', '/writer/documents/doc-launch/comments');
  assert.equal(seeded.length, 2);
  assert.deepEqual(Object.keys(seeded[0]), ['id', 'blockId', 'body', 'author', 'createdAt', 'resolved', 'resolvedBy', 'resolvedAt']);
  assert.deepEqual([seeded[1].resolved, seeded[1].resolvedBy], [true, 'Ada Lovelace']);
  assert.deepEqual([seeded[0].resolved, seeded[0].resolvedBy, seeded[0].resolvedAt], [false, null, null]);

  const doc = await data('grace', 'GET', '/writer/documents/doc-launch');
  const blockId = doc.blocks[3].id;
  const made = await data('grace', 'POST', '/writer/documents/doc-launch/comments', { json: { blockId, body: '  Who trains them? \n' } });
  assert.equal(made.body, 'Who trains them?');
  assert.equal(made.blockId, blockId);
  assert.deepEqual(made.author, { id: 'user-grace', name: 'Grace Hopper' });
  assert.equal(made.resolved, false);
  assert.deepEqual((await data('ada', 'GET', '/writer/documents/doc-launch/comments')).map((c) => c.id), [...seeded.map((c) => c.id), made.id]);

  const resolved = await data('grace', 'PATCH', `/writer/documents/doc-launch/comments/${made.id}`, { json: { resolved: true } });
  assert.deepEqual([resolved.resolved, resolved.resolvedBy], [true, 'Grace Hopper']);
  assert.ok(resolved.resolvedAt);
  const reopened = await data('ada', 'PATCH', `/writer/documents/doc-launch/comments/${made.id}`, { json: { resolved: false } });
  assert.deepEqual([reopened.resolved, reopened.resolvedBy, reopened.resolvedAt], [false, null, null]);

  for (const [json, path] of [[{ blockId, body: ' \n' }, 'body'], [{ blockId, body: 'x'.repeat(2001) }, 'body'], [{ blockId: 'nope', body: 'Hi' }, 'blockId']]) {
    const reply = await send('grace', 'POST', '/writer/documents/doc-launch/comments', { json });
    assert.equal(reply.status, 400, JSON.stringify(json));
    assert.equal(reply.body.error.details[0].path, path);
  }
  assert.equal((await send('grace', 'PATCH', `/writer/documents/doc-launch/comments/${made.id}`, { json: { resolved: 'yes' } })).status, 400);
  assert.equal((await send('grace', 'PATCH', '/writer/documents/doc-launch/comments/cmt-none', { json: { resolved: true } })).status, 404);
}));

test('saves are kept in the history; one person\'s saves in a row count once; a restore keeps the replaced text', () => withServer(async ({ send, data }) => {
  const history = async () => data('ada', 'GET', '/writer/documents/doc-launch/versions');
  const seeded = await history();
  assert.deepEqual(seeded.map((v) => v.id), ['ver-launch-2', 'ver-launch-1']);
  assert.deepEqual(Object.keys(seeded[0]), ['id', 'savedAt', 'savedBy', 'title', 'words']);
  assert.equal(seeded[1].title, 'Launch plan (draft)');
  assert.equal(seeded[1].savedBy, 'Ada Lovelace');

  const preview = await data('grace', 'GET', '/writer/documents/doc-launch/versions/ver-launch-1');
  assert.deepEqual(Object.keys(preview), ['id', 'savedAt', 'savedBy', 'title', 'words', 'blocks']);
  assert.equal(preview.blocks.length, 4);
  // "Launch plan" 2, the introduction 16, "Goals" 1, the first goal 7.
  assert.equal(preview.words, 26);
  assert.equal((await send('ada', 'GET', '/writer/documents/doc-launch/versions/ver-none')).status, 404);

  // Two saves by Ada in a row make one new entry; the last text wins.
  let doc = await data('ada', 'GET', '/writer/documents/doc-launch');
  const para = (text) => [{ id: 'AAAAAAAAAAAA', type: 'paragraph', runs: [{ text, marks: [], href: null }] }];
  let saved = await data('ada', 'PUT', '/writer/documents/doc-launch', { bytes: body(doc, { blocks: para('one two') }) });
  saved = await data('ada', 'PUT', '/writer/documents/doc-launch', { bytes: body(doc, { version: saved.version, blocks: para('one two three') }) });
  let versions = await history();
  assert.equal(versions.length, 3);
  assert.deepEqual([versions[0].words, versions[0].savedBy], [3, 'Ada Lovelace']);

  // Restoring the draft needs the current version; the text it replaces stays in the history.
  const restore = (version) => send('ada', 'POST', '/writer/documents/doc-launch/versions/ver-launch-1/restore', { json: { version } });
  assert.equal((await restore(doc.version)).status, 409);
  assert.equal((await restore('x')).status, 400);
  const restored = (await restore(saved.version)).body.data;
  assert.equal(restored.version, saved.version + 1);
  assert.equal(restored.title, 'Launch plan (draft)');
  assert.deepEqual(restored.blocks, preview.blocks);
  assert.equal(restored.access, 'owner');
  versions = await history();
  assert.deepEqual(versions.map((v) => v.title), ['Launch plan (draft)', 'Launch plan', 'Launch plan', 'Launch plan (draft)']);
  assert.equal(versions[1].words, 3);
  doc = await data('ada', 'GET', '/writer/documents/doc-launch');
  assert.equal(doc.version, restored.version);
}));

test('only the newest 50 versions are kept', () => withServer(async ({ data, server }) => {
  const stored = server.ctx.state.writer.documents.get('doc-guide');
  let version = stored.version;
  for (let i = 0; i < 55; i += 1) {
    // Alternate people, so that no two saves count as one.
    const who = i % 2 ? 'grace' : 'ada';
    const doc = await data(who, 'GET', '/writer/documents/doc-guide');
    ({ version } = await data(who, 'PUT', '/writer/documents/doc-guide', { bytes: body(doc, { title: `Guide ${i}` }) }));
  }
  const versions = await data('ada', 'GET', '/writer/documents/doc-guide/versions');
  assert.equal(versions.length, 50);
  assert.equal(versions[0].title, 'Guide 54');
  assert.equal(versions[49].title, 'Guide 5');
  assert.equal(version, stored.version);
}));

test('images: upload by editors, download by readers, types and ids checked', () => withServer(async ({ send, data }) => {
  const seeded = await send('grace', 'GET', '/writer/documents/doc-launch/images/img-timeline');
  assert.equal(seeded.status, 200);
  assert.equal(seeded.type, 'image/png');
  assert.equal(seeded.body.subarray(1, 4).toString('latin1'), 'PNG');

  const uploaded = await data('ada', 'POST', '/writer/documents/doc-guide/images', { bytes: PICTURE, type: 'image/png' });
  assert.deepEqual(Object.keys(uploaded), ['id']);
  assert.match(uploaded.id, /^[A-Za-z0-9_-]+$/);
  const back = await send('grace', 'GET', `/writer/documents/doc-guide/images/${uploaded.id}`);
  assert.equal(back.status, 200);
  assert.deepEqual(back.body, PICTURE);
  // An image belongs to its document.
  assert.equal((await send('ada', 'GET', `/writer/documents/doc-launch/images/${uploaded.id}`)).status, 404);

  const refusals = [[PICTURE, 'image/gif'], [PICTURE, 'text/html'], [Buffer.from('<svg/>'), 'image/png']];
  for (const [bytes, type] of refusals) {
    assert.equal((await send('ada', 'POST', '/writer/documents/doc-guide/images', { bytes, type })).status, 400, type);
  }
  const large = Buffer.concat([PICTURE, Buffer.alloc(10 * 1024 * 1024)]);
  assert.equal((await send('ada', 'POST', '/writer/documents/doc-guide/images', { bytes: large, type: 'image/png' })).status, 413);

  // Ids that are not a single safe segment are refused before any lookup.
  for (const id of ['..%2F..%2Fauth', 'a.png', 'sp%20ace', 'x'.repeat(65)]) {
    const reply = await send('ada', 'GET', `/writer/documents/doc-guide/images/${id}`);
    assert.equal(reply.status, 400, id);
    assert.equal(reply.body.error.details[0].path, 'imageId');
  }
  assert.equal((await send('ada', 'GET', '/writer/documents/doc-guide/images/img-none')).status, 404);
}));

test('people, sharing and the public link', () => withServer(async ({ send, data, root }) => {
  const people = await data('ada', 'GET', '/writer/people');
  assert.deepEqual(people[0], { id: 'user-alan', name: 'Alan Turing' });
  assert.ok(!people.some((p) => p.id === 'user-ada' || p.id === 'user-ines'), 'only other staff');

  const shared = await data('ada', 'PUT', '/writer/documents/doc-meeting/sharing', {
    json: { sharedWith: [{ userId: 'user-alan', access: 'comment' }, { userId: 'user-ada', access: 'edit' }, { userId: 'user-grace', access: 'edit' }] },
  });
  assert.deepEqual(shared.sharedWith, [{ id: 'user-alan', name: 'Alan Turing', access: 'comment' }, { id: 'user-grace', name: 'Grace Hopper', access: 'edit' }]);
  assert.equal((await data('alan', 'GET', '/writer/documents')).find((d) => d.id === 'doc-meeting').access, 'comment');
  for (const json of [{}, { sharedWith: [{ userId: 'user-alan', access: 'owner' }] }, { sharedWith: [{ userId: 'user-ines', access: 'view' }] },
    { sharedWith: [{ userId: 'user-katherine', access: 'view' }] }]) {
    assert.equal((await send('ada', 'PUT', '/writer/documents/doc-meeting/sharing', { json })).status, 400, JSON.stringify(json));
  }
  const unshared = await data('ada', 'PUT', '/writer/documents/doc-meeting/sharing', { json: { sharedWith: [] } });
  assert.deepEqual(unshared.sharedWith, []);
  assert.equal((await send('grace', 'GET', '/writer/documents/doc-meeting')).status, 404);

  // The public link: on, kept, reset, off; only the owner sees its path.
  const on = await data('ada', 'PUT', '/writer/documents/doc-launch/public', { json: { enabled: true, regenerate: false } });
  assert.match(on.publicPath, /^\/shared\/writer\/[A-Za-z0-9_-]+$/);
  assert.equal((await data('ada', 'PUT', '/writer/documents/doc-launch/public', { json: { enabled: true, regenerate: false } })).publicPath, on.publicPath);
  assert.equal('publicPath' in await data('grace', 'GET', '/writer/documents/doc-launch'), false);
  const page = await fetch(`${root}${on.publicPath}`);
  assert.equal(page.status, 200);
  assert.match(page.headers.get('content-security-policy'), /default-src 'none'/);
  const html = await page.text();
  assert.match(html, /<h1>Launch plan<\/h1>/);
  assert.match(html, /<strong>new client<\/strong>/);
  assert.match(html, /<a href="https:\/\/example.com\/launch"/);

  const reset = await data('ada', 'PUT', '/writer/documents/doc-launch/public', { json: { enabled: true, regenerate: true } });
  assert.notEqual(reset.publicPath, on.publicPath);
  assert.equal((await fetch(`${root}${on.publicPath}`)).status, 404);
  const off = await data('ada', 'PUT', '/writer/documents/doc-launch/public', { json: { enabled: false, regenerate: false } });
  assert.equal('publicPath' in off, false);
  assert.equal((await fetch(`${root}${reset.publicPath}`)).status, 404);
  assert.equal((await send('ada', 'PUT', '/writer/documents/doc-launch/public', { json: { enabled: 'yes' } })).status, 400);
}));

test('the public page escapes the text and links only to the web', () => withServer(async ({ send, data, root }) => {
  const doc = await data('ada', 'GET', '/writer/documents/doc-meeting');
  const blocks = [{ id: 'AAAAAAAAAAAA', type: 'paragraph', runs: [
    { text: '<script>alert(1)</script>', marks: [], href: null }, { text: 'click', marks: [], href: 'javascript:alert(1)' }] }];
  assert.equal((await save(send, 'ada', doc, { blocks, title: '<b>T</b>' })).status, 200);
  const { publicPath } = await data('ada', 'PUT', '/writer/documents/doc-meeting/public', { json: { enabled: true, regenerate: false } });
  const html = await (await fetch(`${root}${publicPath}`)).text();
  assert.ok(!html.includes('<script>') && !html.includes('<b>T'));
  assert.ok(html.includes('&lt;script&gt;') && !html.includes('javascript:'));
}));
