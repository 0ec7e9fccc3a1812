// The reference side of bench_realtime: the npm socket.io-client receives the same "message:new"
// events from the stand-in server and turns each into a checked message object. It connects,
// prints "ready", then runs one round for every "round" line on its input and prints
// {"rate": events per second, "cpu": CPU seconds of this process}.
// Usage: node realtime_reference.mjs <devserver dir> <server root URL> <events per round>
import { createRequire } from 'node:module';
import path from 'node:path';
import readline from 'node:readline';

const [devserverDir, root, eventsText] = process.argv.slice(2);
const require = createRequire(path.join(devserverDir, 'package.json'));
const { io } = require('socket.io-client');
const events = Number(eventsText);

async function hook(route, body) {
  const reply = await fetch(`${root}/api/v1/test/${route}`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
  });
  return (await reply.json()).data;
}

const expect = (condition) => { if (!condition) throw new Error('malformed message'); };
// The reading the client does: required fields checked, dates parsed, a record made.
function readMessage(m) {
  expect(typeof m === 'object' && m !== null);
  expect(typeof m.id === 'string' && typeof m.conversationId === 'string' && Number.isInteger(m.seq));
  expect(typeof m.sender?.id === 'string' && typeof m.sender.name === 'string');
  expect(typeof m.body === 'string' && typeof m.deleted === 'boolean');
  expect(Array.isArray(m.reactions) && Array.isArray(m.attachments));
  const createdAt = new Date(m.createdAt);
  expect(!Number.isNaN(createdAt.getTime()));
  return {
    id: m.id, conversationId: m.conversationId, seq: m.seq, sender: { ...m.sender }, body: m.body,
    deleted: m.deleted, reactions: m.reactions.map((r) => ({ ...r })), attachments: m.attachments.map((a) => ({ ...a })),
    createdAt,
  };
}

const payload = JSON.parse(process.env.IVRA_BENCH_MESSAGE);
const { ticket } = await hook('socket-tickets', { userId: 'user-grace', organizationId: 'org-demo' });
const socket = io(root, { transports: ['websocket'], reconnection: false,
  auth: { ticket, organizationId: 'org-demo', presence: true, idle: false } });
await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });

async function round(count) {
  let received = 0;
  let last = null;
  const done = new Promise((resolve) => {
    socket.on('message:new', (item) => {
      last = readMessage(item);
      received += 1;
      if (received === count) resolve();
    });
  });
  const cpuBefore = process.cpuUsage();
  const start = process.hrtime.bigint();
  await hook('realtime/emit', { userId: 'user-grace', event: 'message:new', items: [payload], count });
  await done;
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const cpu = process.cpuUsage(cpuBefore);
  socket.off('message:new');
  if (last.id !== payload.id) throw new Error('wrong message');
  return { rate: count / seconds, cpu: (cpu.user + cpu.system) / 1e6 };
}

console.log('ready');
for await (const line of readline.createInterface({ input: process.stdin })) {
  if (line.trim() !== 'round') break;
  console.log(JSON.stringify(await round(events)));
}
socket.disconnect();
