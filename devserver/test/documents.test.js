import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { createServer } from '../src/app.js';
import { contentDisposition } from '../src/fileReplies.js';

const passwords = { 'user-ada': 'demo-pass-1', 'user-grace': 'demo-pass-2', 'user-alan': 'demo-pass-3' };

// A stand-in server with Ada (an owner of IVRA Demo), Grace and Alan signed in on demand.
// `send` makes one call and keeps the reply whole: {status, headers, bytes, body (parsed JSON or null)}.
async function withDocuments(run, options = {}) {
  const server = createServer(options);
  const port = await server.listen(0);
  const base = `http://127.0.0.1:${port}`;
  const tokens = {};
  const headersOf = async (userId) => {
    if (!tokens[userId]) {
      const email = `${userId.slice(5)}@example.com`;
      const login = await fetch(`${base}/api/v1/auth/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ email, password: passwords[userId] }),
      });
      tokens[userId] = (await login.json()).data.tokens.accessToken;
    }
    return { authorization: `Bearer ${tokens[userId]}`, 'x-ivra-org': 'org-demo' };
  };
  const send = async (userId, method, path, { json, bytes, type } = {}) => {
    const headers = await headersOf(userId);
    let body;
    if (json !== undefined) [headers['content-type'], body] = ['application/json', JSON.stringify(json)];
    if (bytes !== undefined) [headers['content-type'], body] = [type ?? 'application/octet-stream', bytes];
    const init = { method, headers, body };
    if (bytes instanceof ReadableStream) init.duplex = 'half';
    const reply = await fetch(`${base}${path.startsWith('/api/') ? '' : '/api/v1'}${path}`, init);
    const raw = Buffer.from(await reply.arrayBuffer());
    let parsed = null;
    try {
      parsed = JSON.parse(raw.toString());
    } catch {
      // a file's bytes
    }
    return { status: reply.status, headers: reply.headers, bytes: raw, body: parsed };
  };
  const list = async (userId, query = '') => {
    const reply = await send(userId, 'GET', `/documents${query}`);
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    return reply.body.data;
  };
  const names = (contents) => [contents.folders.map((f) => f.name), contents.documents.map((d) => d.name)];
  const upload = (userId, query, bytes, type) => send(userId, 'POST', `/documents/files?${new URLSearchParams(query)}`, { bytes, type });
  const download = (userId, id, version) =>
    send(userId, 'GET', `/api/v1/documents/files/${id}/download${version === undefined ? '' : `?version=${version}`}`);
  const stored = (id) => server.ctx.state.documents.files.get(id);
  try {
    await run({ server, port, send, list, names, upload, download, stored, headersOf });
  } finally {
    await server.close();
  }
}

test('a listing gives a folder, its path, its sub-folders and the files the viewer may see; a search looks below it', async () => {
  await withDocuments(async ({ list, names }) => {
    const cases = [
      // [who, query, folders, documents]
      ['user-ada', '', ['Archive', 'Design', 'Finance', 'Handbook'], ['Welcome to IVRA Demo.pdf']],
      ['user-ada', '?folder=fld-design', ['Drafts'], ['Signups by quarter.png']],
      ['user-alan', '?folder=fld-design', ['Drafts'], []],
      ['user-grace', '?folder=fld-finance', [], ['Budget draft.csv']],
      ['user-alan', '?folder=fld-finance', [], ['Budget draft.csv', 'Salary bands.txt']],
      ['user-ada', '?folder=fld-handbook', [], ['Launch plan.pdf', 'Office hours.txt']],
      ['user-ada', `?q=${encodeURIComponent('  PLAN ')}`, [], ['Launch plan.pdf']],
      ['user-ada', '?folder=fld-design&q=dra', ['Drafts'], ['Logo draft.png']],
      ['user-ada', '?folder=fld-finance&q=a', [], []],
      ['user-grace', '?q=salary', [], []],
      ['user-alan', '?q=salary', [], ['Salary bands.txt']],
      ['user-alan', '?q=%20%20', ['Archive', 'Design', 'Finance', 'Handbook'], ['Welcome to IVRA Demo.pdf']],
    ];
    for (const [who, query, folders, documents] of cases)
      assert.deepEqual(names(await list(who, query)), [folders, documents], `${who} ${query}`);

    const drafts = await list('user-grace', '?folder=fld-design-drafts');
    assert.deepEqual(drafts.folder, { id: 'fld-design-drafts', name: 'Drafts', parentId: 'fld-design', canManage: true });
    assert.deepEqual(drafts.path.map((f) => f.name), ['Design', 'Drafts']);
    const logo = drafts.documents[0];
    assert.deepEqual(Object.keys(logo),
      ['id', 'name', 'folderId', 'visibility', 'sharedWith', 'owner', 'versions', 'updatedAt', 'canManage']);
    assert.deepEqual(logo.owner, { id: 'user-grace', name: 'Grace Hopper' });
    assert.deepEqual(Object.keys(logo.versions[0]), ['number', 'size', 'contentType', 'uploadedBy', 'uploadedAt']);

    const top = await list('user-grace');
    assert.equal(top.folder, null);
    assert.deepEqual(top.path, []);
    // Grace made only Design; Ada, an owner of the organization, manages every folder.
    assert.deepEqual(top.folders.map((f) => f.canManage), [false, true, false, false]);
    assert.ok((await list('user-ada')).folders.every((f) => f.canManage));

    const launch = (await list('user-ada', '?folder=fld-handbook')).documents[0];
    assert.deepEqual(launch.versions.map((v) => [v.number, v.uploadedBy]),
      [[1, 'Ada Lovelace'], [2, 'Grace Hopper'], [3, 'Ada Lovelace']]);
  });
});

test('the people to share with are the other members, by name', async () => {
  await withDocuments(async ({ send }) => {
    const people = (await send('user-grace', 'GET', '/documents/people')).body.data;
    assert.ok(people.length > 3);
    assert.ok(!people.some((p) => p.id === 'user-grace'));
    assert.deepEqual(people.find((p) => p.id === 'user-ada'), { id: 'user-ada', name: 'Ada Lovelace' });
    assert.deepEqual(people.map((p) => p.name), people.map((p) => p.name).sort((a, b) => a.localeCompare(b)));
  });
});

test('a private file reaches only its owner and the people it is shared with; organization visibility opens it to all', async () => {
  await withDocuments(async ({ send, list, upload, download }) => {
    const bytes = Buffer.from('quarterly numbers\n');
    const made = await upload('user-grace', { name: 'Numbers.txt', visibility: 'private', folderId: 'fld-design' }, bytes, 'text/plain');
    assert.equal(made.status, 200, JSON.stringify(made.body));
    const { id } = made.body.data;

    const sees = async (who) => (await list(who, '?folder=fld-design')).documents.some((d) => d.id === id);
    assert.deepEqual([await sees('user-grace'), await sees('user-alan')], [true, false]);
    for (const [method, path] of [['GET', `/api/v1/documents/files/${id}/download`], ['PATCH', `/documents/files/${id}`],
      ['DELETE', `/documents/files/${id}`], ['POST', `/documents/files/${id}/versions?name=x`]]) {
      const reply = await send('user-alan', method, path, method === 'PATCH' ? { json: { name: 'mine' } } : {});
      assert.equal(reply.status, 404, `${method} ${path}`);
    }

    // Shared with Alan: he sees it, downloads it, and still cannot change it.
    const shared = await send('user-grace', 'PATCH', `/documents/files/${id}`, { json: { sharedWith: ['user-alan'] } });
    assert.deepEqual(shared.body.data.sharedWith, [{ id: 'user-alan', name: 'Alan Turing' }]);
    assert.equal(await sees('user-alan'), true);
    const got = await download('user-alan', id);
    assert.deepEqual([got.status, got.bytes], [200, bytes]);
    const listed = (await list('user-alan', '?folder=fld-design')).documents.find((d) => d.id === id);
    assert.equal(listed.canManage, false);
    assert.equal((await send('user-alan', 'PATCH', `/documents/files/${id}`, { json: { name: 'mine' } })).status, 403);
    assert.equal((await send('user-alan', 'DELETE', `/documents/files/${id}`)).status, 403);
    assert.equal((await send('user-alan', 'POST', `/documents/files/${id}/versions`, { bytes: Buffer.from('x') })).status, 403);

    // Taken off the list again, and then opened to the organization.
    await send('user-grace', 'PATCH', `/documents/files/${id}`, { json: { sharedWith: [] } });
    assert.equal((await download('user-alan', id)).status, 404);
    const open = await send('user-grace', 'PATCH', `/documents/files/${id}`, { json: { visibility: 'organization' } });
    assert.equal(open.body.data.visibility, 'organization');
    assert.equal(await sees('user-alan'), true);
    assert.deepEqual((await download('user-alan', id)).bytes, bytes);
  });
});

test('folders are made under a parent with a checked name, and deleted only when empty by whoever may manage them', async () => {
  await withDocuments(async ({ send, list, upload }) => {
    const made = await send('user-grace', 'POST', '/documents/folders', { json: { name: '  Sketches ', parentId: 'fld-design' } });
    assert.equal(made.status, 200, JSON.stringify(made.body));
    assert.deepEqual(made.body.data, { id: made.body.data.id, name: 'Sketches', parentId: 'fld-design', canManage: true });
    assert.deepEqual((await list('user-alan', '?folder=fld-design')).folders.map((f) => [f.name, f.canManage]),
      [['Drafts', false], ['Sketches', false]]);
    const top = await send('user-alan', 'POST', '/documents/folders', { json: { name: 'Reports', parentId: null } });
    assert.equal(top.body.data.parentId, null);

    const refused = [
      [{ name: ' \t ', parentId: null }, 400, 'name'],
      [{ parentId: null }, 400, 'name'],
      [{ name: 'x'.repeat(121) }, 400, 'name'],
      [{ name: 'two\nlines' }, 400, 'name'],
      [{ name: 'sketches', parentId: 'fld-design' }, 400, 'name'],
      [{ name: 'Elsewhere', parentId: 'fld-nowhere' }, 404, null],
      [{ name: 'Elsewhere', parentId: 7 }, 400, 'parentId'],
    ];
    for (const [json, status, path] of refused) {
      const reply = await send('user-grace', 'POST', '/documents/folders', { json });
      assert.equal(reply.status, status, JSON.stringify(json));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), path ? [path] : [], JSON.stringify(json));
    }

    // Not Grace's folder; then Grace's, which holds Drafts; Finance holds a file Grace cannot even see.
    const archive = await send('user-grace', 'DELETE', '/documents/folders/fld-archive');
    assert.equal(archive.status, 403);
    const design = await send('user-grace', 'DELETE', '/documents/folders/fld-design');
    assert.deepEqual([design.status, design.body.error.message], [409, 'Only empty folders can be deleted.']);
    assert.equal((await send('user-ada', 'DELETE', '/documents/folders/fld-finance')).status, 409);
    const note = await upload('user-alan', { name: 'Only mine', visibility: 'private', folderId: top.body.data.id }, Buffer.from('x'));
    assert.equal((await send('user-alan', 'DELETE', `/documents/folders/${top.body.data.id}`)).status, 409);
    await send('user-alan', 'DELETE', `/documents/files/${note.body.data.id}`);

    assert.equal((await send('user-alan', 'DELETE', `/documents/folders/${top.body.data.id}`)).status, 200);
    assert.equal((await send('user-grace', 'DELETE', `/documents/folders/${made.body.data.id}`)).status, 200);
    assert.equal((await send('user-ada', 'DELETE', '/documents/folders/fld-archive')).status, 200);
    assert.deepEqual((await list('user-ada')).folders.map((f) => f.name), ['Design', 'Finance', 'Handbook']);
    assert.equal((await send('user-ada', 'DELETE', '/documents/folders/fld-archive')).status, 404);
    assert.equal((await send('user-ada', 'GET', '/documents?folder=fld-archive')).status, 404);
  });
});

test('an upload takes its name, visibility and folder from the query and its bytes and type as they came', async () => {
  await withDocuments(async ({ upload, download, list, stored }) => {
    // A JSON file is a file, not a request body to parse.
    const json = Buffer.from('{"not": "a request"');
    const made = await upload('user-alan', { name: '  notes.json ', visibility: 'organization', folderId: 'fld-finance' }, json, 'application/json');
    assert.equal(made.status, 200, JSON.stringify(made.body));
    const doc = made.body.data;
    assert.deepEqual([doc.name, doc.visibility, doc.folderId, doc.canManage], ['notes.json', 'organization', 'fld-finance', true]);
    assert.deepEqual(doc.versions.map((v) => [v.number, v.size, v.contentType, v.uploadedBy]),
      [[1, json.length, 'application/json', 'Alan Turing']]);
    const got = await download('user-grace', doc.id);
    assert.deepEqual([got.headers.get('content-type'), got.bytes], ['application/json', json]);
    assert.equal(stored(doc.id).versions[0].bytes.length, json.length);

    // No folder: the top level; no visibility: private; a broken content type: plain bytes.
    const plain = await upload('user-alan', { name: 'empty' }, Buffer.alloc(0), 'not a type');
    assert.deepEqual([plain.body.data.folderId, plain.body.data.visibility, plain.body.data.versions[0].size,
      plain.body.data.versions[0].contentType], [null, 'private', 0, 'application/octet-stream']);
    assert.ok((await list('user-alan')).documents.some((d) => d.id === plain.body.data.id));

    const refused = [
      [{ visibility: 'private' }, 400, 'name'],
      [{ name: ' ', visibility: 'private' }, 400, 'name'],
      [{ name: 'x'.repeat(161) }, 400, 'name'],
      [{ name: 'a', visibility: 'everyone' }, 400, 'visibility'],
      [{ name: 'a', folderId: 'fld-nowhere' }, 404, null],
    ];
    for (const [query, status, path] of refused) {
      const reply = await upload('user-alan', query, Buffer.from('data'));
      assert.equal(reply.status, status, JSON.stringify(query));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), path ? [path] : [], JSON.stringify(query));
    }
    // 160 characters as one sees them, whatever their bytes.
    const long = '🙂'.repeat(160);
    assert.equal((await upload('user-alan', { name: long }, Buffer.from('x'))).body.data.name, long);
  });
});

test('an upload over the limit is refused with 413, whether its length is declared or not, and the server goes on', async () => {
  await withDocuments(async ({ send, upload, list }) => {
    const declared = await upload('user-grace', { name: 'big.bin' }, Buffer.alloc(1001));
    assert.deepEqual([declared.status, declared.body.error.code], [413, 'PAYLOAD_TOO_LARGE']);
    assert.equal((await upload('user-grace', { name: 'fits.bin' }, Buffer.alloc(1000))).status, 200);

    // Sent in chunks without a length: refused once the chunks pass the limit.
    const chunks = (count) => new ReadableStream({
      start(controller) {
        for (let i = 0; i < count; i += 1) controller.enqueue(new Uint8Array(300).fill(i));
        controller.close();
      },
    });
    const streamed = await send('user-grace', 'POST', '/documents/files?name=streamed.bin', { bytes: chunks(4) });
    assert.equal(streamed.status, 413);
    const small = await send('user-grace', 'POST', '/documents/files?name=small.bin', { bytes: chunks(3) });
    assert.equal(small.status, 200, JSON.stringify(small.body));
    assert.equal(small.body.data.versions[0].size, 900);

    const version = await send('user-grace', 'POST', `/documents/files/${small.body.data.id}/versions`, { bytes: Buffer.alloc(1001) });
    assert.equal(version.status, 413);
    assert.deepEqual((await list('user-grace')).documents.map((d) => d.name).filter((n) => n.endsWith('.bin')),
      ['fits.bin', 'small.bin']);
  }, { documentUploadLimit: 1000 });
});

test('the default limit (the 10 MB the client names) answers at once from the declared length, before any of the body is read', async () => {
  await withDocuments(async ({ port, headersOf }) => {
    const headers = { ...(await headersOf('user-ada')), 'content-type': 'video/mp4', 'content-length': String(10 * 1024 * 1024 + 1) };
    const reply = await new Promise((resolve, reject) => {
      const request = http.request({ port, host: '127.0.0.1', method: 'POST', path: '/api/v1/documents/files?name=film.mp4', headers });
      request.on('response', (response) => {
        let text = '';
        response.on('data', (chunk) => { text += chunk; });
        response.on('end', () => {
          resolve({ status: response.statusCode, body: JSON.parse(text) });
          request.destroy();
        });
      });
      request.on('error', reject);
      request.write(Buffer.alloc(1024));
    });
    assert.deepEqual([reply.status, reply.body.error.message], [413, 'Files can be at most 10 MB.']);
  });
});

test('new versions number on; any version downloads with its own bytes and type', async () => {
  await withDocuments(async ({ send, download, stored }) => {
    const seeded = stored('doc-launch-plan').versions.map((v) => v.bytes);
    assert.ok(seeded.every((bytes) => bytes.subarray(0, 5).toString() === '%PDF-'));

    // Grace sees Ada's plan but may not add to it; Ada may, and the query's name is kept.
    assert.equal((await send('user-grace', 'POST', '/documents/files/doc-launch-plan/versions', { bytes: Buffer.from('x') })).status, 403);
    const notes = Buffer.from('final plan, as text');
    const added = await send('user-ada', 'POST', '/documents/files/doc-launch-plan/versions?name=Launch%20plan%20final',
      { bytes: notes, type: 'text/plain; charset=utf-8' });
    assert.equal(added.status, 200, JSON.stringify(added.body));
    assert.equal(added.body.data.name, 'Launch plan final');
    assert.deepEqual(added.body.data.versions.map((v) => [v.number, v.contentType]),
      [[1, 'application/pdf'], [2, 'application/pdf'], [3, 'application/pdf'], [4, 'text/plain; charset=utf-8']]);
    assert.ok(added.body.data.updatedAt > stored('doc-welcome').updatedAt);

    const cases = [
      [undefined, 200, notes, 'text/plain; charset=utf-8'],
      [4, 200, notes, 'text/plain; charset=utf-8'],
      [2, 200, seeded[1], 'application/pdf'],
      [1, 200, seeded[0], 'application/pdf'],
      [9, 404],
      [0, 404],
      ['abc', 400],
      ['-1', 400],
    ];
    for (const [version, status, bytes, type] of cases) {
      const got = await download('user-grace', 'doc-launch-plan', version);
      assert.equal(got.status, status, `version ${version}`);
      if (status !== 200) continue;
      assert.deepEqual(got.bytes, bytes, `version ${version}`);
      assert.equal(got.headers.get('content-type'), type);
      assert.equal(got.headers.get('content-length'), String(bytes.length));
    }
    assert.notDeepEqual(seeded[0], seeded[1]);
  });
});

test('a download names the file for any name', async () => {
  await withDocuments(async ({ upload, download }) => {
    const cases = [
      ['report.pdf', 'attachment; filename="report.pdf"; filename*=UTF-8\'\'report.pdf'],
      ['say "hi"\\ 100%.txt', 'attachment; filename="say _hi__ 100_.txt"; filename*=UTF-8\'\'say%20%22hi%22_%20100%25.txt'],
      ['Übersicht (final) \'25*.pdf', 'attachment; filename="_bersicht (final) \'25*.pdf"; filename*=UTF-8\'\'%C3%9Cbersicht%20%28final%29%20%2725%2A.pdf'],
      ['a/b;c.txt', 'attachment; filename="a_b;c.txt"; filename*=UTF-8\'\'a_b%3Bc.txt'],
      ['..\\x\u0007\n.txt', 'attachment; filename=".._x.txt"; filename*=UTF-8\'\'.._x.txt'],
      [' .. ', 'attachment; filename="file"; filename*=UTF-8\'\'file'],
    ];
    for (const [name, expected] of cases) assert.equal(contentDisposition(name), expected, name);

    const made = await upload('user-ada', { name: 'Größe "1".txt' }, Buffer.from('x'), 'text/plain');
    const got = await download('user-ada', made.body.data.id);
    const header = got.headers.get('content-disposition');
    assert.equal(decodeURIComponent(header.split("UTF-8''")[1]), 'Größe "1".txt');
    assert.equal(got.headers.get('x-content-type-options'), 'nosniff');
  });
});

test('a document is renamed, re-shared and made private or open in one checked change', async () => {
  await withDocuments(async ({ send, list }) => {
    const changed = await send('user-grace', 'PATCH', '/documents/files/doc-logo',
      { json: { name: '  Logo, round ', visibility: 'private', sharedWith: ['user-alan', 'user-grace', 'user-alan', 'user-ada'] } });
    assert.equal(changed.status, 200, JSON.stringify(changed.body));
    assert.deepEqual([changed.body.data.name, changed.body.data.visibility, changed.body.data.sharedWith.map((p) => p.id)],
      ['Logo, round', 'private', ['user-alan', 'user-ada']]);
    const drafts = (who) => list(who, '?folder=fld-design-drafts').then((c) => c.documents.map((d) => d.name));
    assert.deepEqual(await drafts('user-alan'), ['Logo, round']);
    assert.deepEqual(await drafts('user-ada'), ['Logo, round']);

    const refused = [
      [{ name: '  ' }, ['name']],
      [{ visibility: 'public' }, ['visibility']],
      [{ sharedWith: ['user-nobody'] }, ['sharedWith']],
      [{ sharedWith: 'user-alan' }, ['sharedWith']],
      [{ name: '', visibility: 'x', sharedWith: [1] }, ['name', 'visibility', 'sharedWith']],
    ];
    for (const [json, paths] of refused) {
      const reply = await send('user-grace', 'PATCH', '/documents/files/doc-logo', { json });
      assert.equal(reply.status, 400, JSON.stringify(json));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), paths, JSON.stringify(json));
    }
    // A refused change changes nothing, not even the fields that were fine.
    await send('user-grace', 'PATCH', '/documents/files/doc-logo', { json: { name: 'Kept?', visibility: 'x' } });
    assert.deepEqual(await drafts('user-grace'), ['Logo, round']);

    // Only the fields sent change.
    const renamed = await send('user-grace', 'PATCH', '/documents/files/doc-logo', { json: { name: 'Logo' } });
    assert.deepEqual([renamed.body.data.visibility, renamed.body.data.sharedWith.length], ['private', 2]);
  });
});

test('deleting a document removes every version for everyone', async () => {
  await withDocuments(async ({ send, list, download, stored }) => {
    assert.equal((await send('user-grace', 'DELETE', '/documents/files/doc-office-hours')).status, 403);
    const gone = await send('user-ada', 'DELETE', '/documents/files/doc-launch-plan');
    assert.deepEqual([gone.status, gone.body.data], [200, null]);
    assert.equal(stored('doc-launch-plan'), undefined);
    assert.deepEqual((await list('user-grace', '?folder=fld-handbook')).documents.map((d) => d.name), ['Office hours.txt']);
    for (const version of [undefined, 1]) assert.equal((await download('user-grace', 'doc-launch-plan', version)).status, 404);
    assert.equal((await send('user-ada', 'DELETE', '/documents/files/doc-launch-plan')).status, 404);
  });
});

test('the demo files are whole: a PDF, PNG pictures and text', async () => {
  await withDocuments(async ({ download }) => {
    const pdf = (await download('user-ada', 'doc-welcome')).bytes.toString('latin1');
    assert.match(pdf, /^%PDF-1\.4\n[\s\S]*startxref\n(\d+)\n%%EOF\n$/);
    const xref = Number(pdf.match(/startxref\n(\d+)/)[1]);
    assert.equal(pdf.slice(xref, xref + 4), 'xref');

    for (const id of ['doc-logo', 'doc-chart']) {
      const png = (await download('user-ada', id)).bytes;
      assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
      assert.equal(png.subarray(png.length - 8, png.length - 4).toString('latin1'), 'IEND');
    }
    const text = await download('user-ada', 'doc-office-hours');
    assert.equal(text.headers.get('content-type'), 'text/plain; charset=utf-8');
    assert.match(text.bytes.toString('utf8'), /^Office hours\n/);
  });
});
