// The chat of the stand-in server: conversations and their members' read positions, messages
// with reactions, the own status and presence, the notification count. The REST routes and the
// realtime handlers (routes/chat.js) both call these, so the two ways behave alike.
import { randomBytes } from 'node:crypto';
import { findUser, membershipOf, permissionsFor } from './auth.js';
import { conversationRoom, emitToConversation, emitToUser, userRoom } from './realtime.js';

export const BODY_LIMIT = 4000;
export const PRESENCE_STATES = ['online', 'away', 'offline', 'on_leave'];
const STATUS_CHOICES = ['auto', ...PRESENCE_STATES];
const EVERYONE = /(^|[^\w@])@everyone\b/i;
const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// Characters as people see them: an emoji sequence or a letter with its accents counts once, as
// the client counts the limit of a message.
export function characters(text) {
  return [...graphemes.segment(text)].length;
}

// A refusal with its HTTP status; realtime acknowledgements carry its code and message.
export class ChatError extends Error {
  constructor(status, code, message, details = []) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

export const invalid = (message, path) => new ChatError(400, 'VALIDATION_ERROR', message, path ? [{ path, message }] : []);
export const notFound = (what) => new ChatError(404, 'NOT_FOUND', `${what} was not found.`);
export const forbidden = (message) => new ChatError(403, 'FORBIDDEN', message);

function chatOf(ctx) {
  return ctx.state.chat;
}

export function newId(prefix) {
  return `${prefix}-${randomBytes(9).toString('hex')}`;
}

// The organization's permission to chat.
export function assertChat(ctx, user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('messaging.use'))
    throw forbidden('You cannot use chat in this organization.');
}

export function memberOf(conversation, userId) {
  return (conversation.members ?? []).find((m) => m.userId === userId) ?? null;
}

// The conversation, for one of its members in the organization it belongs to.
export function conversationFor(ctx, user, organizationId, id) {
  if (typeof id !== 'string' || id === '') throw invalid('conversationId is required.', 'conversationId');
  const conversation = (ctx.state.conversations ?? []).find((c) => c.id === id && c.organizationId === organizationId);
  if (!conversation) throw notFound('The conversation');
  if (!memberOf(conversation, user.id)) throw forbidden('You are not a member of this conversation.');
  return conversation;
}

export function messagesOf(ctx, conversationId) {
  const chat = chatOf(ctx);
  if (!chat.messages.has(conversationId)) chat.messages.set(conversationId, []);
  return chat.messages.get(conversationId);
}

function sender(ctx, userId) {
  const user = findUser(ctx, userId);
  const shown = { id: userId, name: user?.name ?? 'Former member' };
  if (user?.avatarUrl) shown.avatarUrl = user.avatarUrl;
  return shown;
}

// ---- Records -----------------------------------------------------------------------------------

export function messageRecord(ctx, message) {
  const chat = chatOf(ctx);
  const record = {
    id: message.id,
    conversationId: message.conversationId,
    seq: message.seq,
    sender: sender(ctx, message.senderId),
    body: message.deleted ? '' : message.body,
    clientMessageId: message.clientMessageId,
    replyToMessageId: message.replyToMessageId,
    editedAt: message.editedAt,
    deleted: message.deleted,
    reactions: message.deleted ? [] : message.reactions
      .filter((r) => r.userIds.length > 0)
      .map((r) => ({ emoji: r.emoji, count: r.userIds.length, userIds: [...r.userIds] })),
    attachments: message.deleted ? [] : message.attachmentIds.map((id) => chat.attachments.get(id)).filter(Boolean)
      .map(({ id, fileName, contentType, size }) => ({ id, fileName, contentType, size })),
    system: message.system,
    mentions: message.mentions,
    mentionsEveryone: message.mentionsEveryone,
    createdAt: message.createdAt,
  };
  for (const key of Object.keys(record)) if (record[key] === null || record[key] === undefined) delete record[key];
  return record;
}

