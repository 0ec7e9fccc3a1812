// The notebook of the stand-in server: notes and checklists in notebooks, with tags, colours,
// reminders, attachments, shares, public links, revisions, archive and trash, in memory on the
// server state, by organization. routes/notebook.js serves it over REST.
//
// Access to a note: its owner; a colleague it is shared with, or whose notebook is shared with
// them, with "view" or "edit" (the stronger of the two wins); anyone with its public link reads it.
// Editors change the content, colour, tags and files; only the owner moves, pins, archives,
// trashes, sets reminders, reshares, switches the public link or deletes.
//
// The version of a note counts its content saves only: organizing, sharing and files leave it, so
// an open editor does not meet a conflict after its own user pinned the note.
import { findUser, membershipOf, permissionsFor } from './auth.js';
import { ChatError, characters, forbidden, newId, notFound } from './chat.js';
import { nowText, person, refuse, token } from './office.js';

export const COLORS = ['yellow', 'orange', 'red', 'pink', 'purple', 'blue', 'teal', 'green', 'gray'];
export const VIEWS = ['notes', 'shared', 'reminders', 'archived', 'trash'];
export const KINDS = ['text', 'checklist'];
export const TRASH_DAYS = 30;
export const REVISION_LIMIT = 25;
// Saves of one person within this time make one revision.
export const REVISION_MERGE_MS = 10 * 60 * 1000;
export const ITEM_LIMIT = 500;
export const TITLE_LIMIT = 200;
export const BODY_LIMIT = 100_000;
export const TAG_LIMIT = 20;
export const TAG_LENGTH = 40;
export const FILE_LIMIT = 10 * 1024 * 1024;
export const FILES_PER_NOTE = 20;
export const FILE_NAME_LIMIT = 160;
export const BOOK_NAME_LIMIT = 60;
export const FILE_TYPES = ['image/png', 'image/jpeg', 'image/webp', 'application/pdf'];
const SHARE_LIMIT = 100;
const PREVIEW_LENGTH = 140;
const DAY = 24 * 60 * 60 * 1000;
const CONTROL = /\p{Cc}/u;
const TAG = /^[\p{L}\p{N} _-]+$/u;

export const CONFLICT_MESSAGE = 'Someone else saved this note in the meantime. Load their version to go on.';

// ctx.state.notebook = { notes: Map(id -> stored note), books: Map(id -> stored notebook) }.
// A stored note: {id, organizationId, ownerId, kind, title, body, items [{text, done}],
//  attachments [{id, name, contentType, size, uploadedAt, bytes}], color, tags, pinned, archived,
//  trashedAt, reminderAt, notebookId, shares [{userId, access}], publicToken, version, updatedAt,
//  revisions [{id, startedAt (its first save), savedAt, savedById, title, body, items}] oldest first}.
// A stored notebook: {id, organizationId, ownerId, name, color, shares [{userId, access}]}.
function store(ctx) {
  ctx.state.notebook ??= { notes: new Map(), books: new Map() };
  return ctx.state.notebook;
}

export function assertNotebook(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('notebook.use'))
    throw forbidden('You cannot use the notebook in this organization.');
}

const stronger = (a, b) => (a === 'edit' || b === 'edit' ? 'edit' : a ?? b);

// ---- Access ------------------------------------------------------------------------------------

function bookAccess(book, userId) {
  if (!book) return null;
  if (book.ownerId === userId) return 'owner';
  return book.shares.find((s) => s.userId === userId)?.access ?? null;
}

// "owner", "edit", "view" or null.
export function noteAccess(ctx, note, userId) {
  if (note.ownerId === userId) return 'owner';
  const direct = note.shares.find((s) => s.userId === userId)?.access ?? null;
  const book = note.notebookId ? store(ctx).books.get(note.notebookId) : null;
  const viaBook = book && book.ownerId !== userId ? bookAccess(book, userId) : null;
  // The owner of a notebook edits the colleagues' notes in it.
  const ownsBook = book?.ownerId === userId ? 'edit' : null;
  return stronger(stronger(direct, viaBook), ownsBook);
}

function visibleNote(ctx, user, organizationId, id) {
  const note = typeof id === 'string' ? store(ctx).notes.get(id) : undefined;
  if (!note || note.organizationId !== organizationId || !noteAccess(ctx, note, user.id)) throw notFound('The note');
  return note;
}

