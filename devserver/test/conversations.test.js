import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nextEvent, recorder, request, settle, withChat } from './chatHarness.js';

const ids = (list) => list.map((c) => c.id);
const listOf = async (as, userId) => ids((await as(userId, 'GET', '/messaging/conversations')).body.data);
// The one field error of a refusal: [status, path, message].
const fieldError = (reply) => [reply.status, reply.body.error?.details?.[0]?.path, reply.body.error?.details?.[0]?.message];

test('message search: the user\'s conversations, newest first, capped, at least 2 characters', async () => {
  await withChat(async ({ as }) => {
    const search = async (q, userId = 'user-ada') =>
      as(userId, 'GET', `/messaging/search${q === undefined ? '' : `?q=${encodeURIComponent(q)}`}`);
    const checklist = (await search('CHECKLIST')).body.data;
    assert.deepEqual(checklist.map((m) => [m.id, m.conversationId]), [['grp-launch-m7', 'grp-launch'], ['grp-launch-m3', 'grp-launch']]);
    assert.equal(checklist[0].sender.name, 'Alan Turing');
    // Grace and Alan's chat is not Ada's to search.
    assert.deepEqual((await search('load test')).body.data.map((m) => m.id), ['grp-launch-m4']);
    assert.deepEqual((await search('load test', 'user-alan')).body.data.map((m) => m.id), ['grp-launch-m4', 'dm-grace-alan-m1']);

    // 72 of the long chat's lines match; the newest 50 come back.
    const many = (await search('. (')).body.data;
    assert.equal(many.length, 50);
    assert.equal(many[0].id, 'dm-ada-grace-m120');
    assert.ok(many.every((m, i) => i === 0 || m.createdAt <= many[i - 1].createdAt));
    // Deleted messages and system notes are not found.
    await as('user-alan', 'DELETE', '/messaging/messages/grp-launch-m7');
    assert.deepEqual((await search('checklist')).body.data.map((m) => m.id), ['grp-launch-m3']);
    assert.deepEqual((await search('created the group')).body.data, []);

    for (const q of [undefined, '', ' a ', 'é']) {
      const refused = await search(q);
      assert.deepEqual(fieldError(refused), [400, 'q', 'Search for at least 2 characters.'], String(q));
    }
  });
});

test('a direct conversation is found again before a new one is made', async () => {
  await withChat(async ({ as }) => {
    const withGrace = await as('user-ada', 'POST', '/messaging/conversations/direct', { userId: 'user-grace' });
    assert.equal(withGrace.body.data.id, 'dm-ada-grace');
    assert.equal(withGrace.body.data.members.length, 2);

    const made = (await as('user-ada', 'POST', '/messaging/conversations/direct', { userId: 'user-ines' })).body.data;
    assert.deepEqual([made.kind, made.name, made.otherUserId, made.lastSeq, made.memberCount, made.isAdmin],
      ['direct', 'Ines Duarte', 'user-ines', 0, 2, false]);
    assert.equal((await as('user-ada', 'POST', '/messaging/conversations/direct', { userId: 'user-ines' })).body.data.id, made.id);
    const fromInes = (await as('user-ines', 'POST', '/messaging/conversations/direct', { userId: 'user-ada' })).body.data;
    assert.deepEqual([fromInes.id, fromInes.name], [made.id, 'Ada Lovelace']);
    assert.ok((await listOf(as, 'user-ines')).includes(made.id));

    const refusals = [
      [{}, 400], [{ userId: 7 }, 400], [{ userId: 'user-ada' }, 400],
      [{ userId: 'user-katherine' }, 404], [{ userId: 'user-nobody' }, 404],
    ];
    for (const [body, status] of refusals)
      assert.equal((await as('user-ada', 'POST', '/messaging/conversations/direct', body)).status, status, JSON.stringify(body));
  });
});

