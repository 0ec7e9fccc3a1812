// The password vault of the stand-in server, in memory on the server state. routes/vault.js serves
// it over REST.
//
// The server never sees a password, a key or plain content: it keeps each user's vault profile
// (salt, iteration count, public key, sealed private key and its nonce, the verifier), and per item
// the sealed content with its nonce and one wrapped item key per person who may open it.
//
// A profile belongs to the user; items, pending shares and colleagues belong to an organization.
// Only the people holding a key of an item read it; the owner and "edit" holders save it; only the
// owner deletes, shares, re-keys and asks for pending shares. A save, a share and a re-key carry
// the item's version, and a stale one is a conflict (409). A master-password change must name the
// verifier of the password it replaces.
import { createPublicKey, timingSafeEqual } from 'node:crypto';
import { findUser, membershipOf, permissionsFor } from './auth.js';
import { ChatError, forbidden, newId, notFound } from './chat.js';
import { emitToUser } from './realtime.js';
import { nowText, refuse } from './office.js';

export const ACTIVITY_PAGE = 100;
export const CONTENT_LIMIT = 1_000_000; // base64 characters of one item's sealed content
const PERMISSIONS = ['view', 'edit'];
const WHAT_LIMIT = 60;
const BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

// ctx.state.vault = {
//   profiles: Map(userId -> {salt, iterations, publicKey, encryptedPrivateKey, privateKeyIv, verifier}),
//   items: Map(id -> {id, organizationId, ownerId, ciphertext, iv, version, createdAt, updatedAt,
//                     keys: Map(userId -> {wrappedKey, permission}) (the owner's first, "owner"),
//                     activity: [{id, action, userId, detail, at}] (oldest first)}),
//   pending: Map(id -> {id, itemId, recipientId, permission, createdAt}) }.
function store(ctx) {
  ctx.state.vault ??= { profiles: new Map(), items: new Map(), pending: new Map() };
  return ctx.state.vault;
}

const conflict = () => new ChatError(409, 'CONFLICT', 'This item was changed in the meantime. Reload it and try again.');
const nameOf = (ctx, userId) => findUser(ctx, userId)?.name ?? 'Former member';

function vaultMember(user, organizationId) {
  const membership = user && membershipOf(user, organizationId);
  return Boolean(membership && permissionsFor(membership).includes('vault.use'));
}

function assertVault(user, organizationId) {
  if (!vaultMember(user, organizationId)) throw forbidden('You cannot use the vault in this organization.');
}

// ---- Checking values ---------------------------------------------------------------------------

// Standard base64 with padding, no white space; `bytes` the exact decoded size, `min` the least.
function base64(value, path, { bytes, min = 1, limit = CONTENT_LIMIT } = {}) {
  if (typeof value !== 'string' || value === '' || value.length > limit || !BASE64.test(value))
    throw refuse(path, `${path} must be base64 text.`);
  const decoded = Buffer.from(value, 'base64');
  if (bytes !== undefined && decoded.length !== bytes) throw refuse(path, `${path} must hold ${bytes} bytes.`);
  if (decoded.length < min) throw refuse(path, `${path} must hold at least ${min} bytes.`);
  return decoded;
}

// The RSA public key of a SubjectPublicKeyInfo; refused when it is anything else.
function rsaKey(value, path) {
  const der = base64(value, path, { limit: 10_000 });
  let key;
  try {
    key = createPublicKey({ key: der, format: 'der', type: 'spki' });
  } catch {
    throw refuse(path, `${path} is not a public key.`);
  }
  if (key.asymmetricKeyType !== 'rsa' || key.asymmetricKeyDetails.modulusLength < 2048)
    throw refuse(path, `${path} must be an RSA key of at least 2048 bits.`);
  return key;
}