function editableNote(ctx, user, organizationId, id) {
  const note = visibleNote(ctx, user, organizationId, id);
  if (noteAccess(ctx, note, user.id) === 'view') throw forbidden('You can view this note but not change it.');
  if (note.trashedAt) throw new ChatError(409, 'NOTE_TRASHED', 'Take the note out of the trash to change it.');
  return note;
}

function ownedNote(ctx, user, organizationId, id) {
  const note = visibleNote(ctx, user, organizationId, id);
  if (note.ownerId !== user.id) throw forbidden('Only the owner can do this.');
  return note;
}

function visibleBook(ctx, user, organizationId, id) {
  const book = typeof id === 'string' ? store(ctx).books.get(id) : undefined;
  if (!book || book.organizationId !== organizationId || !bookAccess(book, user.id)) throw notFound('The notebook');
  return book;
}

function ownedBook(ctx, user, organizationId, id) {
  const book = visibleBook(ctx, user, organizationId, id);
  if (book.ownerId !== user.id) throw forbidden('Only the owner can change this notebook.');
  return book;
}

// ---- What a viewer sees ------------------------------------------------------------------------

const purgeAt = (note) => (note.trashedAt ? new Date(Date.parse(note.trashedAt) + TRASH_DAYS * DAY).toISOString() : null);
export const publicPathOf = (token) => `/shared/notes/${token}`;

function bookOf(ctx, note) {
  const book = note.notebookId ? store(ctx).books.get(note.notebookId) : null;
  return book ? { id: book.id, name: book.name, color: book.color } : null;
}

function isShared(ctx, note) {
  const book = note.notebookId ? store(ctx).books.get(note.notebookId) : null;
  return note.shares.length > 0 || (book?.shares.length ?? 0) > 0;
}

function previewOf(note) {
  const text = note.kind === 'checklist' ? note.items.map((i) => i.text).join(', ') : note.body;
  const flat = text.replace(/\s+/gu, ' ').trim();
  const chars = [...flat];
  return chars.length > PREVIEW_LENGTH ? `${chars.slice(0, PREVIEW_LENGTH).join('').trimEnd()}…` : flat;
}

// Fields shared by the summary and the whole note; optional ones left out when they have no value.
function common(ctx, note, userId) {
  const record = {
    id: note.id, kind: note.kind, title: note.title, color: note.color, tags: [...note.tags],
    pinned: note.pinned, archived: note.archived, trashedAt: note.trashedAt, purgeAt: purgeAt(note),
    reminderAt: note.reminderAt, notebook: bookOf(ctx, note), owner: person(ctx, note.ownerId),
    access: noteAccess(ctx, note, userId), shared: isShared(ctx, note), updatedAt: note.updatedAt,
  };
  for (const key of Object.keys(record)) if (record[key] === null) delete record[key];
  return record;
}

export function summaryView(ctx, note, userId) {
  const record = common(ctx, note, userId);
  record.preview = previewOf(note);
  record.attachmentCount = note.attachments.length;
  if (note.kind === 'checklist')
    record.checklist = { done: note.items.filter((i) => i.done).length, total: note.items.length };
  return record;
}

export function noteView(ctx, note, userId) {
  const record = common(ctx, note, userId);
  Object.assign(record, {
    body: note.body,
    items: note.items.map((i) => ({ ...i })),
    attachments: note.attachments.map(({ id, name, contentType, size, uploadedAt }) => ({ id, name, contentType, size, uploadedAt })),
    shares: note.shares.map((s) => ({ userId: s.userId, name: person(ctx, s.userId).name, access: s.access })),
    version: note.version,
  });
  if (note.publicToken) record.publicPath = publicPathOf(note.publicToken);
  return record;
}

function bookView(ctx, book, userId) {
  return {
    id: book.id, name: book.name, color: book.color, owner: person(ctx, book.ownerId),
    access: bookAccess(book, userId),
    shares: book.shares.map((s) => ({ userId: s.userId, name: person(ctx, s.userId).name, access: s.access })),
    noteCount: [...store(ctx).notes.values()]
      // As many as the notebook's list shows.
      .filter((n) => n.notebookId === book.id && !n.trashedAt && !n.archived && noteAccess(ctx, n, userId)).length,
  };
}

