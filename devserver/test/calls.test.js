import { test } from 'node:test';
import assert from 'node:assert/strict';
import { verifyMediaToken } from '../src/mediaTokens.js';
import { recorder, settle, withChat } from './chatHarness.js';

const wait = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// Starts a call as `userId` and gives its record.
async function start(as, userId, conversationId, kind = 'video') {
  const reply = await as(userId, 'POST', `/messaging/conversations/${conversationId}/calls`, { kind });
  assert.equal(reply.status, 200, JSON.stringify(reply.body));
  return reply.body.data;
}

test('a call rings, becomes active on the first answer and ends when the last one leaves', async () => {
  await withChat(async ({ server, as }) => {
    const config = await as('user-ada', 'GET', '/messaging/calls/config');
    assert.deepEqual(config.body.data, { enabled: true });

    const call = await start(as, 'user-ada', 'grp-launch');
    assert.deepEqual(Object.keys(call).sort(), ['answeredAt', 'connectedUserIds', 'control', 'conversationId', 'createdAt',
      'declinedUserIds', 'endedAt', 'guests', 'id', 'invitedUserIds', 'kind', 'startedByUserId', 'status']);
    assert.deepEqual(
      [call.status, call.kind, call.startedByUserId, call.invitedUserIds, call.connectedUserIds, call.declinedUserIds],
      ['ringing', 'video', 'user-ada', ['user-grace', 'user-alan'], ['user-ada'], []]);
    assert.deepEqual([call.guests, call.answeredAt, call.endedAt, call.control], [[], null, null, null]);
    assert.equal(new Date(call.createdAt).toISOString(), call.createdAt);

    assert.equal((await as('user-grace', 'GET', '/messaging/conversations/grp-launch/call')).body.data.id, call.id);
    const again = await as('user-grace', 'POST', '/messaging/conversations/grp-launch/calls', { kind: 'audio' });
    assert.equal(again.status, 409);
    assert.equal(again.body.error.code, 'CONFLICT');

    // The caller's own join leaves the call ringing; the first answer makes it active.
    const own = (await as('user-ada', 'POST', `/messaging/calls/${call.id}/join`, {})).body.data;
    assert.equal(own.call.status, 'ringing');
    const join = (await as('user-grace', 'POST', `/messaging/calls/${call.id}/join`, {})).body.data;
    assert.deepEqual([join.appId, join.channel, join.uid, join.screenUid], ['ivra-dev', call.id, 'user-grace', 'user-grace-screen']);
    assert.notEqual(verifyMediaToken(server.ctx, join.token, call.id, 'user-grace'), null);
    assert.notEqual(verifyMediaToken(server.ctx, join.screenToken, call.id, 'user-grace-screen'), null);
    assert.equal(verifyMediaToken(server.ctx, join.token, call.id, 'user-grace-screen'), null);
    assert.equal(join.call.status, 'active');
    assert.ok(join.call.answeredAt >= call.createdAt);
    assert.deepEqual(join.call.connectedUserIds, ['user-ada', 'user-grace']);
    // Joining twice lists the user once.
    const twice = (await as('user-grace', 'POST', `/messaging/calls/${call.id}/join`, {})).body.data.call;
    assert.deepEqual([twice.connectedUserIds, twice.answeredAt], [['user-ada', 'user-grace'], join.call.answeredAt]);

    const beat = await as('user-alan', 'POST', `/messaging/calls/${call.id}/heartbeat`, {});
    assert.deepEqual([beat.status, beat.body.data.id], [200, call.id]);
    // A decline of a call that others answered leaves it running.
    const declined = (await as('user-alan', 'POST', `/messaging/calls/${call.id}/decline`, {})).body.data;
    assert.deepEqual([declined.status, declined.declinedUserIds], ['active', ['user-alan']]);

    const left = (await as('user-ada', 'POST', `/messaging/calls/${call.id}/leave`, {})).body.data;
    assert.deepEqual([left.status, left.connectedUserIds], ['active', ['user-grace']]);
    const last = (await as('user-grace', 'POST', `/messaging/calls/${call.id}/leave`, {})).body.data;
    assert.equal(last.status, 'ended');
    assert.ok(last.endedAt >= last.answeredAt);

    assert.equal((await as('user-ada', 'GET', '/messaging/conversations/grp-launch/call')).body.data, null);
    assert.equal((await as('user-ada', 'POST', `/messaging/calls/${call.id}/join`, {})).status, 409);
    assert.equal((await as('user-ada', 'POST', `/messaging/calls/${call.id}/heartbeat`, {})).status, 404);
    const afterEnd = await as('user-ada', 'POST', `/messaging/calls/${call.id}/leave`, {});
    assert.deepEqual([afterEnd.status, afterEnd.body.data], [200, null]);
    // The conversation is free for the next call.
    assert.equal((await start(as, 'user-alan', 'grp-launch', 'audio')).status, 'ringing');
  });
});