// A wrapped item key: as long as the recipient's RSA modulus.
function wrappedKey(ctx, value, path, userId) {
  const bytes = base64(value, path, { limit: 10_000 });
  const key = rsaKey(store(ctx).profiles.get(userId).publicKey, 'publicKey');
  if (bytes.length !== key.asymmetricKeyDetails.modulusLength / 8) throw refuse(path, `${path} was not made for this person's key.`);
  return value;
}

function iterations(value) {
  if (!Number.isSafeInteger(value) || value < 1 || value > 0xffffffff)
    throw refuse('iterations', 'iterations is a whole number from 1 to 4294967295.');
  return value;
}

function version(value) {
  if (!Number.isSafeInteger(value) || value < 0) throw refuse('version', 'version is a whole number from 0.');
  return value;
}

function permission(value) {
  if (!PERMISSIONS.includes(value)) throw refuse('permission', 'permission is "view" or "edit".');
  return value;
}

function sealedContent(input) {
  base64(input.ciphertext, 'ciphertext', { min: 16 });
  base64(input.iv, 'iv', { bytes: 12 });
  return { ciphertext: input.ciphertext, iv: input.iv };
}

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && timingSafeEqual(x, y);
}

// ---- Profiles ----------------------------------------------------------------------------------

const profileView = (p) => ({
  salt: p.salt, iterations: p.iterations, publicKey: p.publicKey, encryptedPrivateKey: p.encryptedPrivateKey,
  privateKeyIv: p.privateKeyIv,
});

function sealedPrivateKey(input) {
  base64(input.salt, 'salt', { bytes: 16 });
  base64(input.encryptedPrivateKey, 'encryptedPrivateKey', { min: 17, limit: 20_000 });
  base64(input.privateKeyIv, 'privateKeyIv', { bytes: 12 });
  base64(input.verifier, 'verifier', { bytes: 32 });
  return {
    salt: input.salt, iterations: iterations(input.iterations), encryptedPrivateKey: input.encryptedPrivateKey,
    privateKeyIv: input.privateKeyIv, verifier: input.verifier,
  };
}

export function readProfile(ctx, user, organizationId) {
  assertVault(user, organizationId);
  const profile = store(ctx).profiles.get(user.id);
  return profile ? profileView(profile) : null;
}

// Set-up: once per user. A second set-up would strand every item wrapped for the first key.
export function createProfile(ctx, user, organizationId, input) {
  assertVault(user, organizationId);
  const sealed = sealedPrivateKey(input);
  rsaKey(input.publicKey, 'publicKey');
  if (store(ctx).profiles.has(user.id)) throw new ChatError(409, 'CONFLICT', 'Your vault is already set up.');
  const profile = { ...sealed, publicKey: input.publicKey };
  store(ctx).profiles.set(user.id, profile);
  return profileView(profile);
}

// The same key pair sealed under a new master password; the public key stays.
export function changePassword(ctx, user, organizationId, input) {
  assertVault(user, organizationId);
  const profile = store(ctx).profiles.get(user.id);
  if (!profile) throw notFound('Your vault');
  const sealed = sealedPrivateKey(input);
  if (typeof input.currentVerifier !== 'string' || !sameText(input.currentVerifier, profile.verifier))
    throw forbidden('Your current master password is not right.');
  Object.assign(profile, sealed);
  return profileView(profile);
}

// ---- Items -------------------------------------------------------------------------------------

function log(item, userId, action, detail = '') {
  item.activity.push({ id: newId('act'), action, userId, detail, at: nowText() });
}

function itemView(ctx, item, userId) {
  const own = item.keys.get(userId);
  return {
    id: item.id, ciphertext: item.ciphertext, iv: item.iv, wrappedKey: own.wrappedKey, permission: own.permission,
    owner: { id: item.ownerId, name: nameOf(ctx, item.ownerId) }, sharedWith: item.keys.size - 1, version: item.version,
    updatedAt: item.updatedAt,
  };
}