// ---- Checking input ----------------------------------------------------------------------------

function validTitle(value) {
  if (typeof value !== 'string') throw refuse('title', 'The title must be text.');
  if (characters(value) > TITLE_LIMIT) throw refuse('title', `Titles can be at most ${TITLE_LIMIT} characters.`);
  return value;
}

function validBody(value) {
  if (typeof value !== 'string') throw refuse('body', 'The text must be text.');
  if (characters(value) > BODY_LIMIT) throw refuse('body', `A note can hold at most ${BODY_LIMIT} characters.`);
  return value;
}

// Items as they are kept: texts trimmed, blank ones dropped.
function validItems(value) {
  if (!Array.isArray(value)) throw refuse('items', 'items must be a list.');
  const items = value.map((item, i) => {
    if (!item || typeof item !== 'object' || typeof item.text !== 'string' || typeof (item.done ?? false) !== 'boolean')
      throw refuse(`items.${i}`, 'Each item has a text and a done flag.');
    return { text: item.text.trim(), done: item.done ?? false };
  }).filter((item) => item.text !== '');
  if (items.length > ITEM_LIMIT) throw refuse('items', `A checklist can hold at most ${ITEM_LIMIT} items.`);
  return items;
}

export function validTags(value) {
  if (!Array.isArray(value) || value.some((t) => typeof t !== 'string')) throw refuse('tags', 'tags must be a list of texts.');
  const tags = [...new Set(value.map((t) => t.trim().toLowerCase()).filter((t) => t !== ''))];
  if (tags.length > TAG_LIMIT) throw refuse('tags', `Use up to ${TAG_LIMIT} tags.`);
  tags.forEach((tag, i) => {
    if (characters(tag) > TAG_LENGTH || !TAG.test(tag)) throw refuse(`tags.${i}`, 'Use letters, numbers, spaces, - and _ in tags');
  });
  return tags;
}

function validColor(value, path = 'color') {
  if (value === null) return null;
  if (!COLORS.includes(value)) throw refuse(path, `The colour is one of ${COLORS.join(', ')}.`);
  return value;
}

function validDate(value, path) {
  if (value === null) return null;
  if (typeof value !== 'string' || Number.isNaN(Date.parse(value))) throw refuse(path, 'Give a date and time.');
  return new Date(value).toISOString();
}

function validFlag(value, path) {
  if (typeof value !== 'boolean') throw refuse(path, `${path} is true or false.`);
  return value;
}

// A notebook the user may put notes in (their own or one shared with them to edit).
function targetBook(ctx, user, organizationId, value) {
  if (value === null) return null;
  const book = visibleBook(ctx, user, organizationId, value);
  if (bookAccess(book, user.id) === 'view') throw forbidden('You can view this notebook but not add to it.');
  return book.id;
}

function validShares(ctx, ownerId, organizationId, value) {
  if (!Array.isArray(value)) throw refuse('shares', 'shares must be a list.');
  const byUser = new Map();
  value.forEach((share, i) => {
    if (!share || typeof share.userId !== 'string' || !['view', 'edit'].includes(share.access))
      throw refuse(`shares.${i}`, 'Each share has a userId and an access of "view" or "edit".');
    const colleague = findUser(ctx, share.userId);
    if (!colleague || !membershipOf(colleague, organizationId)) throw refuse(`shares.${i}`, 'Some of these people were not found.');
    if (share.userId !== ownerId) byUser.set(share.userId, share.access);
  });
  if (byUser.size > SHARE_LIMIT) throw refuse('shares', `Share with at most ${SHARE_LIMIT} people.`);
  return [...byUser].map(([userId, access]) => ({ userId, access }));
}

function validBookName(value) {
  if (typeof value !== 'string' || value.trim() === '') throw refuse('name', 'Give the notebook a name.');
  const name = value.trim();
  if (CONTROL.test(name)) throw refuse('name', 'The name cannot hold line breaks or control characters.');
  if (characters(name) > BOOK_NAME_LIMIT) throw refuse('name', `Names can be at most ${BOOK_NAME_LIMIT} characters.`);
  return name;
}

