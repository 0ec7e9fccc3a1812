// The text documents of the stand-in server, in memory on the server state, by organization.
// routes/writer.js serves them over REST.
//
// Access to a document: its owner, and the staff it is shared with, with "view", "comment" or
// "edit", ranked view < comment < edit < owner. Readers read the text, its comments and its
// versions; commenters also add, resolve and reopen comments; editors also save, upload images
// and restore versions; only the owner shares, switches the public link or deletes.
//
// A save sends the whole document with the version it was made from. A stale version is a
// conflict (409); a body over 1,000,000 bytes is refused (413) before it is read. Every save keeps
// the saved text in the history, except that saves by one person within ten minutes replace that
// person's latest entry; the newest 50 entries are kept.
import { randomBytes } from 'node:crypto';
import { findUser, isStaff, membershipOf, permissionsFor } from './auth.js';
import { ChatError, characters, forbidden, newId, notFound } from './chat.js';
import { accessOf, IMAGE_TYPES, nowText, person, refuse, token } from './office.js';

export const BODY_LIMIT = 1_000_000;
export const IMAGE_LIMIT = 10 * 1024 * 1024;
export const TITLE_LIMIT = 160;
export const COMMENT_LIMIT = 2000;
export const VERSION_LIMIT = 50;
export const MERGE_WINDOW_MS = 10 * 60 * 1000;
const ALT_LIMIT = 300;
const BLOCK_ID_LIMIT = 64;
const SHARE_LIMIT = 100;
const ROLES = ['view', 'comment', 'edit'];
export const RANKS = { view: 1, comment: 2, edit: 3, owner: 4 };

// Image ids go into request paths: letters, digits, "-" and "_" only.
export const SAFE_ID = /^[A-Za-z0-9_-]{1,64}$/;

export const publicPathOf = (token) => `/shared/writer/${token}`;

// ctx.state.writer = { documents: Map(id -> stored document) }.
// A stored document: {id, organizationId, ownerId, title, blocks, version, shares [{userId,
//  access}], publicToken (or null), createdAt, updatedAt, updatedById, comments [oldest first],
//  versions [newest first: {id, savedAt, savedById, title, blocks, since (ms: when the person's
//  run of saves began)}], images Map(id -> {contentType, bytes})}.
function store(ctx) {
  ctx.state.writer ??= { documents: new Map() };
  return ctx.state.writer;
}

export function assertWriter(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('office.use'))
    throw forbidden('You cannot use documents in this organization.');
}

export const newBlockId = () => randomBytes(9).toString('base64url');

// ---- Access ------------------------------------------------------------------------------------

const REFUSALS = {
  comment: 'You can read this document but not comment on it.',
  edit: 'You can comment on this document but not change it.',
  owner: 'Only the owner of this document can do this.',
};

// The document `id` when the user's access to it reaches `least`. A document the user cannot open
// is not found, whatever its id; one the user may open but not act on this way is forbidden.
export function documentFor(ctx, user, organizationId, id, least = 'view') {
  assertWriter(user, organizationId);
  const doc = typeof id === 'string' ? store(ctx).documents.get(id) : undefined;
  const access = doc && doc.organizationId === organizationId ? accessOf(doc, user.id) : null;
  if (!access) throw notFound('The document');
  if (RANKS[access] < RANKS[least]) {
    const message = least === 'edit' && access === 'view' ? 'You can read this document but not change it.' : REFUSALS[least];
    throw forbidden(message);
  }
  return doc;
}

// ---- What a reader sees ------------------------------------------------------------------------

function summaryView(ctx, doc, userId) {
  const view = { id: doc.id, title: doc.title, owner: person(ctx, doc.ownerId), access: accessOf(doc, userId), updatedAt: doc.updatedAt };
  if (doc.updatedById) view.updatedBy = person(ctx, doc.updatedById).name;
  return view;
}

// The public link is the owner's to see and hand out.
export function documentView(ctx, doc, userId) {
  const view = {
    ...summaryView(ctx, doc, userId),
    blocks: structuredClone(doc.blocks), version: doc.version,
    sharedWith: doc.shares.map((s) => ({ id: s.userId, name: person(ctx, s.userId).name, access: s.access })),
  };
  if (doc.publicToken && doc.ownerId === userId) view.publicPath = publicPathOf(doc.publicToken);
  return view;
}

export function plainTextOf(block) {
  if (Array.isArray(block.runs)) return block.runs.map((r) => r.text).join('');
  return block.type === 'code' && typeof block.text === 'string' ? block.text : '';
}

