// Making and changing conversations: direct chats, groups and channels, joining and leaving,
// names, topics, photos and members. What changes is told to the members as a system note (a
// message with `system`), which reaches them as "message:new" and "conversation:activity".
import { findUser, isStaff, membershipOf } from './auth.js';
import {
  ChatError, conversationFor, conversationRecord, forbidden, invalid, memberOf, messagesOf, newId, notFound, postSystemNote,
  textList,
} from './chat.js';
import { conversationRoom, leaveConversation } from './realtime.js';
import { conversationDeleted, leftConversation } from './calls.js';

export const NAME_LIMIT = 80;
export const TOPIC_LIMIT = 250;
export const MEMBERS_AT_ONCE = 100;
export const PHOTO_LIMIT = 5 * 1024 * 1024;

// The formats a photo may have, told apart by their first bytes.
const PHOTO_TYPES = {
  'image/png': (b) => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  'image/jpeg': (b) => b.length > 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  'image/gif': (b) => ['GIF87a', 'GIF89a'].includes(b.subarray(0, 6).toString('latin1')),
  'image/webp': (b) => b.subarray(0, 4).toString('latin1') === 'RIFF' && b.subarray(8, 12).toString('latin1') === 'WEBP',
};
const PHOTO_CONTENT_TYPES = Object.keys(PHOTO_TYPES);

const full = (ctx, conversation, user) => conversationRecord(ctx, conversation, user, { full: true });
const nameOf = (ctx, userId) => findUser(ctx, userId)?.name ?? 'Former member';
const noun = (conversation) => (conversation.kind === 'channel' ? 'channel' : 'group');

function names(ctx, userIds) {
  const list = userIds.map((id) => nameOf(ctx, id));
  return list.length > 1 ? `${list.slice(0, -1).join(', ')} and ${list.at(-1)}` : list.join('');
}

function requireStaff(user, organizationId) {
  if (!isStaff(user, organizationId)) throw forbidden('Only staff can use channels.');
}

function requireAdmin(conversation, user) {
  if (memberOf(conversation, user.id)?.role !== 'owner') throw forbidden('Only admins can change this conversation.');
}

function notDirect(conversation, message) {
  if (conversation.kind === 'direct') throw invalid(message);
}

function isChannelName(a, b) {
  return a.toLowerCase() === b.toLowerCase();
}

// A trimmed name within the limits, for a group or a channel of the organization (unique there).
function validName(ctx, value, kind, organizationId, exceptId = null) {
  const label = kind === 'channel' ? 'Channel' : 'Group';
  if (value !== undefined && typeof value !== 'string') throw invalid(`${label} names must be text.`, 'name');
  const name = (value ?? '').trim();
  if (name === '') throw invalid(`${label} names can't be empty.`, 'name');
  if ([...name].length > NAME_LIMIT) throw invalid(`${label} names can be at most ${NAME_LIMIT} characters.`, 'name');
  if (kind === 'channel' && ctx.state.conversations.some((c) => c.organizationId === organizationId
    && c.kind === 'channel' && c.id !== exceptId && isChannelName(c.name, name)))
    throw invalid('A channel with this name already exists.', 'name');
  return name;
}

function validTopic(value) {
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw invalid('The topic must be text.', 'topic');
  const topic = value.trim();
  if ([...topic].length > TOPIC_LIMIT) throw invalid(`Topics can be at most ${TOPIC_LIMIT} characters.`, 'topic');
  return topic;
}

// The distinct people of `value` (a list of user ids) other than `user`, each a member of the
// organization, and staff when `staffOnly`.
function people(ctx, user, organizationId, value, field, { staffOnly = false } = {}) {
  const ids = [...new Set(textList(value, field))].filter((id) => id !== user.id);
  if (ids.length > MEMBERS_AT_ONCE) throw invalid(`Add at most ${MEMBERS_AT_ONCE} people at a time.`, field);
  for (const id of ids) {
    const person = findUser(ctx, id);
    if (!person || !membershipOf(person, organizationId)) throw invalid('Some of these people were not found.', field);
    if (staffOnly && !isStaff(person, organizationId)) throw invalid('Only staff can be members of a channel.', field);
  }
  return ids;
}

