import { test } from 'node:test';
import assert from 'node:assert/strict';
import { issueMediaToken, verifyMediaToken } from '../src/mediaTokens.js';

test('a media token admits only its channel and account until it expires', () => {
  const ctx = { mediaTokenTtl: 60 };
  const now = 1_000_000;
  const { token, expiresAt } = issueMediaToken(ctx, 'call-1', 'user-ana', now);
  assert.equal(expiresAt, now + 60_000);
  assert.equal(verifyMediaToken(ctx, token, 'call-1', 'user-ana', now), expiresAt);
  assert.equal(verifyMediaToken(ctx, token, 'call-2', 'user-ana', now), null);
  assert.equal(verifyMediaToken(ctx, token, 'call-1', 'user-ana-screen', now), null);
  assert.equal(verifyMediaToken(ctx, token, 'call-1', 'user-ana', expiresAt), null);
  // Another server's secret, a changed expiry and malformed texts are refused.
  assert.equal(verifyMediaToken({}, token, 'call-1', 'user-ana', now), null);
  const [, mac] = token.split('.');
  assert.equal(verifyMediaToken(ctx, `${expiresAt + 1}.${mac}`, 'call-1', 'user-ana', now), null);
  for (const bad of ['', 'x', `${expiresAt}.zz`, null, 42]) assert.equal(verifyMediaToken(ctx, bad, 'call-1', 'user-ana', now), null);
});
