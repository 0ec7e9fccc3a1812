// Routes that tests drive the realtime side with; present only with --test-hooks.
import crypto from 'node:crypto';
import { ok, fail } from '../http.js';
import { socketsOfUser } from '../realtime.js';

export function register(router, ctx) {
  if (!ctx.testHooks) return;

  // Issues a realtime ticket without signing in.
  router.post('/test/socket-tickets', (req, res) => {
    const { userId, organizationId, expiresInMs = 60_000 } = req.body ?? {};
    if (typeof userId !== 'string' || typeof organizationId !== 'string')
      return fail(res, 400, 'VALIDATION_ERROR', 'userId and organizationId are required.');
    const ticket = crypto.randomBytes(24).toString('hex');
    ctx.state.socketTickets.set(ticket, { userId, organizationId, sessionId: null, expiresAt: Date.now() + expiresInMs });
    ok(res, { ticket });
  });

  // Emits an event with the given items to a user's sockets (in every organization) or to a room,
  // `count` times.
  router.post('/test/realtime/emit', async (req, res) => {
    const { userId, room, event, items = [], count = 1 } = req.body ?? {};
    if (!(typeof userId === 'string' || typeof room === 'string') || typeof event !== 'string' || !Array.isArray(items))
      return fail(res, 400, 'VALIDATION_ERROR', 'event, items and userId or room are required.');
    const sockets = typeof userId === 'string' ? socketsOfUser(ctx, userId) : await ctx.io.in(room).fetchSockets();
    // An empty list of rooms would mean every socket.
    if (typeof userId === 'string' && sockets.length === 0) return ok(res, { sockets: 0 });
    const to = ctx.io.to(typeof userId === 'string' ? sockets.map((s) => s.id) : room);
    // In slices, so that long runs go out while they are being made, as a live server's would.
    for (let sent = 0; sent < count;) {
      const end = Math.min(count, sent + 200);
      for (; sent < end; sent += 1) to.emit(event, ...items);
      if (sent < count) await new Promise((resolve) => { setImmediate(resolve); });
    }
    ok(res, { sockets: sockets.length });
  });

  // Drops every connection of a user: `close` cuts the transport as a lost network would, otherwise
  // the server ends the session with a disconnect packet.
  router.post('/test/realtime/disconnect', (req, res) => {
    const { userId, close = true } = req.body ?? {};
    if (typeof userId !== 'string') return fail(res, 400, 'VALIDATION_ERROR', 'userId is required.');
    const sockets = socketsOfUser(ctx, userId);
    for (const socket of sockets) {
      if (close === true) socket.conn.close();
      else socket.disconnect();
    }
    ok(res, { sockets: sockets.length });
  });

  // Scripts the acknowledgement of an event sent by clients: `items` are its items, null leaves it
  // unacknowledged. Either way the server's own handling of that event is off until DELETE
  // /test/realtime/acks gives every event back to it.
  router.post('/test/realtime/acks', (req, res) => {
    const { event, items } = req.body ?? {};
    if (typeof event !== 'string' || !(items === null || Array.isArray(items)))
      return fail(res, 400, 'VALIDATION_ERROR', 'event and items are required.');
    ctx.realtime.scriptedAcks.set(event, items);
    ok(res, {});
  });
  router.delete('/test/realtime/acks', (req, res) => {
    ctx.realtime.scriptedAcks.clear();
    ok(res, {});
  });

  // The connected sockets with what their connect carried and the rooms they are in.
  router.get('/test/realtime/sockets', async (req, res) => {
    const sockets = await ctx.io.fetchSockets();
    ok(res, sockets.map((s) => ({
      id: s.id, userId: s.data.userId, organizationId: s.data.organizationId, presence: s.data.presence, idle: s.data.idle,
      rooms: [...s.rooms].filter((r) => r !== s.id).sort(),
    })));
  });

  // The events that clients sent, oldest first; DELETE forgets them.
  router.get('/test/realtime/received', (req, res) => ok(res, ctx.realtime.received));
  router.delete('/test/realtime/received', (req, res) => {
    ctx.realtime.received.length = 0;
    ok(res, {});
  });
}