// The items the user holds a key of, most recently changed first.
export function listItems(ctx, user, organizationId) {
  assertVault(user, organizationId);
  return [...store(ctx).items.values()]
    .filter((item) => item.organizationId === organizationId && item.keys.has(user.id))
    .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt) || a.id.localeCompare(b.id))
    .map((item) => itemView(ctx, item, user.id));
}

// Without a key of its own the user does not learn that the item exists.
function heldItem(ctx, user, organizationId, id) {
  assertVault(user, organizationId);
  const item = typeof id === 'string' ? store(ctx).items.get(id) : undefined;
  if (!item || item.organizationId !== organizationId || !item.keys.has(user.id)) throw notFound('The item');
  return item;
}

function ownedItem(ctx, user, organizationId, id) {
  const item = heldItem(ctx, user, organizationId, id);
  if (item.ownerId !== user.id) throw forbidden('Only the owner of this item can do this.');
  return item;
}

export function createItem(ctx, user, organizationId, input) {
  assertVault(user, organizationId);
  if (!store(ctx).profiles.has(user.id)) throw new ChatError(409, 'CONFLICT', 'Set up your vault first.');
  const content = sealedContent(input);
  const key = wrappedKey(ctx, input.wrappedKey, 'wrappedKey', user.id);
  const at = nowText();
  const item = {
    id: newId('vit'), organizationId, ownerId: user.id, ...content, version: 1, createdAt: at, updatedAt: at,
    keys: new Map([[user.id, { wrappedKey: key, permission: 'owner' }]]), activity: [],
  };
  log(item, user.id, 'created');
  store(ctx).items.set(item.id, item);
  return listItems(ctx, user, organizationId);
}

export function saveItem(ctx, user, organizationId, id, input) {
  const item = heldItem(ctx, user, organizationId, id);
  if (item.keys.get(user.id).permission === 'view') throw forbidden('You can open this item but not change it.');
  const content = sealedContent(input);
  if (version(input.version) !== item.version) throw conflict();
  Object.assign(item, content, { version: item.version + 1, updatedAt: nowText() });
  log(item, user.id, 'edited');
  return listItems(ctx, user, organizationId);
}

export function deleteItem(ctx, user, organizationId, id) {
  const item = ownedItem(ctx, user, organizationId, id);
  const vault = store(ctx);
  vault.items.delete(item.id);
  for (const share of [...vault.pending.values()]) if (share.itemId === item.id) vault.pending.delete(share.id);
  return listItems(ctx, user, organizationId);
}

// Someone the item was shared with drops their own key; the owner deletes instead.
export function leaveItem(ctx, user, organizationId, id) {
  const item = heldItem(ctx, user, organizationId, id);
  if (item.ownerId === user.id) throw forbidden('You own this item: delete it instead.');
  item.keys.delete(user.id);
  log(item, user.id, 'removed it from their vault');
  return listItems(ctx, user, organizationId);
}

export function recordReveal(ctx, user, organizationId, id, input) {
  const item = heldItem(ctx, user, organizationId, id);
  const what = input.what;
  if (typeof what !== 'string' || what.trim() === '' || what.length > WHAT_LIMIT)
    throw refuse('what', `what is a text of 1 to ${WHAT_LIMIT} characters.`);
  log(item, user.id, what === 'password' ? 'revealed the password' : what);
  return null;
}

// ---- Access and sharing ------------------------------------------------------------------------

const permissionWords = (value) => (value === 'edit' ? 'can edit' : 'can view');

function accessView(ctx, item) {
  return [...item.keys].map(([userId, key]) => ({ userId, name: nameOf(ctx, userId), permission: key.permission }));
}

export function readAccess(ctx, user, organizationId, id) {
  return accessView(ctx, heldItem(ctx, user, organizationId, id));
}

// A colleague of the organization who may use the vault, and is not the owner.
function recipient(ctx, item, userId) {
  const colleague = typeof userId === 'string' ? findUser(ctx, userId) : null;
  if (!colleague || !vaultMember(colleague, item.organizationId)) throw refuse('userId', 'Choose a colleague of your organization.');
  if (colleague.id === item.ownerId) throw refuse('userId', 'You own this item already.');
  return colleague;
}