// Notes of what others did count as unread, as they do on the clients that hear their activity.
function unreadFor(ctx, conversation, member) {
  return messagesOf(ctx, conversation.id)
    .filter((m) => m.seq > member.lastReadSeq && m.senderId !== member.userId && !m.deleted).length;
}

// The conversation as `viewer` sees it; `full` adds the members and their read positions.
export function conversationRecord(ctx, conversation, viewer, { full = false } = {}) {
  const member = memberOf(conversation, viewer.id);
  const record = {
    id: conversation.id,
    kind: conversation.kind,
    name: conversation.name,
    topic: conversation.topic ?? '',
    isAdmin: member?.role === 'owner',
    lastSeq: conversation.lastSeq,
    lastMessageAt: conversation.lastMessageAt,
    lastMessagePreview: conversation.lastMessagePreview,
    unreadCount: member ? unreadFor(ctx, conversation, member) : 0,
    lastReadSeq: member?.lastReadSeq ?? 0,
    memberCount: conversation.members.length,
    joined: Boolean(member),
  };
  if (conversation.kind === 'direct') {
    const other = conversation.members.find((m) => m.userId !== viewer.id) ?? member;
    const user = findUser(ctx, other.userId);
    record.otherUserId = other.userId;
    record.name = user?.name ?? 'Former member';
    if (user?.avatarUrl) record.avatarUrl = user.avatarUrl;
  } else if (conversation.avatarUrl) {
    record.avatarUrl = conversation.avatarUrl;
  }
  if (conversation.kind === 'channel') record.visibility = conversation.visibility ?? 'public';
  if (full) {
    record.members = conversation.members.map((m) => {
      const user = findUser(ctx, m.userId);
      const shown = { userId: m.userId, name: user?.name ?? 'Former member', role: m.role };
      if (user?.avatarUrl) shown.avatarUrl = user.avatarUrl;
      return shown;
    });
    record.readCursors = conversation.members.map((m) => readCursor(conversation, m));
  }
  for (const key of Object.keys(record)) if (record[key] === null || record[key] === undefined) delete record[key];
  return record;
}

function readCursor(conversation, member) {
  const cursor = { conversationId: conversation.id, userId: member.userId, lastReadSeq: member.lastReadSeq };
  if (member.readAt) cursor.readAt = member.readAt;
  return cursor;
}

// The user's conversations in the organization, latest activity first.
export function conversationsOf(ctx, user, organizationId, limit) {
  return (ctx.state.conversations ?? [])
    .filter((c) => c.organizationId === organizationId && memberOf(c, user.id))
    .sort((a, b) => (b.lastMessageAt ?? '').localeCompare(a.lastMessageAt ?? ''))
    .slice(0, limit)
    .map((c) => conversationRecord(ctx, c, user));
}

// ---- Pages -------------------------------------------------------------------------------------

function wholeNumber(value, name, { min = 0, max = Number.MAX_SAFE_INTEGER } = {}) {
  if (value === undefined) return undefined;
  const text = String(value);
  if (!/^\d+$/.test(text)) throw invalid(`${name} must be a whole number.`, name);
  const number = Number(text);
  if (number < min || number > max) throw invalid(`${name} must be between ${min} and ${max}.`, name);
  return number;
}

// A page of messages: the newest, those before a sequence number or those after one, ascending.
export function messagePage(ctx, conversation, query) {
  const limit = wholeNumber(query.limit, 'limit', { min: 1, max: 100 }) ?? 50;
  const before = wholeNumber(query.before, 'before');
  const after = wholeNumber(query.after, 'after');
  if (before !== undefined && after !== undefined) throw invalid('Give before or after, not both.', 'before');
  const all = messagesOf(ctx, conversation.id);
  let page;
  let hasMore;
  if (after !== undefined) {
    const newer = all.filter((m) => m.seq > after);
    page = newer.slice(0, limit);
    hasMore = newer.length > page.length;
  } else {
    const older = before === undefined ? all : all.filter((m) => m.seq < before);
    page = older.slice(Math.max(0, older.length - limit));
    hasMore = older.length > page.length;
  }
  const cursor = after !== undefined ? page.at(-1)?.seq : page[0]?.seq;
  return {
    data: page.map((m) => messageRecord(ctx, m)),
    meta: { hasMore, nextCursor: hasMore && cursor !== undefined ? String(cursor) : null, lastSeq: conversation.lastSeq },
  };
}

