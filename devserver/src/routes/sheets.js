// The spreadsheet routes (sheets.js holds their rules). A CSV import comes as the raw request
// body, checked before a byte of it is read; a public link is a web page read without signing in.
import { requireOrganization } from '../auth.js';
import { ChatError } from '../chat.js';
import {
  CSV_LIMIT, addSheet, changesSince, checkCsvImport, createChart, createWorkbook, deleteChart, deleteSheet,
  deleteWorkbook, exportCsv, importCsv, listCharts, listVersions, listWorkbooks, patchChart, patchSheet, readWorkbook,
  publicWorkbook, renameWorkbook, restoreVersion, restructure, saveCells, saveVersion, setPublicLink, setSharing,
  sheetPeople,
} from '../sheets.js';
import { readBody } from './documents.js';
import { answer, bodyOf } from './answer.js';

// The path whose POST body is a file's bytes; app.js keeps it away from the JSON parser.
export const rawUploadPath = /^\/api\/v1\/sheets\/workbooks\/[^/]+\/sheets\/[^/]+\/csv$/;

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const as = (req) => [ctx, req.user, req.organizationId];
  const book = '/sheets/workbooks/:id';

  router.get('/sheets/people', member, answer((req) => sheetPeople(...as(req))));
  router.get('/sheets/workbooks', member, answer((req) => listWorkbooks(...as(req))));
  router.post('/sheets/workbooks', member, answer((req) => createWorkbook(...as(req), bodyOf(req))));
  router.get(book, member, answer((req) => readWorkbook(...as(req), req.params.id)));
  router.patch(book, member, answer((req) => renameWorkbook(...as(req), req.params.id, bodyOf(req))));
  router.delete(book, member, answer((req) => deleteWorkbook(...as(req), req.params.id)));

  router.post(`${book}/cells`, member, answer((req) => saveCells(...as(req), req.params.id, bodyOf(req))));
  router.get(`${book}/changes`, member, answer((req) => changesSince(...as(req), req.params.id, req.query)));

  router.post(`${book}/sheets`, member, answer((req) => addSheet(...as(req), req.params.id, bodyOf(req))));
  router.patch(`${book}/sheets/:sheetId`, member, answer((req) => patchSheet(...as(req), req.params.id, req.params.sheetId, bodyOf(req))));
  router.delete(`${book}/sheets/:sheetId`, member, answer((req) => deleteSheet(...as(req), req.params.id, req.params.sheetId)));
  router.post(`${book}/sheets/:sheetId/structure`, member,
    answer((req) => restructure(...as(req), req.params.id, req.params.sheetId, bodyOf(req))));

  router.get(`${book}/sheets/:sheetId/csv`, member, answer((req) => exportCsv(...as(req), req.params.id, req.params.sheetId)));
  router.post(`${book}/sheets/:sheetId/csv`, member, answer(async (req) => {
    checkCsvImport(...as(req), req.params.id, req.params.sheetId);
    const bytes = await readBody(req, CSV_LIMIT);
    return importCsv(...as(req), req.params.id, req.params.sheetId, bytes);
  }));

  router.get(`${book}/versions`, member, answer((req) => listVersions(...as(req), req.params.id)));
  router.post(`${book}/versions`, member, answer((req) => saveVersion(...as(req), req.params.id, bodyOf(req))));
  router.post(`${book}/versions/:versionId/restore`, member,
    answer((req) => restoreVersion(...as(req), req.params.id, req.params.versionId)));

  router.put(`${book}/sharing`, member, answer((req) => setSharing(...as(req), req.params.id, bodyOf(req))));
  router.put(`${book}/public`, member, answer((req) => setPublicLink(...as(req), req.params.id, bodyOf(req))));

  router.get(`${book}/charts`, member, answer((req) => listCharts(...as(req), req.params.id)));
  router.post(`${book}/charts`, member, answer((req) => createChart(...as(req), req.params.id, bodyOf(req))));
  router.patch(`${book}/charts/:chartId`, member, answer((req) => patchChart(...as(req), req.params.id, req.params.chartId, bodyOf(req))));
  router.delete(`${book}/charts/:chartId`, member, answer((req) => deleteChart(...as(req), req.params.id, req.params.chartId)));
}

const escape = (text) => text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

// The public page is text with inline styles only: nothing else may load or run in it.
const PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
const PAGE_STYLE = 'font-family: sans-serif; margin: 2em';
const CELL_STYLE = 'border: 1px solid #ccc; padding: 2px 6px; white-space: pre-wrap';

// A workbook's public link: a read-only page of every sheet, served from the root of the host as
// the client forms the link's address.
export function registerPublicPage(app, ctx) {
  app.get('/shared/sheets/:token', async (req, res) => {
    res.setHeader('content-security-policy', PAGE_POLICY);
    res.setHeader('x-content-type-options', 'nosniff');
    res.setHeader('cache-control', 'no-store');
    let workbook;
    try {
      workbook = await publicWorkbook(ctx, req.params.token);
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      res.status(error.status).type('html').send('<!doctype html><html><head><meta charset="utf-8"><title>Workbook not found</title></head>'
        + `<body style="${PAGE_STYLE}"><h1>Workbook not found</h1><p>This link was switched off or replaced by a new one.</p></body></html>`);
      return;
    }
    const table = (rows) => `<table style="border-collapse: collapse">${rows.map((cells) =>
      `<tr>${cells.map((text) => `<td style="${CELL_STYLE}">${escape(text)}</td>`).join('')}</tr>`).join('')}</table>`;
    res.type('html').send(`<!doctype html><html><head><meta charset="utf-8"><title>${escape(workbook.name)}</title></head>`
      + `<body style="${PAGE_STYLE}"><h1>${escape(workbook.name)}</h1>`
      + workbook.sheets.map((s) => `<h2>${escape(s.name)}</h2>${table(s.rows)}`).join('') + '</body></html>');
  });
}
