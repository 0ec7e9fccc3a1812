// Tokens of the media relay. The join reply of a call hands each connection a token for its
// channel and account; the relay admits a connection only with a token that this server signed
// for exactly that channel and account and that has not expired. Form: "<expiry ms>.<hex HMAC>".
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

// mediaTokenTtl: lifetime in seconds (default one hour); tests shorten it to see renewal.
export function mediaTokenTtlMs(ctx) {
  return (ctx.mediaTokenTtl ?? 3600) * 1000;
}

function secret(ctx) {
  ctx.mediaSecret ??= randomBytes(32);
  return ctx.mediaSecret;
}

function signature(ctx, channel, account, expiresAt) {
  return createHmac('sha256', secret(ctx)).update(`${channel}\n${account}\n${expiresAt}`).digest('hex');
}

export function issueMediaToken(ctx, channel, account, now = Date.now()) {
  const expiresAt = now + mediaTokenTtlMs(ctx);
  return { token: `${expiresAt}.${signature(ctx, channel, account, expiresAt)}`, expiresAt };
}

// The token's expiry in ms when it is valid for the channel and account, else null.
export function verifyMediaToken(ctx, token, channel, account, now = Date.now()) {
  if (typeof token !== 'string' || typeof channel !== 'string' || typeof account !== 'string') return null;
  const match = /^(\d{1,15})\.([0-9a-f]{64})$/.exec(token);
  if (!match) return null;
  const expiresAt = Number(match[1]);
  if (expiresAt <= now) return null;
  const expected = Buffer.from(signature(ctx, channel, account, expiresAt), 'hex');
  return timingSafeEqual(expected, Buffer.from(match[2], 'hex')) ? expiresAt : null;
}