// ---- Sending and changing ----------------------------------------------------------------------

export function textList(value, name) {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.some((v) => typeof v !== 'string')) throw invalid(`${name} must be a list of texts.`, name);
  return value;
}

function preview(message) {
  if (message.body) return message.body.slice(0, 140);
  return message.attachmentIds.length ? 'Sent an attachment' : '';
}

export function sendMessage(ctx, user, organizationId, conversationId, input) {
  const conversation = conversationFor(ctx, user, organizationId, conversationId);
  const body = typeof input?.body === 'string' ? input.body.trim() : undefined;
  if (body === undefined) throw invalid('body is required.', 'body');
  if (characters(body) > BODY_LIMIT) throw invalid(`Messages can be at most ${BODY_LIMIT} characters.`, 'body');
  const attachmentIds = textList(input.attachmentIds, 'attachmentIds');
  if (body === '' && attachmentIds.length === 0) throw invalid('Write a message or attach a file.', 'body');
  const clientMessageId = input.clientMessageId ?? null;
  if (clientMessageId !== null && (typeof clientMessageId !== 'string' || clientMessageId.length > 64))
    throw invalid('clientMessageId must be a short text.', 'clientMessageId');

  const messages = messagesOf(ctx, conversation.id);
  // A message sent again with the same client message id is the one already stored.
  if (clientMessageId) {
    const earlier = messages.find((m) => m.senderId === user.id && m.clientMessageId === clientMessageId);
    if (earlier) return messageRecord(ctx, earlier);
  }
  const chat = chatOf(ctx);
  for (const id of attachmentIds) {
    const attachment = chat.attachments.get(id);
    if (!attachment || attachment.ownerId !== user.id || attachment.messageId)
      throw invalid('An attachment is unknown or already sent.', 'attachmentIds');
  }
  const replyTo = input.replyToMessageId ?? null;
  if (replyTo !== null && (typeof replyTo !== 'string' || !messages.some((m) => m.id === replyTo)))
    throw invalid('The message replied to is not in this conversation.', 'replyToMessageId');
  const mentions = [...new Set(textList(input.mentions, 'mentions'))].filter((id) => memberOf(conversation, id));

  const message = newMessage(conversation, user.id, body, {
    clientMessageId, replyToMessageId: replyTo, attachmentIds, mentions, mentionsEveryone: EVERYONE.test(body),
  });
  for (const id of attachmentIds) chat.attachments.get(id).messageId = message.id;
  const record = publish(ctx, conversation, message);
  for (const id of mentions) if (id !== user.id) notify(ctx, id, organizationId, message, user, 'mention');
  // In a direct conversation the other person hears of every message that did not mention them.
  if (conversation.kind === 'direct') {
    for (const member of conversation.members) {
      if (member.userId !== user.id && !mentions.includes(member.userId))
        notify(ctx, member.userId, organizationId, message, user, 'message');
    }
  }
  return record;
}

function newMessage(conversation, senderId, body, fields = {}) {
  return {
    id: newId('msg'),
    conversationId: conversation.id,
    seq: conversation.lastSeq + 1,
    senderId,
    body,
    clientMessageId: null,
    replyToMessageId: null,
    editedAt: null,
    deleted: false,
    reactions: [],
    attachmentIds: [],
    system: null,
    mentions: [],
    mentionsEveryone: false,
    createdAt: new Date().toISOString(),
    ...fields,
  };
}

