import { consumeSocketTicket, sessionLives } from './auth.js';

// The socket.io side of the server. A connect must carry a one-use ticket from POST
// /auth/socket-ticket and an organization that the ticket allows and its user belongs to; each
// socket then joins the room of its user in that organization, and hears nothing of the user's
// other organizations. A conversation's room is joined by the client's "conversation:join"
// (routes/chat.js) or by joinConversation, only by connections of the conversation's
// organization, so that what goes to a room reaches only the connections that show that
// conversation. Signing out drops the connections whose tickets the session issued. Route modules
// add per-socket handlers to ctx.socketHandlers.

export const userRoom = (organizationId, userId) => `org:${organizationId}:user:${userId}`;
export const conversationRoom = (conversationId) => `conversation:${conversationId}`;

// A ticket is spent by the attempt that presents it, whether that attempt is let in or not.
function admit(ctx, auth) {
  const ticket = typeof auth?.ticket === 'string' ? auth.ticket : '';
  const organizationId = typeof auth?.organizationId === 'string' ? auth.organizationId : '';
  const admitted = consumeSocketTicket(ctx, ticket, organizationId);
  if (!admitted) throw new Error('Invalid ticket');
  return admitted;
}

// To the user's connections in the organization.
export function emitToUser(ctx, organizationId, userId, event, ...items) {
  ctx.io.to(userRoom(organizationId, userId)).emit(event, ...items);
}

export function emitToConversation(ctx, conversationId, event, ...items) {
  ctx.io.to(conversationRoom(conversationId)).emit(event, ...items);
}

function organizationOf(ctx, conversationId) {
  return (ctx.state.conversations ?? []).find((c) => c.id === conversationId)?.organizationId ?? null;
}

// Puts the user's sockets in the conversation's organization into (or out of) its room.
export function joinConversation(ctx, userId, conversationId) {
  const organizationId = organizationOf(ctx, conversationId);
  if (organizationId) ctx.io.in(userRoom(organizationId, userId)).socketsJoin(conversationRoom(conversationId));
}

export function leaveConversation(ctx, userId, conversationId) {
  const organizationId = organizationOf(ctx, conversationId);
  if (organizationId) ctx.io.in(userRoom(organizationId, userId)).socketsLeave(conversationRoom(conversationId));
}

// The connected sockets of a user, in every organization.
export function socketsOfUser(ctx, userId) {
  return [...ctx.io.of('/').sockets.values()].filter((s) => s.data.userId === userId);
}

// Drops the connections whose tickets the session issued; the client is told by a disconnect.
export function disconnectSession(ctx, sessionId) {
  const sockets = [...ctx.io.of('/').sockets.values()].filter((s) => s.data.sessionId === sessionId);
  for (const socket of sockets) socket.disconnect();
}

const receivedLimit = 1000;

export function attachRealtime(io, ctx) {
  // What the test hooks read and script: events sent by clients, and acknowledgements to give.
  ctx.realtime = { received: [], scriptedAcks: new Map() };

  io.use((socket, next) => {
    try {
      const ticket = admit(ctx, socket.handshake.auth);
      socket.data = {
        userId: ticket.userId,
        organizationId: ticket.organizationId,
        sessionId: ticket.sessionId,
        presence: socket.handshake.auth.presence === true,
        idle: socket.handshake.auth.idle === true,
      };
      next();
    } catch (error) {
      next(error);
    }
  });

  io.on('connection', (socket) => {
    const { userId, organizationId, sessionId } = socket.data;
    // The session may have ended between the ticket check and now.
    if (!sessionLives(ctx, sessionId)) {
      socket.disconnect();
      return;
    }
    socket.join(userRoom(organizationId, userId));
    for (const handler of ctx.socketHandlers ?? []) handler(socket);

    if (ctx.testHooks) {
      socket.onAny((event, ...args) => {
        const ack = typeof args.at(-1) === 'function' ? args.pop() : null;
        const { received, scriptedAcks } = ctx.realtime;
        received.push({ userId, event, items: args });
        if (received.length > receivedLimit) received.shift();
        const scripted = scriptedAcks.get(event);
        if (ack && scripted) ack(...scripted);
      });
    }
  });
  return ctx;
}
