// The chat routes under /messaging, the notifications, and the chat's realtime requests and
// signals. Every route and request is for members only: of the organization, with the chat
// permission, and of the conversation it names.
import express from 'express';
import { fail, ok } from '../http.js';
import { findUser, requireOrganization } from '../auth.js';
import { conversationRoom } from '../realtime.js';
import { sendStoredFile } from '../fileReplies.js';
import {
  ATTACHMENT_LIMIT, ChatError, assertChat, attachmentFile, attachmentTooLarge, conversationFor, conversationRecord,
  conversationsOf, deleteAttachment, deleteMessage, directory, editMessage, joinRoom, leaveRoom, markRead, messagePage,
  myStatus, notificationPage, presenceAnswer, readAllNotifications, readNotification, sendMessage, searchMessages, setStatus, toggleReaction, unreadNotifications,
  uploadAttachment, withPresence,
} from '../chat.js';
import {
  PHOTO_LIMIT, addMembers, createChannel, createGroup, deleteConversation, joinChannel, leave, listChannels, photoOf,
  removeMember, removePhoto, setMemberRole, setPhoto, startDirect, tooLarge, updateConversation,
} from '../conversations.js';

const GENERIC = 'Something went wrong. Try again.';

// A route that answers itself; refusals become their error replies.
function chatReply(handler) {
  return (req, res) => {
    try {
      assertChat(req.ctx, req.user, req.organizationId);
      handler(req, res);
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      fail(res, error.status, error.code, error.message, error.details);
    }
  };
}

// A route whose handler gives [data, meta].
function chatRoute(handler) {
  return chatReply((req, res) => {
    const [data, meta = null] = handler(req);
    ok(res, data ?? null, meta);
  });
}

// A photo comes as the raw request body, whatever its content type says.
const rawPhoto = express.raw({ type: () => true, limit: PHOTO_LIMIT });
function photoBody(req, res, next) {
  rawPhoto(req, res, (error) => {
    if (!error) return next();
    const refusal = error.type === 'entity.too.large' ? tooLarge()
      : new ChatError(400, 'BAD_REQUEST', 'The photo could not be read.');
    fail(res, refusal.status, refusal.code, refusal.message);
  });
}

// An attachment comes the same way, named in the query.
const rawAttachment = express.raw({ type: () => true, limit: ATTACHMENT_LIMIT });
function attachmentBody(req, res, next) {
  rawAttachment(req, res, (error) => {
    if (!error) return next();
    const refusal = error.type === 'entity.too.large' ? attachmentTooLarge()
      : new ChatError(400, 'BAD_REQUEST', 'The file could not be read.');
    fail(res, refusal.status, refusal.code, refusal.message);
  });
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

  registerMessageRoutes(router, ctx, guard);
  registerStatusRoutes(router, ctx, guard);
  registerConversationRoutes(router, ctx, guard);
  registerPhotoRoutes(router, ctx, guard);
  registerMemberRoutes(router, ctx, guard);
  registerAttachmentRoutes(router, ctx, guard);
  registerNotificationRoutes(router, ctx, guard);

  (ctx.socketHandlers ??= []).push((socket) => attachChatSocket(ctx, socket));
}

// Conversations read and written: the list, one conversation, its messages and their reactions.
function registerMessageRoutes(router, ctx, guard) {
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
}

// One's own status, the people one can write to, and the search over messages.
function registerStatusRoutes(router, ctx, guard) {
  router.get('/messaging/status', guard, chatRoute((req) => [myStatus(ctx, req.user, req.organizationId)]));

  router.put('/messaging/status', guard, chatRoute((req) =>
    [setStatus(ctx, req.user, req.organizationId, req.body?.choice)]));

  router.get('/messaging/directory', guard, chatRoute((req) =>
    [directory(ctx, req.user, req.organizationId, req.query.q)]));

  router.get('/messaging/search', guard, chatRoute((req) =>
    [searchMessages(ctx, req.user, req.organizationId, req.query.q)]));
}

