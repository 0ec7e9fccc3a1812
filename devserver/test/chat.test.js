import { test } from 'node:test';
import assert from 'node:assert/strict';
import { joinConversation } from '../src/realtime.js';
import { nextEvent, recorder, request, settle, withChat } from './chatHarness.js';

test('conversations and pages of messages, as their members see them', async () => {
  await withChat(async ({ as }) => {
    const list = (await as('user-ada', 'GET', '/messaging/conversations?limit=100')).body.data;
    assert.deepEqual(list.map((c) => c.id),
      ['dm-ada-grace', 'grp-launch', 'ch-general', 'ch-engineering', 'grp-offsite', 'ch-leadership']);
    assert.deepEqual(list.map((c) => c.unreadCount), [2, 2, 0, 0, 0, 0]);
    const direct = list[0];
    assert.equal(direct.kind, 'direct');
    assert.equal(direct.otherUserId, 'user-grace');
    assert.equal(direct.name, 'Grace Hopper');
    assert.equal(direct.lastSeq, 120);
    assert.equal(direct.lastReadSeq, 117);
    assert.equal(direct.unreadCount, 2); // seq 118 and 119 are Grace's, 120 is Ada's own
    assert.equal(direct.members, undefined);
    assert.equal(list[2].name, 'general');
    assert.equal(list[2].visibility, 'public');
    assert.equal(list[1].isAdmin, true);

    const details = (await as('user-ada', 'GET', '/messaging/conversations/grp-launch')).body.data;
    assert.deepEqual(details.members.map((m) => [m.userId, m.role]),
      [['user-ada', 'owner'], ['user-grace', 'member'], ['user-alan', 'member']]);
    assert.equal(details.readCursors.length, 3);

    const page = async (query) => (await as('user-ada', 'GET', `/messaging/conversations/dm-ada-grace/messages${query}`)).body;
    const newest = await page('?limit=50');
    assert.deepEqual([newest.data[0].seq, newest.data.at(-1).seq, newest.data.length], [71, 120, 50]);
    assert.deepEqual(newest.meta, { hasMore: true, nextCursor: '71', lastSeq: 120 });
    const older = await page('?before=71&limit=50');
    assert.deepEqual([older.data[0].seq, older.data.at(-1).seq, older.meta.hasMore], [21, 70, true]);
    const oldest = await page('?before=21&limit=50');
    assert.deepEqual([oldest.data.length, oldest.meta.hasMore, oldest.meta.nextCursor], [20, false, null]);
    const after = await page('?after=100&limit=100');
    assert.deepEqual([after.data[0].seq, after.data.length, after.meta.hasMore], [101, 20, false]);
    const first = await page('?after=0&limit=10');
    assert.deepEqual([first.data.at(-1).seq, first.meta.hasMore, first.meta.nextCursor], [10, true, '10']);
    assert.equal((await page('')).data.length, 50);
    const message = newest.data.at(-1);
    assert.deepEqual(Object.keys(message.sender).sort(), ['id', 'name']);
    assert.deepEqual([message.deleted, message.reactions, message.attachments], [false, [], []]);
    for (const bad of ['?limit=0', '?limit=101', '?before=x', '?before=3&after=1'])
      assert.equal((await as('user-ada', 'GET', `/messaging/conversations/dm-ada-grace/messages${bad}`)).status, 400);
  });
});

test('members only: other users, other organizations and the signed out are refused', async () => {
  await withChat(async ({ as }) => {
    assert.equal((await as('user-alan', 'GET', '/messaging/conversations/dm-ada-grace')).status, 403);
    assert.equal((await as('user-alan', 'GET', '/messaging/conversations/dm-ada-grace/messages')).status, 403);
    assert.equal((await as('user-alan', 'POST', '/messaging/conversations/dm-ada-grace/messages', { body: 'x' })).status, 403);
    assert.equal((await as('user-alan', 'POST', '/messaging/conversations/dm-ada-grace/read', { seq: 1 })).status, 403);
    assert.equal((await as('user-alan', 'PATCH', '/messaging/messages/dm-ada-grace-m1', { body: 'x' })).status, 403);
    assert.equal((await as('user-ada', 'GET', '/messaging/conversations/nope')).status, 404);
    assert.equal((await as('user-ada', 'GET', '/messaging/conversations', undefined, 'org-other')).status, 403);
    assert.equal((await as('user-ada', 'GET', '/messaging/conversations', undefined, null)).status, 400);
    assert.deepEqual((await as('user-alan', 'GET', '/messaging/conversations')).body.data.map((c) => c.id),
      ['grp-launch', 'dm-grace-alan', 'ch-general']);
    // Grace may not edit or delete Ada's message; Ada, the group's owner, may delete Grace's.
    assert.equal((await as('user-grace', 'PATCH', '/messaging/messages/grp-launch-m2', { body: 'x' })).status, 403);
    assert.equal((await as('user-grace', 'DELETE', '/messaging/messages/grp-launch-m2')).status, 403);
    const removed = await as('user-ada', 'DELETE', '/messaging/messages/grp-launch-m3');
    assert.deepEqual([removed.status, removed.body.data.deleted, removed.body.data.body], [200, true, '']);
  });
});

