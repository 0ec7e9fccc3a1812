// The vault routes (vault.js holds their rules).
import { requireOrganization } from '../auth.js';
import {
  askToShare, cancelPending, changePassword, createItem, createProfile, deleteItem, itemActivity, itemPending,
  leaveItem, listItems, listPending, memberKeys, readAccess, readProfile, recordReveal, rekeyItem, saveItem,
  shareItem, vaultPeople,
} from '../vault.js';
import { answer, bodyOf } from './answer.js';

export function register(router, ctx) {
  const member = requireOrganization(ctx);
  const as = (req) => [ctx, req.user, req.organizationId];
  const item = '/vault/items/:id';

  router.get('/vault/me', member, answer((req) => readProfile(...as(req))));
  router.post('/vault/me', member, answer((req) => createProfile(...as(req), bodyOf(req))));
  router.put('/vault/me/password', member, answer((req) => changePassword(...as(req), bodyOf(req))));

  router.get('/vault/items', member, answer((req) => listItems(...as(req))));
  router.post('/vault/items', member, answer((req) => createItem(...as(req), bodyOf(req))));
  router.put(item, member, answer((req) => saveItem(...as(req), req.params.id, bodyOf(req))));
  router.delete(item, member, answer((req) => deleteItem(...as(req), req.params.id)));
  router.delete(`${item}/my-key`, member, answer((req) => leaveItem(...as(req), req.params.id)));
  router.post(`${item}/revealed`, member, answer((req) => recordReveal(...as(req), req.params.id, bodyOf(req))));

  router.get(`${item}/access`, member, answer((req) => readAccess(...as(req), req.params.id)));
  router.post(`${item}/shares`, member, answer((req) => shareItem(...as(req), req.params.id, bodyOf(req))));
  router.post(`${item}/rekey`, member, answer((req) => rekeyItem(...as(req), req.params.id, bodyOf(req))));
  router.get(`${item}/activity`, member, answer((req) => itemActivity(...as(req), req.params.id, req.query)));
  router.get(`${item}/pending`, member, answer((req) => itemPending(...as(req), req.params.id)));
  router.post(`${item}/pending`, member, answer((req) => askToShare(...as(req), req.params.id, bodyOf(req))));
  router.get('/vault/pending', member, answer((req) => listPending(...as(req))));
  router.delete('/vault/pending/:id', member, answer((req) => cancelPending(...as(req), req.params.id)));
  router.get('/vault/keys', member, answer((req) => memberKeys(...as(req))));
  router.get('/vault/people', member, answer((req) => vaultPeople(...as(req))));
}