// ---- Revisions ---------------------------------------------------------------------------------

// Records the note's content as saved by `userId`: a save by the same person as the newest
// revision, within REVISION_MERGE_MS of that revision's first save, updates it, so a long stretch
// of typing still leaves a revision every ten minutes; only the newest are kept.
function recordRevision(note, userId, now, { merge = true } = {}) {
  const last = note.revisions.at(-1);
  const content = { title: note.title, body: note.body, items: note.items.map((i) => ({ ...i })) };
  const since = last ? Date.parse(now) - Date.parse(last.startedAt ?? last.savedAt) : Infinity;
  if (merge && last?.savedById === userId && since <= REVISION_MERGE_MS) {
    Object.assign(last, content, { savedAt: now });
  } else {
    note.revisions.push({ id: newId('rev'), startedAt: now, savedAt: now, savedById: userId, ...content });
  }
  if (note.revisions.length > REVISION_LIMIT) note.revisions.splice(0, note.revisions.length - REVISION_LIMIT);
}

// ---- Reading -----------------------------------------------------------------------------------

const inTrashTooLong = (note, now) => note.trashedAt && Date.parse(note.trashedAt) + TRASH_DAYS * DAY <= now;

// Deletes the notes whose time in the trash is over.
function purge(ctx) {
  const now = Date.now();
  for (const [id, note] of store(ctx).notes) if (inTrashTooLong(note, now)) store(ctx).notes.delete(id);
}

function matchesText(note, q) {
  const needle = q.toLocaleLowerCase();
  return [note.title, note.body, ...note.items.map((i) => i.text), ...note.tags]
    .some((text) => text.toLocaleLowerCase().includes(needle));
}

const byPinThenNewest = (a, b) => Number(b.pinned) - Number(a.pinned) || b.updatedAt.localeCompare(a.updatedAt) || a.id.localeCompare(b.id);
const byReminder = (a, b) => a.reminderAt.localeCompare(b.reminderAt) || a.id.localeCompare(b.id);

// The note list: by notebook ("notebookId") or by view, narrowed by "tag" and "q".
export function listNotes(ctx, user, organizationId, query) {
  assertNotebook(user, organizationId);
  purge(ctx);
  const mine = (n) => n.ownerId === user.id;
  let keep;
  let order = byPinThenNewest;
  if (typeof query.notebookId === 'string' && query.notebookId !== '') {
    const book = visibleBook(ctx, user, organizationId, query.notebookId);
    keep = (n) => n.notebookId === book.id && !n.trashedAt && !n.archived;
  } else {
    const view = query.view ?? 'notes';
    if (!VIEWS.includes(view)) throw refuse('view', `The view is one of ${VIEWS.join(', ')}.`);
    keep = {
      notes: (n) => mine(n) && !n.trashedAt && !n.archived,
      shared: (n) => !mine(n) && !n.trashedAt && !n.archived,
      // Reminders are their owner's, who alone sets them.
      reminders: (n) => mine(n) && Boolean(n.reminderAt) && !n.trashedAt,
      archived: (n) => mine(n) && n.archived && !n.trashedAt,
      trash: (n) => mine(n) && Boolean(n.trashedAt),
    }[view];
    if (view === 'reminders') order = byReminder;
    if (view === 'trash') order = (a, b) => b.trashedAt.localeCompare(a.trashedAt) || a.id.localeCompare(b.id);
  }
  const tag = typeof query.tag === 'string' && query.tag !== '' ? query.tag.trim().toLowerCase() : null;
  const q = typeof query.q === 'string' ? query.q.trim() : '';
  return [...store(ctx).notes.values()]
    .filter((n) => n.organizationId === organizationId && noteAccess(ctx, n, user.id) && keep(n))
    .filter((n) => (tag === null || n.tags.includes(tag)) && (q === '' || matchesText(n, q)))
    .sort(order)
    .map((n) => summaryView(ctx, n, user.id));
}

export function readNote(ctx, user, organizationId, id) {
  assertNotebook(user, organizationId);
  purge(ctx);
  return noteView(ctx, visibleNote(ctx, user, organizationId, id), user.id);
}

