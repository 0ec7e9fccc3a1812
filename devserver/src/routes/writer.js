// The text document routes (writer.js holds their rules). Every route on one document first passes
// `access(least)`, which loads the document into req.doc when the user's access reaches `least`.
// A save and an image upload come as the raw request body, so that the save's size is measured in
// bytes before a byte of it is parsed.
import { requireOrganization } from '../auth.js';
import { ChatError } from '../chat.js';
import { sendStoredFile } from '../fileReplies.js';
import {
  BODY_LIMIT, IMAGE_LIMIT, addComment, addImage, createDocument, deleteDocument, documentFor, documentView, imageType,
  listComments, listDocuments, listVersions, publicDocument, readImage, readVersion, restoreVersion, saveDocument,
  setPublicLink, setResolved, setSharing, writerPeople,
} from '../writer.js';
import { readBody } from './documents.js';
import { answer, bodyOf, refused, reply } from './answer.js';

// The requests whose body app.js keeps away from the JSON parser: a save and an image upload.
export const rawBody = (req) => (req.method === 'PUT' && /^\/api\/v1\/writer\/documents\/[^/]+$/.test(req.path))
  || (req.method === 'POST' && /^\/api\/v1\/writer\/documents\/[^/]+\/images$/.test(req.path));

async function saveBody(req) {
  try {
    return await readBody(req, BODY_LIMIT);
  } catch (error) {
    if (error instanceof ChatError && error.status === 413)
      throw new ChatError(413, 'PAYLOAD_TOO_LARGE', 'A document can be at most 1,000,000 bytes.');
    throw error;
  }
}

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  // The document of :id into req.doc, for a user whose access is `least` or more.
  const access = (least) => (req, res, next) => {
    try {
      req.doc = documentFor(ctx, req.user, req.organizationId, req.params.id, least);
    } catch (error) {
      if (!(error instanceof ChatError)) return next(error);
      return refused(res, error);
    }
    next();
  };
  const doc = '/writer/documents/:id';

  router.get('/writer/people', member, answer((req) => writerPeople(ctx, req.user, req.organizationId)));
  router.get('/writer/documents', member, answer((req) => listDocuments(ctx, req.user, req.organizationId)));
  router.post('/writer/documents', member, answer((req) => createDocument(ctx, req.user, req.organizationId, bodyOf(req))));
  router.get(doc, member, access('view'), answer((req) => documentView(ctx, req.doc, req.user.id)));
  router.put(doc, member, access('edit'), answer(async (req) => saveDocument(ctx, req.user, req.doc, await saveBody(req))));
  router.delete(doc, member, access('owner'), answer((req) => deleteDocument(ctx, req.doc)));

  router.get(`${doc}/comments`, member, access('view'), answer((req) => listComments(ctx, req.doc)));
  router.post(`${doc}/comments`, member, access('comment'), answer((req) => addComment(ctx, req.user, req.doc, bodyOf(req))));
  router.patch(`${doc}/comments/:commentId`, member, access('comment'),
    answer((req) => setResolved(ctx, req.user, req.doc, req.params.commentId, bodyOf(req))));

  router.get(`${doc}/versions`, member, access('view'), answer((req) => listVersions(ctx, req.doc)));
  router.get(`${doc}/versions/:versionId`, member, access('view'), answer((req) => readVersion(ctx, req.doc, req.params.versionId)));
  router.post(`${doc}/versions/:versionId/restore`, member, access('edit'),
    answer((req) => restoreVersion(ctx, req.user, req.doc, req.params.versionId, bodyOf(req))));

  router.post(`${doc}/images`, member, access('edit'), answer(async (req) => {
    const type = imageType(req.get('content-type'));
    return addImage(req.doc, type, await readBody(req, IMAGE_LIMIT));
  }));
  router.get(`${doc}/images/:imageId`, member, access('view'), reply((req, res) => {
    sendStoredFile(res, readImage(req.doc, req.params.imageId));
  }));

  router.put(`${doc}/sharing`, member, access('owner'), answer((req) => setSharing(ctx, req.user, req.doc, bodyOf(req))));
  router.put(`${doc}/public`, member, access('owner'), answer((req) => setPublicLink(ctx, req.user, req.doc, bodyOf(req))));
}

const escape = (text) => text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

// The public page is text with inline styles only: nothing else may load or run in it.
const PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
const PAGE_STYLE = 'font-family: sans-serif; max-width: 40em; margin: 4em auto; line-height: 1.5';
const MARK_TAGS = { bold: 'strong', italic: 'em', underline: 'u', strike: 's' };
const WEB_LINK = /^(https?:|mailto:)/i;

function runsHtml(runs = []) {
  return runs.map((run) => {
    let html = escape(run.text);
    for (const mark of run.marks) if (MARK_TAGS[mark]) html = `<${MARK_TAGS[mark]}>${html}</${MARK_TAGS[mark]}>`;
    return run.href && WEB_LINK.test(run.href) ? `<a href="${escape(run.href)}" rel="noopener noreferrer">${html}</a>` : html;
  }).join('');
}

// Consecutive list items share one list.
function blocksHtml(blocks) {
  const parts = [];
  let list = null;
  for (const block of blocks) {
    const tag = { bullet: 'ul', numbered: 'ol' }[block.type] ?? null;
    if (list && list !== tag) parts.push(`</${list}>`);
    if (tag && list !== tag) parts.push(`<${tag}>`);
    list = tag;
    if (tag) parts.push(`<li>${runsHtml(block.runs)}</li>`);
    else if (block.type === 'heading') {
      const level = Math.min(Math.max(block.level ?? 1, 1), 3) + 1;
      parts.push(`<h${level}>${runsHtml(block.runs)}</h${level}>`);
    } else if (block.type === 'quote') parts.push(`<blockquote>${runsHtml(block.runs)}</blockquote>`);
    else if (block.type === 'code') {
      const text = Array.isArray(block.runs) ? block.runs.map((r) => r.text).join('') : block.text ?? '';
      parts.push(`<pre>${escape(text)}</pre>`);
    } else if (block.type === 'divider') parts.push('<hr>');
    else if (block.type === 'image') parts.push(`<p><em>[${escape(block.alt ? `Image: ${block.alt}` : 'Image')}]</em></p>`);
    else parts.push(`<p style="white-space: pre-wrap">${runsHtml(block.runs)}</p>`);
  }
  if (list) parts.push(`</${list}>`);
  return parts.join('');
}

// A document's public link: a read-only page of its text, served from the root of the host as the
// client forms the link's address.
export function registerPublicPage(app, ctx) {
  app.get('/shared/writer/:token', (req, res) => {
    res.setHeader('content-security-policy', PAGE_POLICY);
    res.setHeader('x-content-type-options', 'nosniff');
    res.setHeader('cache-control', 'no-store');
    let doc;
    try {
      doc = publicDocument(ctx, req.params.token);
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      res.status(error.status).type('html').send('<!doctype html><html><head><meta charset="utf-8"><title>Document not found</title></head>'
        + `<body style="${PAGE_STYLE}"><h1>Document not found</h1><p>This link was switched off or replaced by a new one.</p></body></html>`);
      return;
    }
    res.type('html').send(`<!doctype html><html><head><meta charset="utf-8"><title>${escape(doc.title)}</title></head>`
      + `<body style="${PAGE_STYLE}"><h1>${escape(doc.title)}</h1>${blocksHtml(doc.blocks)}</body></html>`);
  });
}
