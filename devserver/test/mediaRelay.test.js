import { test } from 'node:test';
import assert from 'node:assert/strict';
import { io as connectClient } from 'socket.io-client';
import { createServer } from '../src/app.js';
import { withChat } from './chatHarness.js';

async function withRelay(run) {
  const server = createServer({ testHooks: true });
  const port = await server.listen(0);
  const base = `http://127.0.0.1:${port}`;
  const clients = [];
  const token = async (channel, account, extra = {}) => {
    const reply = await fetch(`${base}/api/v1/test/media-tokens`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ channel, account, ...extra }),
    });
    return (await reply.json()).data.token;
  };
  // Resolves with the socket and its "joined" reply, or with the connect error's message.
  const join = (auth) => new Promise((resolve) => {
    const socket = connectClient(`${base}/media`, { transports: ['websocket'], reconnection: false, auth });
    clients.push(socket);
    socket.once('joined', (joined) => resolve({ socket, joined }));
    socket.once('connect_error', (error) => resolve({ error: error.message }));
  });
  const member = async (channel, account) => join({ channel, account, token: await token(channel, account) });
  try {
    await run({ token, join, member });
  } finally {
    for (const socket of clients) socket.disconnect();
    await server.close();
  }
}

const nextEvent = (socket, name) => new Promise((resolve) => socket.once(name, (item) => resolve(item)));

test('the relay admits only a token signed for the channel and account', async () => {
  await withRelay(async ({ token, join }) => {
    const good = await token('call-1', 'ana');
    for (const auth of [
      {},
      { channel: 'call-1', account: 'ana', token: 'forged' },
      { channel: 'call-2', account: 'ana', token: good },
      { channel: 'call-1', account: 'ana-screen', token: good },
    ]) assert.match((await join(auth)).error, /Not admitted/);
    const { joined } = await join({ channel: 'call-1', account: 'ana', token: good });
    assert.deepEqual(joined.members, []);
    assert.equal(typeof joined.uid, 'number');
  });
});

test('members learn of each other with stable uids per account', async () => {
  await withRelay(async ({ member }) => {
    const ana = await member('call-1', 'ana');
    const heard = nextEvent(ana.socket, 'member-joined');
    const bo = await member('call-1', 'bo');
    assert.deepEqual(bo.joined.members, [{ uid: ana.joined.uid, account: 'ana', subscribe: true }]);
    assert.deepEqual(await heard, { uid: bo.joined.uid, account: 'bo', subscribe: true });
    assert.notEqual(ana.joined.uid, bo.joined.uid);

    const left = nextEvent(ana.socket, 'member-left');
    bo.socket.disconnect();
    assert.deepEqual(await left, { uid: bo.joined.uid });
    const again = await member('call-1', 'bo');
    assert.equal(again.joined.uid, bo.joined.uid);
  });
});

test('signals reach only the addressed member of the same channel, stamped with the sender', async () => {
  await withRelay(async ({ member }) => {
    const ana = await member('call-1', 'ana');
    const bo = await member('call-1', 'bo');
    const cy = await member('call-1', 'cy');
    const other = await member('call-2', 'dee');
    const stray = [];
    for (const s of [cy.socket, other.socket]) s.on('signal', (m) => stray.push(m));

    const got = nextEvent(bo.socket, 'signal');
    // A forged sender is overwritten; a member of another channel cannot be reached.
    ana.socket.emit('signal', { to: bo.joined.uid, from: cy.joined.uid, type: 'offer', sdp: 'v=0' });
    assert.deepEqual(await got, { type: 'offer', sdp: 'v=0', from: ana.joined.uid });
    ana.socket.emit('signal', { to: other.joined.uid, type: 'offer', sdp: 'x' });
    other.socket.emit('signal', { to: ana.joined.uid, type: 'offer', sdp: 'y' });
    // A round trip after them shows they were dropped, not late.
    const last = nextEvent(cy.socket, 'signal');
    bo.socket.emit('signal', { to: cy.joined.uid, type: 'answer' });
    assert.deepEqual(await last, { type: 'answer', from: bo.joined.uid });
    assert.deepEqual(stray, [{ type: 'answer', from: bo.joined.uid }]);
  });
});

test('the relay warns before the token expires, keeps a renewed connection and drops a stale one', async () => {
  await withRelay(async ({ token, join }) => {
    const short = await token('call-1', 'ana', { ttlSeconds: 1, warnLeadMs: 600 });
    const ana = await join({ channel: 'call-1', account: 'ana', token: short });
    await nextEvent(ana.socket, 'token-will-expire');
    const renewed = await ana.socket.emitWithAck('renew', await token('call-1', 'ana', { ttlSeconds: 60 }));
    assert.deepEqual(renewed, { ok: true });
    assert.deepEqual(await ana.socket.emitWithAck('renew', await token('call-1', 'bo')), { ok: false });

    const bo = await join({ channel: 'call-1', account: 'bo', token: await token('call-1', 'bo', { ttlSeconds: 1 }) });
    const started = Date.now();
    assert.equal(await nextEvent(bo.socket, 'disconnect'), 'io server disconnect');
    assert.ok(Date.now() - started < 1500);
    await new Promise((resolve) => setTimeout(resolve, 600));
    assert.equal(ana.socket.connected, true);
  });
});