// Stores the message as the conversation's newest, sends it to the conversation's room and its
// activity to every member.
function publish(ctx, conversation, message) {
  messagesOf(ctx, conversation.id).push(message);
  conversation.lastSeq = message.seq;
  conversation.lastMessageAt = message.createdAt;
  conversation.lastMessagePreview = preview(message);
  // The sender has read what they wrote.
  const member = memberOf(conversation, message.senderId);
  if (member) {
    member.lastReadSeq = message.seq;
    member.readAt = message.createdAt;
  }

  const record = messageRecord(ctx, message);
  emitToConversation(ctx, conversation.id, 'message:new', record);
  const activity = {
    conversationId: conversation.id, seq: message.seq, senderId: message.senderId,
    preview: conversation.lastMessagePreview, at: message.createdAt,
  };
  for (const m of conversation.members) emitToUser(ctx, conversation.organizationId, m.userId, 'conversation:activity', activity);
  return record;
}

// A note of what `actorId` did ("created", "joined", "left", "added", "removed", "renamed",
// "topic"), told like a message to the room and to the members of that moment.
export function postSystemNote(ctx, conversation, actorId, action, userIds, body) {
  return publish(ctx, conversation, newMessage(conversation, actorId, body, { system: { action, userIds: [...userIds] } }));
}

function notify(ctx, userId, organizationId, message, author, type) {
  const title = type === 'mention' ? `${author.name} mentioned you` : `${author.name} sent you a message`;
  chatOf(ctx).notifications.push({
    id: newId('ntf'), userId, organizationId, type, title,
    body: message.body.slice(0, 140), link: `/messages/${message.conversationId}/${message.id}`, readAt: null, createdAt: message.createdAt,
  });
  emitToUser(ctx, organizationId, userId, 'notification:new');
}

// The message with its conversation, for a member of that conversation.
function messageFor(ctx, user, organizationId, messageId) {
  if (typeof messageId !== 'string' || messageId === '') throw invalid('messageId is required.', 'messageId');
  for (const conversation of ctx.state.conversations ?? []) {
    if (conversation.organizationId !== organizationId) continue;
    const message = messagesOf(ctx, conversation.id).find((m) => m.id === messageId);
    if (!message) continue;
    if (!memberOf(conversation, user.id)) throw forbidden('You are not a member of this conversation.');
    return { conversation, message };
  }
  throw notFound('The message');
}

function changed(ctx, message) {
  const record = messageRecord(ctx, message);
  emitToConversation(ctx, message.conversationId, 'message:updated', record);
  return record;
}

export function editMessage(ctx, user, organizationId, messageId, input) {
  const { message } = messageFor(ctx, user, organizationId, messageId);
  if (message.senderId !== user.id || message.system) throw forbidden('Only the sender can edit a message.');
  if (message.deleted) throw invalid('A deleted message cannot be edited.', 'messageId');
  const body = typeof input?.body === 'string' ? input.body.trim() : '';
  if (body === '') throw invalid('body is required.', 'body');
  if (characters(body) > BODY_LIMIT) throw invalid(`Messages can be at most ${BODY_LIMIT} characters.`, 'body');
  message.body = body;
  message.mentionsEveryone = EVERYONE.test(body);
  message.editedAt = new Date().toISOString();
  return changed(ctx, message);
}

export function deleteMessage(ctx, user, organizationId, messageId) {
  const { conversation, message } = messageFor(ctx, user, organizationId, messageId);
  const moderator = memberOf(conversation, user.id)?.role === 'owner';
  if (message.senderId !== user.id && !moderator) throw forbidden('You can delete only your own messages.');
  if (!message.deleted) {
    message.deleted = true;
    message.body = '';
    message.reactions = [];
  }
  return changed(ctx, message);
}

