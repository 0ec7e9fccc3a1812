// The calls of the stand-in server: at most one running call per conversation, its members'
// joins, declines, heartbeats and leaves, its outside guests and the remote-control record of a
// shared screen. Every change goes out as "call:updated" with the whole record to the user room of
// each member of the conversation. routes/calls.js serves these over REST and relays the
// controller's input.
import { ChatError, assertChat, conversationFor, forbidden, invalid, memberOf, newId, notFound } from './chat.js';
import { dropFromRelay } from './mediaRelay.js';
import { issueMediaToken } from './mediaTokens.js';
import { emitToUser } from './realtime.js';

export const MEDIA_APP_ID = 'ivra-dev';
const KINDS = ['audio', 'video'];
const RUNNING = new Set(['ringing', 'active']);
const GUEST_BATCH_LIMIT = 100;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
// A connected user who has not beaten for this many intervals is dropped.
const MISSED_BEATS = 3;

const conflict = (message) => new ChatError(409, 'CONFLICT', message);
const stamp = () => new Date().toISOString();

// ctx.callHeartbeatMs: the clients' heartbeat interval (default 15 s); ctx.callRingMs: how long a
// call rings unanswered before it ends (default 60 s); ctx.callsEnabled: false turns calls off.
const heartbeatMs = (ctx) => ctx.callHeartbeatMs ?? 15_000;
const ringMs = (ctx) => ctx.callRingMs ?? 60_000;
export const callsEnabled = (ctx) => ctx.callsEnabled !== false;

// byId: call id -> entry, ended calls included; running: conversation id -> entry of its running call.
// An entry is {record (the wire shape), organizationId, beats (user id -> ms), emails (guest id ->
// address), joined (every user who was ever connected), ring and sweep (timers)}.
export function book(ctx) {
  ctx.calls ??= { byId: new Map(), running: new Map() };
  return ctx.calls;
}

const running = (entry) => RUNNING.has(entry.record.status);
const inCall = (record, userId) => record.startedByUserId === userId || record.invitedUserIds.includes(userId);
const connected = (record, userId) => record.connectedUserIds.includes(userId);
const without = (list, userId) => list.filter((id) => id !== userId);
// The relay accounts of a user in a call: their own and their shared screen's.
const screenAccount = (userId) => `${userId}-screen`;
const accountOf = (userId) => (account) => account === userId || account === screenAccount(userId);

export function callRecord(entry) {
  return structuredClone(entry.record);
}

function conversationOf(ctx, entry) {
  return (ctx.state.conversations ?? []).find((c) => c.id === entry.record.conversationId) ?? null;
}

function publish(ctx, entry) {
  const record = callRecord(entry);
  const members = new Set((conversationOf(ctx, entry)?.members ?? []).map((m) => m.userId));
  for (const userId of members) emitToUser(ctx, entry.organizationId, userId, 'call:updated', record);
}

function stopTimers(entry) {
  clearTimeout(entry.ring);
  clearInterval(entry.sweep);
  entry.ring = null;
  entry.sweep = null;
}

export function stopAllCalls(ctx) {
  for (const entry of book(ctx).byId.values()) stopTimers(entry);
}

function end(ctx, entry) {
  const { record } = entry;
  record.status = 'ended';
  record.endedAt = stamp();
  record.connectedUserIds = [];
  record.control = null;
  entry.beats.clear();
  stopTimers(entry);
  book(ctx).running.delete(record.conversationId);
  dropFromRelay(ctx, record.id);
}

// Takes a user out of the connected list, the media relay and every role in the control record.
function depart(ctx, entry, userId) {
  const { record } = entry;
  record.connectedUserIds = without(record.connectedUserIds, userId);
  entry.beats.delete(userId);
  dropFromRelay(ctx, record.id, accountOf(userId));
  const { control } = record;
  if (!control) return;
  if (control.sharerUserId === userId) {
    record.control = null;
    return;
  }
  control.requestedByUserIds = without(control.requestedByUserIds, userId);
  if (control.controllerUserId === userId) {
    control.controllerUserId = null;
    control.grantedAt = null;
  }
}

// A call with nobody left in it ends, and so does a ringing call without its caller.
function endIfDeserted(ctx, entry, leaverId) {
  const { record } = entry;
  if (record.connectedUserIds.length === 0 || (record.status === 'ringing' && leaverId === record.startedByUserId))
    end(ctx, entry);
}

function sweep(ctx, entry) {
  const oldest = Date.now() - MISSED_BEATS * heartbeatMs(ctx);
  const stale = entry.record.connectedUserIds.filter((id) => (entry.beats.get(id) ?? 0) < oldest);
  if (stale.length === 0) return;
  for (const userId of stale) {
    depart(ctx, entry, userId);
    if (running(entry)) endIfDeserted(ctx, entry, userId);
  }
  publish(ctx, entry);
}

