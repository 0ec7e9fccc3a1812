import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventsOf } from '../src/calendar.js';
import { withChat } from './chatHarness.js';

const body = (fields = {}) => ({
  title: 'Call: Launch plan', start: '2026-12-15T14:00:00.000Z', end: '2026-12-15T14:30:00.000Z',
  timeZone: 'Europe/Berlin', call: true, attendeeUserIds: ['user-grace', 'user-alan'], guestEmails: [], ...fields,
});

test('a scheduled call is stored with its meeting conversation and returns its start', async () => {
  await withChat(async ({ server, as }) => {
    const reply = await as('user-ada', 'POST', '/calendar/events',
      body({ title: '  Call: Launch plan ', attendeeUserIds: ['user-grace', 'user-ada', 'user-grace'],
        guestEmails: ['Guest@Example.com', 'not an address', 'guest@example.com'] }));
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    const event = reply.body.data;
    assert.deepEqual([event.title, event.start, event.end, event.timeZone, event.call],
      ['Call: Launch plan', '2026-12-15T14:00:00.000Z', '2026-12-15T14:30:00.000Z', 'Europe/Berlin', true]);
    assert.deepEqual([event.organizerUserId, event.attendeeUserIds, event.guestEmails],
      ['user-ada', ['user-grace'], ['guest@example.com']]);
    assert.deepEqual(eventsOf(server.ctx, 'org-demo').map((e) => e.id), [event.id]);
    assert.deepEqual(eventsOf(server.ctx, 'org-research'), []);

    // The meeting chat holds the organizer and the attendees, and they can open it.
    const meeting = await as('user-grace', 'GET', `/messaging/conversations/${event.conversationId}`);
    assert.equal(meeting.status, 200, JSON.stringify(meeting.body));
    assert.deepEqual([meeting.body.data.kind, meeting.body.data.name], ['group', 'Call: Launch plan']);
    assert.deepEqual(meeting.body.data.members.map((m) => m.userId).sort(), ['user-ada', 'user-grace']);

    // An event that is not a call has no conversation.
    const plain = await as('user-ada', 'POST', '/calendar/events', body({ call: false }));
    assert.equal(plain.body.data.conversationId, null);
  });
});

test('refused events name the field at fault', async () => {
  await withChat(async ({ as }) => {
    const cases = [
      [body({ title: ' \t ' }), 'title'],
      [body({ title: 'x'.repeat(201) }), 'title'],
      [body({ start: 'tomorrow' }), 'start'],
      [body({ end: '2026-12-15T14:00:00.000Z' }), 'end'],
      [body({ timeZone: 'Mars/Olympus' }), 'timeZone'],
      [body({ attendeeUserIds: 'user-grace' }), 'attendeeUserIds'],
      [body({ guestEmails: [1] }), 'guestEmails'],
    ];
    for (const [input, field] of cases) {
      const reply = await as('user-ada', 'POST', '/calendar/events', input);
      assert.equal(reply.status, 400, field);
      assert.equal(reply.body.error.code, 'VALIDATION_ERROR');
      assert.deepEqual(reply.body.error.details.map((d) => d.path), [field]);
    }
  });
});

test('events stay inside the organization', async () => {
  await withChat(async ({ as }) => {
    // Grace is no member of Northwind Research.
    const foreign = await as('user-katherine', 'POST', '/calendar/events', body(), 'org-research');
    assert.equal(foreign.status, 400);
    assert.deepEqual(foreign.body.error.details.map((d) => d.path), ['attendeeUserIds']);
    const own = await as('user-katherine', 'POST', '/calendar/events', body({ attendeeUserIds: [] }), 'org-research');
    assert.equal(own.status, 200);
    const none = await as('user-ada', 'POST', '/calendar/events', body(), null);
    assert.equal(none.status, 400);
    assert.equal(none.body.error.code, 'ORGANIZATION_REQUIRED');
  });
});
