import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from '../src/app.js';

// The client's reading of the record: these keys with these types, a version of three numbers.
function assertRecord(record) {
  assert.match(record.version, /^\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?$/);
  assert.equal(typeof record.releasedAt, 'string');
  for (const installer of [record.mac, record.windows]) {
    assert.equal(typeof installer.url, 'string');
    assert.ok(Number.isInteger(installer.size));
    assert.match(installer.sha256, /^[0-9a-f]{64}$/);
  }
}

test('the downloads location publishes the release record, uncached, and the website its download page', async () => {
  for (const [options, version] of [[{}, '1.0.0'], [{ releaseVersion: '9.1.0-beta.2' }, '9.1.0-beta.2']]) {
    const server = createServer(options);
    const port = await server.listen(0);
    try {
      const reply = await fetch(`http://127.0.0.1:${port}/downloads/desktop/latest.json`);
      assert.equal(reply.status, 200);
      assert.equal(reply.headers.get('cache-control'), 'no-cache');
      const record = await reply.json();
      assertRecord(record);
      assert.equal(record.version, version);

      const page = await fetch(`http://127.0.0.1:${port}/download`);
      assert.equal(page.status, 200);
      assert.match(await page.text(), /Download IVRA Connect/);
      assert.equal((await fetch(`http://127.0.0.1:${port}/downloads/desktop/other.json`)).status, 404);
    } finally {
      await server.close();
    }
  }
});
