// The document store of the stand-in server: folders and files with numbered versions, in memory
// on the server state, by organization. Folders are seen by every member; a file by its owner, the
// people it is shared with, and, when its visibility is "organization", everyone. Only the owner
// (or an owner or admin of the organization) changes, re-shares, adds versions to or deletes a
// file; a folder is deleted by whoever made it (or an owner or admin), and only when it is empty.
// routes/documents.js serves it over REST.
//
// Stored records are kept apart from what a viewer gets (`folderView`, `fileView`): names and
// whether the viewer may manage are filled in per request, and the bytes never leave with them.
import { findUser, membershipOf, permissionsFor } from './auth.js';
import { ChatError, characters, forbidden, newId, notFound } from './chat.js';
import { person, refuse } from './office.js';

export const VISIBILITIES = ['private', 'organization'];
// The largest file (or new version) taken, in bytes.
export const UPLOAD_LIMIT = 10 * 1024 * 1024;
export const FILE_NAME_LIMIT = 160;
export const FOLDER_NAME_LIMIT = 120;
const SHARE_LIMIT = 100;
const CONTROL = /\p{Cc}/u;
const MEDIA_TYPE = /^[a-z0-9!#$&^_.+-]+\/[a-z0-9!#$&^_.+-]+$/;

// ctx.state.documents = { folders: Map(id -> stored folder), files: Map(id -> stored file) }.
// A stored folder: {id, organizationId, name, parentId (or null), creatorId, createdAt}.
// A stored file: {id, organizationId, name, folderId (or null), visibility, sharedWith [user ids],
//  ownerId, versions [{number, size, contentType, uploadedById, uploadedAt, bytes (Buffer)}],
//  createdAt, updatedAt}.
function store(ctx) {
  ctx.state.documents ??= { folders: new Map(), files: new Map() };
  return ctx.state.documents;
}

export function assertDocuments(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('documents.use'))
    throw forbidden('You cannot use documents in this organization.');
}

// Owners and admins of the organization manage every folder and every file they can see.
function administers(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  const level = membership?.role ?? membership?.kind;
  return level === 'owner' || level === 'admin';
}

// ---- Checking input ----------------------------------------------------------------------------

function validName(value, path, limit, what) {
  if (value !== undefined && value !== null && typeof value !== 'string') throw refuse(path, `The ${what} name must be text.`);
  const name = (value ?? '').trim();
  if (name === '') throw refuse(path, `Give the ${what} a name.`);
  if (CONTROL.test(name)) throw refuse(path, `The ${what} name cannot hold line breaks or control characters.`);
  if (characters(name) > limit) throw refuse(path, `Names can be at most ${limit} characters.`);
  return name;
}

function validVisibility(value) {
  if (!VISIBILITIES.includes(value)) throw refuse('visibility', 'Visibility is "private" or "organization".');
  return value;
}

// The distinct members of the organization among `value`, without the owner.
function validShares(ctx, ownerId, organizationId, value) {
  if (!Array.isArray(value) || value.some((id) => typeof id !== 'string'))
    throw refuse('sharedWith', 'sharedWith must be a list of user ids.');
  const ids = [...new Set(value)].filter((id) => id !== ownerId);
  if (ids.length > SHARE_LIMIT) throw refuse('sharedWith', `Share with at most ${SHARE_LIMIT} people.`);
  for (const id of ids) {
    const person = findUser(ctx, id);
    if (!person || !membershipOf(person, organizationId)) throw refuse('sharedWith', 'Some of these people were not found.');
  }
  return ids;
}