// Starting, joining, changing, deleting and leaving conversations and channels.
function registerConversationRoutes(router, ctx, guard) {
  router.post('/messaging/conversations/direct', guard, chatRoute((req) =>
    [startDirect(ctx, req.user, req.organizationId, req.body ?? {})]));

  router.post('/messaging/conversations/group', guard, chatRoute((req) =>
    [createGroup(ctx, req.user, req.organizationId, req.body ?? {})]));

  router.get('/messaging/channels', guard, chatRoute((req) => [listChannels(ctx, req.user, req.organizationId)]));

  router.post('/messaging/channels', guard, chatRoute((req) =>
    [createChannel(ctx, req.user, req.organizationId, req.body ?? {})]));

  router.post('/messaging/channels/:id/join', guard, chatRoute((req) =>
    [joinChannel(ctx, req.user, req.organizationId, req.params.id)]));

  router.patch('/messaging/conversations/:id', guard, chatRoute((req) =>
    [updateConversation(ctx, req.user, req.organizationId, req.params.id, req.body ?? {})]));

  router.delete('/messaging/conversations/:id', guard, chatRoute((req) =>
    [deleteConversation(ctx, req.user, req.organizationId, req.params.id)]));

  router.post('/messaging/conversations/:id/leave', guard, chatRoute((req) =>
    [leave(ctx, req.user, req.organizationId, req.params.id)]));
}

// A conversation's photo.
function registerPhotoRoutes(router, ctx, guard) {
  router.get('/messaging/conversations/:id/photo', guard, chatReply((req, res) => {
    const photo = photoOf(ctx, req.user, req.organizationId, req.params.id);
    const name = `photo.${photo.contentType.slice(photo.contentType.indexOf('/') + 1)}`;
    sendStoredFile(res, { name, ...photo }, 'private, max-age=86400');
  }));

  router.put('/messaging/conversations/:id/photo', guard, photoBody, chatRoute((req) =>
    [setPhoto(ctx, req.user, req.organizationId, req.params.id, req.get('content-type'), req.body)]));

  router.delete('/messaging/conversations/:id/photo', guard, chatRoute((req) =>
    [removePhoto(ctx, req.user, req.organizationId, req.params.id)]));
}

// A conversation's members and their roles.
function registerMemberRoutes(router, ctx, guard) {
  router.post('/messaging/conversations/:id/members', guard, chatRoute((req) =>
    [addMembers(ctx, req.user, req.organizationId, req.params.id, req.body ?? {})]));

  router.patch('/messaging/conversations/:id/members/:userId', guard, chatRoute((req) =>
    [setMemberRole(ctx, req.user, req.organizationId, req.params.id, req.params.userId, req.body ?? {})]));

  router.delete('/messaging/conversations/:id/members/:userId', guard, chatRoute((req) =>
    [removeMember(ctx, req.user, req.organizationId, req.params.id, req.params.userId)]));
}

// Files attached to messages.
function registerAttachmentRoutes(router, ctx, guard) {
  router.post('/messaging/conversations/:id/attachments', guard, attachmentBody, chatRoute((req) =>
    [uploadAttachment(ctx, req.user, req.organizationId, req.params.id,
      { name: req.query.name, contentType: req.get('content-type'), bytes: req.body })]));

  // Served from the root of the host, as clients form the address of an attachment's file.
  router.get('/messaging/attachments/:id', guard, chatReply((req, res) => {
    const file = attachmentFile(ctx, req.user, req.organizationId, req.params.id);
    sendStoredFile(res, { name: file.fileName, contentType: file.contentType, bytes: file.bytes }, 'private, max-age=86400');
  }));

  router.delete('/messaging/attachments/:id', guard, chatRoute((req) =>
    [deleteAttachment(ctx, req.user, req.params.id)]));
}

// The notifications and their read state.
function registerNotificationRoutes(router, ctx, guard) {
  router.get('/notifications/unread-count', guard, chatRoute((req) =>
    [{ count: unreadNotifications(ctx, req.user, req.organizationId) }]));

  router.get('/notifications', guard, chatRoute((req) => {
    const { data, meta } = notificationPage(ctx, req.user, req.organizationId, req.query);
    return [data, meta];
  }));

  router.post('/notifications/read-all', guard, chatRoute((req) =>
    [readAllNotifications(ctx, req.user, req.organizationId)]));

  router.post('/notifications/:id/read', guard, chatRoute((req) =>
    [readNotification(ctx, req.user, req.organizationId, req.params.id)]));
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
