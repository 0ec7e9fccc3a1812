import { test } from 'node:test';
import assert from 'node:assert/strict';
import { io as connectClient } from 'socket.io-client';
import { createServer } from '../src/app.js';
import { emitToConversation, joinConversation } from '../src/realtime.js';

async function withServer(options, run) {
  const server = createServer(options);
  const port = await server.listen(0);
  const clients = [];
  const base = `http://127.0.0.1:${port}`;
  const api = async (method, path, body) => {
    const reply = await fetch(`${base}/api/v1${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: reply.status, body: await reply.json() };
  };
  api.base = `${base}/api/v1`;
  const ticket = async (userId = 'user-ada', organizationId = 'org-demo', expiresInMs) =>
    (await api('POST', '/test/socket-tickets', { userId, organizationId, expiresInMs })).body.data.ticket;
  // Resolves with the socket once connected, or with the connect error's message.
  const connect = (auth) => new Promise((resolve) => {
    const socket = connectClient(base, { transports: ['websocket'], reconnection: false, auth });
    clients.push(socket);
    socket.once('connect', () => resolve({ socket }));
    socket.once('connect_error', (error) => resolve({ error: error.message }));
  });
  try {
    await run({ server, api, ticket, connect });
  } finally {
    for (const socket of clients) socket.disconnect();
    await server.close();
  }
}

const nextEvent = (socket, name) => new Promise((resolve) => socket.once(name, (...items) => resolve(items)));

test('a ticket admits one connect for its organization and is spent by it', async () => {
  await withServer({ testHooks: true }, async ({ ticket, connect, api }) => {
    const good = await ticket();
    const first = await connect({ ticket: good, organizationId: 'org-demo', presence: true, idle: true });
    assert.ok(first.socket, first.error);
    const sockets = (await api('GET', '/test/realtime/sockets')).body.data;
    assert.equal(sockets.length, 1);
    assert.deepEqual({ ...sockets[0], id: undefined }, {
      id: undefined, userId: 'user-ada', organizationId: 'org-demo', presence: true, idle: true,
      rooms: ['org:org-demo:user:user-ada'],
    });

    assert.equal((await connect({ ticket: good, organizationId: 'org-demo' })).error, 'Invalid ticket');
    assert.equal((await connect({ ticket: 'made-up', organizationId: 'org-demo' })).error, 'Invalid ticket');
    assert.equal((await connect({ organizationId: 'org-demo' })).error, 'Invalid ticket');
    assert.equal((await connect({ ticket: await ticket('user-ada', 'org-demo', -1), organizationId: 'org-demo' })).error,
      'Invalid ticket');

    // A refused organization still spends the ticket; a user outside the organization is refused.
    const other = await ticket();
    assert.equal((await connect({ ticket: other, organizationId: 'org-other' })).error, 'Invalid ticket');
    assert.equal((await connect({ ticket: other, organizationId: 'org-demo' })).error, 'Invalid ticket');
    assert.equal((await connect({ ticket: await ticket('user-nobody'), organizationId: 'org-demo' })).error,
      'Invalid ticket');
  });
});

test('a ticket from the REST route admits a connect', async () => {
  await withServer({ testHooks: true }, async ({ api, connect }) => {
    const login = await fetch(`${api.base}/auth/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'grace@example.com', password: 'demo-pass-2' }),
    });
    const { accessToken } = (await login.json()).data.tokens;
    const issued = await fetch(`${api.base}/auth/socket-ticket`, {
      method: 'POST', headers: { 'content-type': 'application/json', authorization: `Bearer ${accessToken}` }, body: '{}',
    });
    const { ticket } = (await issued.json()).data;
    const { socket, error } = await connect({ ticket, organizationId: 'org-demo', presence: true, idle: false });
    assert.ok(socket, error);
    const sockets = (await api('GET', '/test/realtime/sockets')).body.data;
    assert.deepEqual(sockets.map((s) => [s.userId, s.rooms]), [['user-grace', ['org:org-demo:user:user-grace']]]);
  });
});

test('events reach the rooms of users and conversations only', async () => {
  await withServer({ testHooks: true }, async ({ server, ticket, connect, api }) => {
    server.ctx.state.conversations = [
      { id: 'c1', organizationId: 'org-demo', members: [{ userId: 'user-ada' }, { userId: 'user-grace' }] },
    ];
    const { socket: ada } = await connect({ ticket: await ticket('user-ada'), organizationId: 'org-demo' });
    const { socket: alan } = await connect({ ticket: await ticket('user-alan'), organizationId: 'org-demo' });
    joinConversation(server.ctx, 'user-ada', 'c1');
    let alanGot = 0;
    alan.onAny(() => { alanGot += 1; });

    const typing = nextEvent(ada, 'typing');
    const emitted = await api('POST', '/test/realtime/emit', { userId: 'user-ada', event: 'typing', items: [{ a: 1 }, 2] });
    assert.deepEqual(emitted.body.data, { sockets: 1 });
    assert.deepEqual(await typing, [{ a: 1 }, 2]);

    const fromRoom = nextEvent(ada, 'message:new');
    emitToConversation(server.ctx, 'c1', 'message:new', { id: 'm1' });
    assert.deepEqual(await fromRoom, [{ id: 'm1' }]);

    joinConversation(server.ctx, 'user-alan', 'c1');
    const alanJoined = nextEvent(alan, 'message:new');
    emitToConversation(server.ctx, 'c1', 'message:new', { id: 'm2' });
    assert.deepEqual(await alanJoined, [{ id: 'm2' }]);
    assert.equal(alanGot, 1);
  });
});