// Words: runs of letters or digits, with apostrophes and hyphens inside a word.
export function countWords(blocks) {
  let words = 0;
  for (const block of blocks) words += (plainTextOf(block).match(/[\p{L}\p{N}]+(?:['’-][\p{L}\p{N}]+)*/gu) ?? []).length;
  return words;
}

function versionSummary(ctx, version) {
  return {
    id: version.id, savedAt: version.savedAt, savedBy: person(ctx, version.savedById).name, title: version.title,
    words: countWords(version.blocks),
  };
}

function commentView(ctx, comment) {
  return {
    id: comment.id, blockId: comment.blockId, body: comment.body, author: person(ctx, comment.authorId),
    createdAt: comment.createdAt, resolved: comment.resolved,
    resolvedBy: comment.resolvedById ? person(ctx, comment.resolvedById).name : null, resolvedAt: comment.resolvedAt,
  };
}

// ---- Checking a document -----------------------------------------------------------------------

export function validTitle(value) {
  const title = typeof value === 'string' ? value.trim() : '';
  if (title === '') throw refuse('title', 'Add a title.');
  if (characters(title) > TITLE_LIMIT) throw refuse('title', `Titles can be at most ${TITLE_LIMIT} characters.`);
  return title;
}

const absent = (value) => value === undefined || value === null;

function optionalText(value, path) {
  if (absent(value)) return undefined;
  if (typeof value !== 'string') throw refuse(path, `${path} must be text.`);
  return value;
}

function checkRun(run, path) {
  if (!run || typeof run !== 'object' || Array.isArray(run)) throw refuse(path, 'A run is an object.');
  if (typeof run.text !== 'string') throw refuse(`${path}.text`, 'A run has a text.');
  const marks = absent(run.marks) ? [] : run.marks;
  if (!Array.isArray(marks) || marks.some((m) => typeof m !== 'string')) throw refuse(`${path}.marks`, 'marks is a list of texts.');
  const href = optionalText(run.href, `${path}.href`) ?? null;
  return { text: run.text, marks: [...marks], href };
}

// A block as it is stored: the known members only, in their order, those that are none left out.
function checkBlock(block, path, seen) {
  if (!block || typeof block !== 'object' || Array.isArray(block)) throw refuse(path, 'A block is an object.');
  if (typeof block.id !== 'string' || block.id === '' || block.id.length > BLOCK_ID_LIMIT)
    throw refuse(`${path}.id`, 'Every block has an id.');
  if (seen.has(block.id)) throw refuse(`${path}.id`, 'Block ids are unique within a document.');
  seen.add(block.id);
  if (typeof block.type !== 'string' || block.type === '') throw refuse(`${path}.type`, 'Every block has a type.');
  const stored = { id: block.id, type: block.type };
  if (!absent(block.level)) {
    if (!Number.isSafeInteger(block.level)) throw refuse(`${path}.level`, 'level is a whole number.');
    stored.level = block.level;
  }
  if (!absent(block.runs)) {
    if (!Array.isArray(block.runs)) throw refuse(`${path}.runs`, 'runs is a list.');
    stored.runs = block.runs.map((run, r) => checkRun(run, `${path}.runs.${r}`));
  }
  const text = optionalText(block.text, `${path}.text`);
  if (text !== undefined) stored.text = text;
  const imageId = optionalText(block.imageId, `${path}.imageId`);
  if (imageId !== undefined) {
    if (imageId !== '' && !SAFE_ID.test(imageId)) throw refuse(`${path}.imageId`, 'This is not an image id.');
    stored.imageId = imageId;
  }
  const alt = optionalText(block.alt, `${path}.alt`);
  if (alt !== undefined) {
    if (characters(alt) > ALT_LIMIT) throw refuse(`${path}.alt`, `Image descriptions can be at most ${ALT_LIMIT} characters.`);
    stored.alt = alt;
  }
  return stored;
}

export function checkBlocks(value) {
  if (!Array.isArray(value)) throw refuse('blocks', 'blocks is a list.');
  const seen = new Set();
  return value.map((block, b) => checkBlock(block, `blocks.${b}`, seen));
}

// ---- History -----------------------------------------------------------------------------------

// Keeps the document's text in the history as saved by `userId`. `merge`: a save by the person of
// the newest entry within the window since that entry's run began replaces it.
function remember(doc, userId, { merge }) {
  const now = Date.now();
  const newest = doc.versions[0];
  const entry = { savedAt: doc.updatedAt, savedById: userId, title: doc.title, blocks: structuredClone(doc.blocks) };
  if (merge && newest && newest.savedById === userId && now - newest.since < MERGE_WINDOW_MS) {
    Object.assign(newest, entry);
    return;
  }
  doc.versions.unshift({ id: newId('ver'), since: now, ...entry });
  doc.versions.length = Math.min(doc.versions.length, VERSION_LIMIT);
}

// ---- Documents ---------------------------------------------------------------------------------

export function newDocument({
  id = newId('doc'), organizationId, ownerId, title, blocks, shares = [], at = nowText(), updatedById = ownerId,
}) {
  return {
    id, organizationId, ownerId, title, blocks, version: 1, shares, publicToken: null, createdAt: at, updatedAt: at,
    updatedById, comments: [], versions: [], images: new Map(),
  };
}

export function addDocument(ctx, doc) {
  store(ctx).documents.set(doc.id, doc);
  return doc;
}

export function listDocuments(ctx, user, organizationId) {
  assertWriter(user, organizationId);
  return [...store(ctx).documents.values()]
    .filter((d) => d.organizationId === organizationId && accessOf(d, user.id))
    .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt) || a.title.localeCompare(b.title))
    .map((d) => summaryView(ctx, d, user.id));
}

// A new document holds one empty paragraph and no history yet.
export function createDocument(ctx, user, organizationId, input) {
  assertWriter(user, organizationId);
  const doc = newDocument({
    organizationId, ownerId: user.id, title: validTitle(input.title), blocks: [{ id: newBlockId(), type: 'paragraph', runs: [] }],
  });
  return documentView(ctx, addDocument(ctx, doc), user.id);
}

// The save body's bytes, already read within BODY_LIMIT: {version, title, blocks}.
export function saveDocument(ctx, user, doc, bytes) {
  let input;
  try {
    input = JSON.parse(bytes.toString('utf8'));
  } catch {
    throw new ChatError(400, 'BAD_REQUEST', 'Malformed JSON body.');
  }
  if (!input || typeof input !== 'object' || Array.isArray(input)) throw refuse('', 'The body is an object.');
  if (!Number.isSafeInteger(input.version)) throw refuse('version', 'version is a whole number.');
  const title = validTitle(input.title);
  const blocks = checkBlocks(input.blocks);
  if (input.version !== doc.version)
    throw new ChatError(409, 'CONFLICT', 'Someone else saved this document in the meantime. Load the newest version to go on.');
  Object.assign(doc, { title, blocks, version: doc.version + 1, updatedAt: nowText(), updatedById: user.id });
  remember(doc, user.id, { merge: true });
  return { version: doc.version, updatedAt: doc.updatedAt };
}

export function deleteDocument(ctx, doc) {
  return { deleted: store(ctx).documents.delete(doc.id) };
}

// ---- Comments ----------------------------------------------------------------------------------

export const listComments = (ctx, doc) => doc.comments.map((c) => commentView(ctx, c));

// {blockId, body}: a comment on a block the document holds now.
export function addComment(ctx, user, doc, input) {
  if (typeof input.blockId !== 'string' || !doc.blocks.some((b) => b.id === input.blockId))
    throw refuse('blockId', 'That part of the document is no longer there.');
  const body = typeof input.body === 'string' ? input.body.trim() : '';
  if (body === '') throw refuse('body', 'Write a comment first.');
  if (characters(body) > COMMENT_LIMIT) throw refuse('body', `Comments can be at most ${COMMENT_LIMIT.toLocaleString('en')} characters.`);
  const comment = {
    id: newId('cmt'), blockId: input.blockId, body, authorId: user.id, createdAt: nowText(), resolved: false,
    resolvedById: null, resolvedAt: null,
  };
  doc.comments.push(comment);
  return commentView(ctx, comment);
}

// {resolved}: resolves or reopens.
export function setResolved(ctx, user, doc, commentId, input) {
  const comment = doc.comments.find((c) => c.id === commentId);
  if (!comment) throw notFound('The comment');
  if (typeof input.resolved !== 'boolean') throw refuse('resolved', 'resolved is true or false.');
  if (input.resolved !== comment.resolved) {
    Object.assign(comment, input.resolved
      ? { resolved: true, resolvedById: user.id, resolvedAt: nowText() }
      : { resolved: false, resolvedById: null, resolvedAt: null });
  }
  return commentView(ctx, comment);
}

// ---- Versions ----------------------------------------------------------------------------------

export const listVersions = (ctx, doc) => doc.versions.map((v) => versionSummary(ctx, v));

function versionOf(doc, versionId) {
  const version = doc.versions.find((v) => v.id === versionId);
  if (!version) throw notFound('The version');
  return version;
}

export function readVersion(ctx, doc, versionId) {
  const version = versionOf(doc, versionId);
  return { ...versionSummary(ctx, version), blocks: structuredClone(version.blocks) };
}

// {version}: the version of the text the user has open. The text it replaces is the newest entry of
// the history already (every save keeps its text there); the restored text becomes an entry of its
// own, never merged into that one.
export function restoreVersion(ctx, user, doc, versionId, input) {
  const version = versionOf(doc, versionId);
  if (!Number.isSafeInteger(input.version)) throw refuse('version', 'version is a whole number.');
  if (input.version !== doc.version)
    throw new ChatError(409, 'CONFLICT', 'Someone else saved this document in the meantime. Load the newest version to go on.');
  Object.assign(doc, {
    title: version.title, blocks: structuredClone(version.blocks), version: doc.version + 1, updatedAt: nowText(), updatedById: user.id,
  });
  remember(doc, user.id, { merge: false });
  return documentView(ctx, doc, user.id);
}

// ---- Images ------------------------------------------------------------------------------------

// The declared type, checked before the bytes are read.
export function imageType(contentType) {
  const type = String(contentType ?? '').split(';')[0].trim().toLowerCase();
  if (!IMAGE_TYPES[type]) throw refuse('file', 'Upload a PNG, JPEG or WebP image.');
  return type;
}

export function addImage(doc, type, bytes) {
  if (!IMAGE_TYPES[type](bytes)) throw refuse('file', `This file is not a ${type.slice('image/'.length).toUpperCase()} image.`);
  const imageId = newId('img');
  doc.images.set(imageId, { contentType: type, bytes });
  return { id: imageId };
}

export function readImage(doc, imageId) {
  if (typeof imageId !== 'string' || !SAFE_ID.test(imageId)) throw refuse('imageId', 'This is not an image id.');
  const image = doc.images.get(imageId);
  if (!image) throw notFound('The image');
  return { name: `${imageId}.${image.contentType.slice('image/'.length)}`, ...image };
}

// ---- Sharing -----------------------------------------------------------------------------------

export function writerPeople(ctx, user, organizationId) {
  assertWriter(user, organizationId);
  return ctx.state.users
    .filter((u) => u.id !== user.id && isStaff(u, organizationId))
    .map((u) => ({ id: u.id, name: u.name }))
    .sort((a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
}

// {sharedWith: [{userId, access}]}: the complete new list.
export function setSharing(ctx, user, doc, input) {
  if (!Array.isArray(input.sharedWith)) throw refuse('sharedWith', 'sharedWith must be a list.');
  const byUser = new Map();
  input.sharedWith.forEach((share, i) => {
    if (!share || typeof share.userId !== 'string' || !ROLES.includes(share.access))
      throw refuse(`sharedWith.${i}`, 'Each entry has a userId and an access of "view", "comment" or "edit".');
    const colleague = findUser(ctx, share.userId);
    if (!colleague || !isStaff(colleague, doc.organizationId)) throw refuse(`sharedWith.${i}`, 'Only staff of your organization can be added.');
    if (share.userId !== doc.ownerId) byUser.set(share.userId, share.access);
  });
  if (byUser.size > SHARE_LIMIT) throw refuse('sharedWith', `Share with at most ${SHARE_LIMIT} people.`);
  doc.shares = [...byUser].map(([userId, access]) => ({ userId, access }));
  return documentView(ctx, doc, user.id);
}

// {enabled, regenerate}: off drops the public link; on keeps it, or makes a new one when there is
// none or a new one is asked for (the old one then stops working).
export function setPublicLink(ctx, user, doc, input) {
  if (typeof input.enabled !== 'boolean') throw refuse('enabled', 'enabled is true or false.');
  const regenerate = input.regenerate ?? false;
  if (typeof regenerate !== 'boolean') throw refuse('regenerate', 'regenerate is true or false.');
  if (!input.enabled) doc.publicToken = null;
  else if (!doc.publicToken || regenerate) doc.publicToken = token();
  return documentView(ctx, doc, user.id);
}

// The document behind a public link, for reading without signing in.
export function publicDocument(ctx, publicToken) {
  const doc = typeof publicToken === 'string' && publicToken !== ''
    ? [...store(ctx).documents.values()].find((d) => d.publicToken === publicToken) : undefined;
  if (!doc) throw notFound('The document');
  return doc;
}