test('a call nobody takes ends: every invitee declines, or the caller gives up', async () => {
  await withChat(async ({ as }) => {
    const group = await start(as, 'user-ada', 'grp-launch');
    const one = (await as('user-grace', 'POST', `/messaging/calls/${group.id}/decline`, {})).body.data;
    assert.deepEqual([one.status, one.declinedUserIds], ['ringing', ['user-grace']]);
    const all = (await as('user-alan', 'POST', `/messaging/calls/${group.id}/decline`, {})).body.data;
    assert.deepEqual([all.status, all.declinedUserIds], ['ended', ['user-grace', 'user-alan']]);
    assert.equal((await as('user-ada', 'POST', `/messaging/calls/${group.id}/decline`, {})).body.data.status, 'ended');

    const direct = await start(as, 'user-ada', 'dm-ada-grace', 'audio');
    assert.equal((await as('user-ada', 'POST', `/messaging/calls/${direct.id}/decline`, {})).status, 409);
    const gaveUp = (await as('user-ada', 'POST', `/messaging/calls/${direct.id}/leave`, {})).body.data;
    assert.deepEqual([gaveUp.status, gaveUp.answeredAt, gaveUp.connectedUserIds], ['ended', null, []]);
  });
});

test('an unanswered call ends after the ring time, a silent participant is dropped', async () => {
  await withChat(async ({ as }) => {
    // The caller stays (beats) while nobody answers.
    const unanswered = await start(as, 'user-ada', 'dm-ada-grace');
    for (let i = 0; i < 10; i += 1) {
      await as('user-ada', 'POST', `/messaging/calls/${unanswered.id}/heartbeat`, {});
      await wait(100);
    }
    const rung = (await as('user-ada', 'GET', '/messaging/conversations/dm-ada-grace/call')).body.data;
    assert.equal(rung, null);
    assert.equal((await as('user-grace', 'POST', `/messaging/calls/${unanswered.id}/join`, {})).status, 409);

    const call = await start(as, 'user-ada', 'grp-launch');
    await as('user-grace', 'POST', `/messaging/calls/${call.id}/join`, {});
    await as('user-alan', 'POST', `/messaging/calls/${call.id}/join`, {});
    // Ada and Alan beat; Grace goes quiet and is dropped after three missed intervals.
    for (let i = 0; i < 14; i += 1) {
      await as('user-ada', 'POST', `/messaging/calls/${call.id}/heartbeat`, {});
      await as('user-alan', 'POST', `/messaging/calls/${call.id}/heartbeat`, {});
      await wait(100);
    }
    const current = (await as('user-ada', 'GET', '/messaging/conversations/grp-launch/call')).body.data;
    assert.deepEqual([current.status, current.connectedUserIds], ['active', ['user-ada', 'user-alan']]);
    // Her heartbeat still answers (she may join again); when all go quiet the call ends.
    assert.equal((await as('user-grace', 'POST', `/messaging/calls/${call.id}/heartbeat`, {})).status, 200);
    await wait(1400);
    assert.equal((await as('user-ada', 'GET', '/messaging/conversations/grp-launch/call')).body.data, null);
    assert.equal((await as('user-ada', 'POST', `/messaging/calls/${call.id}/heartbeat`, {})).status, 404);
    // Intervals wide enough that a busy machine's slow replies do not count as silence.
  }, { callHeartbeatMs: 200, callRingMs: 600 });
});

