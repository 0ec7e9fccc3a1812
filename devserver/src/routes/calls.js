// The call routes under /messaging (calls.js holds their rules), the relay of remote-control input
// over the realtime connection, and a test hook that lets a guest wait to be admitted.
import { fail, ok } from '../http.js';
import { requireOrganization } from '../auth.js';
import { ChatError, assertChat } from '../chat.js';
import {
  answerControl, callsEnabled, declineCall, decideGuest, guestWaits, heartbeat, inviteGuests, joinCall, leaveCall,
  relayControlInput, releaseControl, requestControl, runningCallIn, shareControl, startCall, stopAllCalls,
} from '../calls.js';

// A route whose handler gives the reply's data; refusals become their error replies.
function callRoute(handler) {
  return (req, res) => {
    try {
      ok(res, handler(req, req.body && typeof req.body === 'object' ? req.body : {}) ?? null);
    } catch (error) {
      if (!(error instanceof ChatError)) throw error;
      fail(res, error.status, error.code, error.message, error.details);
    }
  };
}

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const call = (req) => [ctx, req.user, req.organizationId, req.params.id];

  router.get('/messaging/calls/config', member, callRoute((req) => {
    assertChat(ctx, req.user, req.organizationId);
    return { enabled: callsEnabled(ctx) };
  }));

  router.get('/messaging/conversations/:id/call', member, callRoute((req) => runningCallIn(...call(req))));
  router.post('/messaging/conversations/:id/calls', member, callRoute((req, body) => startCall(...call(req), body)));

  router.post('/messaging/calls/:id/join', member, callRoute((req) => joinCall(...call(req))));
  router.post('/messaging/calls/:id/decline', member, callRoute((req) => declineCall(...call(req))));
  router.post('/messaging/calls/:id/heartbeat', member, callRoute((req) => heartbeat(...call(req))));
  router.post('/messaging/calls/:id/leave', member, callRoute((req) => leaveCall(...call(req))));

  router.post('/messaging/calls/:id/guests', member, callRoute((req, body) => inviteGuests(...call(req), body)));
  router.post('/messaging/calls/:id/guests/:guestId/admit', member,
    callRoute((req) => decideGuest(...call(req), req.params.guestId, true)));
  router.post('/messaging/calls/:id/guests/:guestId/deny', member,
    callRoute((req) => decideGuest(...call(req), req.params.guestId, false)));

  router.post('/messaging/calls/:id/control/share', member, callRoute((req, body) => shareControl(...call(req), body)));
  router.post('/messaging/calls/:id/control/request', member, callRoute((req) => requestControl(...call(req))));
  router.post('/messaging/calls/:id/control/approve', member,
    callRoute((req, body) => answerControl(...call(req), body, true)));
  router.post('/messaging/calls/:id/control/deny', member,
    callRoute((req, body) => answerControl(...call(req), body, false)));
  router.post('/messaging/calls/:id/control/release', member, callRoute((req) => releaseControl(...call(req))));

  if (ctx.testHooks) {
    router.post('/test/calls/:id/guests/:guestId/wait', callRoute((req) => guestWaits(ctx, req.params.id, req.params.guestId)));
  }

  (ctx.socketHandlers ??= []).push((socket) => {
    socket.on('control:input', (payload) => relayControlInput(ctx, socket, payload));
  });
  (ctx.onClose ??= []).push(() => stopAllCalls(ctx));
}
