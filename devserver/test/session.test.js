import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from '../src/app.js';

let server;
let root;

before(async () => {
  server = createServer();
  root = `http://127.0.0.1:${await server.listen(0)}`;
});
after(() => server.close());

async function organizationsOf(email, password) {
  const login = await fetch(`${root}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  assert.equal(login.status, 200);
  const { tokens } = (await login.json()).data;
  const list = await fetch(`${root}/api/v1/organizations`, { headers: { authorization: `Bearer ${tokens.accessToken}` } });
  return (await list.json()).data;
}

test('demo users cover one, several, only unusable and no organizations', async () => {
  assert.deepEqual((await organizationsOf('ada@example.com', 'demo-pass-1')).map((o) => o.id), ['org-demo']);
  assert.deepEqual(await organizationsOf('katherine@example.com', 'demo-pass-4'), [
    { id: 'org-research', name: 'Northwind Research', status: 'active', membership: { kind: 'admin' } },
    { id: 'org-orbit', name: 'Orbit Design', membership: { kind: 'member' } },
    { id: 'org-lighthouse', name: 'Lighthouse Labs', status: 'pending_verification', membership: { kind: 'owner' } },
  ]);
  assert.deepEqual(await organizationsOf('edsger@example.com', 'demo-pass-5'), [
    { id: 'org-harbor', name: 'Harbor Studio', status: 'Active', membership: { kind: 'owner' } },
  ]);
  assert.deepEqual(await organizationsOf('barbara@example.com', 'demo-pass-6'), []);
});

test('the web pages the client links to exist on the server root', async () => {
  for (const path of ['/', '/register', '/forgot-password']) {
    const page = await fetch(root + path);
    assert.equal(page.status, 200, path);
    assert.match(page.headers.get('content-type'), /text\/html/);
  }
  assert.equal((await fetch(`${root}/elsewhere`)).status, 404);
});
