// The calendar routes (calendar.js holds their rules).
import { fail, ok } from '../http.js';
import { requireOrganization } from '../auth.js';
import { ChatError } from '../chat.js';
import { createEvent } from '../calendar.js';

export function register(router, ctx) {
  const member = requireOrganization(ctx);

  router.post('/calendar/events', member, (req, res) => {
    try {
      const body = req.body && typeof req.body === 'object' && !Array.isArray(req.body) ? req.body : {};
      ok(res, createEvent(ctx, req.user, req.organizationId, body));
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      fail(res, error.status, error.code, error.message, error.details);
    }
  });
}