// ---- Access ------------------------------------------------------------------------------------

// The call and its conversation, for a member of that conversation in the call's organization.
function access(ctx, user, organizationId, callId) {
  assertChat(ctx, user, organizationId);
  const entry = book(ctx).byId.get(callId);
  if (!entry) throw notFound('The call');
  if (entry.organizationId !== organizationId) throw forbidden('This call belongs to another organization.');
  const conversation = conversationOf(ctx, entry);
  if (!conversation) throw notFound('The call');
  if (!memberOf(conversation, user.id)) throw forbidden('You are not a member of this conversation.');
  return entry;
}

// As access, for the starter or an invited member of the call.
function participant(ctx, user, organizationId, callId) {
  const entry = access(ctx, user, organizationId, callId);
  if (!inCall(entry.record, user.id)) throw forbidden('You are not in this call.');
  return entry;
}

function requireRunning(entry) {
  if (!running(entry)) throw conflict('This call has ended.');
}

function requireConnected(entry, userId) {
  requireRunning(entry);
  if (!connected(entry.record, userId)) throw conflict('Join the call first.');
}

// ---- Calls -------------------------------------------------------------------------------------

export function runningCallIn(ctx, user, organizationId, conversationId) {
  assertChat(ctx, user, organizationId);
  const conversation = conversationFor(ctx, user, organizationId, conversationId);
  const entry = book(ctx).running.get(conversation.id);
  return entry ? callRecord(entry) : null;
}

export function startCall(ctx, user, organizationId, conversationId, input) {
  assertChat(ctx, user, organizationId);
  const conversation = conversationFor(ctx, user, organizationId, conversationId);
  if (!callsEnabled(ctx)) throw forbidden('Calls are turned off in this organization.');
  if (!KINDS.includes(input.kind)) throw invalid('kind must be "audio" or "video".', 'kind');
  if (conversation.kind === 'channel') throw invalid("Calls can't be made in a channel.");
  const others = [...new Set(conversation.members.map((m) => m.userId))].filter((id) => id !== user.id);
  if (others.length === 0) throw invalid('There is nobody to call in this conversation.');
  const calls = book(ctx);
  if (calls.running.has(conversation.id)) throw conflict('A call is already running in this conversation.');

  const entry = {
    record: {
      id: newId('call'),
      conversationId: conversation.id,
      kind: input.kind,
      status: 'ringing',
      startedByUserId: user.id,
      invitedUserIds: others,
      declinedUserIds: [],
      connectedUserIds: [user.id],
      guests: [],
      createdAt: stamp(),
      answeredAt: null,
      endedAt: null,
      control: null,
    },
    organizationId,
    beats: new Map([[user.id, Date.now()]]),
    emails: new Map(),
    joined: new Set([user.id]),
    ring: null,
    sweep: null,
  };
  entry.ring = setTimeout(() => {
    if (entry.record.status !== 'ringing') return;
    end(ctx, entry);
    publish(ctx, entry);
  }, ringMs(ctx));
  entry.sweep = setInterval(() => sweep(ctx, entry), heartbeatMs(ctx));
  entry.ring.unref?.();
  entry.sweep.unref?.();
  calls.byId.set(entry.record.id, entry);
  calls.running.set(conversation.id, entry);
  publish(ctx, entry);
  return callRecord(entry);
}

export function joinCall(ctx, user, organizationId, callId) {
  const entry = participant(ctx, user, organizationId, callId);
  requireRunning(entry);
  const { record } = entry;
  if (record.status === 'ringing' && user.id !== record.startedByUserId) {
    record.status = 'active';
    record.answeredAt = stamp();
    clearTimeout(entry.ring);
    entry.ring = null;
  }
  if (!connected(record, user.id)) record.connectedUserIds.push(user.id);
  entry.joined.add(user.id);
  record.declinedUserIds = without(record.declinedUserIds, user.id);
  entry.beats.set(user.id, Date.now());
  publish(ctx, entry);
  const channel = record.id;
  const screenUid = screenAccount(user.id);
  return {
    call: callRecord(entry),
    appId: MEDIA_APP_ID,
    channel,
    uid: user.id,
    token: issueMediaToken(ctx, channel, user.id).token,
    screenUid,
    screenToken: issueMediaToken(ctx, channel, screenUid).token,
  };
}

