// The chat routes under /messaging, the notification count, and the chat's realtime requests and
// signals. Every route and request is for members only: of the organization, with the chat
// permission, and of the conversation it names.
import { fail, ok } from '../http.js';
import { findUser, requireOrganization } from '../auth.js';
import { conversationRoom } from '../realtime.js';
import {
  ChatError, assertChat, conversationFor, conversationRecord, conversationsOf, deleteAttachment, deleteMessage,
  directory, editMessage, joinRoom, leaveRoom, markRead, messagePage, myStatus, presenceAnswer, sendMessage,
  setStatus, toggleReaction, unreadNotifications, withPresence,
} from '../chat.js';

const GENERIC = 'Something went wrong. Try again.';

// A route whose handler gives [data, meta]; refusals become their error replies.
function chatRoute(handler) {
  return (req, res) => {
    try {
      assertChat(req.ctx, req.user, req.organizationId);
      const [data, meta = null] = handler(req);
      ok(res, data ?? null, meta);
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      fail(res, error.status, error.code, error.message, error.details);
    }
  };
}

function limitOf(req) {
  const limit = Number.parseInt(String(req.query.limit ?? '50'), 10);
  return Number.isInteger(limit) && limit > 0 ? Math.min(limit, 100) : 50;
}

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const withCtx = (req, res, next) => {
    req.ctx = ctx;
    next();
  };
  const guard = [member, withCtx];

  router.get('/messaging/conversations', guard, chatRoute((req) =>
    [conversationsOf(ctx, req.user, req.organizationId, limitOf(req))]));

  router.get('/messaging/conversations/:id', guard, chatRoute((req) => {
    const conversation = conversationFor(ctx, req.user, req.organizationId, req.params.id);
    return [conversationRecord(ctx, conversation, req.user, { full: true })];
  }));

  router.get('/messaging/conversations/:id/messages', guard, chatRoute((req) => {
    const conversation = conversationFor(ctx, req.user, req.organizationId, req.params.id);
    const page = messagePage(ctx, conversation, req.query);
    return [page.data, page.meta];
  }));

  router.post('/messaging/conversations/:id/messages', guard, chatRoute((req) =>
    [sendMessage(ctx, req.user, req.organizationId, req.params.id, req.body ?? {})]));

  router.post('/messaging/conversations/:id/read', guard, chatRoute((req) =>
    [markRead(ctx, req.user, req.organizationId, req.params.id, req.body?.seq)]));

  router.patch('/messaging/messages/:id', guard, chatRoute((req) =>
    [editMessage(ctx, req.user, req.organizationId, req.params.id, req.body ?? {})]));

  router.delete('/messaging/messages/:id', guard, chatRoute((req) =>
    [deleteMessage(ctx, req.user, req.organizationId, req.params.id)]));

  router.post('/messaging/messages/:id/reactions', guard, chatRoute((req) =>
    [toggleReaction(ctx, req.user, req.organizationId, req.params.id, req.body ?? {})]));

  router.get('/messaging/status', guard, chatRoute((req) => [myStatus(ctx, req.user, req.organizationId)]));

  router.put('/messaging/status', guard, chatRoute((req) =>
    [setStatus(ctx, req.user, req.organizationId, req.body?.choice)]));

  router.get('/messaging/directory', guard, chatRoute((req) =>
    [directory(ctx, req.user, req.organizationId, req.query.q)]));

  router.delete('/messaging/attachments/:id', guard, chatRoute((req) =>
    [deleteAttachment(ctx, req.user, req.params.id)]));

  router.get('/notifications/unread-count', guard, chatRoute((req) =>
    [{ count: unreadNotifications(ctx, req.user, req.organizationId) }]));

  (ctx.socketHandlers ??= []).push((socket) => attachChatSocket(ctx, socket));
}

// Answers one realtime request or signal with {"ok", "data"} or {"ok": false, "error"}. An event
// whose acknowledgement a test scripted (or silenced) is left to the test hook.
function answer(ctx, socket, event, handler) {
  socket.on(event, (payload, ack) => {
    if (typeof payload === 'function') [payload, ack] = [{}, payload];
    if (ctx.realtime?.scriptedAcks?.has(event)) return;
    const reply = typeof ack === 'function' ? ack : () => {};
    const user = findUser(ctx, socket.data.userId);
    try {
      if (!user) throw new ChatError(401, 'UNAUTHORIZED', 'Sign in to continue.');
      assertChat(ctx, user, socket.data.organizationId);
      const data = handler(user, payload && typeof payload === 'object' ? payload : {});
      reply({ ok: true, data: data ?? null });
    } catch (error) {
      if (error instanceof ChatError) {
        reply({ ok: false, error: { code: error.code, message: error.message } });
      } else {
        console.error(error);
        reply({ ok: false, error: { code: 'INTERNAL_ERROR', message: GENERIC } });
      }
    }
  });
}

function attachChatSocket(ctx, socket) {
  const { userId, organizationId } = socket.data;
  const presence = { userId, organizationId, idle: socket.data.idle === true };
  const sockets = ctx.state.chat.sockets;
  if (socket.data.presence) withPresence(ctx, organizationId, userId, () => sockets.set(socket.id, presence), socket.id);
  socket.on('disconnect', () => {
    if (sockets.has(socket.id)) withPresence(ctx, organizationId, userId, () => sockets.delete(socket.id));
  });

  answer(ctx, socket, 'message:send', (user, p) => sendMessage(ctx, user, organizationId, p.conversationId, p));
  answer(ctx, socket, 'message:edit', (user, p) => editMessage(ctx, user, organizationId, p.messageId, p));
  answer(ctx, socket, 'message:delete', (user, p) => deleteMessage(ctx, user, organizationId, p.messageId));
  answer(ctx, socket, 'reaction:toggle', (user, p) => toggleReaction(ctx, user, organizationId, p.messageId, p));
  answer(ctx, socket, 'status:query', (user, p) => presenceAnswer(ctx, organizationId, p.userIds));
  answer(ctx, socket, 'conversation:join', (user, p) => {
    joinRoom(ctx, socket, user, organizationId, p.conversationId);
    return null;
  });
  answer(ctx, socket, 'conversation:leave', (user, p) => {
    leaveRoom(socket, p.conversationId);
    return null;
  });
  answer(ctx, socket, 'read', (user, p) => {
    markRead(ctx, user, organizationId, p.conversationId, p.seq);
    return null;
  });
  answer(ctx, socket, 'typing', (user, p) => {
    const conversation = conversationFor(ctx, user, organizationId, p.conversationId);
    socket.to(conversationRoom(conversation.id))
      .emit('typing', { conversationId: conversation.id, userId, isTyping: p.isTyping === true });
    return null;
  });
  answer(ctx, socket, 'presence:activity', (user, p) => {
    const idle = p.idle === true;
    withPresence(ctx, organizationId, userId, () => {
      presence.idle = idle;
      socket.data.idle = idle;
    }, socket.id);
    return null;
  });
}
