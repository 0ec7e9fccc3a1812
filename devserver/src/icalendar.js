// One event as an iCalendar file: a timed event in the zone it was planned in (with that zone's
// changes of offset over the event's span), an all-day one by its dates, a series with its RRULE.
// Texts are escaped, control characters other than TAB dropped, lines end in CRLF and are folded
// at 75 octets.
import { DateTime } from 'luxon';
import { findUser } from './auth.js';
import { ruleDays } from './recurrence.js';

const HOUR = 60 * 60 * 1000;
const DAY = 24 * HOUR;

// Controls a content line may not hold: all of C0 but TAB, and DEL.
const CONTROLS = /[\u0000-\u0008\u000A-\u001F\u007F]/g;

const withoutControls = (value) => value.replace(CONTROLS, '');

export function escapeText(value) {
  return withoutControls(value.replace(/\\/g, '\\\\').replace(/;/g, '\\;').replace(/,/g, '\\,').replace(/\r\n|\r|\n/g, '\\n'));
}

// A parameter value: no quotes or control characters, quoted when it holds a separator.
function parameter(value) {
  const clean = value.replace(/["\p{Cc}]/gu, '');
  return /[;:,]/.test(clean) ? `"${clean}"` : clean;
}

// Splits a line into pieces of at most 75 octets, never inside a character; continuation lines
// start with a blank.
export function fold(line) {
  const pieces = [];
  let piece = '';
  let octets = 0;
  for (const character of line) {
    const size = Buffer.byteLength(character);
    const room = pieces.length === 0 ? 75 : 74;
    if (octets + size > room) {
      pieces.push(piece);
      piece = '';
      octets = 0;
    }
    piece += character;
    octets += size;
  }
  pieces.push(piece);
  return pieces.join('\r\n ');
}

const utcStamp = (ms) => DateTime.fromMillis(ms, { zone: 'UTC' }).toFormat("yyyyMMdd'T'HHmmss'Z'");
const localStamp = (at) => at.toFormat("yyyyMMdd'T'HHmmss");
const dateStamp = (ms) => DateTime.fromMillis(ms, { zone: 'UTC' }).toFormat('yyyyMMdd');

function offsetText(minutes) {
  const sign = minutes < 0 ? '-' : '+';
  const value = Math.abs(minutes);
  return `${sign}${String(Math.floor(value / 60)).padStart(2, '0')}${String(value % 60).padStart(2, '0')}`;
}

const offsetAt = (zone, ms) => DateTime.fromMillis(ms, { zone }).offset;

// The instants in [from, to) at which the zone's offset changes, found day by day and then to
// the minute.
function transitions(zone, from, to) {
  const found = [];
  for (let day = from; day < to; day += DAY) {
    if (offsetAt(zone, day) === offsetAt(zone, day + DAY)) continue;
    let low = day;
    let high = day + DAY;
    while (high - low > 60_000) {
      const middle = low + Math.floor((high - low) / 120_000) * 60_000;
      if (offsetAt(zone, middle) === offsetAt(zone, low)) low = middle;
      else high = middle;
    }
    found.push(high);
  }
  return found;
}

// The zone's definition from the start of the year of `from` to the end of the year of `to`.
function timeZoneLines(zone, from, to) {
  const first = DateTime.fromMillis(from, { zone }).startOf('year');
  const last = DateTime.fromMillis(to, { zone }).endOf('year');
  const lines = ['BEGIN:VTIMEZONE', `TZID:${zone}`];
  const observance = (at, before, after) => {
    const kind = DateTime.fromMillis(at, { zone }).isInDST ? 'DAYLIGHT' : 'STANDARD';
    lines.push(`BEGIN:${kind}`,
      `DTSTART:${localStamp(DateTime.fromMillis(at + before * 60_000, { zone: 'UTC' }))}`,
      `TZOFFSETFROM:${offsetText(before)}`, `TZOFFSETTO:${offsetText(after)}`, `END:${kind}`);
  };
  const start = first.toMillis();
  observance(start, offsetAt(zone, start), offsetAt(zone, start));
  for (const at of transitions(zone, start, last.toMillis())) observance(at, offsetAt(zone, at - 60_000), offsetAt(zone, at));
  lines.push('END:VTIMEZONE');
  return lines;
}

function rule(event) {
  const { frequency, interval, until } = event.recurrence;
  const parts = [`FREQ=${frequency.toUpperCase()}`, `INTERVAL=${interval}`];
  if (frequency === 'weekly') parts.push(`BYDAY=${ruleDays(event).join(',')}`, 'WKST=MO');
  if (frequency === 'monthly')
    parts.push(`BYMONTHDAY=${DateTime.fromISO(event.start, { zone: event.allDay ? 'UTC' : event.timeZone }).day}`);
  const last = Date.parse(until);
  parts.push(`UNTIL=${event.allDay ? dateStamp(last) : utcStamp(last)}`);
  return `RRULE:${parts.join(';')}`;
}

function attendeeLine(name, email, status, role) {
  const cn = name ? `;CN=${parameter(name)}` : '';
  return `ATTENDEE${cn};ROLE=${role};PARTSTAT=${status};RSVP=${status === 'NEEDS-ACTION' ? 'TRUE' : 'FALSE'}:mailto:${email}`;
}

const STATUS = { accepted: 'ACCEPTED', tentative: 'TENTATIVE', declined: 'DECLINED', needs_action: 'NEEDS-ACTION' };

// The file's text for a stored event (calendar.js), `now` being the time of the export.
export function icsOf(ctx, event, now = Date.now()) {
  const start = Date.parse(event.start);
  const end = Date.parse(event.end);
  const zone = event.timeZone;
  const timed = !event.allDay;
  const lines = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//IVRA//IVRA Connect stand-in server//EN', 'CALSCALE:GREGORIAN',
    'METHOD:PUBLISH'];
  if (timed && zone !== 'UTC') {
    const lastMoment = event.recurrence ? Date.parse(event.recurrence.until) + (end - start) : end;
    lines.push(...timeZoneLines(zone, start, lastMoment));
  }
  const when = (name, ms) => {
    if (!timed) return `${name};VALUE=DATE:${dateStamp(ms)}`;
    if (zone === 'UTC') return `${name}:${utcStamp(ms)}`;
    return `${name};TZID=${zone}:${localStamp(DateTime.fromMillis(ms, { zone }))}`;
  };

  lines.push('BEGIN:VEVENT', `UID:${event.id}@ivra.example`, `DTSTAMP:${utcStamp(now)}`,
    `CREATED:${utcStamp(Date.parse(event.createdAt))}`, `LAST-MODIFIED:${utcStamp(Date.parse(event.updatedAt))}`,
    `SEQUENCE:${event.sequence}`, when('DTSTART', start), when('DTEND', end));
  if (event.recurrence) lines.push(rule(event));
  lines.push(`SUMMARY:${escapeText(event.title)}`);
  if (event.description) lines.push(`DESCRIPTION:${escapeText(event.description)}`);
  if (event.location) lines.push(`LOCATION:${escapeText(event.location)}`);
  if (event.meetingUrl) lines.push(`URL:${event.meetingUrl}`);
  lines.push('STATUS:CONFIRMED', 'TRANSP:OPAQUE');

  const organizer = findUser(ctx, event.organizerUserId);
  if (organizer) lines.push(`ORGANIZER;CN=${parameter(organizer.name)}:mailto:${organizer.email}`);
  for (const attendee of event.attendees) {
    const user = findUser(ctx, attendee.userId);
    if (user) lines.push(attendeeLine(user.name, user.email, STATUS[attendee.response] ?? 'NEEDS-ACTION', 'REQ-PARTICIPANT'));
  }
  for (const email of event.guestEmails) lines.push(attendeeLine('', email, 'NEEDS-ACTION', 'OPT-PARTICIPANT'));

  for (const minutes of event.reminders)
    lines.push('BEGIN:VALARM', 'ACTION:DISPLAY', `DESCRIPTION:${escapeText(event.title)}`,
      `TRIGGER:${minutes === 0 ? 'PT0M' : `-PT${minutes}M`}`, 'END:VALARM');
  lines.push('END:VEVENT', 'END:VCALENDAR');
  // Values that are not TEXT (addresses, links, names) lose any control character here too.
  return `${lines.map((line) => fold(withoutControls(line))).join('\r\n')}\r\n`;
}