export function declineCall(ctx, user, organizationId, callId) {
  const entry = participant(ctx, user, organizationId, callId);
  const { record } = entry;
  if (!running(entry)) return callRecord(entry);
  if (user.id === record.startedByUserId) throw conflict('You started this call; leave it instead.');
  if (connected(record, user.id)) throw conflict('You are in this call; leave it instead.');
  if (!record.declinedUserIds.includes(user.id)) {
    record.declinedUserIds.push(user.id);
    const everyoneDeclined = record.invitedUserIds.every((id) => record.declinedUserIds.includes(id));
    const onlyCaller = record.connectedUserIds.every((id) => id === record.startedByUserId);
    if (everyoneDeclined && onlyCaller) end(ctx, entry);
    publish(ctx, entry);
  }
  return callRecord(entry);
}

export function heartbeat(ctx, user, organizationId, callId) {
  const entry = participant(ctx, user, organizationId, callId);
  if (!running(entry)) throw notFound('The call');
  entry.beats.set(user.id, Date.now());
  return callRecord(entry);
}

// The call after the user left it, or null when it had ended already.
export function leaveCall(ctx, user, organizationId, callId) {
  const entry = participant(ctx, user, organizationId, callId);
  if (!running(entry)) return null;
  if (connected(entry.record, user.id)) {
    depart(ctx, entry, user.id);
    endIfDeserted(ctx, entry, user.id);
    publish(ctx, entry);
  }
  return callRecord(entry);
}

// The conversation lost a member (removed, or left it): they leave its running call, and hear of
// it, though the conversation no longer reaches them. A deleted conversation's call ends.
export function leftConversation(ctx, conversationId, userId) {
  const entry = book(ctx).running.get(conversationId);
  if (!entry || !connected(entry.record, userId)) return;
  depart(ctx, entry, userId);
  endIfDeserted(ctx, entry, userId);
  publish(ctx, entry);
  emitToUser(ctx, entry.organizationId, userId, 'call:updated', callRecord(entry));
}

export function conversationDeleted(ctx, conversationId) {
  const entry = book(ctx).running.get(conversationId);
  if (!entry) return;
  end(ctx, entry);
  publish(ctx, entry);
}

// Whether the media relay lets `account` into `channel`: for a call, only the user's own and
// screen accounts while the user is connected to it, the call runs and its conversation still
// counts them. A channel that is no call stands only for the test hook's tokens.
export function admitsToMedia(ctx, channel, account) {
  const entry = book(ctx).byId.get(channel);
  if (!entry) return ctx.mediaTestChannels?.has(channel) === true;
  const conversation = conversationOf(ctx, entry);
  if (!running(entry) || !conversation) return false;
  return entry.record.connectedUserIds.some((userId) => accountOf(userId)(account) && memberOf(conversation, userId));
}

// ---- Guests ------------------------------------------------------------------------------------

export function inviteGuests(ctx, user, organizationId, callId, input) {
  const entry = participant(ctx, user, organizationId, callId);
  requireRunning(entry);
  const { emails } = input;
  if (!Array.isArray(emails)) throw invalid('emails must be a list of addresses.', 'emails');
  if (emails.length > GUEST_BATCH_LIMIT) throw invalid(`Invite at most ${GUEST_BATCH_LIMIT} guests at a time.`, 'emails');
  const addresses = [...new Set(emails
    .filter((e) => typeof e === 'string')
    .map((e) => e.trim().toLowerCase())
    .filter((e) => e.length <= 254 && EMAIL.test(e)))];
  const known = new Set(entry.emails.values());
  let added = false;
  for (const address of addresses) {
    if (known.has(address)) continue;
    const id = newId('guest');
    entry.emails.set(id, address);
    entry.record.guests.push({ id, name: address.slice(0, address.indexOf('@')), state: 'invited' });
    added = true;
  }
  if (added) publish(ctx, entry);
  return { invited: addresses.length };
}

function guestOf(entry, guestId) {
  const guest = entry.record.guests.find((g) => g.id === guestId);
  if (!guest) throw notFound('The guest');
  return guest;
}

// Admits or turns away a guest who waits to enter; only members in the call decide.
export function decideGuest(ctx, user, organizationId, callId, guestId, admit) {
  const entry = participant(ctx, user, organizationId, callId);
  requireConnected(entry, user.id);
  const guest = guestOf(entry, guestId);
  if (guest.state !== 'waiting') throw conflict('This guest is not waiting to join.');
  guest.state = admit ? 'admitted' : 'denied';
  publish(ctx, entry);
  return callRecord(entry);
}

// Test hook: the guest arrives and waits to be let in.
export function guestWaits(ctx, callId, guestId) {
  const entry = book(ctx).byId.get(callId);
  if (!entry) throw notFound('The call');
  requireRunning(entry);
  guestOf(entry, guestId).state = 'waiting';
  publish(ctx, entry);
  return callRecord(entry);
}

// ---- Remote control ----------------------------------------------------------------------------

