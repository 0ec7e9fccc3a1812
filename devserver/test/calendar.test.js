import { test } from 'node:test';
import assert from 'node:assert/strict';
import ICAL from 'ical.js';
import { DateTime } from 'luxon';
import { eventsOf } from '../src/calendar.js';
import { seedWeek } from '../src/calendarSeed.js';
import { withChat } from './chatHarness.js';

const BERLIN = 'Europe/Berlin';
const berlin = (text) => DateTime.fromISO(text, { zone: BERLIN }).toUTC().toISO();
const inBerlin = (iso) => DateTime.fromISO(iso, { zone: BERLIN }).toFormat("ccc yyyy-MM-dd HH:mm");

const body = (fields = {}) => ({
  title: 'Call: Launch plan', start: '2026-12-15T14:00:00.000Z', end: '2026-12-15T14:30:00.000Z',
  timeZone: 'Europe/Berlin', call: true, attendeeUserIds: ['user-grace', 'user-alan'], guestEmails: [], ...fields,
});

// A whole body as the calendar's editor sends it: every key, colour and rule null when unset.
const input = (fields = {}) => ({
  title: 'Roadmap review', description: '', location: '', meetingUrl: '', call: false, guestEmails: [],
  reminders: [0, 15], color: null, allDay: false, timeZone: BERLIN,
  start: berlin('2026-03-16T10:00'), end: berlin('2026-03-16T11:00'), attendeeUserIds: ['user-grace'], recurrence: null,
  ...fields,
});

