// The calendar of the stand-in server: events in memory on the server state, by organization.
// Everyone sees the events they organize or are invited to; only the organizer changes or deletes
// an event, and only the invited answer it. An event that is a call gets a meeting conversation of
// its own with the organizer and the attendees. routes/calendar.js serves it over REST.
//
// The stored record is kept apart from what a viewer gets (`eventView`): names, the viewer's own
// answer and whether they organize it are filled in per request.
import { findUser, membershipOf, permissionsFor } from './auth.js';
import { ChatError, forbidden, newId, notFound, textList } from './chat.js';
import { createMeetingConversation } from './conversations.js';
import { appearances } from './recurrence.js';
import { refuse } from './office.js';

export const TITLE_LIMIT = 200;
const ATTENDEE_LIMIT = 100;
const DESCRIPTION_LIMIT = 10_000;
const LOCATION_LIMIT = 500;
const URL_LIMIT = 2000;
const REMINDER_LIMIT = 3;
const REMINDER_MINUTES_LIMIT = 4 * 7 * 24 * 60;
const INTERVAL_LIMIT = 12;
const DAY = 24 * 60 * 60 * 1000;
const EVENT_LENGTH_LIMIT = 366 * DAY;
// Two years from the start's day to the end of the last day, which the editor offers.
const SERIES_LENGTH_LIMIT = 732 * DAY;
const RANGE_LIMIT = 400 * DAY;
const EMAIL = /^[^\s\p{Cc}@]+@[^\s\p{Cc}@]+\.[^\s\p{Cc}@]+$/u;
const ISO_DATE_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})$/;

export const COLORS = ['blue', 'green', 'amber', 'red', 'violet', 'pink', 'teal', 'slate'];
export const FREQUENCIES = ['daily', 'weekly', 'monthly'];
export const ANSWERS = ['accepted', 'tentative', 'declined'];
const UNITS = { daily: 'days', weekly: 'weeks', monthly: 'months' };

// ctx.state.calendar = { events: Map(event id -> stored event) }. A stored event:
// {id, organizationId, title, description, location, meetingUrl, reminders, color (or null),
//  allDay, timeZone, start, end (ISO texts), recurrence ({frequency, interval, weekdays, until} or
//  null), organizerUserId, attendees [{userId, response}], guestEmails, conversationId (or null),
//  sequence, createdAt, updatedAt}.
function book(ctx) {
  ctx.state.calendar ??= { events: new Map() };
  return ctx.state.calendar;
}

export function assertCalendar(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('calendar.use'))
    throw forbidden('You cannot use the calendar in this organization.');
}

// ---- Checking input ----------------------------------------------------------------------------

// Gathers the problems of one request, so that a reply names every field at fault at once.
class Problems {
  constructor(summary = 'Some details of the event need a change.') {
    this.summary = summary;
    this.details = [];
  }
  add(path, message) { this.details.push({ path, message }); }
  // Runs `check`; a refusal it throws for one field is noted, and `fallback` stands in.
  field(check, fallback = null) {
    try {
      return check();
    } catch (error) {
      if (!(error instanceof ChatError) || error.details.length === 0) throw error;
      this.details.push(...error.details);
      return fallback;
    }
  }
  throwIfAny() {
    if (this.details.length === 0) return;
    const message = this.details.length === 1 ? this.details[0].message : this.summary;
    throw new ChatError(400, 'VALIDATION_ERROR', message, this.details);
  }
}

function text(value, path, limit, what, { trim = true } = {}) {
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw refuse(path, `${what} must be text.`);
  const trimmed = trim ? value.trim() : value;
  if ([...trimmed].length > limit) throw refuse(path, `${what} can be at most ${limit} characters.`);
  return trimmed;
}

function validTitle(value) {
  if (value !== undefined && value !== null && typeof value !== 'string') throw refuse('title', 'The title must be text.');
  const title = (value ?? '').trim();
  if (title === '') throw refuse('title', 'Give the event a title.');
  if ([...title].length > TITLE_LIMIT) throw refuse('title', `Titles can be at most ${TITLE_LIMIT} characters.`);
  return title;
}