function member(userId, role, conversation) {
  return { userId, role, lastReadSeq: conversation.lastSeq, readAt: null };
}

function create(ctx, user, organizationId, kind, fields, memberIds) {
  const conversation = {
    id: newId(kind === 'direct' ? 'dm' : kind === 'group' ? 'grp' : 'ch'),
    organizationId,
    kind,
    name: fields.name ?? '',
    topic: fields.topic ?? '',
    visibility: kind === 'channel' ? fields.visibility : null,
    avatarUrl: null,
    createdBy: user.id,
    members: [],
    lastSeq: 0,
    lastMessageAt: null,
    lastMessagePreview: null,
  };
  const ownRole = kind === 'direct' ? 'member' : 'owner';
  conversation.members = [member(user.id, ownRole, conversation), ...memberIds.map((id) => member(id, 'member', conversation))];
  ctx.state.conversations.push(conversation);
  messagesOf(ctx, conversation.id);
  return conversation;
}

// ---- Starting ----------------------------------------------------------------------------------

// The meeting chat of a scheduled call: a group of the organizer and the attendees, named after
// the event (cut to the name limit).
export function createMeetingConversation(ctx, user, organizationId, title, memberIds) {
  return create(ctx, user, organizationId, 'group', { name: [...title].slice(0, NAME_LIMIT).join('').trim() }, memberIds);
}

// The direct conversation with one person of the organization, the existing one when there is one.
export function startDirect(ctx, user, organizationId, input) {
  const userId = input?.userId;
  if (typeof userId !== 'string' || userId === '') throw invalid('Choose a person.', 'userId');
  if (userId === user.id) throw invalid("You can't start a direct conversation with yourself.", 'userId');
  const other = findUser(ctx, userId);
  if (!other || !membershipOf(other, organizationId)) throw notFound('The person');
  const existing = ctx.state.conversations.find((c) => c.organizationId === organizationId && c.kind === 'direct'
    && c.members.length === 2 && memberOf(c, user.id) && memberOf(c, userId));
  return full(ctx, existing ?? create(ctx, user, organizationId, 'direct', {}, [userId]), user);
}

export function createGroup(ctx, user, organizationId, input) {
  const name = validName(ctx, input?.name, 'group', organizationId);
  const memberIds = people(ctx, user, organizationId, input?.memberIds, 'memberIds');
  if (memberIds.length === 0) throw invalid('Add at least one person.', 'memberIds');
  const conversation = create(ctx, user, organizationId, 'group', { name }, memberIds);
  postSystemNote(ctx, conversation, user.id, 'created', [user.id, ...memberIds], `${user.name} created the group.`);
  return full(ctx, conversation, user);
}

export function createChannel(ctx, user, organizationId, input) {
  requireStaff(user, organizationId);
  const name = validName(ctx, input?.name, 'channel', organizationId);
  const topic = validTopic(input?.topic);
  const visibility = input?.visibility ?? 'public';
  if (!['public', 'private'].includes(visibility)) throw invalid('Choose public or private.', 'visibility');
  const memberIds = people(ctx, user, organizationId, input?.memberIds, 'memberIds', { staffOnly: true });
  const conversation = create(ctx, user, organizationId, 'channel', { name, topic, visibility }, memberIds);
  postSystemNote(ctx, conversation, user.id, 'created', [user.id, ...memberIds], `${user.name} created the channel.`);
  return full(ctx, conversation, user);
}

// ---- Channels ----------------------------------------------------------------------------------

// The organization's public channels and the private ones the user belongs to, by name.
export function listChannels(ctx, user, organizationId) {
  requireStaff(user, organizationId);
  return ctx.state.conversations
    .filter((c) => c.organizationId === organizationId && c.kind === 'channel'
      && (c.visibility !== 'private' || memberOf(c, user.id)))
    .sort((a, b) => a.name.localeCompare(b.name))
    .map((c) => conversationRecord(ctx, c, user));
}

