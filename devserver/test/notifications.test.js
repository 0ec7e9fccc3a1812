import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chatHarness.js';

const list = async (as, userId, query = '') => (await as(userId, 'GET', `/notifications${query}`)).body;

test('notifications come newest first, twenty a page, by cursor, all or unread', async () => {
  await withChat(async ({ as }) => {
    const first = await list(as, 'user-ada', '?limit=20');
    assert.equal(first.data.length, 20);
    assert.deepEqual(first.data.slice(0, 4).map((n) => n.id), ['ntf-2', 'ntf-1', 'ntf-vault-ada', 'ntf-ada-01']);
    assert.deepEqual(Object.keys(first.data[0]).sort(), ['body', 'createdAt', 'id', 'link', 'readAt', 'title', 'type']);
    assert.equal(first.meta.hasMore, true);
    assert.equal(typeof first.meta.nextCursor, 'string');
    const dates = first.data.map((n) => n.createdAt);
    assert.deepEqual(dates, [...dates].sort().reverse());

    const second = await list(as, 'user-ada', `?cursor=${first.meta.nextCursor}&limit=20`);
    assert.equal(second.data.length, 7);
    assert.deepEqual(second.meta, { hasMore: false, nextCursor: null });
    const ids = [...first.data, ...second.data].map((n) => n.id);
    assert.equal(new Set(ids).size, 27);
    // Only her own: Grace's notification is in no page of Ada's.
    assert.ok(!ids.includes('ntf-3'));

    const unread = await list(as, 'user-ada', '?limit=20&unread=true');
    assert.deepEqual(unread.data.map((n) => n.id), ['ntf-2', 'ntf-1', 'ntf-vault-ada']);
    assert.ok(unread.data.every((n) => n.readAt === null));
    assert.deepEqual(unread.meta, { hasMore: false, nextCursor: null });

    // A cursor keeps its place even when the notification it names has since been read.
    const one = await list(as, 'user-ada', '?limit=1&unread=true');
    await as('user-ada', 'POST', '/notifications/ntf-2/read', {});
    const after = await list(as, 'user-ada', `?limit=1&unread=true&cursor=${one.meta.nextCursor}`);
    assert.deepEqual(after.data.map((n) => n.id), ['ntf-1']);

    assert.equal((await as('user-ada', 'GET', '/notifications?cursor=nonsense')).status, 400);
    assert.equal((await as('user-ada', 'GET', '/notifications?unread=yes')).status, 400);
  });
});

test('marking read: one of the own, or all of them; never another user’s', async () => {
  await withChat(async ({ as }) => {
    const count = async (userId) => (await as(userId, 'GET', '/notifications/unread-count')).body.data.count;
    assert.equal(await count('user-ada'), 3);

    const marked = await as('user-ada', 'POST', '/notifications/ntf-1/read', {});
    assert.equal(marked.status, 200);
    assert.equal(marked.body.data.id, 'ntf-1');
    assert.ok(Date.parse(marked.body.data.readAt));
    assert.equal(await count('user-ada'), 2);
    // Marking again keeps the first read time.
    assert.equal((await as('user-ada', 'POST', '/notifications/ntf-1/read', {})).body.data.readAt, marked.body.data.readAt);

    // Grace's notification is unknown to Ada, and stays unread.
    assert.equal((await as('user-ada', 'POST', '/notifications/ntf-3/read', {})).status, 404);
    assert.equal((await as('user-ada', 'POST', '/notifications/ntf-unknown/read', {})).status, 404);
    assert.equal(await count('user-grace'), 1);

    assert.deepEqual((await as('user-ada', 'POST', '/notifications/read-all', {})).body.data, { count: 2 });
    assert.equal(await count('user-ada'), 0);
    assert.equal(await count('user-grace'), 1);
    assert.deepEqual((await list(as, 'user-ada', '?unread=true')).data, []);
  });
});

test('a mention links to its conversation, with the message after it', async () => {
  await withChat(async ({ as }) => {
    const sent = await as('user-grace', 'POST', '/messaging/conversations/grp-launch/messages',
      { body: 'Ping @Ada Lovelace', mentions: ['user-ada'] });
    const [newest] = (await list(as, 'user-ada', '?limit=1')).data;
    assert.equal(newest.link, `/messages/grp-launch/${sent.body.data.id}`);
    assert.equal(newest.readAt, null);
  });
});

test('a direct message tells the other person once, mentioned or not', async () => {
  await withChat(async ({ as }) => {
    await as('user-ada', 'POST', '/messaging/conversations/dm-ada-grace/messages', { body: 'Lunch?' });
    await as('user-ada', 'POST', '/messaging/conversations/dm-ada-grace/messages',
      { body: 'Ping @Grace Hopper', mentions: ['user-grace'] });
    const newest = (await list(as, 'user-grace', '?limit=2')).data;
    assert.deepEqual(newest.map((n) => [n.type, n.title]),
      [['mention', 'Ada Lovelace mentioned you'], ['message', 'Ada Lovelace sent you a message']]);
    // The sender hears nothing of their own messages.
    assert.ok(!(await list(as, 'user-ada', '')).data.some((n) => n.title.startsWith('Ada Lovelace')));
  });
});