export function shareItem(ctx, user, organizationId, id, input) {
  const item = ownedItem(ctx, user, organizationId, id);
  const colleague = recipient(ctx, item, input.userId);
  if (!store(ctx).profiles.has(colleague.id)) throw refuse('userId', `${colleague.name} has no vault yet.`);
  const key = wrappedKey(ctx, input.wrappedKey, 'wrappedKey', colleague.id);
  const granted = permission(input.permission);
  if (version(input.version) !== item.version) throw conflict();
  item.keys.set(colleague.id, { wrappedKey: key, permission: granted });
  const vault = store(ctx);
  for (const share of [...vault.pending.values()])
    if (share.itemId === item.id && share.recipientId === colleague.id) vault.pending.delete(share.id);
  log(item, user.id, 'shared', `with ${colleague.name}, ${permissionWords(granted)}`);
  return accessView(ctx, item);
}

// New content under a new item key, wrapped for the people who keep the item; everyone else loses
// it. Nobody is added this way, and the owner always stays.
export function rekeyItem(ctx, user, organizationId, id, input) {
  const item = ownedItem(ctx, user, organizationId, id);
  const content = sealedContent(input);
  if (!Array.isArray(input.keys)) throw refuse('keys', 'keys must be a list.');
  const kept = new Map();
  input.keys.forEach((entry, i) => {
    const userId = entry?.userId;
    if (typeof userId !== 'string' || !item.keys.has(userId)) throw refuse(`keys.${i}.userId`, 'Only people who have the item can keep it.');
    if (kept.has(userId)) throw refuse(`keys.${i}.userId`, 'Each person is named once.');
    kept.set(userId, wrappedKey(ctx, entry.wrappedKey, `keys.${i}.wrappedKey`, userId));
  });
  if (!kept.has(item.ownerId)) throw refuse('keys', 'The owner keeps the item.');
  if (version(input.version) !== item.version) throw conflict();
  const removed = [...item.keys.keys()].filter((userId) => !kept.has(userId));
  const keys = new Map();
  for (const [userId, old] of item.keys)
    if (kept.has(userId)) keys.set(userId, { wrappedKey: kept.get(userId), permission: old.permission });
  Object.assign(item, content, { keys, version: item.version + 1, updatedAt: nowText() });
  log(item, user.id, 're-encrypted', removed.length ? `removed ${removed.map((u) => nameOf(ctx, u)).join(', ')}` : '');
  return accessView(ctx, item);
}

function pendingView(ctx, share) {
  const view = {
    id: share.id, itemId: share.itemId, recipient: { id: share.recipientId, name: nameOf(ctx, share.recipientId) },
    permission: share.permission, createdAt: share.createdAt,
  };
  const profile = store(ctx).profiles.get(share.recipientId);
  if (profile) view.publicKey = profile.publicKey;
  return view;
}

const byCreation = (a, b) => a.createdAt.localeCompare(b.createdAt) || a.id.localeCompare(b.id);

// The pending shares of the items the user owns, oldest first.
export function listPending(ctx, user, organizationId) {
  assertVault(user, organizationId);
  const vault = store(ctx);
  return [...vault.pending.values()]
    .filter((share) => {
      const item = vault.items.get(share.itemId);
      return item && item.organizationId === organizationId && item.ownerId === user.id;
    })
    .sort(byCreation)
    .map((share) => pendingView(ctx, share));
}

export function itemPending(ctx, user, organizationId, id) {
  const item = ownedItem(ctx, user, organizationId, id);
  return [...store(ctx).pending.values()].filter((share) => share.itemId === item.id).sort(byCreation)
    .map((share) => pendingView(ctx, share));
}