function validMeetingUrl(value) {
  const link = text(value, 'meetingUrl', URL_LIMIT, 'The link');
  if (link === '') return '';
  let url = null;
  try {
    url = new URL(link);
  } catch {
    // refused below
  }
  // The parser skips line breaks and tabs; the stored link must not hold them.
  if (!url || /[\s\p{Cc}]/u.test(link) || !['http:', 'https:'].includes(url.protocol) || url.hostname === '')
    throw refuse('meetingUrl', 'Enter a web address that starts with https://.');
  return link;
}

function validDate(value, path, what) {
  if (typeof value !== 'string' || !ISO_DATE_TIME.test(value) || Number.isNaN(Date.parse(value)))
    throw refuse(path, `${what} must be a date and time.`);
  return new Date(value);
}

function validFlag(value, path) {
  if (value === undefined || value === null) return false;
  if (typeof value !== 'boolean') throw refuse(path, `${path} must be true or false.`);
  return value;
}

function validTimeZone(value) {
  if (value === undefined || value === null) return 'UTC';
  try {
    if (typeof value !== 'string') throw new TypeError();
    return new Intl.DateTimeFormat('en', { timeZone: value }).resolvedOptions().timeZone;
  } catch {
    throw refuse('timeZone', 'timeZone must be a time zone.');
  }
}

function validColor(value) {
  if (value === undefined || value === null) return null;
  if (!COLORS.includes(value)) throw refuse('color', `The colour is one of ${COLORS.join(', ')}.`);
  return value;
}

// Minutes before the start, each once, in ascending order.
function validReminders(value) {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.some((m) => !Number.isInteger(m) || m < 0 || m > REMINDER_MINUTES_LIMIT))
    throw refuse('reminders', 'Reminders are whole minutes before the start, up to four weeks.');
  const minutes = [...new Set(value)].sort((a, b) => a - b);
  if (minutes.length > REMINDER_LIMIT) throw refuse('reminders', `Choose at most ${REMINDER_LIMIT} reminders.`);
  return minutes;
}

// The distinct members of the organization among `value`, without the organizer.
function validAttendees(ctx, organizerId, organizationId, value) {
  const ids = [...new Set(textList(value, 'attendeeUserIds'))].filter((id) => id !== organizerId);
  if (ids.length > ATTENDEE_LIMIT) throw refuse('attendeeUserIds', `Invite at most ${ATTENDEE_LIMIT} people.`);
  for (const id of ids) {
    const person = findUser(ctx, id);
    if (!person || !membershipOf(person, organizationId)) throw refuse('attendeeUserIds', 'Some of these people were not found.');
  }
  return ids;
}

// Well-formed addresses, in lower case, each once; the rest are left out, as call invitations do.
function validGuestEmails(value) {
  const emails = textList(value, 'guestEmails');
  if (emails.length > ATTENDEE_LIMIT) throw refuse('guestEmails', `Invite at most ${ATTENDEE_LIMIT} guests.`);
  return [...new Set(emails.map((e) => e.trim().toLowerCase()).filter((e) => e.length <= 254 && EMAIL.test(e)))];
}

// The rule of a series that begins at `start` (a Date, or null when the start itself is at fault).
function validRecurrence(problems, value, start) {
  if (value === undefined || value === null) return null;
  if (typeof value !== 'object' || Array.isArray(value)) {
    problems.add('recurrence', 'The repetition must be an object.');
    return null;
  }
  const frequency = problems.field(() => {
    if (!FREQUENCIES.includes(value.frequency)) throw refuse('recurrence.frequency', 'Repeat daily, weekly or monthly.');
    return value.frequency;
  });
  const interval = problems.field(() => {
    if (!Number.isInteger(value.interval) || value.interval < 1 || value.interval > INTERVAL_LIMIT)
      throw refuse('recurrence.interval', `Repeat every 1 to ${INTERVAL_LIMIT} ${UNITS[frequency] ?? 'days'}.`);
    return value.interval;
  });
  const weekdays = problems.field(() => {
    const days = value.weekdays ?? [];
    if (!Array.isArray(days) || days.some((d) => !Number.isInteger(d) || d < 0 || d > 6))
      throw refuse('recurrence.weekdays', 'Weekdays are numbers from 0 (Sunday) to 6 (Saturday).');
    return frequency === 'weekly' ? [...new Set(days)].sort((a, b) => a - b) : [];
  });
  const until = problems.field(() => {
    if (value.until === undefined || value.until === null || value.until === '')
      throw refuse('recurrence.until', 'Choose when the series ends.');
    const date = validDate(value.until, 'recurrence.until', 'The end of the series');
    if (start && date < start) throw refuse('recurrence.until', 'The series must end after it starts.');
    if (start && date - start > SERIES_LENGTH_LIMIT) throw refuse('recurrence.until', 'A series can run for up to two years.');
    return date.toISOString();
  });
  return { frequency, interval, weekdays, until };
}