test('a group is owned by its creator and announced to its members', async () => {
  await withChat(async ({ as, connect }) => {
    const grace = await connect('user-grace');
    const heard = nextEvent(grace, 'conversation:activity');
    const reply = await as('user-ada', 'POST', '/messaging/conversations/group',
      { name: '  Offsite crew ', memberIds: ['user-grace', 'user-ines', 'user-grace', 'user-ada'] });
    assert.equal(reply.status, 200);
    const group = reply.body.data;
    assert.deepEqual([group.kind, group.name, group.isAdmin, group.memberCount, group.unreadCount, group.lastSeq],
      ['group', 'Offsite crew', true, 3, 0, 1]);
    assert.deepEqual(group.members.map((m) => [m.userId, m.role]),
      [['user-ada', 'owner'], ['user-grace', 'member'], ['user-ines', 'member']]);
    assert.equal(group.lastMessagePreview, 'Ada Lovelace created the group.');

    // Grace's client does not know the group yet: the activity makes it load her list, where it is unread.
    const activity = await heard;
    assert.deepEqual([activity.conversationId, activity.senderId, activity.seq], [group.id, 'user-ada', 1]);
    const seenByGrace = (await as('user-grace', 'GET', '/messaging/conversations')).body.data.find((c) => c.id === group.id);
    assert.deepEqual([seenByGrace.isAdmin, seenByGrace.unreadCount], [false, 1]);
    const [note] = (await as('user-grace', 'GET', `/messaging/conversations/${group.id}/messages`)).body.data;
    assert.deepEqual(note.system, { action: 'created', userIds: ['user-ada', 'user-grace', 'user-ines'] });

    const refusals = [
      [{ name: ' ', memberIds: ['user-grace'] }, 'name', "Group names can't be empty."],
      [{ name: 'x'.repeat(81), memberIds: ['user-grace'] }, 'name', 'Group names can be at most 80 characters.'],
      [{ name: 5, memberIds: ['user-grace'] }, 'name', 'Group names must be text.'],
      [{ name: 'G', memberIds: [] }, 'memberIds', 'Add at least one person.'],
      [{ name: 'G', memberIds: ['user-ada'] }, 'memberIds', 'Add at least one person.'],
      [{ name: 'G', memberIds: 'user-grace' }, 'memberIds', 'memberIds must be a list of texts.'],
      [{ name: 'G', memberIds: ['user-grace', 'user-nobody'] }, 'memberIds', 'Some of these people were not found.'],
      [{ name: 'G', memberIds: ['user-katherine'] }, 'memberIds', 'Some of these people were not found.'],
    ];
    for (const [body, path, message] of refusals) {
      const refused = await as('user-ada', 'POST', '/messaging/conversations/group', body);
      assert.deepEqual(fieldError(refused), [400, path, message], JSON.stringify(body));
    }
  });
});

test('channels: staff create, browse and join them', async () => {
  await withChat(async ({ as, connect }) => {
    // Guests have no channels at all.
    assert.equal((await as('user-ines', 'GET', '/messaging/channels')).status, 403);
    assert.equal((await as('user-ines', 'POST', '/messaging/channels', { name: 'x', topic: '', visibility: 'public', memberIds: [] })).status, 403);
    assert.equal((await as('user-ines', 'POST', '/messaging/channels/ch-design/join', {})).status, 403);

    const browse = (await as('user-ada', 'GET', '/messaging/channels')).body.data;
    assert.deepEqual(browse.map((c) => [c.id, c.joined, c.visibility]), [
      ['ch-design', false, 'public'], ['ch-engineering', true, 'public'], ['ch-general', true, 'public'],
      ['ch-leadership', true, 'private'], ['ch-random', false, 'public'],
    ]);
    assert.deepEqual([browse[0].topic, browse[0].unreadCount, browse[0].members], ['Design reviews and critiques', 0, undefined]);

    // Joining: the others in the channel hear it; twice is once; private and other kinds are absent.
    const mira = await connect('user-mira');
    await request(mira, 'conversation:join', { conversationId: 'ch-design' });
    const miraSeen = recorder(mira, ['message:new', 'conversation:activity']);
    const joined = (await as('user-ada', 'POST', '/messaging/channels/ch-design/join', {})).body.data;
    assert.deepEqual([joined.joined, joined.isAdmin, joined.memberCount, joined.unreadCount, joined.lastReadSeq],
      [true, false, 5, 0, 5]);
    assert.ok(joined.members.some((m) => m.userId === 'user-ada' && m.role === 'member'));
    assert.equal((await as('user-ada', 'POST', '/messaging/channels/ch-design/join', {})).body.data.lastSeq, 5);
    await settle();
    assert.deepEqual(miraSeen.map(([event, item]) => [event, item.system ?? item.senderId]), [
      ['message:new', { action: 'joined', userIds: ['user-ada'] }], ['conversation:activity', 'user-ada'],
    ]);
    assert.ok((await listOf(as, 'user-ada')).includes('ch-design'));
    for (const id of ['ch-hiring', 'grp-offsite', 'dm-ada-grace', 'nope'])
      assert.equal((await as('user-ada', 'POST', `/messaging/channels/${id}/join`, {})).status, 404, id);

    const refusals = [
      [{ name: 'General' }, 'name', 'A channel with this name already exists.'],
      [{ name: '  ' }, 'name', "Channel names can't be empty."],
      [{ name: 'ok', visibility: 'secret' }, 'visibility', 'Choose public or private.'],
      [{ name: 'ok', topic: 't'.repeat(251) }, 'topic', 'Topics can be at most 250 characters.'],
      [{ name: 'ok', memberIds: ['user-mira', 'user-ines'] }, 'memberIds', 'Only staff can be members of a channel.'],
    ];
    for (const [body, path, message] of refusals) {
      const refused = await as('user-ada', 'POST', '/messaging/channels', { topic: '', visibility: 'public', memberIds: [], ...body });
      assert.deepEqual(fieldError(refused), [400, path, message], JSON.stringify(body));
    }
    const made = (await as('user-grace', 'POST', '/messaging/channels',
      { name: 'war-room', topic: 'Launch week', visibility: 'private', memberIds: ['user-mira'] })).body.data;
    assert.deepEqual([made.kind, made.name, made.topic, made.visibility, made.isAdmin, made.memberCount],
      ['channel', 'war-room', 'Launch week', 'private', true, 2]);
    // A private channel is listed to its members only.
    assert.ok(ids((await as('user-mira', 'GET', '/messaging/channels')).body.data).includes(made.id));
    assert.ok(!ids((await as('user-ada', 'GET', '/messaging/channels')).body.data).includes(made.id));
  });
});

