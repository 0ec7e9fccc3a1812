// The call history of the stand-in server: each user's calls, newest first, in the conversations
// they belong to, built from the call records of calls.js; and a few days of demo calls.
import { assertChat, invalid, memberOf } from './chat.js';
import { book } from './calls.js';

export const HISTORY_LIMIT = 30;
export const HISTORY_MAX = 100;

const RUNNING = new Set(['ringing', 'active']);

function limitOf(value) {
  if (value === undefined) return HISTORY_LIMIT;
  if (typeof value !== 'string' || !/^\d{1,6}$/.test(value) || Number(value) < 1)
    throw invalid('limit must be a whole number of at least 1.', 'limit');
  return Math.min(Number(value), HISTORY_MAX);
}

// Milliseconds of an ISO date text, or null without one.
function beforeOf(value) {
  if (value === undefined) return null;
  const ms = typeof value === 'string' ? Date.parse(value) : NaN;
  if (!Number.isFinite(ms)) throw invalid('before must be an ISO 8601 date.', 'before');
  return ms;
}

// One entry as `viewerId` sees it. A running call has no duration and is not missed yet.
export function historyItem(entry, viewerId) {
  const { record } = entry;
  const running = RUNNING.has(record.status);
  const joined = entry.joined ?? new Set(record.connectedUserIds);
  const item = {
    id: record.id,
    conversationId: record.conversationId,
    kind: record.kind,
    startedByUserId: record.startedByUserId,
    joinedUserIds: [...joined],
    createdAt: record.createdAt,
    answeredAt: record.answeredAt,
    endedAt: record.endedAt,
    missed: !running && record.startedByUserId !== viewerId && !joined.has(viewerId),
  };
  if (!running) {
    const answered = record.answeredAt && record.endedAt
      ? Math.max(0, Math.floor((Date.parse(record.endedAt) - Date.parse(record.answeredAt)) / 1000)) : 0;
    item.durationSeconds = answered;
  }
  return item;
}

export function callHistory(ctx, user, organizationId, query) {
  assertChat(ctx, user, organizationId);
  const limit = limitOf(query.limit);
  const before = beforeOf(query.before);
  const conversations = new Map((ctx.state.conversations ?? [])
    .filter((c) => c.organizationId === organizationId && memberOf(c, user.id))
    .map((c) => [c.id, c]));
  return [...book(ctx).byId.values()]
    .filter((entry) => entry.organizationId === organizationId && conversations.has(entry.record.conversationId))
    .filter((entry) => before === null || Date.parse(entry.record.createdAt) < before)
    .sort((a, b) => Date.parse(b.record.createdAt) - Date.parse(a.record.createdAt)
      || (a.record.id < b.record.id ? 1 : -1))
    .slice(0, limit)
    .map((entry) => historyItem(entry, user.id));
}

// ---- Demo calls --------------------------------------------------------------------------------

const minute = 60_000;
const hour = 60 * minute;
const RING = 45_000;

// [conversation, kind, starter, hours ago, answered by (in order), seconds talked, declined by]
const DEMO_CALLS = [
  ['dm-ada-grace', 'video', 'user-grace', 0.7, ['user-ada'], 754],
  ['grp-launch', 'audio', 'user-ada', 3.2, ['user-grace', 'user-alan'], 2825],
  ['dm-ada-grace', 'audio', 'user-grace', 5.5, [], 0],
  ['dm-grace-alan', 'audio', 'user-grace', 7, ['user-alan'], 480],
  ['dm-ada-grace', 'video', 'user-ada', 25.5, [], 0, ['user-grace']],
  ['grp-launch', 'video', 'user-alan', 27, ['user-grace'], 1080, ['user-ada']],
  ['dm-ada-grace', 'audio', 'user-ada', 29, ['user-grace'], 45],
  ['grp-offsite', 'video', 'user-sofia', 49, ['user-ada', 'user-mira'], 3725],
  ['dm-ada-grace', 'video', 'user-grace', 52, [], 0],
  ['grp-launch', 'audio', 'user-ada', 74, [], 0],
  ['dm-ada-grace', 'audio', 'user-ada', 76, ['user-grace'], 150],
  ['grp-launch', 'video', 'user-grace', 98, ['user-ada', 'user-alan'], 1500],
  ['dm-ada-grace', 'audio', 'user-grace', 101, ['user-ada'], 59],
];

// Ended calls of the last few days, as if the demo people had made them.
export function seedCallHistory(ctx, now = Date.now()) {
  const calls = book(ctx);
  DEMO_CALLS.forEach(([conversationId, kind, starter, hoursAgo, answeredBy, seconds, declinedBy = []], index) => {
    const conversation = (ctx.state.conversations ?? []).find((c) => c.id === conversationId);
    if (!conversation) return;
    const created = now - hoursAgo * hour;
    const answered = answeredBy.length > 0 ? created + 12_000 : null;
    const ended = answered !== null ? answered + seconds * 1000 : created + (declinedBy.length > 0 ? 9_000 : RING);
    const id = `call-demo-${String(index + 1).padStart(2, '0')}`;
    const record = {
      id,
      conversationId,
      kind,
      status: 'ended',
      startedByUserId: starter,
      invitedUserIds: [...new Set(conversation.members.map((m) => m.userId))].filter((userId) => userId !== starter),
      declinedUserIds: declinedBy,
      connectedUserIds: [],
      guests: [],
      createdAt: new Date(created).toISOString(),
      answeredAt: answered !== null ? new Date(answered).toISOString() : null,
      endedAt: new Date(ended).toISOString(),
      control: null,
    };
    calls.byId.set(id, {
      record, organizationId: conversation.organizationId, beats: new Map(), emails: new Map(),
      joined: new Set([starter, ...answeredBy]), ring: null, sweep: null,
    });
  });
}
