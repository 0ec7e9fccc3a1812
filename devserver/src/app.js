// Builds the stand-in server: express REST under /api/v1 and socket.io on the same HTTP server.
import http from 'node:http';
import express from 'express';
import { Server as SocketServer } from 'socket.io';
import { createState } from './state.js';
import { fail } from './http.js';
import { routeModules } from './routes/index.js';
import { attachRealtime } from './realtime.js';
import { attachMediaRelay } from './mediaRelay.js';
import { admitsToMedia } from './calls.js';
import { registerWeb } from './web.js';
import { registerDownloads } from './downloads.js';
import { rawUploadPath } from './routes/documents.js';
import { rawUploadPath as rawNoteFilePath, registerPublicPage } from './routes/notebook.js';
import { rawUploadPath as rawCsvPath, registerPublicPage as registerPublicWorkbook } from './routes/sheets.js';
import { rawBody as rawSlidesBody } from './routes/slides.js';
import { rawBody as rawWriterBody, registerPublicPage as registerPublicDocument } from './routes/writer.js';

// accessTtl: lifetime of access tokens in seconds (default 15 minutes). refreshGrace: seconds in
// which a refresh token just rotated is answered once more (default 30; 0 turns that off).
// pingInterval and pingTimeout (ms) shorten the realtime heartbeat for tests; socket.io's defaults
// otherwise. releaseVersion: the version the downloads location publishes. callHeartbeatMs and
// callRingMs (ms) shorten the calls' heartbeat interval and ring time for tests; callsEnabled false
// turns calls off. documentUploadLimit: the largest document upload in bytes (10 MB otherwise).
export function createServer({
  testHooks = false, accessTtl, refreshGrace, pingInterval = 25_000, pingTimeout = 20_000, releaseVersion,
  callHeartbeatMs, callRingMs, callsEnabled, documentUploadLimit,
} = {}) {
  const state = createState();
  const app = express();
  app.disable('x-powered-by');
  // An uploaded file keeps its bytes, whatever content type it has.
  const rawUpload = (req) => req.method === 'POST'
    && (/^\/api\/v1\/messaging\/conversations\/[^/]+\/attachments$/.test(req.path) || rawUploadPath.test(req.path) || rawNoteFilePath.test(req.path)
      || rawCsvPath.test(req.path))
    || rawSlidesBody(req) || rawWriterBody(req);
  app.use(express.json({ limit: '20mb', type: (req) => !rawUpload(req) && Boolean(req.is('application/json')) }));

  const httpServer = http.createServer(app);
  // Idle connections outlive the clients' own idle limit, so that a client never starts a request
  // (a large upload above all) on a connection the server is closing at that moment.
  httpServer.keepAliveTimeout = 75_000;
  httpServer.headersTimeout = 80_000;
  const io = new SocketServer(httpServer, { transports: ['websocket'], serveClient: false, pingInterval, pingTimeout });
  const ctx = {
    state, io, testHooks, accessTtl, refreshGrace, callHeartbeatMs, callRingMs, callsEnabled, documentUploadLimit,
  };

  const api = express.Router();
  for (const module of routeModules) module.register(api, ctx);
  app.use('/api/v1', api);
  registerWeb(app);
  registerPublicPage(app, ctx);
  registerPublicWorkbook(app, ctx);
  registerPublicDocument(app, ctx);
  registerDownloads(app, { releaseVersion });

  app.use((req, res) => fail(res, 404, 'NOT_FOUND', 'Not found.'));
  // Express recognises the error handler by its four parameters.
  // eslint-disable-next-line no-unused-vars
  app.use((err, req, res, next) => {
    if (err.type === 'entity.parse.failed') return fail(res, 400, 'BAD_REQUEST', 'Malformed JSON body.');
    if (err.type === 'entity.too.large') return fail(res, 413, 'PAYLOAD_TOO_LARGE', 'The request is too large.');
    console.error(err);
    fail(res, 500, 'INTERNAL_ERROR', 'Internal server error.');
  });

  attachRealtime(io, ctx);
  attachMediaRelay(io, ctx, { admits: (channel, account) => admitsToMedia(ctx, channel, account) });

  return {
    ctx,
    listen(port = 0) {
      return new Promise((resolve, reject) => {
        httpServer.once('error', reject);
        httpServer.listen(port, '127.0.0.1', () => resolve(httpServer.address().port));
      });
    },
    close() {
      return new Promise((resolve) => {
        for (const stop of ctx.onClose ?? []) stop();
        io.close();
        httpServer.closeAllConnections?.();
        httpServer.close(() => resolve());
      });
    },
  };
}