// controllable true makes the caller the sharer of a fresh control record; false from the sharer
// removes it.
export function shareControl(ctx, user, organizationId, callId, input) {
  const entry = participant(ctx, user, organizationId, callId);
  requireConnected(entry, user.id);
  if (typeof input.controllable !== 'boolean') throw invalid('controllable must be true or false.', 'controllable');
  const { record } = entry;
  if (input.controllable) {
    record.control = { sharerUserId: user.id, controllerUserId: null, requestedByUserIds: [], grantedAt: null };
  } else if (record.control?.sharerUserId === user.id) {
    record.control = null;
  } else {
    return callRecord(entry);
  }
  publish(ctx, entry);
  return callRecord(entry);
}

export function requestControl(ctx, user, organizationId, callId) {
  const entry = participant(ctx, user, organizationId, callId);
  requireConnected(entry, user.id);
  const { control } = entry.record;
  if (!control) throw conflict('Nobody shares a screen that can be controlled.');
  if (control.sharerUserId === user.id) throw conflict('You share this screen yourself.');
  if (control.controllerUserId !== user.id && !control.requestedByUserIds.includes(user.id)) {
    control.requestedByUserIds.push(user.id);
    publish(ctx, entry);
  }
  return callRecord(entry);
}

// The sharer's answer to a request: approve grants control (ending any earlier grant).
export function answerControl(ctx, user, organizationId, callId, input, approve) {
  const entry = participant(ctx, user, organizationId, callId);
  requireRunning(entry);
  const { control } = entry.record;
  if (control?.sharerUserId !== user.id) throw forbidden('Only the person who shares the screen can decide.');
  const { userId } = input;
  if (typeof userId !== 'string' || userId === '') throw invalid('userId is required.', 'userId');
  if (!control.requestedByUserIds.includes(userId)) throw conflict('This person has not asked for control.');
  control.requestedByUserIds = without(control.requestedByUserIds, userId);
  if (approve) {
    control.controllerUserId = userId;
    control.grantedAt = stamp();
  }
  publish(ctx, entry);
  return callRecord(entry);
}

// Either side ends a grant; with nobody in control there is nothing to do.
export function releaseControl(ctx, user, organizationId, callId) {
  const entry = participant(ctx, user, organizationId, callId);
  requireRunning(entry);
  const { control } = entry.record;
  if (!control?.controllerUserId) return callRecord(entry);
  if (user.id !== control.sharerUserId && user.id !== control.controllerUserId)
    throw forbidden('Only the person who shares the screen or controls it can end control.');
  control.controllerUserId = null;
  control.grantedAt = null;
  publish(ctx, entry);
  return callRecord(entry);
}

// ---- Control input -----------------------------------------------------------------------------

const number = (v) => typeof v === 'number' && Number.isFinite(v);
const text = (v) => typeof v === 'string' && v.length <= 64;
const button = (v) => v === 'left' || v === 'right' || v === 'middle';
const flag = (v) => typeof v === 'boolean';
const modifiers = (v) => v !== null && typeof v === 'object' && ['shift', 'ctrl', 'alt', 'meta'].every((k) => flag(v[k]));

const EVENT_FIELDS = {
  move: { x: number, y: number },
  down: { button, x: number, y: number },
  up: { button, x: number, y: number },
  scroll: { dx: number, dy: number },
  key: { key: text, code: text, down: flag, modifiers },
};

// The event with only its case's fields, or null when it is not a control event.
function controlEvent(value) {
  if (value === null || typeof value !== 'object') return null;
  const fields = Object.hasOwn(EVENT_FIELDS, value.type) ? EVENT_FIELDS[value.type] : null;
  if (!fields) return null;
  const event = { type: value.type };
  for (const [name, valid] of Object.entries(fields)) {
    if (!valid(value[name])) return null;
    event[name] = value[name];
  }
  if (event.modifiers) {
    const { shift, ctrl, alt, meta } = event.modifiers;
    event.modifiers = { shift, ctrl, alt, meta };
  }
  return event;
}

// Passes one input event from the call's granted controller to the sharer; anything else is
// dropped without a word. The sender is the socket's user, whatever the payload says.
export function relayControlInput(ctx, socket, payload) {
  if (payload === null || typeof payload !== 'object' || typeof payload.callId !== 'string') return;
  const { userId, organizationId } = socket.data;
  const entry = book(ctx).byId.get(payload.callId);
  if (!entry || !running(entry) || entry.organizationId !== organizationId) return;
  const { control } = entry.record;
  if (!control || control.controllerUserId !== userId) return;
  if (!memberOf(conversationOf(ctx, entry) ?? {}, userId)) return;
  const event = controlEvent(payload.event);
  if (!event) return;
  emitToUser(ctx, organizationId, control.sharerUserId, 'control:input',
    { callId: entry.record.id, event, fromUserId: userId });
}
