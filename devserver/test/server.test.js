import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';
import { createServer } from '../src/app.js';

test('health route answers inside the envelope; unknown routes get the error body', async () => {
  const server = createServer();
  const port = await server.listen(0);
  try {
    const health = await fetch(`http://127.0.0.1:${port}/api/v1/health`);
    assert.equal(health.status, 200);
    assert.deepEqual(await health.json(), { data: { status: 'ok' }, meta: null });

    const missing = await fetch(`http://127.0.0.1:${port}/api/v1/nope`);
    assert.equal(missing.status, 404);
    assert.deepEqual(await missing.json(), { error: { code: 'NOT_FOUND', message: 'Not found.', details: [] } });
  } finally {
    await server.close();
  }
});

test('the command prints its port, takes its options and stops cleanly on SIGTERM', async () => {
  const cwd = fileURLToPath(new URL('..', import.meta.url));
  const child = spawn(process.execPath, ['src/main.js', '0', '--refresh-grace=0'], { cwd });
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  while (!/listening on (\d+)/.test(out)) await once(child.stdout, 'data');
  const port = Number(out.match(/listening on (\d+)/)[1]);
  const reply = await fetch(`http://127.0.0.1:${port}/api/v1/health`);
  assert.equal(reply.status, 200);
  // Without a grace a rotated refresh token is refused at once.
  const post = (path, body) => fetch(`http://127.0.0.1:${port}/api/v1${path}`,
    { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const login = await post('/auth/login', { email: 'ada@example.com', password: 'demo-pass-1' });
  const { refreshToken } = (await login.json()).data.tokens;
  assert.equal((await post('/auth/refresh', { refreshToken })).status, 200);
  assert.equal((await post('/auth/refresh', { refreshToken })).status, 401);
  child.kill('SIGTERM');
  const [code] = await once(child, 'exit');
  assert.equal(code, 0);
});

test('with --exit-with-stdin the server stops when its standard input ends', async () => {
  const cwd = fileURLToPath(new URL('..', import.meta.url));
  const child = spawn(process.execPath, ['src/main.js', '0', '--exit-with-stdin'], { cwd });
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  while (!/listening on (\d+)/.test(out)) await once(child.stdout, 'data');
  const port = Number(out.match(/listening on (\d+)/)[1]);
  assert.equal((await fetch(`http://127.0.0.1:${port}/api/v1/health`)).status, 200);
  const exited = once(child, 'exit');
  child.stdin.end();
  const [code] = await exited;
  assert.equal(code, 0);
  await assert.rejects(fetch(`http://127.0.0.1:${port}/api/v1/health`));
});
