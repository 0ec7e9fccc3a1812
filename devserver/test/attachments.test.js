import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chatHarness.js';

const upload = (raw, userId, conversationId, bytes, contentType, query) =>
  raw(userId, 'POST', `/api/v1/messaging/conversations/${conversationId}/attachments${query}`, bytes, contentType);
const json = (reply) => JSON.parse(reply.bytes.toString());

test('an uploaded file goes with a message and stays with it', async () => {
  await withChat(async ({ server, as, raw }) => {
    // A JSON file keeps its bytes: the upload is never read as a request body.
    const bytes = Buffer.from('{"not": "a request"}');
    const reply = await upload(raw, 'user-ada', 'grp-launch', bytes, 'application/json', '?name=notes%2F1.json');
    assert.equal(reply.status, 200);
    const attachment = json(reply).data;
    assert.deepEqual(Object.keys(attachment).sort(), ['contentType', 'fileName', 'id', 'size']);
    assert.deepEqual([attachment.fileName, attachment.contentType, attachment.size], ['notes-1.json', 'application/json', bytes.length]);
    const stored = server.ctx.state.chat.attachments.get(attachment.id);
    assert.deepEqual([stored.bytes.equals(bytes), stored.ownerId, stored.conversationId], [true, 'user-ada', 'grp-launch']);

    // Raw bytes of any type; an unreadable type becomes application/octet-stream.
    const picture = json(await upload(raw, 'user-ada', 'grp-launch', Buffer.from([0x89, 0x50]), 'image/png; x=1', '?name=a.png')).data;
    assert.equal(picture.contentType, 'image/png');
    const odd = json(await upload(raw, 'user-ada', 'grp-launch', Buffer.from('x'), 'nonsense', '?name=x')).data;
    assert.equal(odd.contentType, 'application/octet-stream');

    const sent = await as('user-ada', 'POST', '/messaging/conversations/grp-launch/messages',
      { body: '', attachmentIds: [attachment.id, picture.id] });
    assert.equal(sent.status, 200);
    assert.deepEqual(sent.body.data.attachments.map((a) => a.fileName), ['notes-1.json', 'a.png']);
    // Sent, it can no longer be removed, nor sent again.
    assert.equal((await as('user-ada', 'DELETE', `/messaging/attachments/${attachment.id}`)).status, 400);
    assert.equal((await as('user-ada', 'POST', '/messaging/conversations/grp-launch/messages',
      { body: 'again', attachmentIds: [attachment.id] })).status, 400);
  });
});

test('uploads are refused to non-members, without a name and over 25 MB', async () => {
  await withChat(async ({ raw }) => {
    const refusal = async (reply, status, message) => {
      assert.equal(reply.status, status);
      assert.equal(json(reply).error.message, message);
    };
    await refusal(await upload(raw, 'user-alan', 'dm-ada-grace', Buffer.from('x'), 'text/plain', '?name=x.txt'), 403,
      'You are not a member of this conversation.');
    await refusal(await upload(raw, 'user-ada', 'grp-launch', Buffer.from('x'), 'text/plain', ''), 400, 'name is required.');
    await refusal(await upload(raw, 'user-ada', 'grp-launch', Buffer.from('x'), 'text/plain', `?name=${'n'.repeat(256)}`),
      400, 'File names can be at most 255 characters.');
    // 255 characters as people see them, however many code units.
    assert.equal((await upload(raw, 'user-ada', 'grp-launch', Buffer.from('x'), 'text/plain',
      `?name=${encodeURIComponent('👍🏽'.repeat(255))}`)).status, 200);
    const limit = 25 * 1024 * 1024;
    assert.equal((await upload(raw, 'user-ada', 'grp-launch', Buffer.alloc(limit), 'application/octet-stream', '?name=big')).status, 200);
    const over = await upload(raw, 'user-ada', 'grp-launch', Buffer.alloc(limit + 1), 'application/octet-stream', '?name=big');
    await refusal(over, 413, 'Files can be up to 25 MB.');
    assert.equal(json(over).error.code, 'PAYLOAD_TOO_LARGE');
  });
});

test('only the uploader removes a file, and only before it is sent', async () => {
  await withChat(async ({ server, as, raw }) => {
    const { id } = json(await upload(raw, 'user-ada', 'grp-launch', Buffer.from('x'), 'text/plain', '?name=x.txt')).data;
    assert.equal((await as('user-grace', 'DELETE', `/messaging/attachments/${id}`)).status, 404);
    assert.ok(server.ctx.state.chat.attachments.has(id));
    assert.equal((await as('user-ada', 'DELETE', `/messaging/attachments/${id}`)).status, 200);
    assert.ok(!server.ctx.state.chat.attachments.has(id));
    assert.equal((await as('user-ada', 'DELETE', `/messaging/attachments/${id}`)).status, 404);
  });
});

test('the message limit counts characters as people see them', async () => {
  await withChat(async ({ as }) => {
    const post = (body) => as('user-ada', 'POST', '/messaging/conversations/grp-launch/messages', { body });
    assert.equal((await post('👨‍👩‍👧'.repeat(4000))).status, 200);
    assert.equal((await post('é'.repeat(4001))).status, 400);
  });
});