test('sending over REST reaches joined connections and every member', async () => {
  await withChat(async ({ as, connect }) => {
    const ada = await connect('user-ada');
    const alan = await connect('user-alan');
    const adaSeen = recorder(ada, ['message:new', 'conversation:activity']);
    const alanSeen = recorder(alan, ['message:new', 'conversation:activity']);
    assert.deepEqual(await request(ada, 'conversation:join', { conversationId: 'dm-ada-grace' }), { ok: true, data: null });

    const sent = await as('user-grace', 'POST', '/messaging/conversations/dm-ada-grace/messages',
      { body: '  Hello Ada  ', clientMessageId: 'a'.repeat(24), attachmentIds: [], mentions: ['user-ada', 'user-alan'] });
    assert.equal(sent.status, 200);
    const message = sent.body.data;
    assert.deepEqual([message.seq, message.body, message.clientMessageId, message.mentions], [121, 'Hello Ada', 'a'.repeat(24), ['user-ada']]);
    // The same client message id again: the stored message, nothing new.
    const again = await as('user-grace', 'POST', '/messaging/conversations/dm-ada-grace/messages',
      { body: 'Hello Ada', clientMessageId: 'a'.repeat(24) });
    assert.equal(again.body.data.id, message.id);

    // A message in a conversation Ada did not join gives her only the activity.
    await as('user-grace', 'POST', '/messaging/conversations/grp-launch/messages', { body: 'Group hello' });
    await settle();
    assert.deepEqual(adaSeen.map(([event, item]) => [event, item.conversationId, item.seq]), [
      ['message:new', 'dm-ada-grace', 121],
      ['conversation:activity', 'dm-ada-grace', 121],
      ['conversation:activity', 'grp-launch', 8],
    ]);
    assert.deepEqual(adaSeen[1][1], { conversationId: 'dm-ada-grace', seq: 121, senderId: 'user-grace',
      preview: 'Hello Ada', at: message.createdAt });
    assert.deepEqual(alanSeen.map(([event, item]) => [event, item.conversationId]), [['conversation:activity', 'grp-launch']]);

    // Leaving the room ends the live messages.
    await request(ada, 'conversation:leave', { conversationId: 'dm-ada-grace' });
    await as('user-grace', 'POST', '/messaging/conversations/dm-ada-grace/messages', { body: 'Still there?' });
    await settle();
    assert.equal(adaSeen.filter(([event]) => event === 'message:new').length, 1);

    for (const body of [{ body: '' }, { body: 'x'.repeat(4001) }, { body: 'x', replyToMessageId: 'nope' },
      { body: 'x', attachmentIds: ['att-unknown'] }, { body: 'x', mentions: 'user-ada' }]) {
      const refused = await as('user-grace', 'POST', '/messaging/conversations/dm-ada-grace/messages', body);
      assert.equal(refused.status, 400, JSON.stringify(body));
      assert.equal(refused.body.error.code, 'VALIDATION_ERROR');
    }
  });
});

test('realtime requests are acknowledged with the message or the refusal', async () => {
  await withChat(async ({ connect }) => {
    const grace = await connect('user-grace');
    const ada = await connect('user-ada');
    await request(ada, 'conversation:join', { conversationId: 'grp-launch' });
    const arrived = nextEvent(ada, 'message:new');
    const sent = await request(grace, 'message:send', { conversationId: 'grp-launch', body: 'Via socket',
      clientMessageId: 'b'.repeat(24), attachmentIds: [], mentions: [], replyToMessageId: 'grp-launch-m2' });
    assert.equal(sent.ok, true);
    assert.deepEqual([sent.data.body, sent.data.replyToMessageId, sent.data.sender.name], ['Via socket', 'grp-launch-m2', 'Grace Hopper']);
    assert.equal((await arrived).id, sent.data.id);

    const updated = nextEvent(ada, 'message:updated');
    const edited = await request(grace, 'message:edit', { messageId: sent.data.id, body: 'Edited' });
    assert.deepEqual([edited.data.body, typeof edited.data.editedAt], ['Edited', 'string']);
    assert.equal((await updated).body, 'Edited');
    const reacted = await request(ada, 'reaction:toggle', { messageId: sent.data.id, emoji: '👍' });
    assert.deepEqual(reacted.data.reactions, [{ emoji: '👍', count: 1, userIds: ['user-ada'] }]);
    const unreacted = await request(ada, 'reaction:toggle', { messageId: sent.data.id, emoji: '👍' });
    assert.deepEqual(unreacted.data.reactions, []);
    const deleted = await request(grace, 'message:delete', { messageId: sent.data.id });
    assert.deepEqual([deleted.data.deleted, deleted.data.body], [true, '']);

    assert.deepEqual(await request(grace, 'message:send', { conversationId: 'dm-ada-grace', body: '' }),
      { ok: false, error: { code: 'VALIDATION_ERROR', message: 'Write a message or attach a file.' } });
    const alan = await connect('user-alan');
    assert.equal((await request(alan, 'message:send', { conversationId: 'dm-ada-grace', body: 'hi' })).error.code, 'FORBIDDEN');
    assert.equal((await request(alan, 'conversation:join', { conversationId: 'dm-ada-grace' })).error.code, 'FORBIDDEN');
    assert.equal((await request(alan, 'message:edit', { messageId: 'nope', body: 'x' })).error.code, 'NOT_FOUND');
    assert.equal((await request(alan, 'message:send', {})).error.code, 'VALIDATION_ERROR');
  });
});