test('admins rename groups and channels and set a channel\'s topic', async () => {
  await withChat(async ({ as }) => {
    const patch = (userId, id, body) => as(userId, 'PATCH', `/messaging/conversations/${id}`, body);
    assert.equal((await patch('user-grace', 'grp-launch', { name: 'Mine' })).status, 403); // a member
    assert.equal((await patch('user-alan', 'grp-offsite', { name: 'Mine' })).status, 403); // not a member
    assert.equal((await patch('user-ada', 'dm-ada-grace', { name: 'Us' })).status, 400);
    assert.deepEqual(fieldError(await patch('user-ada', 'grp-launch', { name: 'Launch', topic: 'x' })),
      [400, 'topic', 'Only channels have a topic.']);
    assert.deepEqual(fieldError(await patch('user-ada', 'ch-leadership', { name: 'ENGINEERING' })),
      [400, 'name', 'A channel with this name already exists.']);

    const renamed = (await patch('user-ada', 'ch-general', { name: 'everyone', topic: 'All hands' })).body.data;
    assert.deepEqual([renamed.name, renamed.topic, renamed.lastSeq, renamed.members.length], ['everyone', 'All hands', 10, 13]);
    const notes = (await as('user-grace', 'GET', '/messaging/conversations/ch-general/messages?after=8')).body.data;
    assert.deepEqual(notes.map((m) => [m.system.action, m.body]), [
      ['renamed', 'Ada Lovelace renamed the channel to “everyone”.'],
      ['topic', 'Ada Lovelace changed the topic to “All hands”.'],
    ]);
    // Its own name in other letters is no clash; saving without a change adds no note.
    assert.equal((await patch('user-ada', 'ch-general', { name: 'Everyone' })).body.data.name, 'Everyone');
    assert.equal((await patch('user-ada', 'ch-general', { name: 'Everyone', topic: 'All hands' })).body.data.lastSeq, 11);
  });
});

