// Sessions, bearer tokens and realtime tickets of the stand-in server, and the middleware that
// every protected route uses.
//
// A session holds one access token and one refresh token. Refreshing rotates both: the refresh
// token that was used is refused afterwards, except for one replay within a short grace, which
// gets the same new pair again (the first reply may have been lost on its way). Tokens are opaque
// random texts.
import { randomBytes } from 'node:crypto';
import { fail } from './http.js';

export const DEFAULT_ACCESS_TTL_SECONDS = 15 * 60;
export const REFRESH_TTL_SECONDS = 30 * 24 * 60 * 60;
export const DEFAULT_REFRESH_GRACE_SECONDS = 30;
export const SOCKET_TICKET_TTL_SECONDS = 60;

const ALL_MEMBERS = ['messaging.use', 'calendar.use', 'notebook.use', 'documents.use', 'office.use', 'vault.use'];
const MANAGERS = [...ALL_MEMBERS, 'messaging.channels.manage'];

function token(prefix) {
  return `${prefix}_${randomBytes(24).toString('base64url')}`;
}

function accessTtlMs(ctx) {
  return (ctx.accessTtl ?? DEFAULT_ACCESS_TTL_SECONDS) * 1000;
}

function refreshGraceMs(ctx) {
  return (ctx.refreshGrace ?? DEFAULT_REFRESH_GRACE_SECONDS) * 1000;
}

// The fields of a user that the API shows; never the password or the memberships.
export function publicUser(user) {
  const shown = { id: user.id, email: user.email, name: user.name };
  if (user.avatarUrl) shown.avatarUrl = user.avatarUrl;
  return shown;
}

export function membershipOf(user, organizationId) {
  return user.memberships.find((m) => m.organizationId === organizationId) ?? null;
}

// A membership's kind says who the person is ("staff", "guest", ...); its optional role ("owner",
// "admin") what they may manage. Memberships without a role are read by their kind alone.
export function permissionsFor(membership) {
  const level = membership.role ?? membership.kind;
  return level === 'owner' || level === 'admin' ? [...MANAGERS] : [...ALL_MEMBERS];
}

// Staff of the organization: only they see channels.
export function isStaff(user, organizationId) {
  return membershipOf(user, organizationId)?.kind === 'staff';
}

export function findUser(ctx, id) {
  return ctx.state.users.find((u) => u.id === id) ?? null;
}

// Starts a session for the user and gives its tokens in the shape of SessionTokens.
export function issueSession(ctx, user) {
  const session = { id: token('ses'), userId: user.id, organizationId: null };
  ctx.state.sessions.set(session.id, session);
  return rotate(ctx, session);
}

function rotate(ctx, session) {
  const now = Date.now();
  session.accessToken = token('at');
  session.accessExpiresAt = now + accessTtlMs(ctx);
  session.refreshToken = token('rt');
  session.refreshExpiresAt = now + REFRESH_TTL_SECONDS * 1000;
  return {
    accessToken: session.accessToken,
    accessTokenExpiresAt: new Date(session.accessExpiresAt).toISOString(),
    refreshToken: session.refreshToken,
    refreshTokenExpiresAt: new Date(session.refreshExpiresAt).toISOString(),
  };
}

function findSession(ctx, field, value) {
  if (typeof value !== 'string' || value === '') return null;
  for (const session of ctx.state.sessions.values()) if (session[field] === value) return session;
  return null;
}

// The session whose refresh token was last rotated away from `refreshToken`.
function findRotated(ctx, refreshToken) {
  if (typeof refreshToken !== 'string' || refreshToken === '') return null;
  for (const session of ctx.state.sessions.values()) if (session.rotated?.refreshToken === refreshToken) return session;
  return null;
}

// Trades a refresh token for a new pair; null when the token is unknown, used or expired. The
// token rotated last is answered once more with the pair it got, within the grace and only while
// that pair's refresh token has not been used in turn.
export function refreshSession(ctx, refreshToken) {
  const session = findSession(ctx, 'refreshToken', refreshToken);
  if (!session) {
    const replayed = findRotated(ctx, refreshToken);
    if (!replayed || replayed.rotated.replayed || Date.now() - replayed.rotated.at >= refreshGraceMs(ctx)) return null;
    replayed.rotated.replayed = true;
    ctx.state.stats.refreshes += 1;
    return { session: replayed, tokens: replayed.rotated.tokens };
  }
  if (session.refreshExpiresAt <= Date.now()) {
    ctx.state.sessions.delete(session.id);
    return null;
  }
  ctx.state.stats.refreshes += 1;
  const tokens = rotate(ctx, session);
  session.rotated = { refreshToken, tokens, at: Date.now(), replayed: false };
  return { session, tokens };
}

