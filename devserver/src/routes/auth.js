// Signing in and out, the token refresh and the realtime ticket.
import { fail, ok } from '../http.js';
import {
  bearerSession, endSession, issueSession, issueSocketTicket, publicUser, refreshSession, requireAuth,
} from '../auth.js';
import { disconnectSession } from '../realtime.js';

function missingTexts(body, keys) {
  return keys.filter((key) => typeof body?.[key] !== 'string' || body[key] === '')
    .map((key) => ({ path: key, message: 'Required.' }));
}

export function register(router, ctx) {
  router.post('/auth/login', (req, res) => {
    const missing = missingTexts(req.body, ['email', 'password']);
    if (missing.length) return fail(res, 400, 'VALIDATION_ERROR', 'Enter your email and password.', missing);
    const email = req.body.email.trim().toLowerCase();
    const user = ctx.state.users.find((u) => u.email.toLowerCase() === email);
    if (!user || user.password !== req.body.password) {
      return fail(res, 401, 'INVALID_CREDENTIALS', 'The email or password is incorrect.');
    }
    ok(res, { user: publicUser(user), tokens: issueSession(ctx, user) });
  });

  router.post('/auth/refresh', (req, res) => {
    const refreshed = refreshSession(ctx, req.body?.refreshToken);
    if (!refreshed) return fail(res, 401, 'INVALID_REFRESH_TOKEN', 'Your session has expired. Sign in again.');
    const user = ctx.state.users.find((u) => u.id === refreshed.session.userId);
    ok(res, { user: publicUser(user), tokens: refreshed.tokens });
  });

  // Ends the session of the bearer token, if any, with its realtime connections; an expired access
  // token still names its session. Signing out always succeeds.
  router.post('/auth/logout', (req, res) => {
    const session = bearerSession(ctx, req);
    if (session) {
      endSession(ctx, session);
      disconnectSession(ctx, session.id);
    }
    ok(res, null);
  });

  router.post('/auth/socket-ticket', requireAuth(ctx), (req, res) => {
    const organizationId = req.organizationId ?? req.session.organizationId;
    ok(res, { ticket: issueSocketTicket(ctx, req.user, organizationId, req.session) });
  });
}