test('photos: raw images of at most 5 MiB, served to members at a new address each time', async () => {
  await withChat(async ({ as, raw }) => {
    const png = (size) => {
      const bytes = Buffer.alloc(size, 7);
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes);
      return bytes;
    };
    const put = (bytes, type = 'image/png', userId = 'user-ada', id = 'grp-launch') =>
      raw(userId, 'PUT', `/api/v1/messaging/conversations/${id}/photo`, bytes, type);
    const json = (reply) => JSON.parse(reply.bytes.toString());

    const first = await put(png(5 * 1024 * 1024));
    assert.equal(first.status, 200);
    const { avatarUrl } = json(first).data;
    assert.match(avatarUrl, /^\/api\/v1\/messaging\/conversations\/grp-launch\/photo\?v=\d+$/);
    const served = await raw('user-grace', 'GET', avatarUrl);
    assert.deepEqual([served.status, served.type, served.bytes.equals(png(5 * 1024 * 1024))], [200, 'image/png', true]);
    assert.equal((await raw('user-mira', 'GET', avatarUrl)).status, 403);
    assert.equal((await as('user-grace', 'GET', '/messaging/conversations')).body.data
      .find((c) => c.id === 'grp-launch').avatarUrl, avatarUrl);

    // A JPEG sent with a PNG's type is kept as what it is.
    const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]);
    const second = json(await put(jpeg, 'image/png; charset=binary')).data.avatarUrl;
    assert.notEqual(second, avatarUrl);
    assert.equal((await raw('user-alan', 'GET', second)).type, 'image/jpeg');

    const refusals = [
      [png(5 * 1024 * 1024 + 1), 'image/png', 413, 'Photos can be up to 5 MB.'],
      [png(100), 'text/plain', 400, 'Photos must be PNG, JPEG, WebP or GIF images.'],
      [png(100), null, 400, 'Photos must be PNG, JPEG, WebP or GIF images.'],
      [Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>'), 'image/png', 400, 'This file is not a PNG, JPEG, WebP or GIF image.'],
      [Buffer.alloc(0), 'image/gif', 400, 'Send the photo as the request body.'],
    ];
    for (const [bytes, type, status, message] of refusals) {
      const refused = await put(bytes, type);
      assert.deepEqual([refused.status, json(refused).error?.message], [status, message], `${bytes.length} ${type} ${refused.bytes}`);
    }
    assert.equal((await put(png(100), 'image/png', 'user-grace')).status, 403);
    assert.equal((await put(png(100), 'image/png', 'user-ada', 'dm-ada-grace')).status, 400);

    assert.equal((await as('user-grace', 'DELETE', '/messaging/conversations/grp-launch/photo')).status, 403);
    const cleared = (await as('user-ada', 'DELETE', '/messaging/conversations/grp-launch/photo')).body.data;
    assert.equal(cleared.avatarUrl, undefined);
    assert.equal((await raw('user-grace', 'GET', second)).status, 404);
  });
});

test('admins add people, change roles and remove members, who stop hearing of it', async () => {
  await withChat(async ({ as, connect }) => {
    const members = (path, method, body, userId = 'user-ada') => as(userId, method, `/messaging/conversations/grp-launch/members${path}`, body);
    const grace = await connect('user-grace');
    const alan = await connect('user-alan');
    const mira = await connect('user-mira');
    for (const socket of [grace, alan]) await request(socket, 'conversation:join', { conversationId: 'grp-launch' });
    const graceSeen = recorder(grace, ['message:new', 'conversation:activity']);
    const alanSeen = recorder(alan, ['message:new', 'conversation:activity']);
    const miraHeard = nextEvent(mira, 'conversation:activity');

    assert.equal((await members('', 'POST', { userIds: ['user-mira'] }, 'user-grace')).status, 403);
    const added = (await members('', 'POST', { userIds: ['user-mira', 'user-grace'] })).body.data;
    assert.deepEqual([added.memberCount, added.members.at(-1).userId], [4, 'user-mira']);
    assert.equal((await miraHeard).conversationId, 'grp-launch');
    const seenByMira = (await as('user-mira', 'GET', '/messaging/conversations')).body.data.find((c) => c.id === 'grp-launch');
    assert.deepEqual([seenByMira.unreadCount, seenByMira.lastMessagePreview], [1, 'Ada Lovelace added Mira Holt.']);
    // Adding a member again changes nothing.
    assert.equal((await members('', 'POST', { userIds: ['user-mira'] })).body.data.lastSeq, added.lastSeq);

    assert.equal((await members('/user-mira', 'PATCH', { role: 'owner' }, 'user-grace')).status, 403);
    assert.deepEqual(fieldError(await members('/user-mira', 'PATCH', { role: 'admin' })), [400, 'role', 'The role is "owner" or "member".']);
    assert.equal((await members('/user-nobody', 'PATCH', { role: 'owner' })).status, 404);
    const promoted = (await members('/user-mira', 'PATCH', { role: 'owner' })).body.data;
    assert.deepEqual(promoted.members.filter((m) => m.role === 'owner').map((m) => m.userId), ['user-ada', 'user-mira']);
    assert.equal((await as('user-mira', 'GET', '/messaging/conversations/grp-launch')).body.data.isAdmin, true);
    assert.equal((await members('/user-ada', 'PATCH', { role: 'member' }, 'user-mira')).status, 200);
    assert.deepEqual(fieldError(await members('/user-mira', 'PATCH', { role: 'member' }, 'user-mira')),
      [400, 'role', 'A conversation needs at least one admin.']);

    // Alan is removed: the others hear it, he does not, and his list and room lose the group.
    graceSeen.length = 0;
    alanSeen.length = 0;
    const afterRemoval = (await members('/user-alan', 'DELETE', undefined, 'user-mira')).body.data;
    assert.ok(!afterRemoval.members.some((m) => m.userId === 'user-alan'));
    await as('user-grace', 'POST', '/messaging/conversations/grp-launch/messages', { body: 'Bye Alan' });
    await settle();
    assert.deepEqual(graceSeen.filter(([event]) => event === 'message:new').map(([, m]) => m.system ?? m.body),
      [{ action: 'removed', userIds: ['user-alan'] }, 'Bye Alan']);
    assert.deepEqual(alanSeen, []);
    assert.ok(!(await listOf(as, 'user-alan')).includes('grp-launch'));
    assert.equal((await as('user-alan', 'GET', '/messaging/conversations/grp-launch')).status, 403);
    assert.equal((await members('/user-alan', 'DELETE', undefined, 'user-mira')).status, 404);

    // In a channel only staff may be added; a direct conversation takes nobody.
    assert.deepEqual(fieldError(await as('user-ada', 'POST', '/messaging/conversations/ch-general/members', { userIds: ['user-quinn'] })),
      [400, 'userIds', 'Only staff can be members of a channel.']);
    assert.equal((await as('user-ada', 'POST', '/messaging/conversations/dm-ada-grace/members', { userIds: ['user-mira'] })).status, 400);
  });
});