const given = (input, key) => Object.hasOwn(input, key) && input[key] !== undefined;

// The fields of a stored event as its input, for changes that name only some of them.
function inputOf(event) {
  return {
    title: event.title, description: event.description, location: event.location, meetingUrl: event.meetingUrl,
    call: event.conversationId !== null, guestEmails: event.guestEmails, reminders: event.reminders, color: event.color,
    allDay: event.allDay, timeZone: event.timeZone, start: event.start, end: event.end,
    attendeeUserIds: event.attendees.map((a) => a.userId), recurrence: event.recurrence,
  };
}

// Checks an event's input; missing keys take their value from `current` (an update) or their
// default. Gives the checked fields or throws one refusal that names every field at fault.
function checkedInput(ctx, organizerId, organizationId, input, current = null) {
  const fields = current ? { ...inputOf(current) } : {};
  for (const key of Object.keys(input)) if (given(input, key)) fields[key] = input[key];

  const problems = new Problems();
  const title = problems.field(() => validTitle(fields.title));
  const description = problems.field(
    () => text(fields.description, 'description', DESCRIPTION_LIMIT, 'The description', { trim: false }), '');
  const location = problems.field(() => text(fields.location, 'location', LOCATION_LIMIT, 'The location'), '');
  const call = problems.field(() => validFlag(fields.call, 'call'), false);
  const meetingUrl = call ? '' : problems.field(() => validMeetingUrl(fields.meetingUrl), '');
  const guestEmails = problems.field(() => validGuestEmails(fields.guestEmails), []);
  const reminders = problems.field(() => validReminders(fields.reminders), []);
  const color = problems.field(() => validColor(fields.color));
  const allDay = problems.field(() => validFlag(fields.allDay, 'allDay'), false);
  const timeZone = problems.field(() => validTimeZone(fields.timeZone), 'UTC');
  const start = problems.field(() => validDate(fields.start, 'start', 'The start'));
  const end = problems.field(() => validDate(fields.end, 'end', 'The end'));
  if (start && end) {
    if (end <= start) problems.add('end', 'The end must be after the start.');
    else if (end - start > EVENT_LENGTH_LIMIT) problems.add('end', 'An event can last up to a year.');
  }
  if (allDay && call) problems.add('allDay', 'A call cannot last all day.');
  if (allDay) {
    const midnight = (date) => date.getTime() % DAY === 0;
    if (start && !midnight(start)) problems.add('start', 'An all-day event starts at midnight (UTC) of its first day.');
    if (end && !midnight(end)) problems.add('end', 'An all-day event ends at midnight (UTC) after its last day.');
  }
  const attendeeUserIds = problems.field(() => validAttendees(ctx, organizerId, organizationId, fields.attendeeUserIds), []);
  const recurrence = validRecurrence(problems, fields.recurrence, start);
  problems.throwIfAny();

  return {
    title, description, location, meetingUrl, call, guestEmails: call ? guestEmails : [], reminders, color, allDay, timeZone,
    start: start.toISOString(), end: end.toISOString(), attendeeUserIds, recurrence,
  };
}

// ---- What a viewer sees ------------------------------------------------------------------------

function person(ctx, userId) {
  return { userId, name: findUser(ctx, userId)?.name ?? 'Former member' };
}

