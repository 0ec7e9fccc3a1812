// The call history route; the demo calls are laid in when the routes are made.
import { fail, ok } from '../http.js';
import { requireOrganization } from '../auth.js';
import { ChatError } from '../chat.js';
import { callHistory, seedCallHistory } from '../callHistory.js';

export function register(router, ctx) {
  seedCallHistory(ctx);
  router.get('/messaging/calls/history', requireOrganization(ctx), (req, res) => {
    try {
      ok(res, callHistory(ctx, req.user, req.organizationId, req.query ?? {}));
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      fail(res, error.status, error.code, error.message, error.details);
    }
  });
}
