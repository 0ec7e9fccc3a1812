// The vault routes: set-up and the master-password change, items by version (409), who may read,
// save, delete, share, re-key and leave, pending shares, colleagues, keys and the activity log.
// The keys are real RSA keys made here, as a client would make them; the server sees only their
// public halves, sealed blobs and wrapped keys. Grace starts with the seeded vault, so items are
// wrapped for her with its public key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { constants, createHmac, createPublicKey, generateKeyPairSync, pbkdf2Sync, publicEncrypt, randomBytes } from 'node:crypto';
import { createServer } from '../src/app.js';
import { ACTIVITY_PAGE } from '../src/vault.js';
import { GRACE_PROFILE, TEAM_WIFI } from '../src/vaultSeedValues.js';

const accounts = {
  ada: ['ada@example.com', 'demo-pass-1'],
  grace: ['grace@example.com', 'demo-pass-2'],
  alan: ['alan@example.com', 'demo-pass-3'],
  katherine: ['katherine@example.com', 'demo-pass-4', 'org-research'],
  mira: ['mira@example.com', 'demo-pass-team'],
};

const b64 = (bytes) => Buffer.from(bytes).toString('base64');

// A client's key pair: what set-up sends, and a wrapper of item keys for its public key.
function keyPair(bits = 2048) {
  const { publicKey } = generateKeyPairSync('rsa', { modulusLength: bits });
  const spki = publicKey.export({ format: 'der', type: 'spki' });
  return {
    publicKey: b64(spki),
    setup: () => ({
      salt: b64(randomBytes(16)), iterations: 600000, publicKey: b64(spki),
      encryptedPrivateKey: b64(randomBytes(1232)), privateKeyIv: b64(randomBytes(12)), verifier: b64(randomBytes(32)),
    }),
    wrap: (itemKey) => wrapFor(publicKey, itemKey),
  };
}

function wrapFor(publicKey, itemKey) {
  return b64(publicEncrypt({ key: publicKey, padding: constants.RSA_PKCS1_OAEP_PADDING, oaepHash: 'sha256' }, itemKey));
}

// Grace's seeded key: items are wrapped for it as for anyone else's.
const graceKey = () => {
  const publicKey = createPublicKey({ key: Buffer.from(GRACE_PROFILE.publicKey, 'base64'), format: 'der', type: 'spki' });
  return { publicKey: GRACE_PROFILE.publicKey, wrap: (itemKey) => wrapFor(publicKey, itemKey) };
};

const sealed = () => ({ ciphertext: b64(randomBytes(80)), iv: b64(randomBytes(12)) });