// Asks for a share with someone who cannot receive the key yet; they are told to set up a vault.
export function askToShare(ctx, user, organizationId, id, input) {
  const item = ownedItem(ctx, user, organizationId, id);
  const colleague = recipient(ctx, item, input.userId);
  const granted = permission(input.permission);
  if (item.keys.has(colleague.id)) throw refuse('userId', `${colleague.name} can open this item already.`);
  const vault = store(ctx);
  const existing = [...vault.pending.values()].find((s) => s.itemId === item.id && s.recipientId === colleague.id);
  if (existing) {
    existing.permission = granted;
  } else {
    const share = { id: newId('vps'), itemId: item.id, recipientId: colleague.id, permission: granted, createdAt: nowText() };
    vault.pending.set(share.id, share);
    if (!vault.profiles.has(colleague.id)) notifyAsked(ctx, user, colleague, organizationId, share.createdAt);
  }
  log(item, user.id, 'asked to share', `with ${colleague.name}, ${permissionWords(granted)}`);
  return itemPending(ctx, user, organizationId, id);
}

function notifyAsked(ctx, owner, colleague, organizationId, at) {
  ctx.state.chat?.notifications.push({
    id: newId('ntf'), userId: colleague.id, organizationId, type: 'update',
    title: `${owner.name} wants to share a vault item with you`, body: 'Set up your vault to receive it.', link: null,
    readAt: null, createdAt: at,
  });
  emitToUser(ctx, organizationId, colleague.id, 'notification:new');
}

export function cancelPending(ctx, user, organizationId, pendingId) {
  assertVault(user, organizationId);
  const vault = store(ctx);
  const share = typeof pendingId === 'string' ? vault.pending.get(pendingId) : undefined;
  const item = share && vault.items.get(share.itemId);
  if (!item || item.organizationId !== organizationId || item.ownerId !== user.id) throw notFound('The pending share');
  vault.pending.delete(share.id);
  log(item, user.id, 'cancelled a share', `with ${nameOf(ctx, share.recipientId)}`);
  return { deleted: true };
}

// ---- Colleagues and activity -------------------------------------------------------------------

const byName = (a, b) => a.name.localeCompare(b.name) || a.userId.localeCompare(b.userId);

function colleagues(ctx, organizationId) {
  return ctx.state.users.filter((u) => vaultMember(u, organizationId));
}

// The published keys of the organization's members who have a vault, the user's own included.
export function memberKeys(ctx, user, organizationId) {
  assertVault(user, organizationId);
  const profiles = store(ctx).profiles;
  return colleagues(ctx, organizationId).filter((u) => profiles.has(u.id))
    .map((u) => ({ userId: u.id, name: u.name, publicKey: profiles.get(u.id).publicKey })).sort(byName);
}

// Everyone else in the organization, with a public key once they have a vault.
export function vaultPeople(ctx, user, organizationId) {
  assertVault(user, organizationId);
  const profiles = store(ctx).profiles;
  return colleagues(ctx, organizationId).filter((u) => u.id !== user.id)
    .map((u) => {
      const person = { userId: u.id, name: u.name };
      if (profiles.has(u.id)) person.publicKey = profiles.get(u.id).publicKey;
      return person;
    })
    .sort(byName);
}

// Newest first, ACTIVITY_PAGE at a time; `before` names the last entry of the page before.
export function itemActivity(ctx, user, organizationId, id, query) {
  const item = ownedItem(ctx, user, organizationId, id);
  let entries = [...item.activity].reverse();
  if (query.before !== undefined) {
    if (typeof query.before !== 'string') throw refuse('before', 'before names one entry.');
    const at = entries.findIndex((entry) => entry.id === query.before);
    if (at < 0) throw refuse('before', 'before names no entry of this item.');
    entries = entries.slice(at + 1);
  }
  return entries.slice(0, ACTIVITY_PAGE)
    .map((entry) => ({ id: entry.id, action: entry.action, user: nameOf(ctx, entry.userId), detail: entry.detail, at: entry.at }));
}