export function toggleReaction(ctx, user, organizationId, messageId, input) {
  const { message } = messageFor(ctx, user, organizationId, messageId);
  const emoji = input?.emoji;
  if (typeof emoji !== 'string' || emoji === '' || emoji.length > 32) throw invalid('emoji is required.', 'emoji');
  if (message.deleted) throw invalid('A deleted message takes no reactions.', 'messageId');
  let reaction = message.reactions.find((r) => r.emoji === emoji);
  if (!reaction) {
    reaction = { emoji, userIds: [] };
    message.reactions.push(reaction);
  }
  if (reaction.userIds.includes(user.id)) reaction.userIds = reaction.userIds.filter((id) => id !== user.id);
  else reaction.userIds.push(user.id);
  message.reactions = message.reactions.filter((r) => r.userIds.length > 0);
  return changed(ctx, message);
}

// ---- Read positions ----------------------------------------------------------------------------

export function markRead(ctx, user, organizationId, conversationId, seq) {
  const conversation = conversationFor(ctx, user, organizationId, conversationId);
  if (!Number.isSafeInteger(seq) || seq < 0) throw invalid('seq must be a whole number.', 'seq');
  const member = memberOf(conversation, user.id);
  const target = Math.min(seq, conversation.lastSeq);
  if (target > member.lastReadSeq) {
    member.lastReadSeq = target;
    member.readAt = new Date().toISOString();
    emitToUser(ctx, conversation.organizationId, user.id, 'read:updated',
      { conversationId: conversation.id, lastReadSeq: member.lastReadSeq });
    const cursor = readCursor(conversation, member);
    for (const other of conversation.members)
      if (other.userId !== user.id) emitToUser(ctx, conversation.organizationId, other.userId, 'conversation:read', cursor);
  }
  return { conversationId: conversation.id, lastReadSeq: member.lastReadSeq };
}

// ---- Presence and own status -------------------------------------------------------------------

function statusKey(organizationId, userId) {
  return `${organizationId}:${userId}`;
}

// What others see: the chosen state, or with "auto" online while a connection is active, away
// while all of them are idle, offline without one.
export function presenceOf(ctx, organizationId, userId) {
  const chat = chatOf(ctx);
  const choice = chat.statuses.get(statusKey(organizationId, userId)) ?? 'auto';
  if (choice !== 'auto') return choice;
  const sockets = [...chat.sockets.values()].filter((s) => s.userId === userId && s.organizationId === organizationId);
  if (sockets.length === 0) return 'offline';
  return sockets.some((s) => !s.idle) ? 'online' : 'away';
}

export function myStatus(ctx, user, organizationId) {
  return {
    choice: chatOf(ctx).statuses.get(statusKey(organizationId, user.id)) ?? 'auto',
    state: presenceOf(ctx, organizationId, user.id),
  };
}

// Runs `change` and tells the organization when the user's presence moved; the connection whose
// own change it was (`exceptSocketId`) is not told.
export function withPresence(ctx, organizationId, userId, change, exceptSocketId = null) {
  const before = presenceOf(ctx, organizationId, userId);
  const result = change();
  const after = presenceOf(ctx, organizationId, userId);
  if (after !== before) {
    const rooms = ctx.state.users.filter((u) => membershipOf(u, organizationId)).map((u) => userRoom(organizationId, u.id));
    const target = exceptSocketId ? ctx.io.to(rooms).except(exceptSocketId) : ctx.io.to(rooms);
    target.emit('status:updated', { userId, state: after });
  }
  return result;
}

export function setStatus(ctx, user, organizationId, choice) {
  if (!STATUS_CHOICES.includes(choice)) throw invalid(`choice must be one of ${STATUS_CHOICES.join(', ')}.`, 'choice');
  withPresence(ctx, organizationId, user.id, () => chatOf(ctx).statuses.set(statusKey(organizationId, user.id), choice));
  return myStatus(ctx, user, organizationId);
}

// user id -> state text, for the asked people of the organization (at most 200).
export function presenceAnswer(ctx, organizationId, userIds) {
  const ids = textList(userIds, 'userIds').slice(0, 200);
  const answer = {};
  for (const id of ids) {
    const user = findUser(ctx, id);
    if (user && membershipOf(user, organizationId)) answer[id] = presenceOf(ctx, organizationId, id);
  }
  return answer;
}

