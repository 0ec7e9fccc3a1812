import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from '../src/app.js';
import { consumeSocketTicket } from '../src/auth.js';

let server;
let base;

before(async () => {
  server = createServer({ testHooks: true, accessTtl: 120 });
  base = `http://127.0.0.1:${await server.listen(0)}/api/v1`;
});
after(() => server.close());

async function call(method, path, { body, token, org } = {}) {
  const headers = { accept: 'application/json' };
  if (body !== undefined) headers['content-type'] = 'application/json';
  if (token) headers.authorization = `Bearer ${token}`;
  if (org) headers['x-ivra-org'] = org;
  const reply = await fetch(base + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: reply.status, body: await reply.json() };
}

async function signIn(email = 'ada@example.com', password = 'demo-pass-1') {
  const reply = await call('POST', '/auth/login', { body: { email, password } });
  assert.equal(reply.status, 200);
  return reply.body.data.tokens;
}

test('login gives the user and a token pair; wrong or missing details are refused', async () => {
  const reply = await call('POST', '/auth/login', { body: { email: 'ADA@example.com', password: 'demo-pass-1' } });
  assert.equal(reply.status, 200);
  assert.deepEqual(reply.body.data.user, { id: 'user-ada', email: 'ada@example.com', name: 'Ada Lovelace' });
  const tokens = reply.body.data.tokens;
  assert.deepEqual(Object.keys(tokens).sort(),
    ['accessToken', 'accessTokenExpiresAt', 'refreshToken', 'refreshTokenExpiresAt']);
  const lifetime = Date.parse(tokens.accessTokenExpiresAt) - Date.now();
  assert.ok(lifetime > 110_000 && lifetime <= 120_000, `access lifetime ${lifetime}`);
  assert.match(tokens.accessTokenExpiresAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

  const wrong = await call('POST', '/auth/login', { body: { email: 'ada@example.com', password: 'nope' } });
  assert.equal(wrong.status, 401);
  assert.equal(wrong.body.error.code, 'INVALID_CREDENTIALS');
  const missing = await call('POST', '/auth/login', { body: { email: 'ada@example.com' } });
  assert.equal(missing.status, 400);
  assert.deepEqual(missing.body.error.details, [{ path: 'password', message: 'Required.' }]);
});

test('protected routes refuse missing, unknown and expired access tokens', async () => {
  assert.equal((await call('GET', '/me')).status, 401);
  assert.equal((await call('GET', '/me', { token: 'at_unknown' })).status, 401);
  const tokens = await signIn();
  const me = await call('GET', '/me', { token: tokens.accessToken });
  assert.equal(me.status, 200);
  assert.equal(me.body.data.user.id, 'user-ada');
  assert.equal(me.body.data.user.password, undefined);

  await call('POST', '/test/expire-access-tokens');
  const expired = await call('GET', '/me', { token: tokens.accessToken });
  assert.equal(expired.status, 401);
  assert.equal(expired.body.error.code, 'TOKEN_EXPIRED');
});

const refresh = (refreshToken) => call('POST', '/auth/refresh', { body: { refreshToken } });

test('refresh rotates both tokens; the token just rotated is answered once more with the same pair', async () => {
  const first = await signIn();
  const before = (await call('GET', '/test/auth-stats')).body.data.refreshes;
  const refreshed = await refresh(first.refreshToken);
  assert.equal(refreshed.status, 200);
  assert.equal(refreshed.body.data.user.id, 'user-ada');
  const second = refreshed.body.data.tokens;
  assert.notEqual(second.accessToken, first.accessToken);
  assert.notEqual(second.refreshToken, first.refreshToken);
  assert.equal((await call('GET', '/test/auth-stats')).body.data.refreshes, before + 1);
  assert.equal((await call('GET', '/me', { token: first.accessToken })).status, 401);

  // The first reply was lost: the same token again gets the same pair, once.
  const replayed = await refresh(first.refreshToken);
  assert.equal(replayed.status, 200);
  assert.deepEqual(replayed.body.data, refreshed.body.data);
  assert.equal((await call('GET', '/test/auth-stats')).body.data.refreshes, before + 2);
  const again = await refresh(first.refreshToken);
  assert.equal(again.status, 401);
  assert.equal(again.body.error.code, 'INVALID_REFRESH_TOKEN');
  assert.equal((await call('GET', '/me', { token: second.accessToken })).status, 200);
  assert.equal((await refresh(second.refreshToken)).status, 200);
  assert.equal((await refresh(undefined)).status, 401);

  // Once the successor has been used, the older token is refused even within the grace.
  const other = await signIn();
  const next = (await refresh(other.refreshToken)).body.data.tokens;
  const third = (await refresh(next.refreshToken)).body.data.tokens;
  assert.equal((await refresh(other.refreshToken)).status, 401);
  assert.equal((await call('GET', '/me', { token: third.accessToken })).status, 200);
});

test('the rotated token is refused after its grace, at once with a grace of 0', async () => {
  for (const [refreshGrace, wait] of [[0.2, 300], [0, 0]]) {
    const short = createServer({ refreshGrace });
    const port = await short.listen(0);
    try {
      const post = async (path, body) => (await fetch(`http://127.0.0.1:${port}/api/v1${path}`, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
      })).status;
      const login = await fetch(`http://127.0.0.1:${port}/api/v1/auth/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ email: 'ada@example.com', password: 'demo-pass-1' }),
      });
      const { refreshToken } = (await login.json()).data.tokens;
      assert.equal(await post('/auth/refresh', { refreshToken }), 200);
      await new Promise((resolve) => { setTimeout(resolve, wait); });
      assert.equal(await post('/auth/refresh', { refreshToken }), 401, `grace ${refreshGrace}`);
    } finally {
      await short.close();
    }
  }
});

test('logout ends the session of its token, and succeeds without one', async () => {
  const tokens = await signIn();
  assert.equal((await call('POST', '/auth/logout', { body: {}, token: tokens.accessToken })).status, 200);
  assert.equal((await call('GET', '/me', { token: tokens.accessToken })).status, 401);
  assert.equal((await call('POST', '/auth/refresh', { body: { refreshToken: tokens.refreshToken } })).status, 401);
  assert.deepEqual((await call('POST', '/auth/logout', { body: {} })).body, { data: null, meta: null });

  // An expired access token still names the session that signing out ends.
  const idle = await signIn();
  await call('POST', '/test/expire-access-tokens');
  assert.equal((await call('POST', '/auth/logout', { body: {}, token: idle.accessToken })).status, 200);
  assert.equal((await refresh(idle.refreshToken)).status, 401);
});

test('organizations list the memberships; the current one needs membership', async () => {
  const { accessToken: token } = await signIn();
  const list = await call('GET', '/organizations', { token });
  assert.deepEqual(list.body.data, [{ id: 'org-demo', name: 'IVRA Demo', membership: { kind: 'staff' } }]);

  const current = await call('GET', '/organizations/current', { token, org: 'org-demo' });
  assert.deepEqual(current.body.data.organization, { ...list.body.data[0], settings: { currency: 'EUR' } });
  assert.deepEqual(current.body.data.membership, { kind: 'staff' });
  // Her role, not her kind, lets her manage.
  assert.ok(current.body.data.permissions.includes('messaging.channels.manage'));

  assert.deepEqual((await call('GET', '/organizations/current', { token })).body.data, null);
  const foreign = await call('GET', '/organizations/current', { token, org: 'org-other' });
  assert.equal(foreign.status, 403);

  const grace = await signIn('grace@example.com', 'demo-pass-2');
  const member = await call('GET', '/organizations/current', { token: grace.accessToken, org: 'org-demo' });
  assert.ok(member.body.data.permissions.includes('messaging.use'));
  assert.ok(!member.body.data.permissions.includes('messaging.channels.manage'));
});

test('socket tickets are tied to user and organization and work once', async () => {
  const { accessToken: token } = await signIn();
  assert.equal((await call('POST', '/auth/socket-ticket', { body: {} })).status, 401);

  // The session names its organization on an earlier request; the ticket request itself need not.
  await call('GET', '/organizations/current', { token, org: 'org-demo' });
  const reply = await call('POST', '/auth/socket-ticket', { body: {}, token });
  assert.equal(reply.status, 200);
  const { ticket } = reply.body.data;
  assert.equal(typeof ticket, 'string');
  const entry = server.ctx.state.socketTickets.get(ticket);
  assert.equal(entry.userId, 'user-ada');
  assert.equal(entry.organizationId, 'org-demo');
  assert.ok(entry.expiresAt > Date.now() && entry.expiresAt <= Date.now() + 60_000);

  assert.equal(consumeSocketTicket(server.ctx, ticket, 'org-other'), null);
  const other = (await call('POST', '/auth/socket-ticket', { body: {}, token })).body.data.ticket;
  assert.deepEqual(consumeSocketTicket(server.ctx, other, 'org-demo'),
    { userId: 'user-ada', organizationId: 'org-demo', sessionId: entry.sessionId });
  assert.equal(consumeSocketTicket(server.ctx, other, 'org-demo'), null);

  const late = (await call('POST', '/auth/socket-ticket', { body: {}, token })).body.data.ticket;
  server.ctx.state.socketTickets.get(late).expiresAt = Date.now() - 1;
  assert.equal(consumeSocketTicket(server.ctx, late, 'org-demo'), null);
});

test('test hooks are absent without --test-hooks', async () => {
  const plain = createServer();
  const port = await plain.listen(0);
  try {
    const reply = await fetch(`http://127.0.0.1:${port}/api/v1/test/expire-access-tokens`, { method: 'POST' });
    assert.equal(reply.status, 404);
  } finally {
    await plain.close();
  }
});

test('a dropped reply is carried out but never answered, once per count', async () => {
  const tokens = await signIn();
  const tags = () => call('GET', '/notebook/tags', { token: tokens.accessToken, org: 'org-demo' });
  await call('POST', '/test/drop-replies', { body: { method: 'GET', path: '/notebook/tags', count: 1 } });
  await assert.rejects(tags());
  assert.equal((await tags()).status, 200);
});

test('a request cut before it is carried out changes nothing', async () => {
  const tokens = await signIn();
  const as = { token: tokens.accessToken, org: 'org-demo' };
  const path = '/sheets/workbooks/wb-budget/cells';
  const revision = async () => (await call('GET', '/sheets/workbooks/wb-budget', as)).body.data.workbook.revision;
  const before = await revision();
  const change = { sheetId: 'sh-budget', row: 40, col: 0, input: 'cut' };
  await call('POST', '/test/drop-replies', { body: { method: 'POST', path, count: 1, carriedOut: false } });
  await assert.rejects(call('POST', path, { ...as, body: { since: before, changes: [change] } }));
  assert.equal(await revision(), before);
  assert.equal((await call('POST', path, { ...as, body: { since: before, changes: [change] } })).status, 200);
  assert.equal(await revision(), before + 1);
});