const organizes = (event, userId) => event.organizerUserId === userId;
const invitation = (event, userId) => event.attendees.find((a) => a.userId === userId) ?? null;
const visibleTo = (event, userId) => organizes(event, userId) || invitation(event, userId) !== null;

// The organizer heads the attendees and is always going.
function answerOf(event, userId) {
  return organizes(event, userId) ? 'accepted' : (invitation(event, userId)?.response ?? 'needs_action');
}

// The event as `viewerId` gets it; absent colour, rule and call are left out.
export function eventView(ctx, event, viewerId) {
  const view = {
    id: event.id, title: event.title, description: event.description, location: event.location,
    meetingUrl: event.meetingUrl, reminders: [...event.reminders],
  };
  if (event.color) view.color = event.color;
  Object.assign(view, { start: event.start, end: event.end, allDay: event.allDay, timeZone: event.timeZone });
  if (event.recurrence) view.recurrence = structuredClone(event.recurrence);
  view.organizer = person(ctx, event.organizerUserId);
  view.attendees = [
    { ...view.organizer, response: 'accepted' },
    ...event.attendees.map((a) => ({ ...person(ctx, a.userId), response: a.response })),
  ];
  view.myResponse = answerOf(event, viewerId);
  view.isOrganizer = organizes(event, viewerId);
  if (event.conversationId) view.callConversationId = event.conversationId;
  view.guestEmails = [...event.guestEmails];
  return view;
}

// ---- Reading -----------------------------------------------------------------------------------

// The stored event, for someone who may see it; others learn nothing of it.
function visibleEvent(ctx, user, organizationId, id) {
  const event = book(ctx).events.get(id);
  if (!event || event.organizationId !== organizationId || !visibleTo(event, user.id)) throw notFound('The event');
  return event;
}

function ownEvent(ctx, user, organizationId, id) {
  const event = visibleEvent(ctx, user, organizationId, id);
  if (!organizes(event, user.id)) throw forbidden('Only the organizer can change this event.');
  return event;
}

export function getEvent(ctx, user, organizationId, id) {
  assertCalendar(user, organizationId);
  return eventView(ctx, visibleEvent(ctx, user, organizationId, id), user.id);
}

// The stored event for the export, checked as getEvent checks it.
export function eventForExport(ctx, user, organizationId, id) {
  assertCalendar(user, organizationId);
  return visibleEvent(ctx, user, organizationId, id);
}

// The user's events that take place in [from, to) and their appearances there, series expanded,
// in order of start.
export function eventsInRange(ctx, user, organizationId, query) {
  assertCalendar(user, organizationId);
  const problems = new Problems('Ask for a range of dates: from and to.');
  const from = problems.field(() => validDate(query.from, 'from', 'from'));
  const to = problems.field(() => validDate(query.to, 'to', 'to'));
  if (from && to && to <= from) problems.add('to', 'to must be after from.');
  else if (from && to && to - from > RANGE_LIMIT) problems.add('to', 'Ask for at most 400 days at a time.');
  problems.throwIfAny();

  const events = [];
  const occurrences = [];
  for (const event of book(ctx).events.values()) {
    if (event.organizationId !== organizationId || !visibleTo(event, user.id)) continue;
    const found = appearances(event, from.getTime(), to.getTime());
    if (found.length === 0) continue;
    events.push(eventView(ctx, event, user.id));
    for (const [start, end] of found)
      occurrences.push({ eventId: event.id, start: new Date(start).toISOString(), end: new Date(end).toISOString() });
  }
  occurrences.sort((a, b) => a.start.localeCompare(b.start) || a.eventId.localeCompare(b.eventId));
  return { events, occurrences };
}

// The people of the organization whom the user can invite, by name.
export function calendarPeople(ctx, user, organizationId) {
  assertCalendar(user, organizationId);
  return ctx.state.users
    .filter((u) => u.id !== user.id && membershipOf(u, organizationId))
    .map((u) => ({ userId: u.id, name: u.name }))
    .sort((a, b) => a.name.localeCompare(b.name) || a.userId.localeCompare(b.userId));
}