// Newest first; the first is the note as it is now.
export function listRevisions(ctx, user, organizationId, id) {
  assertNotebook(user, organizationId);
  const note = visibleNote(ctx, user, organizationId, id);
  return note.revisions.slice().reverse().map((r) => ({
    id: r.id, savedAt: r.savedAt, savedBy: person(ctx, r.savedById), title: r.title, body: r.body, items: r.items.map((i) => ({ ...i })),
  }));
}

export function attachment(ctx, user, organizationId, id, fileId) {
  assertNotebook(user, organizationId);
  const note = visibleNote(ctx, user, organizationId, id);
  const file = note.attachments.find((a) => a.id === fileId);
  if (!file) throw notFound('The file');
  return file;
}

export function listBooks(ctx, user, organizationId) {
  assertNotebook(user, organizationId);
  return [...store(ctx).books.values()]
    .filter((b) => b.organizationId === organizationId && bookAccess(b, user.id))
    .sort((a, b) => Number(b.ownerId === user.id) - Number(a.ownerId === user.id) || a.name.localeCompare(b.name) || a.id.localeCompare(b.id))
    .map((b) => bookView(ctx, b, user.id));
}

// The tags of the notes the user can reach outside the trash, in alphabetical order.
export function listTags(ctx, user, organizationId) {
  assertNotebook(user, organizationId);
  const tags = new Set();
  for (const note of store(ctx).notes.values())
    if (note.organizationId === organizationId && !note.trashedAt && noteAccess(ctx, note, user.id)) note.tags.forEach((t) => tags.add(t));
  return [...tags].sort((a, b) => a.localeCompare(b));
}

