// Makes src/vaultSeedValues.js: Grace's demo vault and one item of hers, sealed the way the desktop client
// seals them, so that the server starts with values it cannot open. Run it by hand when the seed
// should change (`node scripts/make-vault-seed.mjs`); the server only reads the file it writes.
//
// Grace's profile: PBKDF2-HMAC-SHA256 of the UTF-8 master password (600,000 rounds, 16-byte salt)
// gives the 32-byte master key; the verifier is HMAC-SHA256 of VERIFIER_TEXT under it; the RSA-3072
// private key, as PKCS#8 DER, is sealed with AES-256-GCM under the master key (12-byte nonce,
// ciphertext then tag); the public key is a SubjectPublicKeyInfo DER.
// The item: its secret's compact JSON text (the client's field order) sealed with AES-256-GCM under
// a random 32-byte item key, and that key wrapped for Grace with RSA-OAEP (SHA-256, MGF1-SHA-256).
import {
  constants, createCipheriv, createDecipheriv, createHmac, createPrivateKey, generateKeyPairSync, pbkdf2Sync,
  privateDecrypt, publicEncrypt, randomBytes,
} from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const MASTER_PASSWORD = 'grace-vault-demo';
const ITERATIONS = 600_000;
const VERIFIER_TEXT = 'ivra-vault-verify1';

// The seven fields in the order the client writes them.
const SECRET = {
  name: 'Team Wi-Fi', username: 'guest', password: 'Lighthouse-Tea-42', url: 'https://wifi.example.com',
  notes: 'For visitors. The code is on the card by the coffee machine.', folder: 'Office', totp: '',
};

const b64 = (bytes) => Buffer.from(bytes).toString('base64');

// DER: a definite length, one element, and the RSA algorithm identifier.
function derLength(size) {
  if (size < 0x80) return Buffer.from([size]);
  const bytes = [];
  for (let rest = size; rest > 0; rest >>= 8) bytes.unshift(rest & 0xff);
  return Buffer.from([0x80 + bytes.length, ...bytes]);
}
const element = (tag, content) => Buffer.concat([Buffer.from([tag]), derLength(content.length), content]);
const RSA_ALGORITHM = Buffer.from('300d06092a864886f70d0101010500', 'hex');
const pkcs8FromPKCS1 = (pkcs1) => element(0x30, Buffer.concat([Buffer.from([2, 1, 0]), RSA_ALGORITHM, element(0x04, pkcs1)]));
const spkiFromPKCS1 = (pkcs1) => element(0x30, Buffer.concat([RSA_ALGORITHM, element(0x03, Buffer.concat([Buffer.from([0]), pkcs1]))]));

function seal(plain, key) {
  const iv = randomBytes(12);
  const cipher = createCipheriv('aes-256-gcm', key, iv);
  return { sealed: Buffer.concat([cipher.update(plain), cipher.final(), cipher.getAuthTag()]), iv };
}

function open(sealed, key, iv) {
  const decipher = createDecipheriv('aes-256-gcm', key, iv);
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]);
}

const oaep = (key) => ({ key, padding: constants.RSA_PKCS1_OAEP_PADDING, oaepHash: 'sha256' });

function make() {
  const { publicKey, privateKey } = generateKeyPairSync('rsa', { modulusLength: 3072 });
  const pkcs8 = pkcs8FromPKCS1(privateKey.export({ format: 'der', type: 'pkcs1' }));
  const spki = spkiFromPKCS1(publicKey.export({ format: 'der', type: 'pkcs1' }));
  // The client's wrapping and the library's own encoding must be the same bytes.
  if (!pkcs8.equals(privateKey.export({ format: 'der', type: 'pkcs8' }))) throw new Error('PKCS#8 forms differ');
  if (!spki.equals(publicKey.export({ format: 'der', type: 'spki' }))) throw new Error('SPKI forms differ');

  const salt = randomBytes(16);
  const masterKey = pbkdf2Sync(Buffer.from(MASTER_PASSWORD, 'utf8'), salt, ITERATIONS, 32, 'sha256');
  const verifier = createHmac('sha256', masterKey).update(VERIFIER_TEXT, 'utf8').digest();
  const sealedKey = seal(pkcs8, masterKey);

  const itemKey = randomBytes(32);
  const json = Buffer.from(JSON.stringify(SECRET), 'utf8');
  const content = seal(json, itemKey);
  const wrapped = publicEncrypt(oaep(publicKey), itemKey);

  // Read back as a client would: the password opens the private key, which opens the item.
  const opened = open(sealedKey.sealed, pbkdf2Sync(MASTER_PASSWORD, salt, ITERATIONS, 32, 'sha256'), sealedKey.iv);
  const unwrapped = privateDecrypt(oaep(createPrivateKey({ key: opened, format: 'der', type: 'pkcs8' })), wrapped);
  if (!open(content.sealed, unwrapped, content.iv).equals(json)) throw new Error('the item does not read back');

  return {
    profile: {
      salt: b64(salt), iterations: ITERATIONS, publicKey: b64(spki), encryptedPrivateKey: b64(sealedKey.sealed),
      privateKeyIv: b64(sealedKey.iv), verifier: b64(verifier),
    },
    item: { ciphertext: b64(content.sealed), iv: b64(content.iv), wrappedKey: b64(wrapped) },
  };
}

function source({ profile, item }) {
  const text = (value) => (typeof value === 'string' ? `'${value}'` : String(value)); // base64 and whole numbers
  const lines = (object, indent) => Object.entries(object).map(([key, value]) => `${indent}${key}: ${text(value)},`).join('\n');
  return `// Made by scripts/make-vault-seed.mjs; run it again rather than editing the values.
//
// Grace Hopper's vault (its master password is the demo credential "${MASTER_PASSWORD}") and her
// item "${SECRET.name}" in IVRA Demo, waiting to be shared with Ada Lovelace, who can view it once she sets
// up a vault of her own. The server cannot open any of it: every value was sealed by the generator.

export const GRACE_PROFILE = Object.freeze({
${lines(profile, '  ')}
});

// The item's content sealed under its item key, and that key wrapped for Grace's public key.
export const TEAM_WIFI = Object.freeze({
${lines(item, '  ')}
});
`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const target = fileURLToPath(new URL('../src/vaultSeedValues.js', import.meta.url));
  writeFileSync(target, source(make()));
  console.log(`wrote ${target}`);
}
