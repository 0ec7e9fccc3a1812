// What the app stores of the stand-in share: a refused field, the time as written, a person as a
// record shows them, public-link tokens, the image types taken and a person's access to an item
// shared by user id.
import { randomBytes } from 'node:crypto';
import { findUser } from './auth.js';
import { ChatError } from './chat.js';

export const refuse = (path, message) => new ChatError(400, 'VALIDATION_ERROR', message, [{ path, message }]);
export const nowText = () => new Date().toISOString();
export const person = (ctx, userId) => ({ id: userId, name: findUser(ctx, userId)?.name ?? 'Former member' });
export const token = () => randomBytes(16).toString('base64url');

// The image types taken, each told apart by its first bytes.
export const IMAGE_TYPES = {
  'image/png': (b) => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  'image/jpeg': (b) => b.length > 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  'image/webp': (b) => b.length >= 12 && b.subarray(0, 4).toString('latin1') === 'RIFF' && b.subarray(8, 12).toString('latin1') === 'WEBP',
};

// "owner", the access of the item's share with the user, or null.
export function accessOf(item, userId) {
  if (item.ownerId === userId) return 'owner';
  return item.shares.find((s) => s.userId === userId)?.access ?? null;
}
