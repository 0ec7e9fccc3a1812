import { consumeSocketTicket } from './auth.js';

// The socket.io side of the server. A connect must carry a one-use ticket from POST
// /auth/socket-ticket and an organization that the ticket allows and its user belongs to; each
// socket then joins the room of its user. A conversation's room is joined by the client's
// "conversation:join" (routes/chat.js) or by joinConversation, so that what goes to a room reaches
// only the connections that show that conversation. Route modules add per-socket handlers to
// ctx.socketHandlers.

export const userRoom = (userId) => `user:${userId}`;
export const conversationRoom = (conversationId) => `conversation:${conversationId}`;

// A ticket is spent by the attempt that presents it, whether that attempt is let in or not.
function admit(ctx, auth) {
  const ticket = typeof auth?.ticket === 'string' ? auth.ticket : '';
  const organizationId = typeof auth?.organizationId === 'string' ? auth.organizationId : '';
  const admitted = consumeSocketTicket(ctx, ticket, organizationId);
  if (!admitted) throw new Error('Invalid ticket');
  return admitted;
}

export function emitToUser(ctx, userId, event, ...items) {
  ctx.io.to(userRoom(userId)).emit(event, ...items);
}

export function emitToConversation(ctx, conversationId, event, ...items) {
  ctx.io.to(conversationRoom(conversationId)).emit(event, ...items);
}

// Puts every socket of a user into (or out of) a conversation's room.
export function joinConversation(ctx, userId, conversationId) {
  ctx.io.in(userRoom(userId)).socketsJoin(conversationRoom(conversationId));
}

export function leaveConversation(ctx, userId, conversationId) {
  ctx.io.in(userRoom(userId)).socketsLeave(conversationRoom(conversationId));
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
        presence: socket.handshake.auth.presence === true,
        idle: socket.handshake.auth.idle === true,
      };
      next();
    } catch (error) {
      next(error);
    }
  });

  io.on('connection', (socket) => {
    const { userId } = socket.data;
    socket.join(userRoom(userId));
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
