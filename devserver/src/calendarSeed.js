// The demo calendar: a working week of the demo organization around the moment the server starts,
// planned in Berlin time, so the calendar always opens on a lively week. Ada is invited to most of
// it; some events are only Grace's and Alan's.
import { DateTime } from 'luxon';

export const SEED_ZONE = 'Europe/Berlin';

// Monday 00:00 (Berlin) of the week of `now`.
export function seedWeek(now) {
  return DateTime.fromMillis(now, { zone: SEED_ZONE }).startOf('week');
}

// The start of the Design review, Thursday 14:00 of the week, which Ada's invitation links to.
export function designReviewStart(now) {
  return seedWeek(now).plus({ days: 3, hours: 14 }).toUTC().toISO();
}

// Tomorrow 10:00, when the Launch sync that Ada's calendar notification announces takes place.
export function launchSyncStart(now) {
  return DateTime.fromMillis(now, { zone: SEED_ZONE }).startOf('day').plus({ days: 1, hours: 10 }).toUTC().toISO();
}

const iso = (at) => at.toUTC().toISO();

export function seedCalendar(now = Date.now()) {
  const week = seedWeek(now);
  const at = (day, hour, minute = 0) => week.plus({ days: day, hours: hour, minutes: minute });
  const stamp = new Date(now).toISOString();
  const events = new Map();

  // `people` maps the invited to their answers; `minutes` is the length of a timed event.
  const add = (id, organizer, people, fields) => {
    const start = fields.start;
    const end = fields.end ?? start.plus({ minutes: fields.minutes ?? 60 });
    events.set(id, {
      id, organizationId: 'org-demo', title: fields.title, description: fields.description ?? '',
      location: fields.location ?? '', meetingUrl: fields.meetingUrl ?? '', reminders: fields.reminders ?? [15],
      color: fields.color ?? null, allDay: fields.allDay ?? false, timeZone: SEED_ZONE,
      start: iso(start), end: iso(end), recurrence: fields.recurrence ?? null,
      organizerUserId: organizer,
      attendees: Object.entries(people).map(([userId, response]) => ({ userId, response })),
      guestEmails: fields.guestEmails ?? [], conversationId: fields.conversationId ?? null,
      sequence: 0, createdAt: stamp, updatedAt: stamp,
    });
  };

  // A weekly series on Monday, Wednesday and Friday, from three weeks back to two months ahead.
  const standup = at(-21, 9, 30);
  add('ev-team-standup', 'user-ada', {
    'user-grace': 'accepted', 'user-alan': 'accepted', 'user-omar': 'accepted', 'user-ravi': 'tentative',
  }, {
    title: 'Team standup', start: standup, minutes: 15, color: 'teal', reminders: [5],
    description: 'Yesterday, today, blockers. Fifteen minutes, standing.',
    recurrence: { frequency: 'weekly', interval: 1, weekdays: [3, 5], until: iso(at(64, 0).minus({ milliseconds: 1 })) },
  });

  // The call of the launch group, tomorrow at 10:00 (Ada's calendar notification).
  const launch = DateTime.fromISO(launchSyncStart(now), { zone: SEED_ZONE });
  add('ev-launch-sync', 'user-ada', { 'user-grace': 'accepted', 'user-alan': 'tentative' }, {
    title: 'Launch sync', start: launch, minutes: 30, conversationId: 'grp-launch', reminders: [0, 15],
    description: 'Walk through the release checklist before the load tests.', guestEmails: ['partner@northwind.example'],
  });

  // Two meetings at the same time on Tuesday; Ada has not made up her mind on the budget.
  add('ev-one-on-one', 'user-grace', { 'user-ada': 'accepted' }, {
    title: '1:1 Ada / Grace', start: at(1, 13), minutes: 30, color: 'violet',
  });
  add('ev-budget-review', 'user-lena', { 'user-ada': 'tentative', 'user-ravi': 'accepted' }, {
    title: 'Budget review', start: at(1, 13), minutes: 90, color: 'amber', location: 'Boardroom',
    description: 'First look at next year\'s budget draft; the hiring plan is in it.',
  });

  // A customer demo with a room and an outside meeting link.
  add('ev-customer-demo', 'user-grace', { 'user-ada': 'accepted', 'user-alan': 'needs_action', 'user-sofia': 'accepted' }, {
    title: 'Customer demo: Northwind', start: at(2, 11), minutes: 60, color: 'green',
    location: 'Meeting room 1, 3rd floor', meetingUrl: 'https://meet.example.com/northwind-demo',
    description: 'Agenda: onboarding flow, calendar, calls.\nSlides: https://docs.example.com/northwind-demo.',
  });

  // Ada said no to this one.
  add('ev-hiring-sync', 'user-nia', { 'user-ada': 'declined', 'user-hana': 'accepted' }, {
    title: 'Hiring sync', start: at(2, 16), minutes: 30, color: 'pink',
  });

  // The review that Ada's invitation links to; she has not answered yet.
  add('ev-design-review', 'user-mira', {
    'user-ada': 'needs_action', 'user-theo': 'accepted', 'user-sofia': 'accepted', 'user-hana': 'tentative',
  }, {
    title: 'Design review', start: at(3, 14), minutes: 60, location: 'Meeting room 2',
    description: 'New onboarding screens; darker accent for the buttons?',
  });

  // Grace's and Alan's own; Ada does not see it.
  add('ev-load-test-review', 'user-alan', { 'user-grace': 'accepted' }, {
    title: 'Load test review', start: at(3, 10), minutes: 60, color: 'red',
  });

  // An all-day freeze on Friday, by its date.
  const friday = DateTime.fromObject({ year: week.year, month: week.month, day: week.day }, { zone: 'UTC' }).plus({ days: 4 });
  add('ev-code-freeze', 'user-omar', {
    'user-ada': 'accepted', 'user-ravi': 'accepted', 'user-jonas': 'accepted', 'user-felix': 'needs_action',
  }, {
    title: 'Release 4.2 code freeze', allDay: true, start: friday, end: friday.plus({ days: 1 }), color: 'slate', reminders: [],
  });

  return { events };
}
