// Stored uploads go out as downloads under a harmless type; the public note page runs nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { servedType } from '../src/fileReplies.js';
import { withChat } from './chatHarness.js';

test('only harmless types are served as uploaded', () => {
  const cases = [
    ['text/html', 'application/octet-stream'],
    ['TEXT/HTML; charset=utf-8', 'application/octet-stream'],
    ['image/svg+xml', 'application/octet-stream'],
    ['application/javascript', 'application/octet-stream'],
    ['text/javascript', 'application/octet-stream'],
    ['application/xhtml+xml', 'application/octet-stream'],
    ['text/xml', 'application/octet-stream'],
    ['application/x-shockwave-flash', 'application/octet-stream'],
    ['application/vnd.oasis.opendocument.text<script>', 'application/octet-stream'],
    ['', 'application/octet-stream'],
    [undefined, 'application/octet-stream'],
    ['application/pdf', 'application/pdf'],
    ['image/png', 'image/png'],
    ['image/jpeg', 'image/jpeg'],
    ['text/plain; charset=utf-8', 'text/plain; charset=utf-8'],
    ['application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
      'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'],
  ];
  for (const [stored, served] of cases) assert.equal(servedType(stored), served, String(stored));
});

const PNG = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(16)]);
const PAGE = Buffer.from('<html><script>alert(1)</script></html>');

// Every route that gives back uploaded bytes: {status, headers, bytes}.
async function download(base, token, path) {
  const reply = await fetch(`${base}${path}`, { headers: { authorization: `Bearer ${token}`, 'x-ivra-org': 'org-demo' } });
  return { status: reply.status, headers: reply.headers, bytes: Buffer.from(await reply.arrayBuffer()) };
}

test('every stored upload downloads as an attachment, never sniffed, under a harmless type', async () => {
  await withChat(async ({ base, raw }) => {
    const login = await fetch(`${base}/api/v1/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'ada@example.com', password: 'demo-pass-1' }) });
    const token = (await login.json()).data.tokens.accessToken;
    const upload = async (path, bytes, type) => {
      const reply = await raw('user-ada', path.endsWith('/photo') ? 'PUT' : 'POST', `/api/v1${path}`, bytes, type);
      assert.equal(reply.status, 200, `${path}: ${reply.bytes}`);
      return JSON.parse(reply.bytes.toString()).data;
    };

    const chatPage = await upload('/messaging/conversations/grp-launch/attachments?name=page.html', PAGE, 'text/html');
    const chatPicture = await upload('/messaging/conversations/grp-launch/attachments?name=logo.svg', PAGE, 'image/svg+xml');
    const chatPng = await upload('/messaging/conversations/grp-launch/attachments?name=plan.png', PNG, 'image/png');
    const document = await upload('/documents/files?name=page.html', PAGE, 'text/html; charset=utf-8');
    const script = await upload('/documents/files?name=run.js', PAGE, 'application/javascript');
    const pdf = await upload('/documents/files?name=report.pdf', Buffer.from('%PDF-1.4'), 'application/pdf');
    const note = await upload('/notebook/notes/note-ideas/files?name=plan.png', PNG, 'image/png');
    await upload('/messaging/conversations/grp-launch/photo', PNG, 'image/png');

    const cases = [
      [`/api/v1/messaging/attachments/${chatPage.id}`, 'application/octet-stream', 'page.html', PAGE],
      [`/api/v1/messaging/attachments/${chatPicture.id}`, 'application/octet-stream', 'logo.svg', PAGE],
      [`/api/v1/messaging/attachments/${chatPng.id}`, 'image/png', 'plan.png', PNG],
      [`/api/v1/documents/files/${document.id}/download`, 'application/octet-stream', 'page.html', PAGE],
      [`/api/v1/documents/files/${script.id}/download`, 'application/octet-stream', 'run.js', PAGE],
      [`/api/v1/documents/files/${pdf.id}/download`, 'application/pdf', 'report.pdf', Buffer.from('%PDF-1.4')],
      [`/api/v1/notebook/notes/note-ideas/files/${note.attachments.at(-1).id}`, 'image/png', 'plan.png', PNG],
      ['/api/v1/messaging/conversations/grp-launch/photo', 'image/png', 'photo.png', PNG],
    ];
    for (const [path, type, name, bytes] of cases) {
      const got = await download(base, token, path);
      assert.equal(got.status, 200, path);
      assert.equal(got.headers.get('content-type'), type, path);
      assert.equal(got.headers.get('x-content-type-options'), 'nosniff', path);
      assert.equal(got.headers.get('content-disposition'), `attachment; filename="${name}"; filename*=UTF-8''${name}`, path);
      assert.deepEqual(got.bytes, bytes, path);
    }
    // The record keeps the type the uploader gave.
    assert.equal(document.versions[0].contentType, 'text/html; charset=utf-8');
  });
});

test('the public note page allows nothing but its own inline styles', async () => {
  await withChat(async ({ base, as }) => {
    const { publicPath } = (await as('user-ada', 'PUT', '/notebook/notes/note-ideas/public', { enabled: true, regenerate: false })).body.data;
    for (const path of [publicPath, '/shared/notes/no-such-link']) {
      const page = await fetch(`${base}${path}`);
      assert.equal(page.headers.get('content-security-policy'),
        "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'", path);
      assert.equal(page.headers.get('x-content-type-options'), 'nosniff', path);
      // What the page holds needs no more than that: no scripts, pictures, links to load or forms.
      assert.doesNotMatch(await page.text(), /<(script|img|link|form|iframe|object|embed)\b|\bsrc=|url\(/i, path);
    }
  });
});
