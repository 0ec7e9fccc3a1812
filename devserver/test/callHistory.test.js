import { test } from 'node:test';
import assert from 'node:assert/strict';
import { book } from '../src/calls.js';
import { withChat } from './chatHarness.js';

const history = async (as, userId, query = '', org = 'org-demo') =>
  as(userId, 'GET', `/messaging/calls/history${query}`, undefined, org);

const ITEM_KEYS = ['answeredAt', 'conversationId', 'createdAt', 'durationSeconds', 'endedAt', 'id', 'joinedUserIds', 'kind',
  'missed', 'startedByUserId'];

test('the seeded history is newest first, of the caller\'s conversations only, in the item shape', async () => {
  await withChat(async ({ as }) => {
    const reply = await history(as, 'user-ada');
    assert.equal(reply.status, 200);
    const items = reply.body.data;
    assert.ok(items.length >= 10);
    for (const item of items) assert.deepEqual(Object.keys(item).sort(), ITEM_KEYS);
    const times = items.map((item) => Date.parse(item.createdAt));
    assert.deepEqual(times, [...times].sort((a, b) => b - a));
    assert.ok(!items.some((item) => item.conversationId === 'dm-grace-alan'));
    // Missed: started by someone else and never joined, a declined call included.
    const missed = items.filter((item) => item.missed);
    assert.ok(missed.length >= 2);
    for (const item of missed) {
      assert.notEqual(item.startedByUserId, 'user-ada');
      assert.ok(!item.joinedUserIds.includes('user-ada'));
    }
    assert.ok(items.some((item) => item.durationSeconds === 0 && item.startedByUserId === 'user-ada'));
    assert.ok(items.some((item) => item.durationSeconds >= 3600 && item.kind === 'video'));
    assert.ok(items.some((item) => item.kind === 'audio' && item.durationSeconds > 0));

    // Alan sees the call with Grace but nothing of Ada and Grace's direct chat.
    const alan = (await history(as, 'user-alan')).body.data;
    assert.ok(alan.some((item) => item.conversationId === 'dm-grace-alan'));
    assert.ok(!alan.some((item) => item.conversationId === 'dm-ada-grace'));
  });
});

test('a live call has no duration and is missed only once it ended unanswered', async () => {
  await withChat(async ({ as }) => {
    const call = (await as('user-ada', 'POST', '/messaging/conversations/grp-launch/calls', { kind: 'audio' })).body.data;
    const ringing = (await history(as, 'user-grace')).body.data[0];
    assert.equal(ringing.id, call.id);
    assert.ok(!('durationSeconds' in ringing));
    assert.deepEqual([ringing.missed, ringing.joinedUserIds, ringing.endedAt], [false, ['user-ada'], null]);

    await as('user-alan', 'POST', `/messaging/calls/${call.id}/join`, {});
    await as('user-alan', 'POST', `/messaging/calls/${call.id}/leave`, {});
    await as('user-ada', 'POST', `/messaging/calls/${call.id}/leave`, {});
    const seen = async (userId) => (await history(as, userId)).body.data.find((item) => item.id === call.id);
    const grace = await seen('user-grace');
    const alan = await seen('user-alan');
    const ada = await seen('user-ada');
    assert.deepEqual([grace.missed, alan.missed, ada.missed], [true, false, false]);
    assert.deepEqual(alan.joinedUserIds.sort(), ['user-ada', 'user-alan']);
    assert.equal(typeof ada.durationSeconds, 'number');
    assert.ok(ada.answeredAt && ada.endedAt);
  });
});

test('pages follow "before" strictly, "limit" defaults to 30 and stops at 100', async () => {
  await withChat(async ({ server, as }) => {
    // 120 more ended calls in Ada and Grace's chat, one a minute.
    const calls = book(server.ctx);
    const base = Date.parse('2020-01-01T12:00:00.000Z');
    for (let i = 0; i < 120; i += 1) {
      const record = { ...structuredClone(calls.byId.get('call-demo-01').record), id: `call-old-${i}`,
        createdAt: new Date(base - i * 60_000).toISOString() };
      calls.byId.set(record.id, { record, organizationId: 'org-demo', joined: new Set([record.startedByUserId]) });
    }
    assert.equal((await history(as, 'user-ada')).body.data.length, 30);
    assert.equal((await history(as, 'user-ada', '?limit=500')).body.data.length, 100);

    const first = (await history(as, 'user-ada', '?limit=5&before=2020-01-01T12:00:00.000Z')).body.data;
    assert.deepEqual(first.map((item) => item.id), ['call-old-1', 'call-old-2', 'call-old-3', 'call-old-4', 'call-old-5']);
    const next = (await history(as, 'user-ada', `?limit=5&before=${encodeURIComponent(first.at(-1).createdAt)}`)).body.data;
    assert.equal(next[0].id, 'call-old-6');
    const end = (await history(as, 'user-ada', '?before=2019-12-31T10:00:00.000Z')).body.data;
    assert.deepEqual(end, []);

    for (const query of ['?limit=0', '?limit=ten', '?before=yesterday']) {
      const refused = await history(as, 'user-ada', query);
      assert.equal(refused.status, 400, query);
      assert.equal(refused.body.error.code, 'VALIDATION_ERROR');
    }
  });
});

test('another organization\'s calls stay out, and the route needs an organization', async () => {
  await withChat(async ({ server, as }) => {
    const calls = book(server.ctx);
    const record = { ...structuredClone(calls.byId.get('call-demo-01').record), id: 'call-elsewhere' };
    calls.byId.set(record.id, { record, organizationId: 'org-research', joined: new Set() });
    const items = (await history(as, 'user-ada', '?limit=100')).body.data;
    assert.ok(!items.some((item) => item.id === 'call-elsewhere'));
    assert.deepEqual((await history(as, 'user-katherine', '', 'org-research')).body.data, []);
    assert.ok((await history(as, 'user-ada', '', null)).status >= 400);
  });
});
