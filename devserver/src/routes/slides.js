// The presentation routes (slides.js holds their rules). A save and an image upload come as the
// raw request body, so that the save's size is measured in bytes before a byte of it is parsed.
import { requireOrganization } from '../auth.js';
import { ChatError } from '../chat.js';
import { sendStoredFile } from '../fileReplies.js';
import {
  BODY_LIMIT, IMAGE_LIMIT, addImage, checkImageUpload, createDeck, deleteDeck, editableDeck, listDecks, readDeck,
  readImage, saveDeck, setPublicLink, setSharing, slidePeople,
} from '../slides.js';
import { readBody } from './documents.js';
import { answer, bodyOf, reply } from './answer.js';

// The requests whose body app.js keeps away from the JSON parser: a save and an image upload.
export const rawBody = (req) => (req.method === 'PUT' && /^\/api\/v1\/slides\/presentations\/[^/]+$/.test(req.path))
  || (req.method === 'POST' && /^\/api\/v1\/slides\/presentations\/[^/]+\/images$/.test(req.path));

async function saveBody(req) {
  try {
    return await readBody(req, BODY_LIMIT);
  } catch (error) {
    if (error instanceof ChatError && error.status === 413)
      throw new ChatError(413, 'PAYLOAD_TOO_LARGE', 'A presentation can be at most 1,000,000 bytes.');
    throw error;
  }
}

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const as = (req) => [ctx, req.user, req.organizationId];
  const deck = '/slides/presentations/:id';

  router.get('/slides/people', member, answer((req) => slidePeople(...as(req))));
  router.get('/slides/presentations', member, answer((req) => listDecks(...as(req))));
  router.post('/slides/presentations', member, answer((req) => createDeck(...as(req), bodyOf(req))));
  router.get(deck, member, answer((req) => readDeck(...as(req), req.params.id)));
  router.put(deck, member, answer(async (req) => {
    editableDeck(...as(req), req.params.id);
    return saveDeck(...as(req), req.params.id, await saveBody(req));
  }));
  router.delete(deck, member, answer((req) => deleteDeck(...as(req), req.params.id)));

  router.post(`${deck}/images`, member, answer(async (req) => {
    const type = checkImageUpload(...as(req), req.params.id, req.get('content-type'));
    return addImage(...as(req), req.params.id, type, await readBody(req, IMAGE_LIMIT));
  }));
  router.get(`${deck}/images/:imageId`, member, reply((req, res) => {
    sendStoredFile(res, readImage(...as(req), req.params.id, req.params.imageId));
  }));

  router.put(`${deck}/sharing`, member, answer((req) => setSharing(...as(req), req.params.id, bodyOf(req))));
  router.put(`${deck}/public`, member, answer((req) => setPublicLink(...as(req), req.params.id, bodyOf(req))));
}
