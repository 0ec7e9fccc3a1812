// A stand-in server with the demo users signed in on demand, for the chat tests.
import { io as connectClient } from 'socket.io-client';
import { createServer } from '../src/app.js';
import { COLLEAGUE_PASSWORD, seed } from '../src/seed.js';

const demoPasswords = { 'user-ada': 'demo-pass-1', 'user-grace': 'demo-pass-2', 'user-alan': 'demo-pass-3',
  'user-katherine': 'demo-pass-4' };

function credentials(userId) {
  const user = seed.users.find((u) => u.id === userId);
  return [user.email, demoPasswords[userId] ?? COLLEAGUE_PASSWORD];
}

// `options` go to createServer beside the test hooks.
export async function withChat(run, options = {}) {
  const server = createServer({ testHooks: true, ...options });
  const port = await server.listen(0);
  const base = `http://127.0.0.1:${port}`;
  const sockets = [];
  const tokens = {};
  const token = async (userId) => {
    if (!tokens[userId]) {
      const [email, password] = credentials(userId);
      const login = await fetch(`${base}/api/v1/auth/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email, password }),
      });
      tokens[userId] = (await login.json()).data.tokens.accessToken;
    }
    return tokens[userId];
  };
  // A REST call as a demo user within the demo organization.
  const as = async (userId, method, path, body, org = 'org-demo') => {
    const headers = { authorization: `Bearer ${await token(userId)}` };
    if (org) headers['x-ivra-org'] = org;
    if (body !== undefined) headers['content-type'] = 'application/json';
    const reply = await fetch(`${base}/api/v1${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    return { status: reply.status, body: await reply.json() };
  };
  // A call with raw bytes (or none) whose reply is kept raw: {status, type, bytes}. `path` is
  // absolute, as the server gives addresses of pictures.
  const raw = async (userId, method, path, bytes, contentType) => {
    const headers = { authorization: `Bearer ${await token(userId)}`, 'x-ivra-org': 'org-demo' };
    if (contentType) headers['content-type'] = contentType;
    const reply = await fetch(`${base}${path}`, { method, headers, body: bytes });
    return { status: reply.status, type: reply.headers.get('content-type'), bytes: Buffer.from(await reply.arrayBuffer()) };
  };
  const connect = async (userId, { presence = true, idle = false, organizationId = 'org-demo' } = {}) => {
    const { ticket } = (await as(userId, 'POST', '/auth/socket-ticket', {}, organizationId)).body.data;
    const socket = connectClient(base, { transports: ['websocket'], reconnection: false,
      auth: { ticket, organizationId, presence, idle } });
    sockets.push(socket);
    await new Promise((resolve, reject) => {
      socket.once('connect', resolve);
      socket.once('connect_error', reject);
    });
    return socket;
  };
  try {
    await run({ server, base, as, raw, connect });
  } finally {
    for (const socket of sockets) socket.disconnect();
    await server.close();
  }
}

export const nextEvent = (socket, name) => new Promise((resolve) => socket.once(name, (item) => resolve(item)));
export const request = (socket, event, payload) => socket.timeout(2000).emitWithAck(event, payload);
// Collects the events of the given names that reach a socket.
export function recorder(socket, names) {
  const seen = [];
  socket.onAny((event, item) => { if (names.includes(event)) seen.push([event, item]); });
  return seen;
}
export const settle = () => new Promise((resolve) => { setTimeout(resolve, 60); });