// Ends the session and spends the realtime tickets it issued; its connections are dropped by
// realtime.js.
export function endSession(ctx, session) {
  ctx.state.sessions.delete(session.id);
  for (const [ticket, entry] of ctx.state.socketTickets)
    if (entry.sessionId === session.id) ctx.state.socketTickets.delete(ticket);
}

// The session of a request's bearer token, whether or not the token has expired; null without one.
export function bearerSession(ctx, req) {
  const match = /^Bearer (\S+)$/.exec(req.get('authorization') ?? '');
  return match ? findSession(ctx, 'accessToken', match[1]) : null;
}

// The session of a request's bearer token, or the reason there is none.
export function authenticate(ctx, req) {
  const session = bearerSession(ctx, req);
  if (!session) return { error: ['UNAUTHORIZED', 'Sign in to continue.'] };
  if (session.accessExpiresAt <= Date.now()) return { error: ['TOKEN_EXPIRED', 'Your session has expired.'] };
  const user = findUser(ctx, session.userId);
  if (!user) return { error: ['UNAUTHORIZED', 'Sign in to continue.'] };
  return { session, user };
}

function guard(ctx, needsOrganization) {
  return (req, res, next) => {
    const { session, user, error } = authenticate(ctx, req);
    if (error) return fail(res, 401, ...error);
    req.session = session;
    req.user = user;
    req.organizationId = null;
    req.membership = null;
    const organizationId = req.get('x-ivra-org');
    if (organizationId) {
      const membership = membershipOf(user, organizationId);
      if (!membership) return fail(res, 403, 'FORBIDDEN', 'You are not a member of this organization.');
      req.organizationId = organizationId;
      req.membership = membership;
      session.organizationId = organizationId;
    } else if (needsOrganization) {
      return fail(res, 400, 'ORGANIZATION_REQUIRED', 'Choose an organization first.');
    }
    next();
  };
}

// Signed-in requests: sets req.user (the stored user), req.session, and, when the request names an
// organization in `x-ivra-org`, req.organizationId and req.membership after checking that the
// user belongs to it (403 otherwise). Expired or unknown tokens get 401.
export function requireAuth(ctx) {
  return guard(ctx, false);
}

// As requireAuth, and the request must name an organization (400 otherwise).
export function requireOrganization(ctx) {
  return guard(ctx, true);
}

// A one-use realtime ticket for the user and the organization the session works in.
// ctx.state.socketTickets maps ticket -> { userId, organizationId, sessionId, expiresAt (ms since
// epoch) }; organizationId is null when the session has not named an organization yet, sessionId
// is null for tickets that the test hooks issue without a session.
export function issueSocketTicket(ctx, user, organizationId, session) {
  const ticket = token('st');
  ctx.state.socketTickets.set(ticket, {
    userId: user.id,
    organizationId: organizationId ?? null,
    sessionId: session.id,
    expiresAt: Date.now() + SOCKET_TICKET_TTL_SECONDS * 1000,
  });
  return ticket;
}

// True while the session that issued a ticket (if any) has not ended.
export function sessionLives(ctx, sessionId) {
  return sessionId === null || ctx.state.sessions.has(sessionId);
}

// Takes a ticket for a connection to `organizationId`: { userId, organizationId, sessionId } or
// null when the ticket is unknown, used, expired, for another organization, its session has ended,
// or the user is not a member.
export function consumeSocketTicket(ctx, ticket, organizationId) {
  const entry = ctx.state.socketTickets.get(ticket);
  if (!entry) return null;
  ctx.state.socketTickets.delete(ticket);
  if (entry.expiresAt <= Date.now()) return null;
  if (entry.organizationId !== null && entry.organizationId !== organizationId) return null;
  const sessionId = entry.sessionId ?? null;
  if (!sessionLives(ctx, sessionId)) return null;
  const user = findUser(ctx, entry.userId);
  if (!user || !membershipOf(user, organizationId)) return null;
  return { userId: entry.userId, organizationId, sessionId };
}
