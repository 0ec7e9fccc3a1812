// Routes that tests use to steer the server; present only with --test-hooks.
import { ok } from '../http.js';

export function register(router, ctx) {
  if (!ctx.testHooks) return;

  // Every access token issued so far is expired from now on.
  router.post('/test/expire-access-tokens', (req, res) => {
    for (const session of ctx.state.sessions.values()) session.accessExpiresAt = Date.now() - 1;
    ok(res, null);
  });

  router.get('/test/auth-stats', (req, res) => ok(res, { ...ctx.state.stats }));

  router.get('/test/redirect', (req, res) => res.redirect(302, String(req.query.to ?? '/')));

  // Never answers, for time-outs; the connection closes with the server.
  router.get('/test/hang', () => {});
}