async function withVault(run) {
  const server = createServer();
  const port = await server.listen(0);
  const base = `http://127.0.0.1:${port}/api/v1`;
  const tokens = {};
  const send = async (who, method, path, json) => {
    const [email, password, org = 'org-demo'] = accounts[who];
    if (!tokens[who]) {
      const login = await fetch(`${base}/auth/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email, password }),
      });
      tokens[who] = (await login.json()).data.tokens.accessToken;
    }
    const headers = { authorization: `Bearer ${tokens[who]}`, 'x-ivra-org': org };
    let body;
    if (json !== undefined) [headers['content-type'], body] = ['application/json', JSON.stringify(json)];
    const reply = await fetch(`${base}${path}`, { method, headers, body });
    return { status: reply.status, body: await reply.json() };
  };
  const data = async (who, method, path, json) => {
    const reply = await send(who, method, path, json);
    assert.equal(reply.status, 200, `${who} ${method} ${path}: ${JSON.stringify(reply.body)}`);
    return reply.body.data;
  };
  const refused = async (status, who, method, path, json) => {
    const reply = await send(who, method, path, json);
    assert.equal(reply.status, status, `${who} ${method} ${path}: ${JSON.stringify(reply.body)}`);
    return reply.body.error;
  };
  // Sets up a vault for each named person; their key pairs by name.
  const keys = { grace: graceKey() };
  const setUp = async (...who) => {
    for (const name of who) {
      keys[name] = keyPair();
      await data(name, 'POST', '/vault/me', keys[name].setup());
    }
  };
  // A new item of `who`, with its item key; the item as `who` lists it.
  const newItem = async (who) => {
    const itemKey = randomBytes(32);
    const before = new Set((await data(who, 'GET', '/vault/items')).map((i) => i.id));
    const list = await data(who, 'POST', '/vault/items', { ...sealed(), wrappedKey: keys[who].wrap(itemKey) });
    return { item: list.find((i) => !before.has(i.id)), itemKey };
  };
  try {
    await run({ send, data, refused, setUp, newItem, keys });
  } finally {
    await server.close();
  }
}

test('Grace starts with a vault, her item and a share of it waiting for Ada, who has no vault', () => withVault(async ({ data, setUp, keys }) => {
  const { verifier, ...profile } = GRACE_PROFILE;
  assert.deepEqual(await data('grace', 'GET', '/vault/me'), profile);
  const publicKey = createPublicKey({ key: Buffer.from(profile.publicKey, 'base64'), format: 'der', type: 'spki' });
  assert.deepEqual([publicKey.asymmetricKeyType, publicKey.asymmetricKeyDetails.modulusLength, profile.iterations], ['rsa', 3072, 600000]);
  // The verifier is the demo master password's, so that Grace can change it.
  const masterKey = pbkdf2Sync('grace-vault-demo', Buffer.from(profile.salt, 'base64'), profile.iterations, 32, 'sha256');
  assert.equal(createHmac('sha256', masterKey).update('ivra-vault-verify1').digest('base64'), verifier);

  const [item, ...others] = await data('grace', 'GET', '/vault/items');
  assert.deepEqual(others, []);
  assert.deepEqual({ ...item, updatedAt: undefined }, {
    id: 'vit-team-wifi', ciphertext: TEAM_WIFI.ciphertext, iv: TEAM_WIFI.iv, wrappedKey: TEAM_WIFI.wrappedKey, permission: 'owner',
    owner: { id: 'user-grace', name: 'Grace Hopper' }, sharedWith: 0, version: 1, updatedAt: undefined,
  });
  const pending = await data('grace', 'GET', '/vault/pending');
  assert.deepEqual(pending.map((p) => [p.id, p.itemId, p.recipient, p.permission, 'publicKey' in p]),
    [['vps-team-wifi-ada', item.id, { id: 'user-ada', name: 'Ada Lovelace' }, 'view', false]]);
  assert.deepEqual(await data('grace', 'GET', `/vault/items/${item.id}/pending`), pending);
  assert.deepEqual((await data('grace', 'GET', `/vault/items/${item.id}/activity`)).map((e) => [e.action, e.user, e.detail]),
    [['asked to share', 'Grace Hopper', 'with Ada Lovelace, can view'], ['created', 'Grace Hopper', '']]);

  // Ada holds nothing yet, and was told to set up a vault, as an ask to share tells her.
  assert.equal(await data('ada', 'GET', '/vault/me'), null);
  assert.deepEqual(await data('ada', 'GET', '/vault/items'), []);
  assert.deepEqual(await data('ada', 'GET', '/vault/pending'), []);
  const notice = (await data('ada', 'GET', '/notifications?unread=true&limit=100')).find((n) => n.id === 'ntf-vault-ada');
  assert.deepEqual([notice.title, notice.body, notice.createdAt], ['Grace Hopper wants to share a vault item with you',
    'Set up your vault to receive it.', pending[0].createdAt]);

  // Once she has one, the share carries her key for Grace to finish it.
  await setUp('ada');
  const [ready] = await data('grace', 'GET', '/vault/pending');
  assert.equal(ready.publicKey, keys.ada.publicKey);
  await data('grace', 'PUT', '/vault/me/password', { ...GRACE_PROFILE, currentVerifier: verifier });
}));

test('set-up stores the profile once, without the verifier', () => withVault(async ({ data, refused }) => {
  for (const who of ['ada', 'alan', 'katherine']) assert.equal(await data(who, 'GET', '/vault/me'), null);

  const pair = keyPair();
  const good = pair.setup();
  const bad = [
    [{ salt: b64(randomBytes(15)) }, 'salt'], [{ salt: 'AAAA AAAAAAAAAAAAAAAAAA==' }, 'salt'], [{ iterations: 0 }, 'iterations'],
    [{ iterations: '600000' }, 'iterations'], [{ privateKeyIv: b64(randomBytes(16)) }, 'privateKeyIv'],
    [{ verifier: undefined }, 'verifier'], [{ publicKey: b64(randomBytes(294)) }, 'publicKey'],
    [{ publicKey: keyPair(1024).publicKey }, 'publicKey'], [{ encryptedPrivateKey: b64(randomBytes(16)) }, 'encryptedPrivateKey'],
  ];
  for (const [change, path] of bad) {
    const error = await refused(400, 'ada', 'POST', '/vault/me', { ...good, ...change });
    assert.equal(error.details[0].path, path, JSON.stringify(change));
  }
  assert.equal(await data('ada', 'GET', '/vault/me'), null);

  const profile = await data('ada', 'POST', '/vault/me', good);
  const { verifier, ...stored } = good;
  assert.ok(verifier);
  assert.deepEqual(profile, stored);
  assert.deepEqual(Object.keys(profile), ['salt', 'iterations', 'publicKey', 'encryptedPrivateKey', 'privateKeyIv']);
  assert.deepEqual(await data('ada', 'GET', '/vault/me'), stored);
  assert.equal((await refused(409, 'ada', 'POST', '/vault/me', keyPair().setup())).code, 'CONFLICT');
  assert.deepEqual(await data('ada', 'GET', '/vault/me'), stored);
  assert.equal(await data('alan', 'GET', '/vault/me'), null);
}));

test('a master-password change needs the replaced verifier and keeps the public key', () => withVault(async ({ data, refused, keys, setUp }) => {
  await refused(404, 'ada', 'PUT', '/vault/me/password', { ...keyPair().setup(), currentVerifier: b64(randomBytes(32)) });
  const first = keyPair().setup();
  await data('ada', 'POST', '/vault/me', first);
  await setUp('alan');
  const { publicKey, ...change } = keyPair().setup();
  assert.ok(publicKey);

  await refused(403, 'ada', 'PUT', '/vault/me/password', { ...change, currentVerifier: keys.alan.setup().verifier });
  await refused(403, 'ada', 'PUT', '/vault/me/password', change);
  assert.equal((await data('ada', 'GET', '/vault/me')).salt, first.salt);

  const profile = await data('ada', 'PUT', '/vault/me/password', { ...change, publicKey: 'ignored', currentVerifier: first.verifier });
  assert.deepEqual(profile, {
    salt: change.salt, iterations: change.iterations, publicKey: first.publicKey, encryptedPrivateKey: change.encryptedPrivateKey,
    privateKeyIv: change.privateKeyIv,
  });
  // The old password's verifier no longer counts.
  await refused(403, 'ada', 'PUT', '/vault/me/password', { ...change, currentVerifier: first.verifier });
}));

test('items: only key holders read them, saves go by version, only the owner deletes', () => withVault(async ({ data, refused, setUp, newItem, keys }) => {
  await refused(409, 'ada', 'POST', '/vault/items', { ...sealed(), wrappedKey: keyPair().wrap(randomBytes(32)) });
  await setUp('ada');
  // A key wrapped for a 3072-bit pair is not Ada's.
  const error = await refused(400, 'ada', 'POST', '/vault/items', { ...sealed(), wrappedKey: keyPair(3072).wrap(randomBytes(32)) });
  assert.equal(error.details[0].path, 'wrappedKey');
  await refused(400, 'ada', 'POST', '/vault/items', { ...sealed(), iv: b64(randomBytes(16)), wrappedKey: keys.ada.wrap(randomBytes(32)) });

  const { item } = await newItem('ada');
  assert.deepEqual(Object.keys(item), ['id', 'ciphertext', 'iv', 'wrappedKey', 'permission', 'owner', 'sharedWith', 'version', 'updatedAt']);
  assert.deepEqual([item.permission, item.owner, item.sharedWith, item.version], ['owner', { id: 'user-ada', name: 'Ada Lovelace' }, 0, 1]);
  const graceHolds = async () => (await data('grace', 'GET', '/vault/items')).map((i) => i.id);
  assert.deepEqual(await graceHolds(), ['vit-team-wifi']);
  for (const [method, path] of [['PUT', ''], ['DELETE', ''], ['GET', '/access'], ['POST', '/revealed'], ['DELETE', '/my-key']])
    await refused(404, 'grace', method, `/vault/items/${item.id}${path}`, { PUT: { ...sealed(), version: 1 }, POST: { what: 'password' } }[method]);
  await refused(404, 'ada', 'PUT', `/vault/items/${encodeURIComponent('../items')}`, { ...sealed(), version: 1 });

  const content = sealed();
  const [saved] = await data('ada', 'PUT', `/vault/items/${item.id}`, { ...content, version: 1 });
  assert.deepEqual([saved.ciphertext, saved.iv, saved.version, saved.wrappedKey], [content.ciphertext, content.iv, 2, item.wrappedKey]);
  assert.equal((await refused(409, 'ada', 'PUT', `/vault/items/${item.id}`, { ...sealed(), version: 1 })).code, 'CONFLICT');
  await refused(400, 'ada', 'PUT', `/vault/items/${item.id}`, { ...sealed(), version: '2' });
  assert.deepEqual(await data('ada', 'DELETE', `/vault/items/${item.id}`), []);
  await refused(404, 'ada', 'DELETE', `/vault/items/${item.id}`);
}));

test('sharing: the owner wraps the key for colleagues with a vault; view holders cannot save, editors can', () => withVault(async ({ data, refused, setUp, newItem, keys }) => {
  await setUp('ada', 'alan');
  const { item, itemKey } = await newItem('ada');
  const share = (who, permission, version = item.version) =>
    ({ userId: `user-${who}`, wrappedKey: keys[who].wrap(itemKey), permission, version });

  // Only the owner shares, for a colleague of the organization, with a key made for them.
  await refused(404, 'grace', 'POST', `/vault/items/${item.id}/shares`, share('grace', 'view'));
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/shares`, { ...share('grace', 'view'), userId: 'user-katherine' });
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/shares`, { ...share('grace', 'view'), permission: 'owner' });
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/shares`, { ...share('grace', 'view'), wrappedKey: keyPair().wrap(itemKey) });
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/shares`, share('ada', 'view'));
  await refused(409, 'ada', 'POST', `/vault/items/${item.id}/shares`, share('grace', 'view', 7));

  const access = await data('ada', 'POST', `/vault/items/${item.id}/shares`, share('grace', 'view'));
  assert.deepEqual(access, [
    { userId: 'user-ada', name: 'Ada Lovelace', permission: 'owner' },
    { userId: 'user-grace', name: 'Grace Hopper', permission: 'view' },
  ]);
  await data('ada', 'POST', `/vault/items/${item.id}/shares`, share('alan', 'edit'));
  const graceSees = (await data('grace', 'GET', '/vault/items')).find((i) => i.id === item.id);
  assert.deepEqual([graceSees.id, graceSees.permission, graceSees.sharedWith, graceSees.owner.name], [item.id, 'view', 2, 'Ada Lovelace']);
  assert.notEqual(graceSees.wrappedKey, item.wrappedKey);
  assert.deepEqual(await data('grace', 'GET', `/vault/items/${item.id}/access`), await data('ada', 'GET', `/vault/items/${item.id}/access`));

  await refused(403, 'grace', 'PUT', `/vault/items/${item.id}`, { ...sealed(), version: 1 });
  await refused(403, 'grace', 'DELETE', `/vault/items/${item.id}`);
  await refused(403, 'alan', 'POST', `/vault/items/${item.id}/shares`, share('grace', 'edit'));
  await refused(403, 'alan', 'GET', `/vault/items/${item.id}/activity`);
  const [alanSaved] = await data('alan', 'PUT', `/vault/items/${item.id}`, { ...sealed(), version: 1 });
  assert.equal(alanSaved.version, 2);
  // The owner's share, made from the version before Alan's save, is stale now.
  await refused(409, 'ada', 'POST', `/vault/items/${item.id}/shares`, share('grace', 'edit', 1));

  // Leaving drops one's own key; the owner deletes instead.
  await refused(403, 'ada', 'DELETE', `/vault/items/${item.id}/my-key`);
  assert.deepEqual((await data('grace', 'DELETE', `/vault/items/${item.id}/my-key`)).map((i) => i.id), ['vit-team-wifi']);
  assert.deepEqual((await data('ada', 'GET', `/vault/items/${item.id}/access`)).map((a) => a.userId), ['user-ada', 'user-alan']);
}));

test('re-keying replaces the content and keeps only the people named, the owner always', () => withVault(async ({ data, refused, setUp, newItem, keys }) => {
  await setUp('ada', 'alan');
  const { item, itemKey } = await newItem('ada');
  for (const [who, permission] of [['grace', 'edit'], ['alan', 'view']])
    await data('ada', 'POST', `/vault/items/${item.id}/shares`, { userId: `user-${who}`, wrappedKey: keys[who].wrap(itemKey), permission, version: 1 });

  const newKey = randomBytes(32);
  const keyOf = (who) => ({ userId: `user-${who}`, wrappedKey: keys[who].wrap(newKey) });
  const content = sealed();
  const rekey = (body, who = 'ada') => ['POST', `/vault/items/${item.id}/rekey`, { ...content, version: 1, ...body }, who];
  const attempt = (status, body, who) => {
    const [method, path, json, as] = rekey(body, who);
    return refused(status, as, method, path, json);
  };
  await attempt(403, { keys: [keyOf('grace')] }, 'grace');
  await attempt(400, { keys: [keyOf('grace')] });
  await attempt(400, { keys: [keyOf('ada'), { userId: 'user-mira', wrappedKey: keys.grace.wrap(newKey) }] });
  await attempt(400, { keys: [keyOf('ada'), keyOf('ada')] });
  await attempt(400, { keys: [keyOf('ada'), { userId: 'user-grace', wrappedKey: keys.alan.wrap(newKey).slice(4) }] });
  await attempt(409, { keys: [keyOf('ada'), keyOf('grace')], version: 3 });

  const [method, path, json] = rekey({ keys: [keyOf('grace'), keyOf('ada')] });
  const access = await data('ada', method, path, json);
  assert.deepEqual(access.map((a) => [a.userId, a.permission]), [['user-ada', 'owner'], ['user-grace', 'edit']]);
  const [rekeyed] = await data('ada', 'GET', '/vault/items');
  assert.deepEqual([rekeyed.ciphertext, rekeyed.iv, rekeyed.version, rekeyed.sharedWith], [content.ciphertext, content.iv, 2, 1]);
  assert.equal(rekeyed.wrappedKey, json.keys[1].wrappedKey);
  assert.equal((await data('grace', 'GET', '/vault/items')).find((i) => i.id === item.id).wrappedKey, json.keys[0].wrappedKey);
  assert.deepEqual(await data('alan', 'GET', '/vault/items'), []);
  await refused(404, 'alan', 'GET', `/vault/items/${item.id}/access`);
  const [latest] = await data('ada', 'GET', `/vault/items/${item.id}/activity`);
  assert.deepEqual([latest.action, latest.detail, latest.user], ['re-encrypted', 'removed Alan Turing', 'Ada Lovelace']);
}));

test('pending shares wait for the colleague\'s vault, carry the key once there, and end with the share', () => withVault(async ({ send, data, refused, setUp, newItem, keys }) => {
  await setUp('ada');
  const { item, itemKey } = await newItem('ada');
  assert.deepEqual((await data('ada', 'GET', '/vault/people')).slice(0, 3).map((p) => [p.userId, 'publicKey' in p]),
    [['user-alan', false], ['user-felix', false], ['user-grace', true]]);
  assert.deepEqual(await data('ada', 'GET', '/vault/keys'), [
    { userId: 'user-ada', name: 'Ada Lovelace', publicKey: keys.ada.publicKey },
    { userId: 'user-grace', name: 'Grace Hopper', publicKey: GRACE_PROFILE.publicKey },
  ]);

  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/shares`, { userId: 'user-mira', wrappedKey: keys.ada.wrap(itemKey), permission: 'view', version: 1 });
  await refused(404, 'mira', 'POST', `/vault/items/${item.id}/pending`, { userId: 'user-alan', permission: 'view' });
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/pending`, { userId: 'user-ada', permission: 'view' });
  const unread = async () => (await data('mira', 'GET', '/notifications?unread=true&limit=100')).length;
  const before = await unread();
  await data('ada', 'POST', `/vault/items/${item.id}/pending`, { userId: 'user-mira', permission: 'view' });
  const asked = await data('ada', 'POST', `/vault/items/${item.id}/pending`, { userId: 'user-mira', permission: 'edit' });
  assert.equal(asked.length, 1);
  assert.deepEqual(Object.keys(asked[0]), ['id', 'itemId', 'recipient', 'permission', 'createdAt']);
  assert.deepEqual([asked[0].itemId, asked[0].recipient, asked[0].permission], [item.id, { id: 'user-mira', name: 'Mira Holt' }, 'edit']);
  assert.equal(await unread(), before + 1);
  assert.deepEqual(await data('ada', 'GET', '/vault/pending'), asked);
  assert.deepEqual(await data('mira', 'GET', '/vault/pending'), []);

  await setUp('mira');
  const [ready] = await data('ada', 'GET', '/vault/pending');
  assert.equal(ready.publicKey, keys.mira.publicKey);
  assert.equal((await data('ada', 'GET', '/vault/people')).find((p) => p.userId === 'user-mira').publicKey, keys.mira.publicKey);
  await data('ada', 'POST', `/vault/items/${item.id}/shares`, { userId: 'user-mira', wrappedKey: keys.mira.wrap(itemKey), permission: ready.permission, version: 1 });
  assert.deepEqual(await data('ada', 'GET', '/vault/pending'), []);
  assert.equal((await data('mira', 'GET', '/vault/items'))[0].permission, 'edit');
  // A colleague who can open the item already is not asked again.
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/pending`, { userId: 'user-mira', permission: 'view' });

  // Only the owner cancels; deleting the item drops its pending shares.
  const [alanShare] = await data('ada', 'POST', `/vault/items/${item.id}/pending`, { userId: 'user-alan', permission: 'view' });
  await refused(404, 'mira', 'DELETE', `/vault/pending/${alanShare.id}`);
  assert.deepEqual(await data('ada', 'DELETE', `/vault/pending/${alanShare.id}`), { deleted: true });
  await refused(404, 'ada', 'DELETE', `/vault/pending/${alanShare.id}`);
  await data('ada', 'POST', `/vault/items/${item.id}/pending`, { userId: 'user-alan', permission: 'view' });
  await data('ada', 'DELETE', `/vault/items/${item.id}`);
  assert.deepEqual(await data('ada', 'GET', '/vault/pending'), []);
  assert.equal((await send('katherine', 'GET', '/vault/pending')).status, 200);
}));