// ---- Search ------------------------------------------------------------------------------------

export const SEARCH_LIMIT = 50;

// Messages of the user's conversations whose text holds `query`, newest first.
export function searchMessages(ctx, user, organizationId, query) {
  const q = typeof query === 'string' ? query.trim() : '';
  if ([...q].length < 2) throw invalid('Search for at least 2 characters.', 'q');
  if (q.length > 200) throw invalid('Searches can be at most 200 characters.', 'q');
  const needle = q.toLowerCase();
  const hits = [];
  for (const conversation of ctx.state.conversations ?? []) {
    if (conversation.organizationId !== organizationId || !memberOf(conversation, user.id)) continue;
    for (const message of messagesOf(ctx, conversation.id))
      if (!message.deleted && !message.system && message.body.toLowerCase().includes(needle)) hits.push(message);
  }
  return hits
    .sort((a, b) => b.createdAt.localeCompare(a.createdAt) || b.seq - a.seq)
    .slice(0, SEARCH_LIMIT)
    .map((m) => messageRecord(ctx, m));
}

// ---- Directory, notifications, attachments -----------------------------------------------------

export function directory(ctx, user, organizationId, query) {
  const q = typeof query === 'string' ? query.trim().toLowerCase() : '';
  return ctx.state.users
    .filter((u) => u.id !== user.id && membershipOf(u, organizationId))
    .filter((u) => q === '' || u.name.toLowerCase().includes(q) || u.email.toLowerCase().includes(q))
    .sort((a, b) => a.name.localeCompare(b.name))
    .slice(0, 50)
    .map((u) => ({ userId: u.id, name: u.name, kind: membershipOf(u, organizationId).kind }));
}

export function unreadNotifications(ctx, user, organizationId) {
  return chatOf(ctx).notifications
    .filter((n) => n.userId === user.id && n.organizationId === organizationId && !n.readAt).length;
}

const notificationRecord = ({ id, type, title, body, link, readAt, createdAt }) =>
  ({ id, type, title, body, link: link ?? null, readAt: readAt ?? null, createdAt });

// Newest first; a cursor names the last notification of the page before, so a page begins after it
// even when that one has since been read and left the unread list.
const newestFirst = (a, b) => b.createdAt.localeCompare(a.createdAt) || b.id.localeCompare(a.id);

function notificationsOf(ctx, user, organizationId) {
  return chatOf(ctx).notifications.filter((n) => n.userId === user.id && n.organizationId === organizationId);
}

export function notificationPage(ctx, user, organizationId, query) {
  const limit = wholeNumber(query.limit, 'limit', { min: 1, max: 100 }) ?? 20;
  if (query.unread !== undefined && query.unread !== 'true' && query.unread !== 'false')
    throw invalid('unread must be true or false.', 'unread');
  let list = notificationsOf(ctx, user, organizationId).sort(newestFirst);
  if (query.unread === 'true') list = list.filter((n) => !n.readAt);
  if (query.cursor !== undefined) {
    let mark;
    try {
      mark = JSON.parse(Buffer.from(String(query.cursor), 'base64url').toString('utf8'));
    } catch {
      mark = null;
    }
    if (!mark || typeof mark.createdAt !== 'string' || typeof mark.id !== 'string') throw invalid('The cursor is not valid.', 'cursor');
    list = list.filter((n) => newestFirst(mark, n) < 0);
  }
  const page = list.slice(0, limit);
  const hasMore = list.length > page.length;
  const last = page.at(-1);
  const nextCursor = hasMore
    ? Buffer.from(JSON.stringify({ createdAt: last.createdAt, id: last.id })).toString('base64url') : null;
  return { data: page.map(notificationRecord), meta: { hasMore, nextCursor } };
}

// Another user's notification is not found, as an unknown one.
export function readNotification(ctx, user, organizationId, id) {
  const notification = notificationsOf(ctx, user, organizationId).find((n) => n.id === id);
  if (!notification) throw notFound('The notification');
  notification.readAt ??= new Date().toISOString();
  return notificationRecord(notification);
}

