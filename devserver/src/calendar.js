// The calendar of the stand-in server: events in memory on the server state, by organization.
// Creating an event is all it does so far; an event that is a call gets a meeting conversation of
// its own with the organizer and the attendees. routes/calendar.js serves it over REST.
import { findUser, membershipOf, permissionsFor } from './auth.js';
import { forbidden, invalid, newId, textList } from './chat.js';
import { createMeetingConversation } from './conversations.js';

export const TITLE_LIMIT = 200;
const ATTENDEE_LIMIT = 100;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

// ctx.state.calendar = { events: Map(event id -> {record (the wire shape), organizationId}) }.
function book(ctx) {
  ctx.state.calendar ??= { events: new Map() };
  return ctx.state.calendar;
}

export function assertCalendar(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('calendar.use'))
    throw forbidden('You cannot use the calendar in this organization.');
}

function validTitle(value) {
  if (value !== undefined && value !== null && typeof value !== 'string') throw invalid('The title must be text.', 'title');
  const title = (value ?? '').trim();
  if (title === '') throw invalid('Give the event a title.', 'title');
  if ([...title].length > TITLE_LIMIT) throw invalid(`Titles can be at most ${TITLE_LIMIT} characters.`, 'title');
  return title;
}

function validDate(value, field) {
  const date = typeof value === 'string' ? new Date(value) : null;
  if (!date || Number.isNaN(date.getTime())) throw invalid(`${field} must be a date.`, field);
  return date;
}

function validTimeZone(value) {
  if (value === undefined || value === null) return 'UTC';
  try {
    if (typeof value !== 'string') throw new TypeError();
    return new Intl.DateTimeFormat('en', { timeZone: value }).resolvedOptions().timeZone;
  } catch {
    throw invalid('timeZone must be a time zone.', 'timeZone');
  }
}

// The distinct members of the organization among `value`, without the organizer.
function attendees(ctx, user, organizationId, value) {
  const ids = [...new Set(textList(value, 'attendeeUserIds'))].filter((id) => id !== user.id);
  if (ids.length > ATTENDEE_LIMIT) throw invalid(`Invite at most ${ATTENDEE_LIMIT} people.`, 'attendeeUserIds');
  for (const id of ids) {
    const person = findUser(ctx, id);
    if (!person || !membershipOf(person, organizationId)) throw invalid('Some of these people were not found.', 'attendeeUserIds');
  }
  return ids;
}

// Well-formed addresses, in lower case, each once; the rest are left out, as call invitations do.
function guestEmails(value) {
  const emails = textList(value, 'guestEmails');
  if (emails.length > ATTENDEE_LIMIT) throw invalid(`Invite at most ${ATTENDEE_LIMIT} guests.`, 'guestEmails');
  return [...new Set(emails.map((e) => e.trim().toLowerCase()).filter((e) => e.length <= 254 && EMAIL.test(e)))];
}

export function createEvent(ctx, user, organizationId, input) {
  assertCalendar(user, organizationId);
  const title = validTitle(input.title);
  const start = validDate(input.start, 'start');
  const end = validDate(input.end, 'end');
  if (end <= start) throw invalid('The end must be after the start.', 'end');
  const timeZone = validTimeZone(input.timeZone);
  if (input.call !== undefined && input.call !== null && typeof input.call !== 'boolean')
    throw invalid('call must be true or false.', 'call');
  const call = input.call === true;
  const attendeeUserIds = attendees(ctx, user, organizationId, input.attendeeUserIds);
  const emails = guestEmails(input.guestEmails);

  const conversation = call ? createMeetingConversation(ctx, user, organizationId, title, attendeeUserIds) : null;
  const record = {
    id: newId('ev'),
    title,
    start: start.toISOString(),
    end: end.toISOString(),
    allDay: false,
    timeZone,
    call,
    conversationId: conversation?.id ?? null,
    organizerUserId: user.id,
    attendeeUserIds,
    guestEmails: emails,
    createdAt: new Date().toISOString(),
  };
  book(ctx).events.set(record.id, { record, organizationId });
  return structuredClone(record);
}

// The events of an organization, in the order they were made.
export function eventsOf(ctx, organizationId) {
  return [...book(ctx).events.values()].filter((e) => e.organizationId === organizationId).map((e) => structuredClone(e.record));
}