test('read positions go to the reader and the other members', async () => {
  await withChat(async ({ as, connect }) => {
    const ada = await connect('user-ada');
    const grace = await connect('user-grace');
    const own = nextEvent(ada, 'read:updated');
    const others = nextEvent(grace, 'conversation:read');
    assert.deepEqual(await request(ada, 'read', { conversationId: 'dm-ada-grace', seq: 500 }), { ok: true, data: null });
    assert.deepEqual(await own, { conversationId: 'dm-ada-grace', lastReadSeq: 120 });
    const cursor = await others;
    assert.deepEqual([cursor.conversationId, cursor.userId, cursor.lastReadSeq], ['dm-ada-grace', 'user-ada', 120]);
    const list = (await as('user-ada', 'GET', '/messaging/conversations')).body.data;
    assert.equal(list.find((c) => c.id === 'dm-ada-grace').unreadCount, 0);
    // Over REST alike; an older position changes nothing.
    const reply = await as('user-ada', 'POST', '/messaging/conversations/grp-launch/read', { seq: 3 });
    assert.deepEqual(reply.body.data, { conversationId: 'grp-launch', lastReadSeq: 5 });
    assert.equal((await as('user-ada', 'POST', '/messaging/conversations/grp-launch/read', { seq: -1 })).status, 400);
  });
});

test('presence follows connections, idleness and the chosen status', async () => {
  await withChat(async ({ as, connect }) => {
    const grace = await connect('user-grace');
    const seen = recorder(grace, ['status:updated']);
    assert.deepEqual((await request(grace, 'status:query', { userIds: ['user-ada', 'user-grace', 'user-nobody'] })).data,
      { 'user-ada': 'offline', 'user-grace': 'online' });
    const ada = await connect('user-ada');
    await request(ada, 'presence:activity', { idle: true });
    assert.deepEqual((await as('user-ada', 'GET', '/messaging/status')).body.data, { choice: 'auto', state: 'away' });
    const put = await as('user-ada', 'PUT', '/messaging/status', { choice: 'on_leave' });
    assert.deepEqual(put.body.data, { choice: 'on_leave', state: 'on_leave' });
    assert.equal((await as('user-ada', 'PUT', '/messaging/status', { choice: 'busy' })).status, 400);
    ada.disconnect(); // on leave stays on leave
    await settle();
    assert.deepEqual(seen.map(([, item]) => [item.userId, item.state]),
      [['user-ada', 'online'], ['user-ada', 'away'], ['user-ada', 'on_leave']]);

    const typing = nextEvent(grace, 'typing');
    const alan = await connect('user-alan');
    await request(grace, 'conversation:join', { conversationId: 'dm-grace-alan' });
    await request(alan, 'typing', { conversationId: 'dm-grace-alan', isTyping: true });
    assert.deepEqual(await typing, { conversationId: 'dm-grace-alan', userId: 'user-alan', isTyping: true });
  });
});