const range = (from, to) => `/calendar/events?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;

test('a scheduled call is stored with its meeting conversation and returns the event', async () => {
  await withChat(async ({ server, as }) => {
    const reply = await as('user-ada', 'POST', '/calendar/events',
      body({ title: '  Call: Launch plan ', attendeeUserIds: ['user-grace', 'user-ada', 'user-grace'],
        guestEmails: ['Guest@Example.com', 'not an address', 'guest@example.com'] }));
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    const event = reply.body.data;
    assert.deepEqual(Object.keys(event), ['id', 'title', 'description', 'location', 'meetingUrl', 'reminders', 'start', 'end',
      'allDay', 'timeZone', 'organizer', 'attendees', 'myResponse', 'isOrganizer', 'callConversationId', 'guestEmails']);
    assert.deepEqual([event.title, event.start, event.end, event.timeZone, event.allDay],
      ['Call: Launch plan', '2026-12-15T14:00:00.000Z', '2026-12-15T14:30:00.000Z', 'Europe/Berlin', false]);
    assert.deepEqual(event.organizer, { userId: 'user-ada', name: 'Ada Lovelace' });
    assert.deepEqual(event.attendees, [
      { userId: 'user-ada', name: 'Ada Lovelace', response: 'accepted' },
      { userId: 'user-grace', name: 'Grace Hopper', response: 'needs_action' },
    ]);
    assert.deepEqual([event.myResponse, event.isOrganizer, event.guestEmails], ['accepted', true, ['guest@example.com']]);
    assert.ok(eventsOf(server.ctx, 'org-demo').some((e) => e.id === event.id));
    assert.deepEqual(eventsOf(server.ctx, 'org-research'), []);

    // The meeting chat holds the organizer and the attendees, and they can open it.
    const meeting = await as('user-grace', 'GET', `/messaging/conversations/${event.callConversationId}`);
    assert.equal(meeting.status, 200, JSON.stringify(meeting.body));
    assert.deepEqual([meeting.body.data.kind, meeting.body.data.name], ['group', 'Call: Launch plan']);
    assert.deepEqual(meeting.body.data.members.map((m) => m.userId).sort(), ['user-ada', 'user-grace']);

    // An event that is not a call has no conversation, and sends no guests.
    const plain = await as('user-ada', 'POST', '/calendar/events', body({ call: false, guestEmails: ['a@example.com'] }));
    assert.equal('callConversationId' in plain.body.data, false);
    assert.deepEqual(plain.body.data.guestEmails, []);
  });
});

test('refused events name every field at fault', async () => {
  await withChat(async ({ as }) => {
    const rule = (fields) => ({
      frequency: 'weekly', interval: 1, weekdays: [3], until: berlin('2026-04-30T23:59:59.999'), ...fields,
    });
    const cases = [
      [body({ title: ' \t ' }), ['title']],
      [body({ title: 'x'.repeat(201) }), ['title']],
      [body({ start: 'tomorrow' }), ['start']],
      [body({ end: '2026-12-15T14:00:00.000Z' }), ['end']],
      [body({ timeZone: 'Mars/Olympus' }), ['timeZone']],
      [body({ attendeeUserIds: 'user-grace' }), ['attendeeUserIds']],
      [body({ attendeeUserIds: ['user-nobody'] }), ['attendeeUserIds']],
      [body({ guestEmails: [1] }), ['guestEmails']],
      [input({ description: 7 }), ['description']],
      [input({ location: 'x'.repeat(501) }), ['location']],
      [input({ meetingUrl: 'ftp://files.example.com' }), ['meetingUrl']],
      [input({ meetingUrl: 'https://meet.example.com/x\r\nEND:VEVENT' }), ['meetingUrl']],
      [input({ reminders: [15, -5] }), ['reminders']],
      [input({ reminders: [0, 5, 10, 15] }), ['reminders']],
      [input({ color: 'orange' }), ['color']],
      [input({ allDay: 'yes' }), ['allDay']],
      [input({ allDay: true, start: '2026-03-16T09:00:00.000Z', end: '2026-03-17T00:00:00.000Z' }), ['start']],
      [input({ allDay: true, call: true, start: '2026-03-16T00:00:00.000Z', end: '2026-03-17T00:00:00.000Z' }), ['allDay']],
      [input({ recurrence: rule({ frequency: 'yearly' }) }), ['recurrence.frequency']],
      [input({ recurrence: rule({ interval: 0 }) }), ['recurrence.interval']],
      [input({ recurrence: rule({ weekdays: [7] }) }), ['recurrence.weekdays']],
      [input({ recurrence: rule({ until: '' }) }), ['recurrence.until']],
      [input({ recurrence: rule({ until: berlin('2026-03-15T23:59:59.999') }) }), ['recurrence.until']],
      [input({ recurrence: rule({ until: berlin('2028-03-20T23:59:59.999') }) }), ['recurrence.until']],
      [input({ title: '', meetingUrl: 'nonsense', recurrence: rule({ interval: 13 }) }),
        ['title', 'meetingUrl', 'recurrence.interval']],
    ];
    for (const [sent, fields] of cases) {
      const reply = await as('user-ada', 'POST', '/calendar/events', sent);
      assert.equal(reply.status, 400, `${fields}: ${JSON.stringify(reply.body)}`);
      assert.equal(reply.body.error.code, 'VALIDATION_ERROR');
      assert.deepEqual(reply.body.error.details.map((d) => d.path), fields);
      assert.ok(reply.body.error.details.every((d) => d.message.length > 0));
    }
    // The furthest end of a series that the editor offers, 731 days after the start's day, is taken.
    const longest = await as('user-ada', 'POST', '/calendar/events', input({ recurrence: rule({ until: berlin('2028-03-16T23:59:59.999') }) }));
    assert.equal(longest.status, 200, JSON.stringify(longest.body));

    for (const [query, field] of [
      ['/calendar/events?to=2026-03-23T00:00:00Z', 'from'],
      [range('2026-03-23T00:00:00Z', '2026-03-23T00:00:00Z'), 'to'],
      [range('2026-03-23T00:00:00Z', '2028-03-23T00:00:00Z'), 'to'],
    ]) {
      const reply = await as('user-ada', 'GET', query);
      assert.equal(reply.status, 400, query);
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

    // Her event is nowhere in the demo organization, not even for its organizer.
    const elsewhere = await as('user-katherine', 'GET', `/calendar/events/${own.body.data.id}`, undefined, 'org-orbit');
    assert.equal(elsewhere.status, 404);
  });
});

test('a range expands series at their wall-clock time, across a change of daylight saving', async () => {
  await withChat(async ({ as }) => {
    const create = async (fields) => {
      const reply = await as('user-ada', 'POST', '/calendar/events', input(fields));
      assert.equal(reply.status, 200, JSON.stringify(reply.body));
      return reply.body.data.id;
    };
    // Berlin moves to summer time on Sunday 29 March 2026.
    const weekly = await create({ recurrence: { frequency: 'weekly', interval: 1, weekdays: [3],
      until: berlin('2026-04-08T23:59:59.999') } });
    const fortnightly = await create({ title: 'Fortnightly', start: berlin('2026-03-20T16:30'), end: berlin('2026-03-20T17:00'),
      recurrence: { frequency: 'weekly', interval: 2, weekdays: [], until: berlin('2026-06-30T23:59:59.999') } });
    const everyOtherDay = await create({
      title: 'Every other day', start: berlin('2026-03-27T08:00'), end: berlin('2026-03-27T08:15'),
      recurrence: { frequency: 'daily', interval: 2, weekdays: [1], until: berlin('2026-03-31T23:59:59.999') } });
    const monthEnd = await create({ title: 'Month end', start: berlin('2026-01-31T12:00'), end: berlin('2026-01-31T13:00'),
      recurrence: { frequency: 'monthly', interval: 1, weekdays: [], until: berlin('2026-06-30T23:59:59.999') } });
    const allDay = await create({ title: 'Gym', allDay: true, start: '2026-03-22T00:00:00.000Z', end: '2026-03-23T00:00:00.000Z',
      recurrence: { frequency: 'weekly', interval: 1, weekdays: [], until: '2026-04-05T23:59:59.999Z' } });
    const single = await create({ title: 'Single', start: berlin('2026-03-28T23:30'), end: berlin('2026-03-29T00:30') });
    const outside = await create({ title: 'Outside', start: berlin('2026-04-20T10:00'), end: berlin('2026-04-20T11:00') });

    // Two weeks in Berlin: 23 March to 5 April.
    const reply = await as('user-ada', 'GET', range(berlin('2026-03-23T00:00'), berlin('2026-04-06T00:00')));
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    const { events, occurrences } = reply.body.data;
    const of = (id) => occurrences.filter((o) => o.eventId === id).map((o) => inBerlin(o.start));
    assert.deepEqual(of(weekly), ['Mon 2026-03-23 10:00', 'Wed 2026-03-25 10:00', 'Mon 2026-03-30 10:00', 'Wed 2026-04-01 10:00']);
    assert.deepEqual(of(fortnightly), ['Fri 2026-04-03 16:30']);
    // A daily rule ignores weekdays.
    assert.deepEqual(of(everyOtherDay), ['Fri 2026-03-27 08:00', 'Sun 2026-03-29 08:00', 'Tue 2026-03-31 08:00']);
    assert.deepEqual(of(monthEnd), ['Tue 2026-03-31 12:00']);
    // All-day days are UTC dates: Sunday 22 March reaches into a range that starts at midnight in
    // Berlin, 23:00 UTC; the client places each by its date.
    assert.deepEqual(occurrences.filter((o) => o.eventId === allDay).map((o) => [o.start, o.end]), [
      ['2026-03-22T00:00:00.000Z', '2026-03-23T00:00:00.000Z'], ['2026-03-29T00:00:00.000Z', '2026-03-30T00:00:00.000Z'],
      ['2026-04-05T00:00:00.000Z', '2026-04-06T00:00:00.000Z'],
    ]);
    assert.deepEqual(of(single), ['Sat 2026-03-28 23:30']);
    // Lengths stay, in real time.
    for (const o of occurrences.filter((x) => x.eventId === weekly)) assert.equal(Date.parse(o.end) - Date.parse(o.start), 3_600_000);
    assert.deepEqual(events.map((e) => e.id).sort(), [weekly, fortnightly, everyOtherDay, monthEnd, allDay, single].sort());
    assert.ok(!occurrences.some((o) => o.eventId === outside));
    assert.deepEqual(occurrences, [...occurrences].sort((a, b) => a.start.localeCompare(b.start)));

    // The monthly series leaves out the months without a 31st.
    const spring = await as('user-ada', 'GET', range(berlin('2026-01-01T00:00'), berlin('2026-07-01T00:00')));
    assert.deepEqual(spring.body.data.occurrences.filter((o) => o.eventId === monthEnd).map((o) => inBerlin(o.start)),
      ['Sat 2026-01-31 12:00', 'Tue 2026-03-31 12:00', 'Sun 2026-05-31 12:00']);
    // An appearance that began before the range and still runs into it counts.
    const midnight = await as('user-ada', 'GET', range(berlin('2026-03-29T00:00'), berlin('2026-03-30T00:00')));
    assert.ok(midnight.body.data.occurrences.some((o) => o.eventId === single));
  });
});

test('only the invited see an event, and only its organizer changes or deletes it', async () => {
  await withChat(async ({ as }) => {
    const created = await as('user-ada', 'POST', '/calendar/events', input());
    const id = created.body.data.id;
    const week = range(berlin('2026-03-16T00:00'), berlin('2026-03-23T00:00'));
    const titles = async (userId) => (await as(userId, 'GET', week)).body.data.events.map((e) => e.title);

    assert.deepEqual(await titles('user-ada'), ['Roadmap review']);
    assert.deepEqual(await titles('user-grace'), ['Roadmap review']);
    assert.deepEqual(await titles('user-alan'), []);

    // Alan, not invited, learns nothing of it.
    for (const [method, path, sent] of [
      ['GET', `/calendar/events/${id}`], ['PATCH', `/calendar/events/${id}`, input({ title: 'Mine' })],
      ['DELETE', `/calendar/events/${id}`], ['POST', `/calendar/events/${id}/response`, { response: 'accepted' }],
    ]) {
      const reply = await as('user-alan', method, path, sent);
      assert.equal(reply.status, 404, `${method} ${path}`);
      assert.equal(reply.body.error.code, 'NOT_FOUND');
    }

    // Grace, invited, sees it as an attendee but may neither change nor delete it.
    const seen = await as('user-grace', 'GET', `/calendar/events/${id}`);
    assert.equal(seen.status, 200);
    assert.deepEqual([seen.body.data.isOrganizer, seen.body.data.myResponse], [false, 'needs_action']);
    for (const [method, sent] of [['PATCH', input({ title: 'Mine' })], ['DELETE']]) {
      const reply = await as('user-grace', method, `/calendar/events/${id}`, sent);
      assert.equal(reply.status, 403, method);
      assert.equal(reply.body.error.code, 'FORBIDDEN');
    }

    // Ada changes it: a change may name only some fields, and inviting Alan shows it to him.
    const changed = await as('user-ada', 'PATCH', `/calendar/events/${id}`,
      { title: 'Roadmap check-in', attendeeUserIds: ['user-grace', 'user-alan'] });
    assert.equal(changed.status, 200, JSON.stringify(changed.body));
    assert.deepEqual([changed.body.data.title, changed.body.data.start, changed.body.data.reminders],
      ['Roadmap check-in', berlin('2026-03-16T10:00'), [0, 15]]);
    assert.deepEqual(await titles('user-alan'), ['Roadmap check-in']);

    // Deleting takes it away from everyone.
    const deleted = await as('user-ada', 'DELETE', `/calendar/events/${id}`);
    assert.equal(deleted.status, 200);
    for (const userId of ['user-ada', 'user-grace', 'user-alan']) assert.deepEqual(await titles(userId), []);
    assert.equal((await as('user-ada', 'GET', `/calendar/events/${id}`)).status, 404);
  });
});

test('the invited answer for the whole event; a new time asks them again', async () => {
  await withChat(async ({ as }) => {
    const created = await as('user-ada', 'POST', '/calendar/events', input({ attendeeUserIds: ['user-grace', 'user-alan'] }));
    const id = created.body.data.id;
    const respond = (userId, response) => as(userId, 'POST', `/calendar/events/${id}/response`, { response });
    const answers = async () => Object.fromEntries((await as('user-ada', 'GET', `/calendar/events/${id}`)).body.data.attendees
      .map((a) => [a.userId, a.response]));

    const accepted = await respond('user-grace', 'accepted');
    assert.equal(accepted.status, 200);
    assert.deepEqual([accepted.body.data.myResponse, accepted.body.data.isOrganizer], ['accepted', false]);
    assert.equal((await respond('user-alan', 'tentative')).status, 200);
    assert.deepEqual(await answers(), { 'user-ada': 'accepted', 'user-grace': 'accepted', 'user-alan': 'tentative' });
    assert.equal((await respond('user-grace', 'declined')).body.data.myResponse, 'declined');

    for (const wrong of ['needs_action', 'maybe', undefined]) {
      const reply = await respond('user-alan', wrong);
      assert.equal(reply.status, 400, String(wrong));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), ['response']);
    }
    // The organizer is always going; there is nothing for her to answer.
    const own = await respond('user-ada', 'declined');
    assert.equal(own.status, 403);

    // A new title keeps the answers; a new time, or a new person, asks for one.
    await as('user-ada', 'PATCH', `/calendar/events/${id}`, input({ title: 'Renamed', attendeeUserIds: ['user-grace', 'user-alan'] }));
    assert.deepEqual(await answers(), { 'user-ada': 'accepted', 'user-grace': 'declined', 'user-alan': 'tentative' });
    await as('user-ada', 'PATCH', `/calendar/events/${id}`, { attendeeUserIds: ['user-alan', 'user-nia'] });
    assert.deepEqual(await answers(), { 'user-ada': 'accepted', 'user-alan': 'tentative', 'user-nia': 'needs_action' });
    // Saved from another zone, a single event keeps its instants, and so its answers.
    await as('user-ada', 'PATCH', `/calendar/events/${id}`, { timeZone: 'Europe/London' });
    assert.deepEqual(await answers(), { 'user-ada': 'accepted', 'user-alan': 'tentative', 'user-nia': 'needs_action' });
    await as('user-ada', 'PATCH', `/calendar/events/${id}`, { start: berlin('2026-03-16T11:00'), end: berlin('2026-03-16T12:00') });
    assert.deepEqual(await answers(), { 'user-ada': 'accepted', 'user-alan': 'needs_action', 'user-nia': 'needs_action' });
    // Grace, no longer invited, cannot answer any more.
    assert.equal((await respond('user-grace', 'accepted')).status, 404);
  });
});

test('people are the other members of the organization, by name', async () => {
  await withChat(async ({ as }) => {
    const people = (await as('user-ada', 'GET', '/calendar/people')).body.data;
    assert.ok(!people.some((p) => p.userId === 'user-ada'));
    assert.ok(!people.some((p) => p.userId === 'user-katherine'));
    assert.deepEqual(people.find((p) => p.userId === 'user-grace'), { userId: 'user-grace', name: 'Grace Hopper' });
    assert.ok(people.some((p) => p.userId === 'user-ines'));
    assert.deepEqual(people.map((p) => p.name), people.map((p) => p.name).sort((a, b) => a.localeCompare(b)));
    const research = (await as('user-katherine', 'GET', '/calendar/people', undefined, 'org-research')).body.data;
    assert.deepEqual(research, []);
  });
});

test('the iCalendar file reads back as the same event and series', async () => {
  await withChat(async ({ as, raw }) => {
    const description = 'Agenda; notes, links\\paths\nSecond line: https://docs.example.com/a,b ' + 'Grüße 😀 '.repeat(12);
    const created = await as('user-ada', 'POST', '/calendar/events', input({
      title: 'Review, planning; and more', description, location: 'Room 2, floor 3', meetingUrl: 'https://meet.example.com/x',
      reminders: [15], recurrence: { frequency: 'weekly', interval: 1, weekdays: [3], until: berlin('2026-04-08T23:59:59.999') },
    }));
    const id = created.body.data.id;
    await as('user-grace', 'POST', `/calendar/events/${id}/response`, { response: 'tentative' });

    const file = await raw('user-grace', 'GET', `/api/v1/calendar/events/${id}/ics`);
    assert.equal(file.status, 200);
    assert.match(file.type, /^text\/calendar/);
    const text = file.bytes.toString('utf8');
    assert.ok(text.endsWith('\r\n'));
    for (const line of text.slice(0, -2).split('\r\n')) assert.ok(Buffer.byteLength(line) <= 75, line);

    const calendar = new ICAL.Component(ICAL.parse(text));
    for (const zone of calendar.getAllSubcomponents('vtimezone')) ICAL.TimezoneService.register(zone);
    const vevent = calendar.getFirstSubcomponent('vevent');
    const event = new ICAL.Event(vevent);
    assert.deepEqual([event.summary, event.description, event.location, event.uid.startsWith(id)],
      ['Review, planning; and more', description, 'Room 2, floor 3', true]);
    assert.equal(vevent.getFirstPropertyValue('url'), 'https://meet.example.com/x');
    assert.equal(event.startDate.zone.tzid, BERLIN);
    assert.equal(event.startDate.toJSDate().toISOString(), berlin('2026-03-16T10:00'));
    assert.equal(event.endDate.toJSDate().toISOString(), berlin('2026-03-16T11:00'));
    const rule = vevent.getFirstPropertyValue('rrule');
    assert.deepEqual([rule.freq, rule.interval, rule.parts.BYDAY], ['WEEKLY', 1, ['MO', 'WE']]);
    assert.equal(event.organizer, 'mailto:ada@example.com');
    assert.deepEqual(event.attendees.map((a) => [a.getFirstValue(), a.getParameter('partstat'), a.getParameter('cn')]),
      [['mailto:grace@example.com', 'TENTATIVE', 'Grace Hopper']]);
    assert.equal(vevent.getFirstSubcomponent('valarm').getFirstPropertyValue('trigger').toString(), '-PT15M');

    // Expanded by another reader, the series lands on the same instants as the server's range.
    const starts = [];
    const iterator = event.iterator();
    for (let next = iterator.next(); next; next = iterator.next()) starts.push(next.toJSDate().toISOString());
    const served = (await as('user-ada', 'GET', range(berlin('2026-03-01T00:00'), berlin('2026-05-01T00:00'))))
      .body.data.occurrences.filter((o) => o.eventId === id).map((o) => o.start);
    assert.deepEqual(starts, served);
    assert.equal(served.length, 8);

    // An all-day event is written by its dates, with the exclusive end.
    const day = await as('user-ada', 'POST', '/calendar/events', input({ title: 'Offsite', allDay: true,
      start: '2026-06-03T00:00:00.000Z', end: '2026-06-06T00:00:00.000Z' }));
    const dayText = (await raw('user-ada', 'GET', `/api/v1/calendar/events/${day.body.data.id}/ics`)).bytes.toString('utf8');
    const dayEvent = new ICAL.Event(new ICAL.Component(ICAL.parse(dayText)).getFirstSubcomponent('vevent'));
    assert.deepEqual([dayEvent.startDate.isDate, dayEvent.startDate.toString(), dayEvent.endDate.toString()],
      [true, '2026-06-03', '2026-06-06']);

    // Only those who see the event get its file.
    assert.equal((await raw('user-alan', 'GET', `/api/v1/calendar/events/${id}/ics`)).status, 404);
  });
});

test('the iCalendar file holds no control character but TAB, in any property', async () => {
  await withChat(async ({ server, as, raw }) => {
    const controls = Array.from({ length: 32 }, (_, code) => String.fromCharCode(code)).join('') + '\u007f';
    const created = await as('user-ada', 'POST', '/calendar/events', input({
      title: `Plan${controls}ning`, description: `Line one\nLine${controls}two`, location: `Room${controls} 2`, reminders: [5],
    }));
    assert.equal(created.status, 200, JSON.stringify(created.body));
    // Names and addresses are not TEXT, and are kept clean all the same.
    const grace = server.ctx.state.users.find((u) => u.id === 'user-grace');
    grace.name = `Grace${controls} Hopper`;
    grace.email = `grace\u0007@example.com`;

    const text = (await raw('user-ada', 'GET', `/api/v1/calendar/events/${created.body.data.id}/ics`)).bytes.toString('utf8');
    assert.doesNotMatch(text.replaceAll('\r\n', ''), /[\u0000-\u0008\u000a-\u001f\u007f]/u);
    const vevent = new ICAL.Component(ICAL.parse(text)).getFirstSubcomponent('vevent');
    const event = new ICAL.Event(vevent);
    // Line breaks are escaped (LF and CR each count as one), every other control is dropped.
    assert.deepEqual([event.summary, event.description, event.location],
      ['Plan\t\n\nning', 'Line one\nLine\t\n\ntwo', 'Room\t\n\n 2']);
    assert.equal(vevent.getFirstSubcomponent('valarm').getFirstPropertyValue('description'), 'Plan\t\n\nning');
    assert.deepEqual(event.attendees.map((a) => [a.getFirstValue(), a.getParameter('cn') ?? '']),
      [['mailto:grace@example.com', 'Grace Hopper']]);
  });
});

test('the demo week shows the kinds of events the calendar draws, and the seeded links land', async () => {
  await withChat(async ({ as }) => {
    const week = seedWeek(Date.now());
    const reply = await as('user-ada', 'GET', range(week.toUTC().toISO(), week.plus({ days: 7 }).toUTC().toISO()));
    const { events, occurrences } = reply.body.data;
    const byId = Object.fromEntries(events.map((e) => [e.id, e]));
    assert.equal(byId['ev-code-freeze'].allDay, true);
    assert.equal(byId['ev-team-standup'].recurrence.frequency, 'weekly');
    assert.equal(occurrences.filter((o) => o.eventId === 'ev-team-standup').length, 3);
    assert.equal(byId['ev-customer-demo'].meetingUrl, 'https://meet.example.com/northwind-demo');
    assert.notEqual(byId['ev-customer-demo'].location, '');
    assert.deepEqual(['ev-hiring-sync', 'ev-budget-review', 'ev-design-review'].map((id) => byId[id].myResponse),
      ['declined', 'tentative', 'needs_action']);
    const [oneOnOne, budget] = ['ev-one-on-one', 'ev-budget-review'].map((id) => occurrences.find((o) => o.eventId === id));
    assert.ok(oneOnOne.start < budget.end && budget.start < oneOnOne.end);
    assert.ok(!('ev-load-test-review' in byId));

    // The calendar links of Ada's notifications name real events at real appearances.
    const notifications = (await as('user-ada', 'GET', '/notifications?limit=50')).body.data;
    const links = notifications.map((n) => n.link).filter((link) => link?.startsWith('/suite/calendar'));
    assert.deepEqual([...new Set(links.map((link) => new URL(link, 'http://host').searchParams.get('event')))].sort(),
      ['ev-design-review', 'ev-launch-sync']);
    for (const link of links) {
      const params = new URL(link, 'http://host').searchParams;
      const event = await as('user-ada', 'GET', `/calendar/events/${params.get('event')}`);
      assert.equal(event.status, 200, link);
      const at = Date.parse(params.get('at'));
      const around = await as('user-ada', 'GET', range(new Date(at - 1).toISOString(), new Date(at + 1).toISOString()));
      assert.ok(around.body.data.occurrences.some((o) => o.eventId === event.body.data.id && Date.parse(o.start) === at), link);
    }
    const call = (await as('user-ada', 'GET', '/calendar/events/ev-launch-sync')).body.data;
    assert.equal((await as('user-alan', 'GET', `/messaging/conversations/${call.callConversationId}`)).status, 200);
  });
});