// The media type of an upload as its header gives it; parameters such as the charset are kept.
export function contentTypeOf(header) {
  const value = String(header ?? '').trim();
  const [type, ...parameters] = value.split(';');
  const essence = type.trim().toLowerCase();
  if (!MEDIA_TYPE.test(essence) || CONTROL.test(value)) return 'application/octet-stream';
  const kept = parameters.map((p) => p.trim()).filter((p) => /^[\w.+-]+=[\w.+"-]+$/.test(p));
  return [essence, ...kept].join('; ');
}

// ---- What a viewer sees ------------------------------------------------------------------------


const sharedWithUser = (file, userId) => file.sharedWith.includes(userId);
const visibleTo = (file, userId) =>
  file.ownerId === userId || file.visibility === 'organization' || sharedWithUser(file, userId);

function managesFile(user, organizationId, file) {
  return file.ownerId === user.id || administers(user, organizationId);
}

function managesFolder(user, organizationId, folder) {
  return folder.creatorId === user.id || administers(user, organizationId);
}

export function folderView(ctx, folder, user, organizationId) {
  return { id: folder.id, name: folder.name, parentId: folder.parentId, canManage: managesFolder(user, organizationId, folder) };
}

export function fileView(ctx, file, user, organizationId) {
  return {
    id: file.id,
    name: file.name,
    folderId: file.folderId,
    visibility: file.visibility,
    sharedWith: file.sharedWith.map((id) => person(ctx, id)),
    owner: person(ctx, file.ownerId),
    versions: file.versions.map((v) => ({
      number: v.number, size: v.size, contentType: v.contentType,
      uploadedBy: findUser(ctx, v.uploadedById)?.name ?? 'Former member', uploadedAt: v.uploadedAt,
    })),
    updatedAt: file.updatedAt,
    canManage: managesFile(user, organizationId, file),
  };
}

// ---- Reading -----------------------------------------------------------------------------------

function folderOf(ctx, organizationId, id) {
  const folder = typeof id === 'string' ? store(ctx).folders.get(id) : undefined;
  if (!folder || folder.organizationId !== organizationId) throw notFound('The folder');
  return folder;
}

// The stored file, for someone who may see it; others learn nothing of it.
function visibleFile(ctx, user, organizationId, id) {
  const file = store(ctx).files.get(id);
  if (!file || file.organizationId !== organizationId || !visibleTo(file, user.id)) throw notFound('The document');
  return file;
}

function managedFile(ctx, user, organizationId, id) {
  const file = visibleFile(ctx, user, organizationId, id);
  if (!managesFile(user, organizationId, file)) throw forbidden('Only the owner can change this document.');
  return file;
}

// The folders from the top level down to `folder`.
function pathTo(ctx, folder) {
  const path = [];
  for (let at = folder; at; at = at.parentId ? store(ctx).folders.get(at.parentId) : null) path.unshift(at);
  return path;
}

const byName = (a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id);

// Whether `folder` is `ancestorId` or lies inside it; every folder lies inside the top level (null).
function within(ctx, folderId, ancestorId) {
  if (ancestorId === null) return true;
  for (let id = folderId; id; id = store(ctx).folders.get(id)?.parentId ?? null) if (id === ancestorId) return true;
  return false;
}

// A folder's listing: its sub-folders and the files the user can see, by name. With a search text
// (`q`), the folders and files anywhere below the folder whose names hold it, in any letter case.
export function listing(ctx, user, organizationId, query) {
  assertDocuments(user, organizationId);
  const folderId = typeof query.folder === 'string' && query.folder !== '' ? query.folder : null;
  const folder = folderId === null ? null : folderOf(ctx, organizationId, folderId);
  const search = typeof query.q === 'string' ? query.q.trim().toLocaleLowerCase() : '';
  const { folders, files } = store(ctx);

  const shown = (parentId) => (search === ''
    ? parentId === folderId
    : within(ctx, parentId, folderId));
  const matches = (record) => search === '' || record.name.toLocaleLowerCase().includes(search);
  const view = (f) => folderView(ctx, f, user, organizationId);

  return {
    folder: folder ? view(folder) : null,
    path: folder ? pathTo(ctx, folder).map(view) : [],
    folders: [...folders.values()]
      .filter((f) => f.organizationId === organizationId && f.id !== folderId && shown(f.parentId) && matches(f))
      .sort(byName).map(view),
    documents: [...files.values()]
      .filter((f) => f.organizationId === organizationId && visibleTo(f, user.id) && shown(f.folderId) && matches(f))
      .sort(byName).map((f) => fileView(ctx, f, user, organizationId)),
  };
}

// The colleagues a document can be shared with, by name.
export function documentPeople(ctx, user, organizationId) {
  assertDocuments(user, organizationId);
  return ctx.state.users
    .filter((u) => u.id !== user.id && membershipOf(u, organizationId))
    .map((u) => ({ id: u.id, name: u.name }))
    .sort(byName);
}

// The bytes and type of the current version, or of version `number` when given.
export function download(ctx, user, organizationId, id, number) {
  assertDocuments(user, organizationId);
  const file = visibleFile(ctx, user, organizationId, id);
  let version = file.versions.at(-1);
  if (number !== undefined) {
    if (typeof number !== 'string' || !/^\d{1,9}$/.test(number)) throw refuse('version', 'The version is a whole number.');
    version = file.versions.find((v) => v.number === Number(number));
  }
  if (!version) throw notFound('The version');
  return { name: file.name, contentType: version.contentType, bytes: version.bytes };
}

// ---- Changing ----------------------------------------------------------------------------------

export function createFolder(ctx, user, organizationId, input) {
  assertDocuments(user, organizationId);
  const name = validName(input.name, 'name', FOLDER_NAME_LIMIT, 'folder');
  const parentId = input.parentId ?? null;
  if (parentId !== null) {
    if (typeof parentId !== 'string') throw refuse('parentId', 'parentId must be a folder id.');
    folderOf(ctx, organizationId, parentId);
  }
  const taken = [...store(ctx).folders.values()].some((f) => f.organizationId === organizationId
    && f.parentId === parentId && f.name.toLocaleLowerCase() === name.toLocaleLowerCase());
  if (taken) throw refuse('name', 'A folder with this name is already here.');
  const folder = { id: newId('fld'), organizationId, name, parentId, creatorId: user.id, createdAt: new Date().toISOString() };
  store(ctx).folders.set(folder.id, folder);
  return folderView(ctx, folder, user, organizationId);
}

export function deleteFolder(ctx, user, organizationId, id) {
  assertDocuments(user, organizationId);
  const folder = folderOf(ctx, organizationId, id);
  if (!managesFolder(user, organizationId, folder)) throw forbidden('Only the person who made this folder can delete it.');
  const { folders, files } = store(ctx);
  // Counts what the user cannot see as well: a folder holding someone's private file is not empty.
  const holds = (records, key) => [...records.values()].some((r) => r[key] === folder.id);
  if (holds(folders, 'parentId') || holds(files, 'folderId'))
    throw new ChatError(409, 'FOLDER_NOT_EMPTY', 'Only empty folders can be deleted.');
  folders.delete(folder.id);
  return null;
}

// Checks an upload's query before its body is read: {name, visibility, folderId}.
export function checkUpload(ctx, user, organizationId, query) {
  assertDocuments(user, organizationId);
  const name = validName(query.name, 'name', FILE_NAME_LIMIT, 'file');
  const visibility = validVisibility(query.visibility ?? 'private');
  const folderId = typeof query.folderId === 'string' && query.folderId !== '' ? query.folderId : null;
  if (folderId !== null) folderOf(ctx, organizationId, folderId);
  return { name, visibility, folderId };
}

function newVersion(file, user, contentType, bytes, now) {
  return {
    number: (file.versions.at(-1)?.number ?? 0) + 1, size: bytes.length, contentType: contentTypeOf(contentType),
    uploadedById: user.id, uploadedAt: now, bytes,
  };
}

// Stores an upload checked by checkUpload as a new document with one version.
export function createFile(ctx, user, organizationId, fields, contentType, bytes) {
  const now = new Date().toISOString();
  const file = {
    id: newId('doc'), organizationId, name: fields.name, folderId: fields.folderId, visibility: fields.visibility,
    sharedWith: [], ownerId: user.id, versions: [], createdAt: now, updatedAt: now,
  };
  file.versions.push(newVersion(file, user, contentType, bytes, now));
  // The folder may have gone while the body came in.
  if (file.folderId !== null) folderOf(ctx, organizationId, file.folderId);
  store(ctx).files.set(file.id, file);
  return fileView(ctx, file, user, organizationId);
}

// Checks a new version's request before its body is read; gives the name to keep (or null).
export function checkVersion(ctx, user, organizationId, id, query) {
  assertDocuments(user, organizationId);
  managedFile(ctx, user, organizationId, id);
  return query.name === undefined || query.name === '' ? null : validName(query.name, 'name', FILE_NAME_LIMIT, 'file');
}

export function addVersion(ctx, user, organizationId, id, name, contentType, bytes) {
  const file = managedFile(ctx, user, organizationId, id);
  const now = new Date().toISOString();
  file.versions.push(newVersion(file, user, contentType, bytes, now));
  if (name !== null) file.name = name;
  file.updatedAt = now;
  return fileView(ctx, file, user, organizationId);
}

// Changes the name, the visibility and the sharing list; absent fields stay.
export function updateFile(ctx, user, organizationId, id, input) {
  assertDocuments(user, organizationId);
  const file = managedFile(ctx, user, organizationId, id);
  const given = (key) => input[key] !== undefined;
  const changes = {};
  const details = [];
  const check = (key, validate) => {
    if (!given(key)) return;
    try {
      changes[key] = validate(input[key]);
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      details.push(...error.details);
    }
  };
  check('name', (v) => validName(v, 'name', FILE_NAME_LIMIT, 'file'));
  check('visibility', validVisibility);
  check('sharedWith', (v) => validShares(ctx, file.ownerId, organizationId, v ?? []));
  if (details.length > 0)
    throw new ChatError(400, 'VALIDATION_ERROR', details.length === 1 ? details[0].message : 'Some details of the document need a change.', details);
  Object.assign(file, changes, { updatedAt: new Date().toISOString() });
  return fileView(ctx, file, user, organizationId);
}

export function deleteFile(ctx, user, organizationId, id) {
  assertDocuments(user, organizationId);
  const file = managedFile(ctx, user, organizationId, id);
  store(ctx).files.delete(file.id);
  return null;
}