// Joins a public channel; a private one is answered as if it did not exist.
export function joinChannel(ctx, user, organizationId, id) {
  requireStaff(user, organizationId);
  const channel = ctx.state.conversations.find((c) => c.id === id && c.organizationId === organizationId
    && c.kind === 'channel' && (c.visibility !== 'private' || memberOf(c, user.id)));
  if (!channel) throw notFound('The channel');
  if (!memberOf(channel, user.id)) {
    channel.members.push(member(user.id, 'member', channel));
    postSystemNote(ctx, channel, user.id, 'joined', [user.id], `${user.name} joined.`);
  }
  return full(ctx, channel, user);
}

// ---- Changing ----------------------------------------------------------------------------------

// {name, topic?}: a new name for a group or channel, and for a channel its topic.
export function updateConversation(ctx, user, organizationId, id, input) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  notDirect(conversation, "Direct conversations can't be renamed.");
  requireAdmin(conversation, user);
  const name = validName(ctx, input?.name, conversation.kind, organizationId, conversation.id);
  if (input?.topic !== undefined && conversation.kind !== 'channel') throw invalid('Only channels have a topic.', 'topic');
  const topic = input?.topic === undefined ? conversation.topic : validTopic(input.topic);
  if (name !== conversation.name) {
    conversation.name = name;
    postSystemNote(ctx, conversation, user.id, 'renamed', [],
      `${user.name} renamed the ${noun(conversation)} to “${name}”.`);
  }
  if (topic !== conversation.topic) {
    conversation.topic = topic;
    postSystemNote(ctx, conversation, user.id, 'topic', [],
      topic === '' ? `${user.name} cleared the topic.` : `${user.name} changed the topic to “${topic}”.`);
  }
  return full(ctx, conversation, user);
}

// The sniffed format of a photo the client calls `contentType`, or a refusal.
function photoType(contentType, bytes) {
  const declared = String(contentType ?? '').split(';')[0].trim().toLowerCase();
  if (!PHOTO_CONTENT_TYPES.includes(declared)) throw invalid('Photos must be PNG, JPEG, WebP or GIF images.');
  const actual = PHOTO_CONTENT_TYPES.find((type) => PHOTO_TYPES[type](bytes));
  if (!actual) throw invalid('This file is not a PNG, JPEG, WebP or GIF image.');
  return actual;
}

export function setPhoto(ctx, user, organizationId, id, contentType, bytes) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  notDirect(conversation, 'Direct conversations have no photo of their own.');
  requireAdmin(conversation, user);
  if (!Buffer.isBuffer(bytes) || bytes.length === 0) throw invalid('Send the photo as the request body.');
  if (bytes.length > PHOTO_LIMIT) throw tooLarge();
  const type = photoType(contentType, bytes);
  const chat = ctx.state.chat;
  chat.photoVersion = (chat.photoVersion ?? 0) + 1;
  chat.photos.set(conversation.id, { bytes: Buffer.from(bytes), contentType: type });
  // A new address for every upload, so that caches keyed by it fetch the new picture.
  conversation.avatarUrl = `/api/v1/messaging/conversations/${encodeURIComponent(conversation.id)}/photo?v=${chat.photoVersion}`;
  return full(ctx, conversation, user);
}

export function removePhoto(ctx, user, organizationId, id) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  notDirect(conversation, 'Direct conversations have no photo of their own.');
  requireAdmin(conversation, user);
  ctx.state.chat.photos.delete(conversation.id);
  conversation.avatarUrl = null;
  return full(ctx, conversation, user);
}

// {bytes, contentType} of the conversation's photo, for its members.
export function photoOf(ctx, user, organizationId, id) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  const photo = ctx.state.chat.photos.get(conversation.id);
  if (!photo) throw notFound('The photo');
  return photo;
}