test('only members of the conversation in its organization reach a call', async () => {
  await withChat(async ({ as }) => {
    const call = await start(as, 'user-ada', 'dm-ada-grace');
    const refusals = [
      ['user-alan', 'POST', '/messaging/conversations/dm-ada-grace/calls', { kind: 'audio' }, 403],
      ['user-alan', 'GET', '/messaging/conversations/dm-ada-grace/call', undefined, 403],
      ['user-alan', 'POST', `/messaging/calls/${call.id}/join`, {}, 403],
      ['user-alan', 'POST', `/messaging/calls/${call.id}/heartbeat`, {}, 403],
      ['user-alan', 'POST', `/messaging/calls/${call.id}/decline`, {}, 403],
      ['user-alan', 'POST', `/messaging/calls/${call.id}/guests`, { emails: ['a@b.co'] }, 403],
      ['user-ada', 'POST', '/messaging/calls/call-nope/join', {}, 404],
      ['user-ada', 'POST', '/messaging/conversations/nope/calls', { kind: 'audio' }, 404],
      ['user-ada', 'POST', '/messaging/conversations/ch-general/calls', { kind: 'audio' }, 400],
      ['user-grace', 'POST', '/messaging/conversations/grp-launch/calls', { kind: 'screen' }, 400],
      ['user-grace', 'POST', '/messaging/conversations/grp-launch/calls', undefined, 400],
    ];
    for (const [userId, method, path, body, status] of refusals)
      assert.equal((await as(userId, method, path, body)).status, status, `${userId} ${method} ${path}`);
    // The same call asked for from another organization.
    assert.equal((await as('user-katherine', 'POST', `/messaging/calls/${call.id}/join`, {}, 'org-research')).status, 403);
    assert.equal((await as('user-grace', 'POST', `/messaging/calls/${call.id}/join`, {})).status, 200);

    // Someone added to the conversation after the call began sees it but was not called.
    const group = await start(as, 'user-ada', 'grp-launch');
    await as('user-ada', 'POST', '/messaging/conversations/grp-launch/members', { userIds: ['user-mira'] });
    assert.equal((await as('user-mira', 'GET', '/messaging/conversations/grp-launch/call')).body.data.id, group.id);
    assert.equal((await as('user-mira', 'POST', `/messaging/calls/${group.id}/join`, {})).status, 403);
  });
  await withChat(async ({ as }) => {
    assert.deepEqual((await as('user-ada', 'GET', '/messaging/calls/config')).body.data, { enabled: false });
    assert.equal((await as('user-ada', 'POST', '/messaging/conversations/dm-ada-grace/calls', { kind: 'audio' })).status, 403);
  }, { callsEnabled: false });
});

test('"call:updated" carries every change to the members of the conversation only', async () => {
  await withChat(async ({ as, connect }) => {
    const [ada, grace, alan] = await Promise.all(['user-ada', 'user-grace', 'user-alan'].map((id) => connect(id)));
    const seen = [ada, grace, alan].map((socket) => recorder(socket, ['call:updated']));
    const call = await start(as, 'user-ada', 'dm-ada-grace');
    await as('user-grace', 'POST', `/messaging/calls/${call.id}/join`, {});
    await as('user-grace', 'POST', `/messaging/calls/${call.id}/heartbeat`, {});
    await as('user-ada', 'POST', `/messaging/calls/${call.id}/leave`, {});
    await settle();
    const statuses = (events) => events.map(([, record]) => [record.id, record.status, record.connectedUserIds]);
    const expected = [
      [call.id, 'ringing', ['user-ada']],
      [call.id, 'active', ['user-ada', 'user-grace']],
      [call.id, 'active', ['user-grace']],
    ];
    assert.deepEqual(statuses(seen[0]), expected);
    assert.deepEqual(statuses(seen[1]), expected);
    assert.deepEqual(seen[2], []);
  });
});

test('guests are invited by address and admitted by members in the call', async () => {
  await withChat(async ({ as, server }) => {
    const call = await start(as, 'user-ada', 'grp-launch');
    await as('user-grace', 'POST', `/messaging/calls/${call.id}/join`, {});
    const emails = ['Lin@Example.com', 'lin@example.com', ' max@example.org ', 'not-an-address', 7, ''];
    const invited = await as('user-ada', 'POST', `/messaging/calls/${call.id}/guests`, { emails });
    assert.deepEqual(invited.body.data, { invited: 2 });
    assert.equal((await as('user-ada', 'POST', `/messaging/calls/${call.id}/guests`, { emails: 'lin@example.com' })).status, 400);
    let guests = (await as('user-ada', 'GET', '/messaging/conversations/grp-launch/call')).body.data.guests;
    assert.deepEqual(guests.map((g) => [g.name, g.state]), [['lin', 'invited'], ['max', 'invited']]);
    // Inviting the same address again adds no second guest.
    await as('user-ada', 'POST', `/messaging/calls/${call.id}/guests`, { emails: ['lin@example.com'] });
    assert.equal(server.ctx.calls.byId.get(call.id).record.guests.length, 2);

    const [lin, max] = guests.map((g) => g.id);
    const decide = (userId, guestId, action) => as(userId, 'POST', `/messaging/calls/${call.id}/guests/${guestId}/${action}`, {});
    assert.equal((await decide('user-ada', lin, 'admit')).status, 409); // not waiting yet
    await as('user-ada', 'POST', `/test/calls/${call.id}/guests/${lin}/wait`, {});
    await as('user-ada', 'POST', `/test/calls/${call.id}/guests/${max}/wait`, {});
    assert.equal((await decide('user-alan', lin, 'admit')).status, 409); // invited, but not in the call
    assert.equal((await decide('user-ada', 'guest-nope', 'admit')).status, 404);
    await decide('user-grace', lin, 'admit');
    guests = (await decide('user-ada', max, 'deny')).body.data.guests;
    assert.deepEqual(guests.map((g) => g.state), ['admitted', 'denied']);
  });
});

