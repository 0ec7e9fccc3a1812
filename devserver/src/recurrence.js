// Expands the repetition rule of an event into the appearances that fall into a range. A timed
// event repeats at the same wall-clock time in the zone it was planned in, so a weekly 10:00
// meeting in Berlin stays at 10:00 on both sides of a daylight-saving change; an all-day event
// repeats by its date in UTC, the form in which its days are stored.
import { DateTime } from 'luxon';

// Monday-based day offsets (0 = Monday) of a rule's weekdays (0 = Sunday … 6 = Saturday) and of
// the first appearance's own day, which a weekly series always includes.
function weekOffsets(first, weekdays) {
  return [...new Set([first.weekday - 1, ...weekdays.map((day) => (day + 6) % 7)])].sort((a, b) => a - b);
}

// The starts of a series in ascending order, up to `last` (ms since 1970) inclusive.
function* starts(first, rule, last) {
  const every = rule.interval;
  if (rule.frequency === 'daily') {
    for (let k = 0; ; k += 1) {
      const at = first.plus({ days: k * every });
      if (at.toMillis() > last) return;
      yield at;
    }
  }
  if (rule.frequency === 'monthly') {
    // Months without the first appearance's day of the month are left out, not moved.
    for (let k = 0; ; k += 1) {
      const at = first.plus({ months: k * every });
      if (at.toMillis() > last) return;
      if (at.day === first.day) yield at;
    }
  }
  if (rule.frequency === 'weekly') {
    const offsets = weekOffsets(first, rule.weekdays);
    const monday = first.minus({ days: first.weekday - 1 });
    for (let k = 0; ; k += 1) {
      for (const offset of offsets) {
        const at = monday.plus({ weeks: k * every, days: offset });
        if (at.toMillis() > last) return;
        if (at >= first) yield at;
      }
    }
  }
}

// The appearances [start, end] (ms since 1970) of an event that overlap [from, to).
export function appearances(event, from, to) {
  const start = Date.parse(event.start);
  const length = Date.parse(event.end) - start;
  const rule = event.recurrence;
  if (!rule) return start < to && start + length > from ? [[start, start + length]] : [];
  const first = DateTime.fromMillis(start, { zone: event.allDay ? 'UTC' : event.timeZone });
  const last = Math.min(Date.parse(rule.until), to - 1);
  const found = [];
  for (const at of starts(first, rule, last)) {
    const begins = at.toMillis();
    if (begins + length > from) found.push([begins, begins + length]);
  }
  return found;
}

// The rule's days as RRULE weekday codes, in the week's order from Monday.
export function ruleDays(event) {
  const codes = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU'];
  const first = DateTime.fromISO(event.start, { zone: event.allDay ? 'UTC' : event.timeZone });
  return weekOffsets(first, event.recurrence.weekdays).map((offset) => codes[offset]);
}
