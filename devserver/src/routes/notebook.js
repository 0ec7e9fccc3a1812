// The notebook routes (notebook.js holds their rules). Attachments come as the raw request body,
// like document uploads; a public link is a web page read without signing in.
import { requireOrganization } from '../auth.js';
import { ChatError } from '../chat.js';
import {
  FILE_LIMIT, addAttachment, attachment, checkAttachment, createBook, createNote, deleteBook, deleteNote,
  emptyTrash, listBooks, listNotes, listRevisions, listTags, notebookPeople, publicNote, readNote,
  removeAttachment, restoreRevision, setPublicLink, shareBook, shareNote, updateBook, updateNote,
} from '../notebook.js';
import { readBody } from './documents.js';
import { sendStoredFile } from '../fileReplies.js';
import { answer, bodyOf, reply } from './answer.js';

// The path whose POST body is a file's bytes; app.js keeps it away from the JSON parser.
export const rawUploadPath = /^\/api\/v1\/notebook\/notes\/[^/]+\/files$/;

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const as = (req) => [ctx, req.user, req.organizationId];

  router.get('/notebook/notes', member, answer((req) => listNotes(...as(req), req.query)));
  router.post('/notebook/notes', member, answer((req) => createNote(...as(req), bodyOf(req))));
  router.get('/notebook/notes/:id', member, answer((req) => readNote(...as(req), req.params.id)));
  router.patch('/notebook/notes/:id', member, answer((req) => updateNote(...as(req), req.params.id, bodyOf(req))));
  router.delete('/notebook/notes/:id', member, answer((req) => deleteNote(...as(req), req.params.id)));
  router.put('/notebook/notes/:id/shares', member, answer((req) => shareNote(...as(req), req.params.id, bodyOf(req))));
  router.put('/notebook/notes/:id/public', member, answer((req) => setPublicLink(...as(req), req.params.id, bodyOf(req))));
  router.get('/notebook/notes/:id/revisions', member, answer((req) => listRevisions(...as(req), req.params.id)));
  router.post('/notebook/notes/:id/revisions/:revision/restore', member,
    answer((req) => restoreRevision(...as(req), req.params.id, req.params.revision, bodyOf(req))));

  router.post('/notebook/notes/:id/files', member, answer(async (req) => {
    const name = checkAttachment(...as(req), req.params.id, req.query, req.get('content-type'));
    const bytes = await readBody(req, ctx.notebookFileLimit ?? FILE_LIMIT);
    return addAttachment(...as(req), req.params.id, name, req.get('content-type'), bytes);
  }));
  router.get('/notebook/notes/:id/files/:file', member, reply((req, res) => {
    sendStoredFile(res, attachment(...as(req), req.params.id, req.params.file));
  }));
  router.delete('/notebook/notes/:id/files/:file', member,
    answer((req) => removeAttachment(...as(req), req.params.id, req.params.file)));

  router.get('/notebook/notebooks', member, answer((req) => listBooks(...as(req))));
  router.post('/notebook/notebooks', member, answer((req) => createBook(...as(req), bodyOf(req))));
  router.patch('/notebook/notebooks/:id', member, answer((req) => updateBook(...as(req), req.params.id, bodyOf(req))));
  router.put('/notebook/notebooks/:id/shares', member, answer((req) => shareBook(...as(req), req.params.id, bodyOf(req))));
  router.delete('/notebook/notebooks/:id', member, answer((req) => deleteBook(...as(req), req.params.id)));

  router.get('/notebook/tags', member, answer((req) => listTags(...as(req))));
  router.delete('/notebook/trash', member, answer((req) => emptyTrash(...as(req))));
  router.get('/notebook/people', member, answer((req) => notebookPeople(...as(req))));
}

const escape = (text) => text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

// The public page is text with inline styles only: nothing else may load or run in it.
const PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A note's public link: a read-only web page for anyone who has it, served from the root of the
// host as the client forms the link's address.
export function registerPublicPage(app, ctx) {
  app.get('/shared/notes/:token', (req, res) => {
    res.setHeader('content-security-policy', PAGE_POLICY);
    res.setHeader('x-content-type-options', 'nosniff');
    let note;
    try {
      note = publicNote(ctx, req.params.token);
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      res.status(error.status).type('html').send('<!doctype html><html><head><meta charset="utf-8"><title>Note not found</title></head>'
        + '<body style="font-family: sans-serif; max-width: 36em; margin: 4em auto"><h1>Note not found</h1>'
        + '<p>This link was switched off or replaced by a new one.</p></body></html>');
      return;
    }
    const title = note.title === '' ? 'Untitled' : note.title;
    const content = note.kind === 'checklist'
      ? `<ul style="list-style: none; padding: 0">${note.items.map((i) => `<li>${i.done ? '✓' : '○'} ${escape(i.text)}</li>`).join('')}</ul>`
      : `<p style="white-space: pre-wrap">${escape(note.body)}</p>`;
    res.setHeader('cache-control', 'no-store');
    res.type('html').send(`<!doctype html><html><head><meta charset="utf-8"><title>${escape(title)}</title></head>`
      + `<body style="font-family: sans-serif; max-width: 36em; margin: 4em auto"><h1>${escape(title)}</h1>${content}</body></html>`);
  });
}
