// The calendar routes (calendar.js holds their rules).
import { requireOrganization } from '../auth.js';
import {
  calendarPeople, createEvent, deleteEvent, eventForExport, eventsInRange, getEvent, respondToEvent, updateEvent,
} from '../calendar.js';
import { icsOf } from '../icalendar.js';
import { answer, bodyOf, reply } from './answer.js';

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const as = (req) => [ctx, req.user, req.organizationId];

  router.get('/calendar/events', member, answer((req) => eventsInRange(...as(req), req.query)));
  router.post('/calendar/events', member, answer((req) => createEvent(...as(req), bodyOf(req))));
  router.get('/calendar/events/:id', member, answer((req) => getEvent(...as(req), req.params.id)));
  router.patch('/calendar/events/:id', member, answer((req) => updateEvent(...as(req), req.params.id, bodyOf(req))));
  router.delete('/calendar/events/:id', member, answer((req) => deleteEvent(...as(req), req.params.id)));
  router.post('/calendar/events/:id/response', member,
    answer((req) => respondToEvent(...as(req), req.params.id, bodyOf(req))));
  router.get('/calendar/people', member, answer((req) => calendarPeople(...as(req))));

  router.get('/calendar/events/:id/ics', member, reply((req, res) => {
    const event = eventForExport(...as(req), req.params.id);
    const name = `${event.title || 'event'}.ics`;
    res.set({
      'cache-control': 'private, no-store',
      'content-disposition': `attachment; filename*=UTF-8''${encodeURIComponent(name)}`,
    });
    res.type('text/calendar; charset=utf-8').send(icsOf(ctx, event));
  }));
}