test('leaving and deleting take the conversation out of lists; the last admin leaving hands over', async () => {
  await withChat(async ({ as, connect }) => {
    const ada = await connect('user-ada');
    await request(ada, 'conversation:join', { conversationId: 'grp-offsite' });
    const left = nextEvent(ada, 'message:new');
    assert.equal((await as('user-sofia', 'POST', '/messaging/conversations/grp-offsite/leave', {})).status, 200);
    assert.deepEqual((await left).system, { action: 'left', userIds: ['user-sofia'] });
    assert.ok(!(await listOf(as, 'user-sofia')).includes('grp-offsite'));
    const handedOver = (await as('user-ada', 'GET', '/messaging/conversations/grp-offsite')).body.data;
    assert.deepEqual([handedOver.isAdmin, handedOver.memberCount], [true, 3]);
    assert.equal((await as('user-sofia', 'POST', '/messaging/conversations/grp-offsite/leave', {})).status, 403);
    assert.equal((await as('user-ada', 'POST', '/messaging/conversations/dm-ada-grace/leave', {})).status, 400);

    assert.equal((await as('user-mira', 'DELETE', '/messaging/conversations/grp-offsite')).status, 403);
    assert.equal((await as('user-ada', 'DELETE', '/messaging/conversations/grp-offsite')).status, 200);
    for (const userId of ['user-ada', 'user-mira', 'user-ines']) assert.ok(!(await listOf(as, userId)).includes('grp-offsite'));
    assert.equal((await as('user-mira', 'GET', '/messaging/conversations/grp-offsite')).status, 404);
    const sockets = (await as('user-ada', 'GET', '/test/realtime/sockets')).body.data;
    assert.ok(!sockets[0].rooms.includes('conversation:grp-offsite'));

    // The last member of a private channel leaving ends it; a public channel stays to be joined.
    await as('user-hana', 'POST', '/messaging/conversations/ch-hiring/leave', {});
    await as('user-nia', 'POST', '/messaging/conversations/ch-hiring/leave', {});
    await as('user-nia', 'POST', '/messaging/conversations/ch-random/leave', {});
    await as('user-theo', 'POST', '/messaging/conversations/ch-random/leave', {});
    const channels = ids((await as('user-nia', 'GET', '/messaging/channels')).body.data);
    assert.ok(channels.includes('ch-random') && !channels.includes('ch-hiring'));
    assert.equal((await as('user-nia', 'POST', '/messaging/channels/ch-random/join', {})).body.data.isAdmin, false);
  });
});
