// The media relay: the namespace "/media", where the connections of a call's channel meet and
// pass each other their offers, answers and ICE candidates. A connection is admitted with
// {channel, account, token}, the token signed for exactly that channel and account; each account
// keeps one numeric uid per channel. Only the current participants of a running call are let in
// (`admits`, from calls.js), and calls.js drops those who leave it. The relay warns a connection
// shortly before its token expires and drops it at the expiry unless it presented a fresh token
// ("renew").
import { verifyMediaToken } from './mediaTokens.js';

const room = (channel) => `media:${channel}`;

// ctx.mediaWarnLeadMs: how long before the expiry the warning goes out (default 30 s).
const warnLeadMs = (ctx) => ctx.mediaWarnLeadMs ?? 30_000;

// The connections of the channel's accounts that `drops` picks (all of them without it) are closed,
// and the others hear that they left.
export function dropFromRelay(ctx, channel, drops = () => true) {
  const entry = ctx.mediaChannels?.get(channel);
  if (!entry) return;
  for (const socket of [...entry.members.values()]) if (drops(socket.data.account)) socket.disconnect(true);
}

// admits(channel, account): whether the account may be in the channel now.
export function attachMediaRelay(io, ctx, { admits }) {
  // channel -> { nextUid, uids: Map(account -> uid), members: Map(uid -> socket) }
  const channels = new Map();
  ctx.mediaChannels = channels;
  const media = io.of('/media');
  // The token's expiry when it is good and its holder may be in the channel, else null.
  const admission = (token, channel, account) => {
    const expiresAt = verifyMediaToken(ctx, token, channel, account);
    return expiresAt !== null && admits(channel, account) ? expiresAt : null;
  };

  media.use((socket, next) => {
    const { channel, account, token, subscribe } = socket.handshake.auth ?? {};
    const expiresAt = admission(token, channel, account);
    if (expiresAt === null) return next(new Error('Not admitted to this channel.'));
    socket.data = { channel, account, expiresAt, subscribe: subscribe !== false, timers: [] };
    next();
  });

  const arm = (socket) => {
    for (const timer of socket.data.timers) clearTimeout(timer);
    const left = socket.data.expiresAt - Date.now();
    socket.data.timers = [
      setTimeout(() => socket.emit('token-will-expire'), Math.max(0, left - warnLeadMs(ctx))),
      setTimeout(() => socket.disconnect(true), Math.max(0, left)),
    ];
  };

  media.on('connection', (socket) => {
    const { channel, account, subscribe } = socket.data;
    let entry = channels.get(channel);
    if (!entry) {
      entry = { nextUid: 1, uids: new Map(), members: new Map() };
      channels.set(channel, entry);
    }
    if (!entry.uids.has(account)) entry.uids.set(account, entry.nextUid++);
    const uid = entry.uids.get(account);
    socket.data.uid = uid;

    // The same account again replaces its older connection.
    const older = entry.members.get(uid);
    const members = [...entry.members.entries()]
      .filter(([other]) => other !== uid)
      .map(([other, s]) => ({ uid: other, account: s.data.account, subscribe: s.data.subscribe }));
    entry.members.set(uid, socket);
    if (older) older.disconnect(true);

    socket.join(room(channel));
    arm(socket);
    socket.emit('joined', { uid, members });
    socket.to(room(channel)).emit('member-joined', { uid, account, subscribe });

    socket.on('signal', (message) => {
      if (message === null || typeof message !== 'object' || Array.isArray(message)) return;
      const target = entry.members.get(message.to);
      if (!target || target === socket || entry.members.get(uid) !== socket) return;
      const { to, from, ...rest } = message;
      target.emit('signal', { ...rest, from: uid });
    });

    socket.on('renew', (token, ack) => {
      const expiresAt = admission(token, channel, account);
      if (expiresAt !== null) {
        socket.data.expiresAt = expiresAt;
        arm(socket);
      }
      if (typeof ack === 'function') ack({ ok: expiresAt !== null });
    });

    socket.on('disconnect', () => {
      for (const timer of socket.data.timers) clearTimeout(timer);
      if (entry.members.get(uid) !== socket) return;
      entry.members.delete(uid);
      media.to(room(channel)).emit('member-left', { uid });
    });
  });
}
