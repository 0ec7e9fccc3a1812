// Downloading attachments: the seeded files and who may read them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chatHarness.js';

const file = (id) => `/api/v1/messaging/attachments/${encodeURIComponent(id)}`;

test('seeded messages carry pictures and files that their readers download', async () => {
  await withChat(async ({ as, raw }) => {
    const page = (await as('user-grace', 'GET', '/messaging/conversations/ch-general/messages')).body.data;
    const carried = Object.fromEntries(page.filter((m) => m.attachments.length).map((m) => [m.id, m.attachments]));
    assert.deepEqual(Object.keys(carried), ['ch-general-m3', 'ch-general-m4', 'ch-general-m7']);
    assert.deepEqual(carried['ch-general-m7'].map((a) => [a.id, a.fileName, a.contentType]), [
      ['att-seating-plan', 'seating-plan.png', 'image/png'],
      ['att-welcome-board', 'welcome-board.png', 'image/png'],
      ['att-first-week', 'onboarding/first-week.txt', 'text/plain'],
    ]);

    const signatures = {
      'att-friday-sunset': ['image/jpeg', Buffer.from([0xff, 0xd8, 0xff])],
      'att-q3-review': ['application/pdf', Buffer.from('%PDF-1.4')],
      'att-seating-plan': ['image/png', Buffer.from([0x89, 0x50, 0x4e, 0x47])],
      'att-first-week': ['text/plain', Buffer.from('First week')],
    };
    const records = Object.values(carried).flat();
    for (const [id, [type, start]] of Object.entries(signatures)) {
      const reply = await raw('user-alan', 'GET', file(id));
      assert.equal(reply.status, 200, id);
      assert.equal(reply.type.split(';')[0], type);
      assert.deepEqual(reply.bytes.subarray(0, start.length), start);
      assert.equal(reply.bytes.length, records.find((a) => a.id === id).size);
    }
    // The PDF ends as a PDF does, its cross-reference table in place.
    const review = (await raw('user-ada', 'GET', file('att-q3-review'))).bytes.toString('latin1');
    assert.match(review, /startxref\n\d+\n%%EOF\n$/);
  });
});

test('only the conversation may read an attachment', async () => {
  await withChat(async ({ as, raw }) => {
    // Ines and Quinn are in the organization but not in the channel.
    assert.equal((await raw('user-ines', 'GET', file('att-q3-review'))).status, 403);
    assert.equal((await raw('user-quinn', 'GET', file('att-friday-sunset'))).status, 403);
    // Katherine is not in the organization at all.
    assert.equal((await raw('user-katherine', 'GET', file('att-q3-review'))).status, 403);
    assert.equal((await raw('user-ada', 'GET', file('att-unknown'))).status, 404);

    // Leaving the channel ends the access; deleting the message ends everyone's.
    assert.equal((await as('user-alan', 'POST', '/messaging/conversations/ch-general/leave', {})).status, 200);
    assert.equal((await raw('user-alan', 'GET', file('att-q3-review'))).status, 403);
    assert.equal((await as('user-ada', 'DELETE', '/messaging/messages/ch-general-m4')).status, 200);
    assert.equal((await raw('user-ada', 'GET', file('att-q3-review'))).status, 404);
    assert.equal((await raw('user-grace', 'GET', file('att-friday-sunset'))).status, 200);
  });
});

test('an attachment not yet sent is its uploader\'s alone', async () => {
  await withChat(async ({ server, raw }) => {
    server.ctx.state.chat.attachments.set('att-draft', {
      id: 'att-draft', fileName: 'draft.txt', contentType: 'text/plain', size: 5, bytes: Buffer.from('draft'),
      ownerId: 'user-grace', conversationId: 'ch-general', messageId: null,
    });
    const own = await raw('user-grace', 'GET', file('att-draft'));
    assert.deepEqual([own.status, own.bytes.toString()], [200, 'draft']);
    assert.equal((await raw('user-ada', 'GET', file('att-draft'))).status, 404);
  });
});