export function tooLarge() {
  return new ChatError(413, 'PAYLOAD_TOO_LARGE', 'Photos can be up to 5 MB.');
}

// ---- Members -----------------------------------------------------------------------------------

export function addMembers(ctx, user, organizationId, id, input) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  notDirect(conversation, "People can't be added to a direct conversation.");
  requireAdmin(conversation, user);
  const ids = people(ctx, user, organizationId, input?.userIds, 'userIds', { staffOnly: conversation.kind === 'channel' })
    .filter((userId) => !memberOf(conversation, userId));
  if (ids.length > 0) {
    for (const userId of ids) conversation.members.push(member(userId, 'member', conversation));
    postSystemNote(ctx, conversation, user.id, 'added', ids, `${user.name} added ${names(ctx, ids)}.`);
  }
  return full(ctx, conversation, user);
}

export function setMemberRole(ctx, user, organizationId, id, userId, input) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  notDirect(conversation, 'Direct conversations have no admins.');
  requireAdmin(conversation, user);
  const role = input?.role;
  if (!['owner', 'member'].includes(role)) throw invalid('The role is "owner" or "member".', 'role');
  const target = memberOf(conversation, userId);
  if (!target) throw notFound('The member');
  if (role === 'member' && target.role === 'owner' && owners(conversation).length === 1)
    throw invalid('A conversation needs at least one admin.', 'role');
  target.role = role;
  return full(ctx, conversation, user);
}

const owners = (conversation) => conversation.members.filter((m) => m.role === 'owner');

// Takes the person out: the conversation's room no longer reaches their connections, the others
// hear of it, and a group or channel never stays without an admin while it has members. One
// nobody can reach any more (no members, and not a public channel) is deleted.
function takeOut(ctx, conversation, actor, userId) {
  leaveConversation(ctx, userId, conversation.id);
  conversation.members = conversation.members.filter((m) => m.userId !== userId);
  leftConversation(ctx, conversation.id, userId);
  if (conversation.members.length === 0 && !(conversation.kind === 'channel' && conversation.visibility !== 'private')) {
    drop(ctx, conversation);
    return;
  }
  if (conversation.members.length > 0 && owners(conversation).length === 0) conversation.members[0].role = 'owner';
  if (actor.id === userId) postSystemNote(ctx, conversation, userId, 'left', [userId], `${actor.name} left.`);
  else postSystemNote(ctx, conversation, actor.id, 'removed', [userId], `${actor.name} removed ${nameOf(ctx, userId)}.`);
}

export function removeMember(ctx, user, organizationId, id, userId) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  notDirect(conversation, "People can't be removed from a direct conversation.");
  requireAdmin(conversation, user);
  if (!memberOf(conversation, userId)) throw notFound('The member');
  takeOut(ctx, conversation, user, userId);
  return userId === user.id ? null : full(ctx, conversation, user);
}

export function leave(ctx, user, organizationId, id) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  notDirect(conversation, "You can't leave a direct conversation.");
  takeOut(ctx, conversation, user, user.id);
  return null;
}

// ---- Deleting ----------------------------------------------------------------------------------

function drop(ctx, conversation) {
  conversationDeleted(ctx, conversation.id);
  const room = conversationRoom(conversation.id);
  ctx.io.in(room).socketsLeave(room);
  const { chat } = ctx.state;
  const messageIds = new Set(messagesOf(ctx, conversation.id).map((m) => m.id));
  for (const [attachmentId, attachment] of chat.attachments)
    if (messageIds.has(attachment.messageId)) chat.attachments.delete(attachmentId);
  chat.messages.delete(conversation.id);
  chat.photos.delete(conversation.id);
  const conversations = ctx.state.conversations;
  conversations.splice(conversations.indexOf(conversation), 1);
}

export function deleteConversation(ctx, user, organizationId, id) {
  const conversation = conversationFor(ctx, user, organizationId, id);
  requireAdmin(conversation, user);
  drop(ctx, conversation);
  return null;
}
