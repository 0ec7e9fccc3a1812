import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from '../src/app.js';
import { REVISION_LIMIT, REVISION_MERGE_MS } from '../src/notebook.js';

const passwords = { 'user-ada': 'demo-pass-1', 'user-grace': 'demo-pass-2', 'user-alan': 'demo-pass-3' };

// A stand-in server with Ada, Grace and Alan signed in on demand. `send` makes one call (paths
// under /notebook/ are the REST API's), signed in unless `who` is null, and keeps the reply whole: {status, headers, bytes, body}.
async function withNotebook(run) {
  const server = createServer();
  const port = await server.listen(0);
  const base = `http://127.0.0.1:${port}`;
  const tokens = {};
  const headersOf = async (userId) => {
    if (userId === null) return {};
    if (!tokens[userId]) {
      const login = await fetch(`${base}/api/v1/auth/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ email: `${userId.slice(5)}@example.com`, password: passwords[userId] }),
      });
      tokens[userId] = (await login.json()).data.tokens.accessToken;
    }
    return { authorization: `Bearer ${tokens[userId]}`, 'x-ivra-org': 'org-demo' };
  };
  const send = async (who, method, path, { json, bytes, type } = {}) => {
    const headers = await headersOf(who);
    let body;
    if (json !== undefined) [headers['content-type'], body] = ['application/json', JSON.stringify(json)];
    if (bytes !== undefined) [headers['content-type'], body] = [type ?? 'application/octet-stream', bytes];
    const reply = await fetch(`${base}${path.startsWith('/notebook/') ? '/api/v1' : ''}${path}`, { method, headers, body });
    const raw = Buffer.from(await reply.arrayBuffer());
    let parsed = null;
    try {
      parsed = JSON.parse(raw.toString());
    } catch {
      // a file's bytes
    }
    return { status: reply.status, headers: reply.headers, bytes: raw, body: parsed };
  };
  // The data of a call that must succeed.
  const data = async (who, method, path, options) => {
    const reply = await send(who, method, path, options);
    assert.equal(reply.status, 200, `${method} ${path}: ${JSON.stringify(reply.body)}`);
    return reply.body.data;
  };
  const ids = async (who, query) => (await data(who, 'GET', `/notebook/notes${query}`)).map((n) => n.id.replace(/^note-/, ''));
  const stored = (id) => server.ctx.state.notebook.notes.get(id);
  try {
    await run({ server, send, data, ids, stored });
  } finally {
    await server.close();
  }
}

test('the note list follows the notebook or the view, narrowed by tag and text', async () => {
  await withNotebook(async ({ ids }) => {
    const cases = [
      // [who, query, note ids without "note-", in order]
      ['user-ada', '?view=notes', ['launch', 'groceries', 'one-on-one', 'whiteboard', 'ideas']],
      ['user-ada', '', ['launch', 'groceries', 'one-on-one', 'whiteboard', 'ideas']],
      ['user-ada', '?view=shared', ['budget']],
      ['user-ada', '?view=reminders', ['one-on-one']],
      ['user-ada', '?view=archived', ['2025']],
      ['user-ada', '?view=trash', ['old-draft']],
      ['user-ada', '?notebookId=book-work', ['launch', 'one-on-one']],
      ['user-ada', '?notebookId=book-work&view=trash', ['launch', 'one-on-one']],
      ['user-ada', '?view=notes&tag=work', ['launch', 'one-on-one']],
      ['user-ada', '?view=archived&tag=WORK', ['2025']],
      ['user-ada', '?view=notes&q=COFFEE', ['groceries']],
      ['user-ada', '?view=notes&q=%20%20', ['launch', 'groceries', 'one-on-one', 'whiteboard', 'ideas']],
      ['user-ada', '?notebookId=book-work&tag=launch&q=week', ['launch']],
      ['user-ada', '?view=notes&tag=finance', []],
      // Grace edits Ada's "Work" notebook and views her "Ideas".
      ['user-grace', '?view=shared', ['launch', 'one-on-one', 'ideas']],
      ['user-grace', '?view=notes', ['palette']],
      ['user-grace', '?view=reminders', []],
      ['user-grace', '?notebookId=book-work', ['launch', 'one-on-one']],
      ['user-alan', '?view=notes', ['budget']],
      ['user-alan', '?view=shared', []],
    ];
    for (const [who, query, expected] of cases) assert.deepEqual(await ids(who, query), expected, `${who} ${query}`);
  });
});

test('a list refuses an unknown view and a notebook the user cannot see', async () => {
  await withNotebook(async ({ send }) => {
    const cases = [
      ['user-ada', '?view=pinned', 400],
      ['user-grace', '?notebookId=book-personal', 404],
      ['user-alan', '?notebookId=book-work', 404],
    ];
    for (const [who, query, status] of cases)
      assert.equal((await send(who, 'GET', `/notebook/notes${query}`)).status, status, `${who} ${query}`);
  });
});

test('summaries and notes carry the fields the client reads, optional ones only when set', async () => {
  await withNotebook(async ({ data }) => {
    const list = await data('user-ada', 'GET', '/notebook/notes?view=notes');
    const groceries = list.find((n) => n.id === 'note-groceries');
    assert.deepEqual(groceries.checklist, { done: 2, total: 4 });
    assert.equal(groceries.preview, 'Milk, Eggs, Coffee beans, Bread');
    assert.deepEqual(groceries.notebook, { id: 'book-personal', name: 'Personal', color: 'green' });
    const ideas = list.find((n) => n.id === 'note-ideas');
    assert.equal(ideas.checklist, undefined);
    assert.equal(ideas.notebook, undefined);
    assert.equal(ideas.shared, true);
    assert.equal(list.find((n) => n.id === 'note-whiteboard').attachmentCount, 1);

    const note = await data('user-grace', 'GET', '/notebook/notes/note-launch');
    assert.deepEqual(Object.keys(note).sort(), [
      'access', 'attachments', 'body', 'color', 'id', 'items', 'kind', 'notebook', 'owner', 'pinned', 'archived',
      'shared', 'shares', 'tags', 'title', 'updatedAt', 'version',
    ].sort());
    assert.equal(note.access, 'edit');
    assert.deepEqual(note.owner, { id: 'user-ada', name: 'Ada Lovelace' });
    assert.equal(note.version, 2);

    const trashed = await data('user-ada', 'GET', '/notebook/notes/note-old-draft');
    assert.equal(Date.parse(trashed.purgeAt) - Date.parse(trashed.trashedAt), 30 * 24 * 60 * 60 * 1000);
  });
});

test('a content save carries its version; a stale one is refused with 409 and changes nothing', async () => {
  await withNotebook(async ({ send, data }) => {
    const made = await data('user-ada', 'POST', '/notebook/notes',
      { json: { kind: 'checklist', notebookId: 'book-work', tags: ['Plans'] } });
    assert.deepEqual([made.kind, made.version, made.tags, made.notebook.id, made.items], ['checklist', 1, ['plans'], 'book-work', []]);
    const path = `/notebook/notes/${made.id}`;

    const content = { title: 'Offsite', body: '', items: [{ text: '  rooms ', done: true }, { text: ' ', done: false }] };
    const saved = await data('user-ada', 'PATCH', path, { json: { version: 1, ...content } });
    assert.equal(saved.version, 2);
    assert.deepEqual(saved.items, [{ text: 'rooms', done: true }]);

    // Grace opened the note at version 1 too.
    const stale = await send('user-grace', 'PATCH', path, { json: { version: 1, title: 'Mine', body: '', items: [] } });
    assert.equal(stale.status, 409);
    assert.equal(stale.body.error.code, 'VERSION_CONFLICT');
    assert.match(stale.body.error.message, /Someone else saved this note/);
    const now = await data('user-grace', 'GET', path);
    assert.deepEqual([now.title, now.version], ['Offsite', 2]);

    const again = await data('user-grace', 'PATCH', path, { json: { version: 2, title: 'Offsite in May', body: '', items: [] } });
    assert.deepEqual([again.title, again.version], ['Offsite in May', 3]);

    // Organizing leaves the version alone, so the owner's open editor meets no conflict.
    const pinned = await data('user-ada', 'PATCH', path, { json: { pinned: true } });
    assert.equal(pinned.version, 3);

    const bad = [
      [{ version: '3', title: 'x' }, 'version'],
      [{ version: 3, items: [{ text: 1 }] }, 'items.0'],
      [{ version: 3, items: Array.from({ length: 501 }, (_, i) => ({ text: `${i}`, done: false })) }, 'items'],
      [{ version: 3, title: 'x', pinned: true }, 'pinned'],
    ];
    for (const [json, field] of bad) {
      const refused = await send('user-ada', 'PATCH', path, { json });
      assert.equal(refused.status, 400, JSON.stringify(json).slice(0, 60));
      assert.equal(refused.body.error.details[0].path, field);
    }
  });
});

test('a single-field change sets exactly that field', async () => {
  await withNotebook(async ({ send, data }) => {
    const cases = [
      // [body, what of the reply to compare, expected]
      [{ pinned: true }, (n) => n.pinned, true],
      [{ archived: true }, (n) => n.archived, true],
      [{ trashed: true }, (n) => typeof n.trashedAt === 'string' && typeof n.purgeAt === 'string', true],
      [{ trashed: false }, (n) => [n.trashedAt, n.purgeAt], [undefined, undefined]],
      [{ notebookId: 'book-work' }, (n) => n.notebook?.name, 'Work'],
      [{ notebookId: null }, (n) => n.notebook, undefined],
      [{ color: 'teal' }, (n) => n.color, 'teal'],
      [{ color: null }, (n) => n.color, undefined],
      [{ tags: [' Q3 plan', 'to-do', 'q3 plan'] }, (n) => n.tags, ['q3 plan', 'to-do']],
      [{ reminderAt: '2030-01-02T03:04:05Z' }, (n) => n.reminderAt, '2030-01-02T03:04:05.000Z'],
      [{ reminderAt: null }, (n) => n.reminderAt, undefined],
    ];
    for (const [json, pick, expected] of cases) {
      const note = await data('user-ada', 'PATCH', '/notebook/notes/note-ideas', { json });
      assert.deepEqual(pick(note), expected, JSON.stringify(json));
      assert.equal(note.version, 1);
    }

    const refusals = [
      [{ tags: ['a+b'] }, 400, 'tags.0'],
      [{ tags: Array.from({ length: 21 }, (_, i) => `t${i}`) }, 400, 'tags'],
      [{ color: 'mauve' }, 400, 'color'],
      [{ pinned: 'yes' }, 400, 'pinned'],
      [{ reminderAt: 'soon' }, 400, 'reminderAt'],
      [{ title: 'x' }, 400, 'title'],
      [{}, 400, ''],
      [{ notebookId: 'book-design' }, 404, null],
    ];
    for (const [json, status, field] of refusals) {
      const reply = await send('user-ada', 'PATCH', '/notebook/notes/note-ideas', { json });
      assert.equal(reply.status, status, JSON.stringify(json).slice(0, 60));
      if (field !== null) assert.equal(reply.body.error.details[0].path, field);
    }
  });
});

test('owners, editors, viewers and strangers each reach what their access allows', async () => {
  await withNotebook(async ({ send }) => {
    const png = { bytes: Buffer.from('png'), type: 'image/png' };
    const cases = [
      // [who, method, path, options, status]
      ['user-alan', 'GET', '/notebook/notes/note-launch', {}, 404],
      ['user-alan', 'GET', '/notebook/notes/note-launch/revisions', {}, 404],
      ['user-grace', 'GET', '/notebook/notes/note-groceries', {}, 404],
      // Grace edits "Launch plan" through the "Work" notebook.
      ['user-grace', 'PATCH', '/notebook/notes/note-launch', { json: { color: 'red' } }, 200],
      ['user-grace', 'PATCH', '/notebook/notes/note-launch', { json: { tags: ['x'] } }, 200],
      ['user-grace', 'PATCH', '/notebook/notes/note-launch', { json: { pinned: false } }, 403],
      ['user-grace', 'PATCH', '/notebook/notes/note-launch', { json: { trashed: true } }, 403],
      ['user-grace', 'PATCH', '/notebook/notes/note-launch', { json: { reminderAt: null } }, 403],
      ['user-grace', 'PUT', '/notebook/notes/note-launch/shares', { json: { shares: [] } }, 403],
      ['user-grace', 'PUT', '/notebook/notes/note-launch/public', { json: { enabled: true, regenerate: false } }, 403],
      ['user-grace', 'DELETE', '/notebook/notes/note-launch', {}, 403],
      ['user-grace', 'POST', '/notebook/notes/note-launch/files?name=a.png', png, 200],
      // She only views "Ideas"; Ada only views Alan's "Budget questions".
      ['user-grace', 'GET', '/notebook/notes/note-ideas', {}, 200],
      ['user-grace', 'PATCH', '/notebook/notes/note-ideas', { json: { version: 1, title: 'x', body: '', items: [] } }, 403],
      ['user-grace', 'PATCH', '/notebook/notes/note-ideas', { json: { color: 'red' } }, 403],
      ['user-grace', 'POST', '/notebook/notes/note-ideas/files?name=a.png', png, 403],
      ['user-ada', 'PATCH', '/notebook/notes/note-budget', { json: { tags: ['mine'] } }, 403],
      ['user-ada', 'DELETE', '/notebook/notes/note-budget', {}, 403],
      // A note in the trash is read and restored, not changed.
      ['user-ada', 'PATCH', '/notebook/notes/note-old-draft', { json: { version: 1, title: 'x', body: '', items: [] } }, 409],
      ['user-ada', 'PATCH', '/notebook/notes/note-old-draft', { json: { color: 'red' } }, 409],
      // Notebooks: only the owner changes one; nobody adds to one they only view.
      ['user-grace', 'PATCH', '/notebook/notebooks/book-work', { json: { name: 'Mine' } }, 403],
      ['user-grace', 'DELETE', '/notebook/notebooks/book-work', {}, 403],
      ['user-alan', 'PUT', '/notebook/notebooks/book-work/shares', { json: { shares: [] } }, 404],
      ['user-grace', 'POST', '/notebook/notes', { json: { kind: 'text', notebookId: 'book-work' } }, 200],
      ['user-alan', 'POST', '/notebook/notes', { json: { kind: 'text', notebookId: 'book-work' } }, 404],
      ['user-ada', 'POST', '/notebook/notes', { json: { kind: 'drawing' } }, 400],
      [null, 'GET', '/notebook/notes', {}, 401],
    ];
    for (const [who, method, path, options, status] of cases)
      assert.equal((await send(who, method, path, options)).status, status, `${who} ${method} ${path} ${JSON.stringify(options.json ?? '')}`);
  });
});

test('sharing a note or a notebook gives colleagues their access; only members can be chosen', async () => {
  await withNotebook(async ({ send, data, ids }) => {
    const shared = await data('user-ada', 'PUT', '/notebook/notes/note-whiteboard/shares', {
      json: { shares: [{ userId: 'user-alan', access: 'view' }, { userId: 'user-alan', access: 'edit' }, { userId: 'user-ada', access: 'view' }] },
    });
    assert.deepEqual(shared.shares, [{ userId: 'user-alan', name: 'Alan Turing', access: 'edit' }]);
    assert.equal(shared.shared, true);
    assert.equal((await data('user-alan', 'GET', '/notebook/notes/note-whiteboard')).access, 'edit');
    assert.ok((await ids('user-alan', '?view=shared')).includes('whiteboard'));

    for (const shares of [[{ userId: 'user-nobody', access: 'view' }], [{ userId: 'user-alan', access: 'owner' }], 'all'])
      assert.equal((await send('user-ada', 'PUT', '/notebook/notes/note-whiteboard/shares', { json: { shares } })).status, 400);

    await data('user-ada', 'PUT', '/notebook/notebooks/book-personal/shares', { json: { shares: [{ userId: 'user-alan', access: 'view' }] } });
    const books = await data('user-alan', 'GET', '/notebook/notebooks');
    assert.deepEqual(books.map((b) => [b.id, b.access, b.noteCount]), [['book-personal', 'view', 1]]);
    assert.equal((await data('user-alan', 'GET', '/notebook/notes/note-groceries')).access, 'view');
    // A direct share to edit wins over a notebook shared to view.
    await data('user-ada', 'PUT', '/notebook/notes/note-groceries/shares', { json: { shares: [{ userId: 'user-alan', access: 'edit' }] } });
    assert.equal((await data('user-alan', 'GET', '/notebook/notes/note-groceries')).access, 'edit');

    const people = await data('user-grace', 'GET', '/notebook/people');
    assert.ok(!people.some((p) => p.id === 'user-grace'));
    assert.deepEqual(people.find((p) => p.id === 'user-ada'), { id: 'user-ada', name: 'Ada Lovelace' });
  });
});

test('a public link shows the note as a page without signing in, and regenerating it retires the old one', async () => {
  await withNotebook(async ({ send, data }) => {
    const path = '/notebook/notes/note-ideas/public';
    await data('user-ada', 'PATCH', '/notebook/notes/note-ideas', { json: { version: 1, title: 'Ideas <b>& more</b>', body: 'A quiet hour', items: [] } });
    const on = await data('user-ada', 'PUT', path, { json: { enabled: true, regenerate: false } });
    assert.match(on.publicPath, /^\/shared\/notes\/[\w-]{16,}$/);
    const page = await send(null, 'GET', on.publicPath);
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-type'), /^text\/html/);
    const html = page.bytes.toString();
    assert.ok(html.includes('<h1>Ideas &lt;b&gt;&amp; more&lt;/b&gt;</h1>'), html);
    assert.ok(html.includes('A quiet hour'));
    assert.ok(!html.includes('Ada Lovelace'));
    // The link only reads: the notebook routes still ask for a session.
    assert.equal((await send(null, 'PATCH', '/notebook/notes/note-ideas', { json: { color: 'red' } })).status, 401);

    const checklist = await data('user-ada', 'PUT', '/notebook/notes/note-groceries/public', { json: { enabled: true, regenerate: false } });
    assert.ok((await send(null, 'GET', checklist.publicPath)).bytes.toString().includes('<li>✓ Milk</li><li>○ Eggs</li>'));

    const kept = await data('user-ada', 'PUT', path, { json: { enabled: true, regenerate: false } });
    assert.equal(kept.publicPath, on.publicPath);
    const fresh = await data('user-ada', 'PUT', path, { json: { enabled: true, regenerate: true } });
    assert.notEqual(fresh.publicPath, on.publicPath);
    assert.equal((await send(null, 'GET', on.publicPath)).status, 404);
    assert.equal((await send(null, 'GET', fresh.publicPath)).status, 200);

    await data('user-ada', 'PATCH', '/notebook/notes/note-ideas', { json: { trashed: true } });
    assert.equal((await send(null, 'GET', fresh.publicPath)).status, 404);
    await data('user-ada', 'PATCH', '/notebook/notes/note-ideas', { json: { trashed: false } });
    const off = await data('user-ada', 'PUT', path, { json: { enabled: false, regenerate: false } });
    assert.equal(off.publicPath, undefined);
    assert.equal((await send(null, 'GET', fresh.publicPath)).status, 404);
    assert.equal((await send('user-ada', 'PUT', path, { json: { enabled: 'yes' } })).status, 400);
  });
});

test('revisions keep the last saves newest first, merging one person\'s saves within ten minutes', async () => {
  await withNotebook(async ({ send, data, stored }) => {
    const note = await data('user-ada', 'POST', '/notebook/notes', { json: { kind: 'text' } });
    const path = `/notebook/notes/${note.id}`;
    let version = note.version;
    const save = async (who, title) => {
      version = (await data(who, 'PATCH', path, { json: { version, title, body: '', items: [] } })).version;
    };
    const history = async () => (await data('user-ada', 'GET', `${path}/revisions`)).map((r) => [r.savedBy.id.slice(5), r.title]);

    await save('user-ada', 'one');
    await save('user-ada', 'two');
    assert.deepEqual(await history(), [['ada', 'two']]);
    // Grace reaches Ada's new note only once it is shared with her.
    assert.equal((await send('user-grace', 'PATCH', path, { json: { version, title: 'three', body: '', items: [] } })).status, 404);
    await data('user-ada', 'PUT', `${path}/shares`, { json: { shares: [{ userId: 'user-grace', access: 'edit' }] } });
    await save('user-grace', 'three');
    await save('user-ada', 'four');
    assert.deepEqual(await history(), [['ada', 'four'], ['grace', 'three'], ['ada', 'two']]);

    // Ada's revision began eleven minutes ago: even a save right after her last one starts a new one.
    const last = stored(note.id).revisions.at(-1);
    last.startedAt = new Date(Date.now() - REVISION_MERGE_MS - 60_000).toISOString();
    await save('user-ada', 'five');
    await save('user-ada', 'six');
    assert.deepEqual((await history()).slice(0, 3), [['ada', 'six'], ['ada', 'four'], ['grace', 'three']]);

    for (let i = 0; i < 30; i += 1) await save(i % 2 ? 'user-ada' : 'user-grace', `turn ${i}`);
    const all = await history();
    assert.equal(all.length, REVISION_LIMIT);
    assert.deepEqual(all[0], ['ada', 'turn 29']);
    assert.equal((await send('user-alan', 'GET', `${path}/revisions`)).status, 404);
  });
});

test('restoring a revision brings its content back as a new version and a new revision', async () => {
  await withNotebook(async ({ send, data }) => {
    const path = '/notebook/notes/note-launch';
    const [current, older] = await data('user-ada', 'GET', `${path}/revisions`);
    assert.equal(older.body, 'Goals: onboarding, calendar, calls.');
    assert.equal(current.savedBy.name, 'Grace Hopper');

    const stale = await send('user-ada', 'POST', `${path}/revisions/${older.id}/restore`, { json: { version: 1 } });
    assert.equal(stale.status, 409);
    const restored = await data('user-ada', 'POST', `${path}/revisions/${older.id}/restore`, { json: { version: 2 } });
    assert.deepEqual([restored.body, restored.version], [older.body, 3]);

    const after = await data('user-ada', 'GET', `${path}/revisions`);
    assert.deepEqual(after.map((r) => r.body), [older.body, current.body, older.body]);
    assert.equal(after[0].savedBy.id, 'user-ada');

    const refusals = [
      ['user-ada', `${path}/revisions/rev-none/restore`, { version: 3 }, 404],
      ['user-ada', `${path}/revisions/${older.id}/restore`, {}, 400],
      ['user-ada', `/notebook/notes/note-budget/revisions/rev-note-budget-1/restore`, { version: 1 }, 403],
    ];
    for (const [who, at, json, status] of refusals) assert.equal((await send(who, 'POST', at, { json })).status, status, at);
  });
});

test('attachments keep their bytes; uploads are checked for type, size and name', async () => {
  await withNotebook(async ({ server, send, data }) => {
    const bytes = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0xff, 0x10, 0x0a]);
    const path = '/notebook/notes/note-ideas/files';
    const note = await data('user-ada', 'POST', `${path}?name=${encodeURIComponent('Plan é.png')}`, { bytes, type: 'image/png' });
    const file = note.attachments.at(-1);
    assert.deepEqual([file.name, file.contentType, file.size], ['Plan é.png', 'image/png', bytes.length]);
    assert.equal(note.version, 1);

    // Grace views the note: she downloads, but neither adds nor removes.
    const down = await send('user-grace', 'GET', `/api/v1${path}/${file.id}`);
    assert.equal(down.status, 200);
    assert.deepEqual(down.bytes, bytes);
    assert.equal(down.headers.get('content-type'), 'image/png');
    assert.match(down.headers.get('content-disposition'), /filename\*=UTF-8''Plan%20%C3%A9\.png/);
    assert.equal((await send('user-grace', 'DELETE', `${path}/${file.id}`)).status, 403);
    assert.equal((await send('user-alan', 'GET', `${path}/${file.id}`)).status, 404);

    const seeded = await send('user-ada', 'GET', '/notebook/notes/note-whiteboard/files/nfile-sketch');
    assert.deepEqual(seeded.bytes.subarray(1, 4).toString(), 'PNG');

    server.ctx.notebookFileLimit = 16;
    const refusals = [
      ['?name=a.txt', Buffer.from('text'), 'text/plain', 400],
      ['?name=', bytes, 'image/png', 400],
      ['?name=a%2Fb.png', bytes, 'image/png', 400],
      ['?name=big.pdf', Buffer.alloc(17), 'application/pdf', 413],
    ];
    for (const [query, body, type, status] of refusals)
      assert.equal((await send('user-ada', 'POST', `${path}${query}`, { bytes: body, type })).status, status, query);

    const removed = await data('user-ada', 'DELETE', `${path}/${file.id}`);
    assert.ok(!removed.attachments.some((a) => a.id === file.id));
    assert.equal((await send('user-ada', 'GET', `${path}/${file.id}`)).status, 404);
    assert.equal((await send('user-ada', 'DELETE', `${path}/${file.id}`)).status, 404);
  });
});

test('a note holds at most twenty files', async () => {
  await withNotebook(async ({ send, data }) => {
    const note = await data('user-ada', 'POST', '/notebook/notes', { json: { kind: 'text' } });
    const upload = () => send('user-ada', 'POST', `/notebook/notes/${note.id}/files?name=a.pdf`, { bytes: Buffer.from('%PDF'), type: 'application/pdf' });
    for (let i = 0; i < 20; i += 1) assert.equal((await upload()).status, 200);
    const over = await upload();
    assert.equal(over.status, 400);
    assert.match(over.body.error.message, /at most 20 files/);
  });
});

test('notebooks are made, renamed and deleted; deleting trashes the owner\'s notes and frees the others', async () => {
  await withNotebook(async ({ send, data, ids }) => {
    const made = await data('user-ada', 'POST', '/notebook/notebooks', { json: { name: '  Travel ', color: 'teal' } });
    assert.deepEqual([made.name, made.color, made.access, made.noteCount, made.shares], ['Travel', 'teal', 'owner', 0, []]);
    const renamed = await data('user-ada', 'PATCH', `/notebook/notebooks/${made.id}`, { json: { name: 'Trips', color: 'red' } });
    assert.deepEqual([renamed.name, renamed.color], ['Trips', 'red']);
    for (const json of [{ name: ' ' }, { name: 'x'.repeat(61) }, { name: 'Ok', color: 'mauve' }]) {
      const refused = await send('user-ada', 'POST', '/notebook/notebooks', { json });
      assert.equal(refused.status, 400, JSON.stringify(json));
    }

    // Grace adds a note of her own to Ada's "Work" before Ada deletes it.
    const hers = await data('user-grace', 'POST', '/notebook/notes', { json: { kind: 'text', notebookId: 'book-work' } });
    assert.equal((await data('user-ada', 'GET', '/notebook/notebooks')).find((b) => b.id === 'book-work').noteCount, 3);
    await data('user-ada', 'DELETE', '/notebook/notebooks/book-work');
    assert.deepEqual(await ids('user-ada', '?view=trash'), ['launch', 'one-on-one', 'old-draft']);
    const freed = await data('user-grace', 'GET', `/notebook/notes/${hers.id}`);
    assert.deepEqual([freed.notebook, freed.trashedAt], [undefined, undefined]);
    assert.equal((await send('user-ada', 'GET', '/notebook/notes?notebookId=book-work')).status, 404);
  });
});

test('emptying the trash deletes only the user\'s own trashed notes; tags come from the notes the user reaches', async () => {
  await withNotebook(async ({ send, data, ids }) => {
    assert.deepEqual(await data('user-ada', 'GET', '/notebook/tags'), ['design', 'finance', 'home', 'ideas', 'launch', 'work']);
    assert.deepEqual(await data('user-alan', 'GET', '/notebook/tags'), ['finance']);

    await data('user-alan', 'PATCH', '/notebook/notes/note-budget', { json: { trashed: true } });
    assert.deepEqual(await data('user-ada', 'DELETE', '/notebook/trash'), { deleted: 1 });
    assert.deepEqual(await ids('user-ada', '?view=trash'), []);
    assert.equal((await send('user-ada', 'GET', '/notebook/notes/note-old-draft')).status, 404);
    assert.deepEqual(await ids('user-alan', '?view=trash'), ['budget']);
    assert.deepEqual(await data('user-ada', 'GET', '/notebook/tags'), ['design', 'home', 'ideas', 'launch', 'work']);

    assert.equal((await send('user-alan', 'DELETE', '/notebook/notes/note-budget')).status, 200);
    assert.equal((await send('user-alan', 'GET', '/notebook/notes/note-budget')).status, 404);
  });
});
