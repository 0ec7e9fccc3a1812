// Routes that tests drive the media relay with; present only with --test-hooks.
import { ok, fail } from '../http.js';
import { issueMediaToken, mediaTokenTtlMs } from '../mediaTokens.js';
import { book } from '../calls.js';

export function register(router, ctx) {
  if (!ctx.testHooks) return;

  // A media token for a channel and account, valid for `ttlSeconds` (the server's lifetime
  // otherwise); `warnLeadMs` sets how long before an expiry the relay warns from now on. A channel
  // that is no call is opened to such tokens; a call's channel still admits only its participants.
  router.post('/test/media-tokens', (req, res) => {
    const { channel, account, ttlSeconds, warnLeadMs } = req.body ?? {};
    if (typeof channel !== 'string' || typeof account !== 'string' || channel === '' || account === '')
      return fail(res, 400, 'VALIDATION_ERROR', 'channel and account are required.');
    if (ttlSeconds !== undefined && !(typeof ttlSeconds === 'number' && ttlSeconds > 0))
      return fail(res, 400, 'VALIDATION_ERROR', 'ttlSeconds must be a number above 0.');
    if (warnLeadMs !== undefined && !(typeof warnLeadMs === 'number' && warnLeadMs >= 0))
      return fail(res, 400, 'VALIDATION_ERROR', 'warnLeadMs must be a number, 0 or above.');
    if (warnLeadMs !== undefined) ctx.mediaWarnLeadMs = warnLeadMs;
    if (!book(ctx).byId.has(channel)) (ctx.mediaTestChannels ??= new Set()).add(channel);
    // The token's lifetime counts from `now`; moving it gives the lifetime asked for.
    const now = Date.now() + (ttlSeconds === undefined ? 0 : ttlSeconds * 1000 - mediaTokenTtlMs(ctx));
    ok(res, issueMediaToken(ctx, channel, account, now));
  });
}