test('the activity log pages newest first by 100; reveals are recorded', () => withVault(async ({ data, refused, setUp, newItem }) => {
  await setUp('ada');
  const { item } = await newItem('ada');
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/revealed`, { what: '' });
  await refused(400, 'ada', 'POST', `/vault/items/${item.id}/revealed`, { what: 7 });
  assert.equal(await data('ada', 'POST', `/vault/items/${item.id}/revealed`, { what: 'password' }), null);
  for (let i = 0; i < ACTIVITY_PAGE + 3; i += 1) await data('ada', 'POST', `/vault/items/${item.id}/revealed`, { what: 'copied code' });

  const first = await data('ada', 'GET', `/vault/items/${item.id}/activity`);
  assert.equal(first.length, ACTIVITY_PAGE);
  assert.deepEqual(Object.keys(first[0]), ['id', 'action', 'user', 'detail', 'at']);
  assert.deepEqual([first[0].action, first[0].user, first[0].detail], ['copied code', 'Ada Lovelace', '']);
  const older = await data('ada', 'GET', `/vault/items/${item.id}/activity?before=${first.at(-1).id}`);
  assert.deepEqual(older.map((e) => e.action), ['copied code', 'copied code', 'copied code', 'revealed the password', 'created']);
  assert.deepEqual(await data('ada', 'GET', `/vault/items/${item.id}/activity?before=${older.at(-1).id}`), []);
  await refused(400, 'ada', 'GET', `/vault/items/${item.id}/activity?before=nothing`);
}));
