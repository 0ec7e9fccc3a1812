// A stand-in server with the demo users signed in on demand, for the spreadsheet tests.
import assert from 'node:assert/strict';
import { createServer } from '../src/app.js';

const accounts = {
  'user-ada': ['ada@example.com', 'demo-pass-1', 'org-demo'],
  'user-grace': ['grace@example.com', 'demo-pass-2', 'org-demo'],
  'user-alan': ['alan@example.com', 'demo-pass-3', 'org-demo'],
  'user-mira': ['mira@example.com', 'demo-pass-team', 'org-demo'],
  'user-katherine': ['katherine@example.com', 'demo-pass-4', 'org-research'],
};

// `send(who, method, path, {json, bytes, type})` gives {status, body}; `data(...)` the data of a
// reply that must succeed; `workbook(id)` the stored workbook; `root` the server's address.
export async function withSheets(run) {
  const server = createServer();
  const port = await server.listen(0);
  const base = `http://127.0.0.1:${port}/api/v1`;
  const tokens = {};
  const headersOf = async (who) => {
    const [email, password, org] = accounts[who];
    if (!tokens[who]) {
      const login = await fetch(`${base}/auth/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email, password }),
      });
      tokens[who] = (await login.json()).data.tokens.accessToken;
    }
    return { authorization: `Bearer ${tokens[who]}`, 'x-ivra-org': org };
  };
  const send = async (who, method, path, { json, bytes, type } = {}) => {
    const headers = await headersOf(who);
    let body;
    if (json !== undefined) [headers['content-type'], body] = ['application/json', JSON.stringify(json)];
    if (bytes !== undefined) [headers['content-type'], body] = [type ?? 'text/csv', bytes];
    const reply = await fetch(`${base}${path}`, { method, headers, body });
    return { status: reply.status, body: await reply.json() };
  };
  const data = async (who, method, path, options) => {
    const reply = await send(who, method, path, options);
    assert.equal(reply.status, 200, `${method} ${path}: ${JSON.stringify(reply.body)}`);
    return reply.body.data;
  };
  const workbook = (id) => server.ctx.state.sheets.workbooks.get(id);
  try {
    await run({ server, send, data, workbook, root: `http://127.0.0.1:${port}` });
  } finally {
    await server.close();
  }
}

// The input of every filled cell of a WorkbookDTO's sheet, by "row:col".
export function inputsOf(dto, sheetId) {
  return Object.fromEntries(dto.cells.filter((c) => c.sheetId === sheetId).map((c) => [`${c.row}:${c.col}`, c.input]));
}

// A cell change as the client sends it.
export const change = (sheetId, row, col, input, extra = {}) => ({ sheetId, row, col, input, format: null, note: '', ...extra });