test('remote control: share, request, grant and release, with input relayed only from the controller', async () => {
  await withChat(async ({ as, connect }) => {
    const call = await start(as, 'user-ada', 'grp-launch');
    const path = (rest) => `/messaging/calls/${call.id}/control/${rest}`;
    const post = async (userId, rest, body = {}) => as(userId, 'POST', path(rest), body);
    await as('user-grace', 'POST', `/messaging/calls/${call.id}/join`, {});

    assert.equal((await post('user-grace', 'request')).status, 409); // nothing shared
    const shared = (await post('user-ada', 'share', { controllable: true })).body.data.control;
    assert.deepEqual(shared, { sharerUserId: 'user-ada', controllerUserId: null, requestedByUserIds: [], grantedAt: null });
    assert.equal((await post('user-alan', 'request')).status, 409); // not in the call yet
    await as('user-alan', 'POST', `/messaging/calls/${call.id}/join`, {});
    await post('user-grace', 'request');
    const asked = (await post('user-alan', 'request')).body.data.control;
    assert.deepEqual(asked.requestedByUserIds, ['user-grace', 'user-alan']);
    assert.equal((await post('user-ada', 'request')).status, 409); // the sharer

    assert.equal((await post('user-alan', 'approve', { userId: 'user-grace' })).status, 403);
    assert.equal((await post('user-ada', 'approve', { userId: 'user-ada' })).status, 409);
    assert.equal((await post('user-ada', 'approve', {})).status, 400);
    const denied = (await post('user-ada', 'deny', { userId: 'user-alan' })).body.data.control;
    assert.deepEqual([denied.requestedByUserIds, denied.controllerUserId], [['user-grace'], null]);
    const granted = (await post('user-ada', 'approve', { userId: 'user-grace' })).body.data.control;
    assert.deepEqual([granted.controllerUserId, granted.requestedByUserIds], ['user-grace', []]);
    assert.ok(granted.grantedAt);

    const [ada, grace, alan] = await Promise.all(['user-ada', 'user-grace', 'user-alan'].map((id) => connect(id)));
    const seen = [ada, grace, alan].map((socket) => recorder(socket, ['control:input']));
    const move = { type: 'move', x: 0.25, y: 0.75 };
    const padded = { ...move, fromUserId: 'user-alan', script: 'x' };
    const key = { type: 'key', key: 'a', code: 'KeyA', down: true, modifiers: { shift: false, ctrl: true, alt: false, meta: false, x: 1 } };
    grace.emit('control:input', { callId: call.id, event: padded, fromUserId: 'user-alan' });
    grace.emit('control:input', { callId: call.id, event: key });
    for (const bad of [{ type: 'teleport', x: 0, y: 0 }, { type: 'move', x: '1', y: 0 }, { type: 'down', button: 'side', x: 0, y: 0 },
      { type: 'key', key: 'a', code: 'KeyA', down: true }, null])
      grace.emit('control:input', { callId: call.id, event: bad });
    grace.emit('control:input', { callId: 'call-nope', event: move });
    alan.emit('control:input', { callId: call.id, event: move });
    ada.emit('control:input', { callId: call.id, event: move });
    await settle();
    assert.deepEqual(seen[0].map(([, delivery]) => delivery), [
      { callId: call.id, event: move, fromUserId: 'user-grace' },
      { callId: call.id, event: { ...key, modifiers: { shift: false, ctrl: true, alt: false, meta: false } }, fromUserId: 'user-grace' },
    ]);
    assert.deepEqual([seen[1], seen[2]], [[], []]);

    // Release by someone else is refused; the controller may give it back.
    assert.equal((await post('user-alan', 'release')).status, 403);
    const released = (await post('user-grace', 'release')).body.data.control;
    assert.deepEqual([released.sharerUserId, released.controllerUserId, released.grantedAt], ['user-ada', null, null]);
    grace.emit('control:input', { callId: call.id, event: move });
    await settle();
    assert.equal(seen[0].length, 2);

    // A controller who leaves the call loses control; the sharer leaving takes the record away.
    await post('user-alan', 'request');
    await post('user-ada', 'approve', { userId: 'user-alan' });
    const gone = (await as('user-alan', 'POST', `/messaging/calls/${call.id}/leave`, {})).body.data.control;
    assert.equal(gone.controllerUserId, null);
    alan.emit('control:input', { callId: call.id, event: move });
    await settle();
    assert.equal(seen[0].length, 2);
    assert.equal((await post('user-ada', 'share', { controllable: 'yes' })).status, 400);
    assert.equal((await post('user-grace', 'share', { controllable: false })).body.data.control.sharerUserId, 'user-ada');
    assert.equal((await as('user-ada', 'POST', `/messaging/calls/${call.id}/leave`, {})).body.data.control, null);
  });
});
