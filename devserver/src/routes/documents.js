// The document routes (documents.js holds their rules). Uploads come as the raw request body,
// never through the JSON parser, and are checked before a byte of it is read.
import { requireOrganization } from '../auth.js';
import { ChatError } from '../chat.js';
import {
  UPLOAD_LIMIT, addVersion, checkUpload, checkVersion, createFile, createFolder, deleteFile, deleteFolder,
  documentPeople, download, listing, updateFile,
} from '../documents.js';
import { sendStoredFile } from '../fileReplies.js';
import { answer, bodyOf, reply } from './answer.js';

// The paths whose POST body is a file's bytes; app.js keeps them away from the JSON parser.
export const rawUploadPath = /^\/api\/v1\/documents\/files(\/[^/]+\/versions)?$/;

const tooLarge = (limit) => new ChatError(413, 'PAYLOAD_TOO_LARGE',
  `Files can be at most ${Math.floor(limit / (1024 * 1024))} MB.`);

// Reads the request body into one Buffer. With a declared length the Buffer is made once at that
// size and filled as the chunks arrive; without one the chunks are gathered and joined at the end.
// A body over `limit` is refused at once (by its declared length) or as soon as it passes the
// limit; the rest of it is read and dropped, so the connection stays usable.
export function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const declared = req.headers['content-length'] === undefined ? null : Number(req.headers['content-length']);
    if (declared !== null && declared > limit) {
      req.resume();
      reject(tooLarge(limit));
      return;
    }
    const whole = declared !== null && Number.isSafeInteger(declared) ? Buffer.allocUnsafe(declared) : null;
    const chunks = [];
    let received = 0;
    let refused = false;
    const onData = (chunk) => {
      if (refused) return;
      if (received + chunk.length > (whole ? whole.length : limit)) {
        refused = true;
        reject(whole ? new ChatError(400, 'BAD_REQUEST', 'The file is longer than its declared length.') : tooLarge(limit));
        return;
      }
      if (whole) chunk.copy(whole, received);
      else chunks.push(chunk);
      received += chunk.length;
    };
    req.on('data', onData);
    req.once('end', () => {
      if (refused) return;
      if (whole && received !== whole.length) reject(new ChatError(400, 'BAD_REQUEST', 'The file arrived incomplete.'));
      else resolve(whole ?? Buffer.concat(chunks, received));
    });
    req.once('aborted', () => {
      if (!refused) reject(new ChatError(400, 'BAD_REQUEST', 'The upload was interrupted.'));
      refused = true;
    });
    req.once('error', (error) => {
      if (!refused) reject(error);
      refused = true;
    });
  });
}

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const as = (req) => [ctx, req.user, req.organizationId];
  const limit = ctx.documentUploadLimit ?? UPLOAD_LIMIT;

  router.get('/documents', member, answer((req) => listing(...as(req), req.query)));
  router.get('/documents/people', member, answer((req) => documentPeople(...as(req))));
  router.post('/documents/folders', member, answer((req) => createFolder(...as(req), bodyOf(req))));
  router.delete('/documents/folders/:id', member, answer((req) => deleteFolder(...as(req), req.params.id)));

  router.post('/documents/files', member, answer(async (req) => {
    const fields = checkUpload(...as(req), req.query);
    const bytes = await readBody(req, limit);
    return createFile(...as(req), fields, req.get('content-type'), bytes);
  }));
  router.post('/documents/files/:id/versions', member, answer(async (req) => {
    const name = checkVersion(...as(req), req.params.id, req.query);
    const bytes = await readBody(req, limit);
    return addVersion(...as(req), req.params.id, name, req.get('content-type'), bytes);
  }));
  router.patch('/documents/files/:id', member, answer((req) => updateFile(...as(req), req.params.id, bodyOf(req))));
  router.delete('/documents/files/:id', member, answer((req) => deleteFile(...as(req), req.params.id)));

  // Served from the root of the host, as the client forms the address of a file.
  router.get('/documents/files/:id/download', member, reply((req, res) => {
    // The stored type as it came where harmless (express would add a charset to some).
    sendStoredFile(res, download(...as(req), req.params.id, req.query.version));
  }));
}