// Resolves with the value, or rejects when it does not come within `ms`.
const within = (promise, ms = 2000) => Promise.race([promise,
  new Promise((resolve, reject) => { setTimeout(() => reject(new Error(`nothing within ${ms} ms`)), ms); })]);

test('signing out drops the connections of that session only', async () => {
  await withServer({ testHooks: true }, async ({ api, connect }) => {
    const post = async (path, body, token) => {
      const headers = { 'content-type': 'application/json', 'x-ivra-org': 'org-demo' };
      if (token) headers.authorization = `Bearer ${token}`;
      return (await (await fetch(`${api.base}${path}`, { method: 'POST', headers, body: JSON.stringify(body) })).json()).data;
    };
    const signIn = async () => (await post('/auth/login', { email: 'ada@example.com', password: 'demo-pass-1' })).tokens;
    const open = async (token) => {
      const { socket, error } = await connect({ ticket: (await post('/auth/socket-ticket', {}, token)).ticket,
        organizationId: 'org-demo' });
      assert.ok(socket, error);
      return socket;
    };
    // One session with a connection from before and one from after a refresh; a second session of the same user.
    const session = await signIn();
    const before = await open(session.accessToken);
    const renewed = (await post('/auth/refresh', { refreshToken: session.refreshToken })).tokens;
    const after = await open(renewed.accessToken);
    const unused = (await post('/auth/socket-ticket', {}, renewed.accessToken)).ticket;
    const elsewhere = await open((await signIn()).accessToken);

    const reasons = Promise.all([nextEvent(before, 'disconnect'), nextEvent(after, 'disconnect')]);
    await post('/auth/logout', {}, renewed.accessToken);
    assert.deepEqual((await within(reasons)).map(([reason]) => reason), ['io server disconnect', 'io server disconnect']);
    assert.equal((await connect({ ticket: unused, organizationId: 'org-demo' })).error, 'Invalid ticket');
    assert.ok(elsewhere.connected);
    assert.equal((await api('GET', '/test/realtime/sockets')).body.data.length, 1);
  });
});

test('scripted acknowledgements answer client events, which are recorded', async () => {
  await withServer({ testHooks: true }, async ({ ticket, connect, api }) => {
    const { socket } = await connect({ ticket: await ticket(), organizationId: 'org-demo' });
    await api('POST', '/test/realtime/acks', { event: 'message:send', items: [{ ok: true, data: { id: 'm1' } }] });
    const reply = await socket.timeout(2000).emitWithAck('message:send', { body: 'hi' });
    assert.deepEqual(reply, { ok: true, data: { id: 'm1' } });

    await api('POST', '/test/realtime/acks', { event: 'message:send', items: null });
    await assert.rejects(socket.timeout(200).emitWithAck('message:send', { body: 'again' }));

    const received = (await api('GET', '/test/realtime/received')).body.data;
    assert.deepEqual(received.map((r) => [r.userId, r.event, r.items]), [
      ['user-ada', 'message:send', [{ body: 'hi' }]],
      ['user-ada', 'message:send', [{ body: 'again' }]],
    ]);
    await api('DELETE', '/test/realtime/received');
    assert.deepEqual((await api('GET', '/test/realtime/received')).body.data, []);
  });
});

test('the disconnect hook drops every connection of the user', async () => {
  await withServer({ testHooks: true }, async ({ ticket, connect, api }) => {
    const { socket: one } = await connect({ ticket: await ticket(), organizationId: 'org-demo' });
    const { socket: two } = await connect({ ticket: await ticket(), organizationId: 'org-demo' });
    const { socket: grace } = await connect({ ticket: await ticket('user-grace'), organizationId: 'org-demo' });
    const reasons = Promise.all([nextEvent(one, 'disconnect'), nextEvent(two, 'disconnect')]);
    const dropped = await api('POST', '/test/realtime/disconnect', { userId: 'user-ada' });
    assert.deepEqual(dropped.body.data, { sockets: 2 });
    assert.deepEqual((await reasons).map(([reason]) => reason), ['transport close', 'transport close']);
    assert.ok(grace.connected);

    const { socket: three } = await connect({ ticket: await ticket(), organizationId: 'org-demo' });
    const reason = nextEvent(three, 'disconnect');
    await api('POST', '/test/realtime/disconnect', { userId: 'user-ada', close: false });
    assert.equal((await reason)[0], 'io server disconnect');
  });
});

test('test hooks exist only when asked for', async () => {
  await withServer({}, async ({ api }) => {
    const reply = await api('POST', '/test/socket-tickets', { userId: 'user-ada', organizationId: 'org-demo' });
    assert.equal(reply.status, 404);
  });
});