export function readAllNotifications(ctx, user, organizationId) {
  const at = new Date().toISOString();
  let count = 0;
  for (const notification of notificationsOf(ctx, user, organizationId)) {
    if (notification.readAt) continue;
    notification.readAt = at;
    count += 1;
  }
  return { count };
}

export const ATTACHMENT_LIMIT = 25 * 1024 * 1024;
const FILE_NAME_LIMIT = 255;
export const attachmentTooLarge = () => new ChatError(413, 'PAYLOAD_TOO_LARGE', 'Files can be up to 25 MB.');

// A file for a message not yet sent, kept with its bytes until it is sent or removed.
export function uploadAttachment(ctx, user, organizationId, conversationId, { name, contentType, bytes }) {
  const conversation = conversationFor(ctx, user, organizationId, conversationId);
  // One path segment without control characters, as whoever downloads it will store it.
  const fileName = typeof name === 'string' ? name.replace(/[\u0000-\u001f\u007f]/g, '').replace(/[/\\]/g, '-') : '';
  if (fileName === '' || fileName === '.' || fileName === '..') throw invalid('name is required.', 'name');
  if (characters(fileName) > FILE_NAME_LIMIT)
    throw invalid(`File names can be at most ${FILE_NAME_LIMIT} characters.`, 'name');
  const data = Buffer.isBuffer(bytes) ? bytes : Buffer.alloc(0);
  if (data.length > ATTACHMENT_LIMIT) throw attachmentTooLarge();
  const type = typeof contentType === 'string' ? contentType.split(';')[0].trim().toLowerCase() : '';
  const attachment = {
    id: newId('att'),
    conversationId: conversation.id,
    ownerId: user.id,
    messageId: null,
    fileName,
    contentType: /^[\w.+-]+\/[\w.+-]+$/.test(type) ? type : 'application/octet-stream',
    size: data.length,
    bytes: Buffer.from(data),
    createdAt: new Date().toISOString(),
  };
  chatOf(ctx).attachments.set(attachment.id, attachment);
  const { id, contentType: sentType, size } = attachment;
  return { id, fileName, contentType: sentType, size };
}

export function deleteAttachment(ctx, user, attachmentId) {
  const attachment = chatOf(ctx).attachments.get(attachmentId);
  if (!attachment || attachment.ownerId !== user.id) throw notFound('The attachment');
  if (attachment.messageId) throw invalid('A sent attachment cannot be removed.', 'id');
  chatOf(ctx).attachments.delete(attachmentId);
  return null;
}

// The stored file of an attachment, for those who may read it: the members of the conversation
// whose message carries it, or, before it is sent, the one who uploaded it. The bytes go with
// the content type given at upload.
export function attachmentFile(ctx, user, organizationId, attachmentId) {
  const attachment = chatOf(ctx).attachments.get(attachmentId);
  if (!attachment || !attachment.bytes) throw notFound('The attachment');
  if (!attachment.messageId) {
    if (attachment.ownerId !== user.id) throw notFound('The attachment');
    return attachment;
  }
  for (const conversation of ctx.state.conversations ?? []) {
    const message = messagesOf(ctx, conversation.id).find((m) => m.id === attachment.messageId);
    if (!message) continue;
    if (conversation.organizationId !== organizationId || message.deleted) break;
    if (!memberOf(conversation, user.id)) throw forbidden('You are not a member of this conversation.');
    return attachment;
  }
  throw notFound('The attachment');
}

// ---- Realtime rooms ----------------------------------------------------------------------------

export function joinRoom(ctx, socket, user, organizationId, conversationId) {
  const conversation = conversationFor(ctx, user, organizationId, conversationId);
  socket.join(conversationRoom(conversation.id));
}

export function leaveRoom(socket, conversationId) {
  if (typeof conversationId === 'string') socket.leave(conversationRoom(conversationId));
}
