// Routes that tests use to steer the server; present only with --test-hooks.
import { fail, ok } from '../http.js';

export function register(router, ctx) {
  if (!ctx.testHooks) return;

  // Every access token issued so far is expired from now on.
  router.post('/test/expire-access-tokens', (req, res) => {
    for (const session of ctx.state.sessions.values()) session.accessExpiresAt = Date.now() - 1;
    ok(res, null);
  });

  router.get('/test/auth-stats', (req, res) => ok(res, { ...ctx.state.stats }));

  router.get('/test/redirect', (req, res) => res.redirect(302, String(req.query.to ?? '/')));

  // The next `count` requests of `method` to `path` (below /api/v1), with the query parameter
  // `withQuery` when one is named, fail with `status`.
  const failing = [];
  router.use((req, res, next) => {
    const rule = failing.find((r) => r.method === req.method && r.path === req.path
      && (r.withQuery === undefined || req.query[r.withQuery] !== undefined));
    if (!rule) return next();
    rule.count -= 1;
    if (rule.count <= 0) failing.splice(failing.indexOf(rule), 1);
    fail(res, rule.status, 'INTERNAL_ERROR', 'Failed for a test.');
  });
  router.post('/test/fail-requests', (req, res) => {
    const { method = 'GET', path, withQuery, count = 1, status = 500 } = req.body ?? {};
    if (typeof path !== 'string' || !Number.isInteger(count) || !Number.isInteger(status))
      return fail(res, 400, 'VALIDATION_ERROR', 'path, count and status are required.');
    failing.push({ method, path, withQuery, count, status });
    ok(res, null);
  });

  // Never answers, for time-outs; the connection closes with the server.
  router.get('/test/hang', () => {});

  // {method, path, count = 1, carriedOut = true}: the next `count` such requests (to the routes
  // mounted after these hooks: chat, calls, calendar, documents, notebook, sheets) are carried
  // out, then their connections cut instead of answered, as when a reply is lost on the way back.
  // With carriedOut false the connection is cut before the request is carried out, as when the
  // server cannot be reached.
  const drops = [];
  router.post('/test/drop-replies', (req, res) => {
    const { method, path, count = 1, carriedOut = true } = req.body ?? {};
    drops.push({ method: String(method).toUpperCase(), path: String(path), count: Number(count), carriedOut: carriedOut !== false });
    ok(res, null);
  });
  router.use((req, res, next) => {
    const drop = drops.find((rule) => rule.count > 0 && rule.method === req.method && rule.path === req.path);
    if (!drop) return next();
    drop.count -= 1;
    if (!drop.carriedOut) {
      req.socket.destroy();
      return undefined;
    }
    res.end = () => {
      res.socket?.destroy();
      return res;
    };
    return next();
  });
}