export function notebookPeople(ctx, user, organizationId) {
  assertNotebook(user, organizationId);
  return ctx.state.users
    .filter((u) => u.id !== user.id && membershipOf(u, organizationId))
    .map((u) => ({ id: u.id, name: u.name }))
    .sort((a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
}

// What anyone with the public link reads: the content, without the people or the files.
export function publicNote(ctx, token) {
  const note = typeof token === 'string' && token !== ''
    ? [...store(ctx).notes.values()].find((n) => n.publicToken === token && !n.trashedAt)
    : undefined;
  if (!note) throw notFound('The note');
  return {
    id: note.id, kind: note.kind, title: note.title, body: note.body, items: note.items.map((i) => ({ ...i })),
    ...(note.color ? { color: note.color } : {}), updatedAt: note.updatedAt,
  };
}

// ---- Changing notes ----------------------------------------------------------------------------

export function createNote(ctx, user, organizationId, input) {
  assertNotebook(user, organizationId);
  const kind = input.kind ?? 'text';
  if (!KINDS.includes(kind)) throw refuse('kind', 'The kind is "text" or "checklist".');
  const now = nowText();
  const note = {
    id: newId('note'), organizationId, ownerId: user.id, kind,
    title: validTitle(input.title ?? ''), body: validBody(input.body ?? ''), items: validItems(input.items ?? []),
    attachments: [], color: validColor(input.color ?? null), tags: validTags(input.tags ?? []),
    pinned: false, archived: false, trashedAt: null, reminderAt: null,
    notebookId: targetBook(ctx, user, organizationId, input.notebookId ?? null),
    shares: [], publicToken: null, version: 1, updatedAt: now, revisions: [],
  };
  recordRevision(note, user.id, now);
  store(ctx).notes.set(note.id, note);
  return noteView(ctx, note, user.id);
}

// The content save: {version, title, body, items}. A version other than the note's is refused
// with 409 and changes nothing.
function saveContent(ctx, user, organizationId, id, input) {
  const note = editableNote(ctx, user, organizationId, id);
  if (!Number.isSafeInteger(input.version)) throw refuse('version', 'The version is a whole number.');
  const changes = {};
  if (input.title !== undefined) changes.title = validTitle(input.title);
  if (input.body !== undefined) changes.body = validBody(input.body);
  if (input.items !== undefined) changes.items = validItems(input.items);
  if (input.version !== note.version) throw new ChatError(409, 'VERSION_CONFLICT', CONFLICT_MESSAGE);
  const now = nowText();
  Object.assign(note, changes, { version: note.version + 1, updatedAt: now });
  recordRevision(note, user.id, now);
  return noteView(ctx, note, user.id);
}

const OWNER_FIELDS = ['pinned', 'archived', 'trashed', 'notebookId', 'reminderAt'];
const EDITOR_FIELDS = ['color', 'tags'];
const CONTENT_FIELDS = ['version', 'title', 'body', 'items'];

// A content save when the body carries a version; otherwise a change of the fields given.
export function updateNote(ctx, user, organizationId, id, input) {
  assertNotebook(user, organizationId);
  if (input.version !== undefined) {
    const stray = Object.keys(input).find((k) => !CONTENT_FIELDS.includes(k));
    if (stray) throw refuse(stray, `${stray} cannot be saved with the content.`);
    return saveContent(ctx, user, organizationId, id, input);
  }
  const keys = Object.keys(input);
  if (keys.length === 0) throw refuse('', 'Nothing to change.');
  const stray = keys.find((k) => !OWNER_FIELDS.includes(k) && !EDITOR_FIELDS.includes(k));
  if (stray) throw refuse(stray, CONTENT_FIELDS.includes(stray) ? 'Save the content with its version.' : `${stray} cannot be changed.`);

  const note = visibleNote(ctx, user, organizationId, id);
  const access = noteAccess(ctx, note, user.id);
  if (keys.some((k) => OWNER_FIELDS.includes(k)) && access !== 'owner') throw forbidden('Only the owner can do this.');
  if (access === 'view') throw forbidden('You can view this note but not change it.');
  if (note.trashedAt && keys.some((k) => k !== 'trashed'))
    throw new ChatError(409, 'NOTE_TRASHED', 'Take the note out of the trash to change it.');

  const changes = {};
  if ('pinned' in input) changes.pinned = validFlag(input.pinned, 'pinned');
  if ('archived' in input) changes.archived = validFlag(input.archived, 'archived');
  if ('trashed' in input) changes.trashedAt = validFlag(input.trashed, 'trashed') ? (note.trashedAt ?? nowText()) : null;
  if ('notebookId' in input) changes.notebookId = targetBook(ctx, user, organizationId, input.notebookId);
  if ('reminderAt' in input) changes.reminderAt = validDate(input.reminderAt, 'reminderAt');
  if ('color' in input) changes.color = validColor(input.color);
  if ('tags' in input) changes.tags = validTags(input.tags);
  Object.assign(note, changes, { updatedAt: nowText() });
  return noteView(ctx, note, user.id);
}

export function deleteNote(ctx, user, organizationId, id) {
  assertNotebook(user, organizationId);
  const note = ownedNote(ctx, user, organizationId, id);
  store(ctx).notes.delete(note.id);
  return null;
}

export function emptyTrash(ctx, user, organizationId) {
  assertNotebook(user, organizationId);
  let deleted = 0;
  for (const [id, note] of store(ctx).notes) {
    if (note.organizationId === organizationId && note.ownerId === user.id && note.trashedAt) {
      store(ctx).notes.delete(id);
      deleted += 1;
    }
  }
  return { deleted };
}

export function shareNote(ctx, user, organizationId, id, input) {
  assertNotebook(user, organizationId);
  const note = ownedNote(ctx, user, organizationId, id);
  note.shares = validShares(ctx, note.ownerId, organizationId, input.shares);
  note.updatedAt = nowText();
  return noteView(ctx, note, user.id);
}

// {enabled, regenerate}: off drops the link; on keeps it, or makes a new one when there is none
// or a new one is asked for (the old one then stops working).
export function setPublicLink(ctx, user, organizationId, id, input) {
  assertNotebook(user, organizationId);
  const note = ownedNote(ctx, user, organizationId, id);
  const enabled = validFlag(input.enabled, 'enabled');
  const regenerate = input.regenerate === undefined ? false : validFlag(input.regenerate, 'regenerate');
  if (!enabled) note.publicToken = null;
  else if (!note.publicToken || regenerate) note.publicToken = token();
  return noteView(ctx, note, user.id);
}

export function restoreRevision(ctx, user, organizationId, id, revisionId, input) {
  assertNotebook(user, organizationId);
  const note = editableNote(ctx, user, organizationId, id);
  const revision = note.revisions.find((r) => r.id === revisionId);
  if (!revision) throw notFound('The revision');
  if (!Number.isSafeInteger(input.version)) throw refuse('version', 'The version is a whole number.');
  if (input.version !== note.version) throw new ChatError(409, 'VERSION_CONFLICT', CONFLICT_MESSAGE);
  const now = nowText();
  Object.assign(note, {
    title: revision.title, body: revision.body, items: revision.items.map((i) => ({ ...i })),
    version: note.version + 1, updatedAt: now,
  });
  // A restore stands as its own revision, so the state it replaced stays in the history.
  recordRevision(note, user.id, now, { merge: false });
  return noteView(ctx, note, user.id);
}

// Checks an upload before its body is read; gives the file's name.
export function checkAttachment(ctx, user, organizationId, id, query, contentType) {
  assertNotebook(user, organizationId);
  const note = editableNote(ctx, user, organizationId, id);
  const name = typeof query.name === 'string' ? query.name.trim() : '';
  if (name === '') throw refuse('name', 'Give the file a name.');
  if (CONTROL.test(name) || /[/\\]/.test(name)) throw refuse('name', 'The file name cannot hold slashes or control characters.');
  if (characters(name) > FILE_NAME_LIMIT) throw refuse('name', `Names can be at most ${FILE_NAME_LIMIT} characters.`);
  if (!FILE_TYPES.includes(essence(contentType))) throw refuse('file', 'Attach PNG, JPEG, WebP or PDF files.');
  if (note.attachments.length >= FILES_PER_NOTE) throw refuse('file', `A note can hold at most ${FILES_PER_NOTE} files.`);
  return name;
}

const essence = (header) => String(header ?? '').split(';')[0].trim().toLowerCase();

export function addAttachment(ctx, user, organizationId, id, name, contentType, bytes) {
  // The note may have changed while the body came in.
  checkAttachment(ctx, user, organizationId, id, { name }, contentType);
  const note = editableNote(ctx, user, organizationId, id);
  const now = nowText();
  note.attachments.push({ id: newId('nfile'), name, contentType: essence(contentType), size: bytes.length, uploadedAt: now, bytes });
  note.updatedAt = now;
  return noteView(ctx, note, user.id);
}

export function removeAttachment(ctx, user, organizationId, id, fileId) {
  assertNotebook(user, organizationId);
  const note = editableNote(ctx, user, organizationId, id);
  const at = note.attachments.findIndex((a) => a.id === fileId);
  if (at < 0) throw notFound('The file');
  note.attachments.splice(at, 1);
  note.updatedAt = nowText();
  return noteView(ctx, note, user.id);
}

// ---- Changing notebooks ------------------------------------------------------------------------

export function createBook(ctx, user, organizationId, input) {
  assertNotebook(user, organizationId);
  const book = {
    id: newId('book'), organizationId, ownerId: user.id, name: validBookName(input.name),
    color: validColor(input.color ?? 'blue') ?? 'blue', shares: [],
  };
  store(ctx).books.set(book.id, book);
  return bookView(ctx, book, user.id);
}

export function updateBook(ctx, user, organizationId, id, input) {
  assertNotebook(user, organizationId);
  const book = ownedBook(ctx, user, organizationId, id);
  const changes = {};
  if (input.name !== undefined) changes.name = validBookName(input.name);
  if (input.color !== undefined) changes.color = validColor(input.color) ?? book.color;
  Object.assign(book, changes);
  return bookView(ctx, book, user.id);
}

export function shareBook(ctx, user, organizationId, id, input) {
  assertNotebook(user, organizationId);
  const book = ownedBook(ctx, user, organizationId, id);
  book.shares = validShares(ctx, book.ownerId, organizationId, input.shares);
  return bookView(ctx, book, user.id);
}

// The owner's notes in it go to the trash; colleagues' notes stay theirs, in no notebook.
export function deleteBook(ctx, user, organizationId, id) {
  assertNotebook(user, organizationId);
  const book = ownedBook(ctx, user, organizationId, id);
  const now = nowText();
  for (const note of store(ctx).notes.values()) {
    if (note.notebookId !== book.id) continue;
    note.notebookId = null;
    if (note.ownerId === book.ownerId && !note.trashedAt) note.trashedAt = now;
    note.updatedAt = now;
  }
  store(ctx).books.delete(book.id);
  return null;
}
