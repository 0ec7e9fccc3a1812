// A stand-in server with the demo users signed in on demand, for the tests of the app routes.
import assert from 'node:assert/strict';
import { createServer } from '../src/app.js';

const accounts = {
  ada: ['ada@example.com', 'demo-pass-1', 'org-demo'],
  grace: ['grace@example.com', 'demo-pass-2', 'org-demo'],
  alan: ['alan@example.com', 'demo-pass-3', 'org-demo'],
  ines: ['ines@example.com', 'demo-pass-team', 'org-demo'],
  katherine: ['katherine@example.com', 'demo-pass-4', 'org-research'],
};

// `send(who, method, path, {json, bytes, type})` gives {status, body (parsed JSON or a Buffer),
// type}; `data(...)` the data of a reply that must succeed; `root` the server's address.
export async function withServer(run) {
  const server = createServer();
  const port = await server.listen(0);
  const root = `http://127.0.0.1:${port}`;
  const tokens = {};
  const send = async (who, method, path, { json, bytes, type } = {}) => {
    const [email, password, org] = accounts[who];
    if (!tokens[who]) {
      const login = await fetch(`${root}/api/v1/auth/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email, password }),
      });
      tokens[who] = (await login.json()).data.tokens.accessToken;
    }
    const headers = { authorization: `Bearer ${tokens[who]}`, 'x-ivra-org': org };
    let body;
    if (json !== undefined) [headers['content-type'], body] = ['application/json', JSON.stringify(json)];
    if (bytes !== undefined) [headers['content-type'], body] = [type ?? 'application/json', bytes];
    const reply = await fetch(`${root}/api/v1${path}`, { method, headers, body });
    const replyType = reply.headers.get('content-type') ?? '';
    const raw = Buffer.from(await reply.arrayBuffer());
    return { status: reply.status, type: replyType, body: replyType.startsWith('application/json') ? JSON.parse(raw) : raw };
  };
  const data = async (who, method, path, options) => {
    const reply = await send(who, method, path, options);
    assert.equal(reply.status, 200, `${method} ${path}: ${JSON.stringify(reply.body)}`);
    return reply.body.data;
  };
  try {
    await run({ send, data, root, server });
  } finally {
    await server.close();
  }
}