// The relay as the calls hand it out: tokens come from joining a call over REST.
async function withCalls(run, options) {
  await withChat(async ({ base, as }) => {
    const clients = [];
    const join = (auth) => new Promise((resolve) => {
      const socket = connectClient(`${base}/media`, { transports: ['websocket'], reconnection: false, auth });
      clients.push(socket);
      socket.once('joined', (joined) => resolve({ socket, joined }));
      socket.once('connect_error', (error) => resolve({ error: error.message }));
    });
    // Joins the call over REST and connects the user's own account and screen account.
    const enter = async (userId, callId) => {
      const reply = (await as(userId, 'POST', `/messaging/calls/${callId}/join`, {})).body.data;
      const own = { channel: callId, account: userId, token: reply.token };
      const screen = { channel: callId, account: reply.screenUid, token: reply.screenToken };
      return { own, screen, socket: (await join(own)).socket, screenSocket: (await join(screen)).socket };
    };
    const start = async (userId, conversationId) =>
      (await as(userId, 'POST', `/messaging/conversations/${conversationId}/calls`, { kind: 'video' })).body.data.id;
    try {
      await run({ base, as, join, enter, start });
    } finally {
      for (const socket of clients) socket.disconnect();
    }
  }, options);
}

const closed = (socket) => (socket.connected ? nextEvent(socket, 'disconnect') : Promise.resolve('io server disconnect'));

test('a call participant who leaves it is dropped from the relay and not admitted again', { timeout: 5000 }, async () => {
  await withCalls(async ({ base, as, join, enter, start }) => {
    const callId = await start('user-ada', 'grp-launch');
    const ada = await enter('user-ada', callId);
    const grace = await enter('user-grace', callId);
    assert.equal(grace.socket.connected && grace.screenSocket.connected, true);
    // Someone not in the call is refused even with a token signed for the channel.
    const hooked = await fetch(`${base}/api/v1/test/media-tokens`, { method: 'POST',
      headers: { 'content-type': 'application/json' }, body: JSON.stringify({ channel: callId, account: 'user-alan' }) });
    assert.match((await join({ channel: callId, account: 'user-alan', token: (await hooked.json()).data.token })).error,
      /Not admitted/);

    const heard = [];
    ada.socket.on('member-left', (left) => heard.push(left.uid));
    await as('user-grace', 'POST', `/messaging/calls/${callId}/leave`, {});
    assert.deepEqual(await Promise.all([closed(grace.socket), closed(grace.screenSocket)]),
      ['io server disconnect', 'io server disconnect']);
    assert.equal(ada.socket.connected, true);
    await new Promise((resolve) => { setTimeout(resolve, 50); });
    assert.equal(heard.length, 2);
    for (const auth of [grace.own, grace.screen]) assert.match((await join(auth)).error, /Not admitted/);
    // Joining again makes her a participant once more.
    assert.equal((await enter('user-grace', callId)).socket.connected, true);
  });
});

test('a member removed from the conversation is dropped from its call and its relay', { timeout: 5000 }, async () => {
  await withCalls(async ({ as, join, enter, start }) => {
    const callId = await start('user-ada', 'grp-launch');
    await enter('user-ada', callId);
    const grace = await enter('user-grace', callId);
    const removed = await as('user-ada', 'DELETE', '/messaging/conversations/grp-launch/members/user-grace');
    assert.equal(removed.status, 200);
    await Promise.all([closed(grace.socket), closed(grace.screenSocket)]);
    assert.match((await join(grace.own)).error, /Not admitted/);
    const call = (await as('user-ada', 'GET', '/messaging/conversations/grp-launch/call')).body.data;
    assert.deepEqual([call.status, call.connectedUserIds], ['active', ['user-ada']]);
  });
});

test('when a call ends, its relay closes and admits nobody', { timeout: 5000 }, async () => {
  await withCalls(async ({ as, join, enter, start }) => {
    // A call everyone declines ends with its caller on the relay.
    const declined = await start('user-ada', 'dm-ada-grace');
    const caller = await enter('user-ada', declined);
    assert.equal((await as('user-grace', 'POST', `/messaging/calls/${declined}/decline`, {})).body.data.status, 'ended');
    assert.equal(await closed(caller.socket), 'io server disconnect');
    assert.match((await join(caller.own)).error, /Not admitted/);

    // A deleted conversation's call ends.
    const callId = await start('user-ada', 'grp-launch');
    const ada = await enter('user-ada', callId);
    const grace = await enter('user-grace', callId);
    assert.equal((await as('user-ada', 'DELETE', '/messaging/conversations/grp-launch')).status, 200);
    await Promise.all([ada, grace].flatMap((p) => [closed(p.socket), closed(p.screenSocket)]));
    for (const auth of [ada.own, grace.own, grace.screen]) assert.match((await join(auth)).error, /Not admitted/);
  });
});