// The stored events of an organization, in the order they were made (for tests and the seed).
export function eventsOf(ctx, organizationId) {
  return [...book(ctx).events.values()].filter((e) => e.organizationId === organizationId).map((e) => structuredClone(e));
}

// ---- Changing ----------------------------------------------------------------------------------

export function createEvent(ctx, user, organizationId, input) {
  assertCalendar(user, organizationId);
  const fields = checkedInput(ctx, user.id, organizationId, input);
  const conversation = fields.call
    ? createMeetingConversation(ctx, user, organizationId, fields.title, fields.attendeeUserIds) : null;
  const now = new Date().toISOString();
  const event = {
    id: newId('ev'), organizationId, ...withoutCallFields(fields),
    organizerUserId: user.id,
    attendees: fields.attendeeUserIds.map((userId) => ({ userId, response: 'needs_action' })),
    conversationId: conversation?.id ?? null,
    sequence: 0, createdAt: now, updatedAt: now,
  };
  book(ctx).events.set(event.id, event);
  return eventView(ctx, event, user.id);
}

function withoutCallFields(fields) {
  const { call, attendeeUserIds, ...rest } = fields;
  return rest;
}

// What makes an answer stale: the instants, and for a series also the zone its times are kept in.
const timing = (e) => JSON.stringify([e.start, e.end, e.allDay, e.recurrence, e.recurrence ? e.timeZone : null]);

// Changes the whole event (the series, for a repeating one). A change of its time asks everyone
// to answer again; people invited afresh join the meeting chat of a call.
export function updateEvent(ctx, user, organizationId, id, input) {
  assertCalendar(user, organizationId);
  const event = ownEvent(ctx, user, organizationId, id);
  const fields = checkedInput(ctx, user.id, organizationId, input, event);
  const retimed = timing(event) !== timing(fields);
  const answers = new Map(event.attendees.map((a) => [a.userId, a.response]));

  // A call, once made, stays.
  let conversation = event.conversationId ? findConversation(ctx, event.conversationId) : null;
  if (fields.call && !event.conversationId)
    conversation = createMeetingConversation(ctx, user, organizationId, fields.title, fields.attendeeUserIds);
  else if (conversation)
    for (const userId of fields.attendeeUserIds)
      if (!conversation.members.some((m) => m.userId === userId))
        conversation.members.push({ userId, role: 'member', lastReadSeq: conversation.lastSeq, readAt: null });

  Object.assign(event, withoutCallFields(fields), {
    meetingUrl: conversation || event.conversationId ? '' : fields.meetingUrl,
    guestEmails: conversation || event.conversationId ? fields.guestEmails : [],
    allDay: conversation || event.conversationId ? false : fields.allDay,
    attendees: fields.attendeeUserIds.map((userId) => ({
      userId, response: retimed || !answers.has(userId) ? 'needs_action' : answers.get(userId),
    })),
    conversationId: conversation?.id ?? event.conversationId,
    sequence: event.sequence + 1,
    updatedAt: new Date().toISOString(),
  });
  return eventView(ctx, event, user.id);
}

function findConversation(ctx, id) {
  return (ctx.state.conversations ?? []).find((c) => c.id === id) ?? null;
}

// Deletes the event; for a repeating one, the whole series. Its meeting chat stays.
export function deleteEvent(ctx, user, organizationId, id) {
  assertCalendar(user, organizationId);
  const event = ownEvent(ctx, user, organizationId, id);
  book(ctx).events.delete(event.id);
  return null;
}

// The answer of an invited person, for the whole event.
export function respondToEvent(ctx, user, organizationId, id, input) {
  assertCalendar(user, organizationId);
  const event = visibleEvent(ctx, user, organizationId, id);
  if (organizes(event, user.id)) throw forbidden('You organize this event; only the people you invited answer it.');
  const response = input?.response;
  if (!ANSWERS.includes(response)) throw refuse('response', 'Answer "accepted", "tentative" or "declined".');
  invitation(event, user.id).response = response;
  return eventView(ctx, event, user.id);
}