test('a connection hears only the organization of its ticket', async () => {
  await withChat(async ({ server, as, connect }) => {
    // Katherine and Grace share two organizations, with a conversation in each.
    const { state } = server.ctx;
    state.users.find((u) => u.id === 'user-grace').memberships.push(
      { organizationId: 'org-research', kind: 'member' }, { organizationId: 'org-orbit', kind: 'member' });
    for (const [id, organizationId] of [['dm-research', 'org-research'], ['dm-orbit', 'org-orbit']]) {
      state.conversations.push({ id, organizationId, kind: 'direct', name: '', topic: '', visibility: null,
        createdBy: 'user-grace', lastSeq: 0, lastMessageAt: null, lastMessagePreview: null,
        members: ['user-grace', 'user-katherine'].map((userId) => ({ userId, role: 'member', lastReadSeq: 0, readAt: null })) });
    }
    const katherine = await connect('user-katherine', { organizationId: 'org-research' });
    const seen = recorder(katherine, ['message:new', 'message:updated', 'conversation:activity', 'notification:new',
      'status:updated', 'read:updated', 'conversation:read']);

    assert.deepEqual(await request(katherine, 'conversation:join', { conversationId: 'dm-orbit' }),
      { ok: false, error: { code: 'NOT_FOUND', message: 'The conversation was not found.' } });
    assert.deepEqual(await request(katherine, 'conversation:join', { conversationId: 'dm-research' }), { ok: true, data: null });
    joinConversation(server.ctx, 'user-katherine', 'dm-orbit');

    // Everything that happens in the other organization.
    const orbit = (method, path, body, userId = 'user-grace') => as(userId, method, path, body, 'org-orbit');
    const sent = await orbit('POST', '/messaging/conversations/dm-orbit/messages',
      { body: 'Hi @Katherine Johnson', mentions: ['user-katherine'] });
    assert.equal(sent.status, 200);
    await orbit('PUT', '/messaging/status', { choice: 'away' });
    await orbit('POST', `/messaging/messages/${sent.body.data.id}/reactions`, { emoji: '👍' });
    await orbit('POST', '/messaging/conversations/dm-orbit/read', { seq: 1 }, 'user-katherine');
    await orbit('POST', '/messaging/conversations/dm-orbit/messages', { body: 'Read it?' }, 'user-katherine');
    await orbit('POST', '/messaging/conversations/dm-orbit/read', { seq: 2 });

    const arrived = nextEvent(katherine, 'conversation:activity');
    await as('user-grace', 'POST', '/messaging/conversations/dm-research/messages', { body: 'Research hello' }, 'org-research');
    await arrived;
    await settle();
    assert.deepEqual(seen.map(([event, item]) => [event, item?.conversationId]),
      [['message:new', 'dm-research'], ['conversation:activity', 'dm-research'], ['notification:new', undefined]]);
  });
});

test('directory, notification count and attachments', async () => {
  await withChat(async ({ as }) => {
    const everyone = (await as('user-ada', 'GET', '/messaging/directory')).body.data;
    assert.equal(everyone.length, 14);
    assert.deepEqual(everyone.slice(0, 2),
      [{ userId: 'user-alan', name: 'Alan Turing', kind: 'staff' }, { userId: 'user-felix', name: 'Felix Moreau', kind: 'staff' }]);
    assert.deepEqual(everyone.filter((p) => p.kind !== 'staff').map((p) => [p.name, p.kind]),
      [['Ines Duarte', 'guest'], ['Quinn Avery', 'contractor']]);
    assert.ok(!everyone.some((p) => p.userId === 'user-ada'));
    // By name or e-mail, in any case.
    assert.deepEqual((await as('user-ada', 'GET', '/messaging/directory?q=GRA')).body.data.map((p) => p.userId), ['user-grace']);
    assert.deepEqual((await as('user-ada', 'GET', '/messaging/directory?q=quinn@')).body.data.map((p) => p.userId), ['user-quinn']);
    assert.deepEqual((await as('user-ada', 'GET', '/messaging/directory?q=nobody')).body.data, []);
    assert.deepEqual((await as('user-ada', 'GET', '/notifications/unread-count')).body.data, { count: 3 });
    await as('user-grace', 'POST', '/messaging/conversations/grp-launch/messages', { body: 'Ping @Ada Lovelace', mentions: ['user-ada'] });
    assert.deepEqual((await as('user-ada', 'GET', '/notifications/unread-count')).body.data, { count: 4 });
    assert.equal((await as('user-ada', 'DELETE', '/messaging/attachments/att-unknown')).status, 404);
  });
});

test('a test hook makes the next requests of a path fail', async () => {
  await withChat(async ({ as }) => {
    const path = '/messaging/conversations/grp-launch/messages';
    assert.equal((await as('user-ada', 'POST', '/test/fail-requests', { path, withQuery: 'after', count: 2, status: 503 })).status, 200);
    // Without the query parameter it answers; with it, twice a failure, then the page.
    assert.equal((await as('user-ada', 'GET', `${path}?limit=5`)).status, 200);
    assert.equal((await as('user-ada', 'GET', `${path}?after=0&limit=5`)).status, 503);
    assert.equal((await as('user-ada', 'GET', `${path}?after=0&limit=5`)).status, 503);
    assert.equal((await as('user-ada', 'GET', `${path}?after=0&limit=5`)).status, 200);
  });
});
