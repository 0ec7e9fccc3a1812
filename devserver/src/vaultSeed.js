// Grace Hopper's demo vault as the stand-in starts with it: her profile and her item "Team Wi-Fi"
// (sealed values in vaultSeedValues.js), and the share of it that waits for Ada.
import { GRACE_PROFILE, TEAM_WIFI } from './vaultSeedValues.js';

const HOUR = 60 * 60 * 1000;

// The vault store of vault.js, and Ada's notice of the share that waits for her: the one askToShare
// gives a colleague without a vault.
export function seedVault(now, notifications) {
  const at = (hoursAgo) => new Date(now - hoursAgo * HOUR).toISOString();
  const created = at(72);
  const asked = at(2);
  const item = {
    id: 'vit-team-wifi', organizationId: 'org-demo', ownerId: 'user-grace', ciphertext: TEAM_WIFI.ciphertext,
    iv: TEAM_WIFI.iv, version: 1, createdAt: created, updatedAt: created,
    keys: new Map([['user-grace', { wrappedKey: TEAM_WIFI.wrappedKey, permission: 'owner' }]]),
    activity: [
      { id: 'act-team-wifi-1', action: 'created', userId: 'user-grace', detail: '', at: created },
      { id: 'act-team-wifi-2', action: 'asked to share', userId: 'user-grace', detail: 'with Ada Lovelace, can view', at: asked },
    ],
  };
  const share = { id: 'vps-team-wifi-ada', itemId: item.id, recipientId: 'user-ada', permission: 'view', createdAt: asked };
  notifications.push({
    id: 'ntf-vault-ada', userId: 'user-ada', organizationId: 'org-demo', type: 'update',
    title: 'Grace Hopper wants to share a vault item with you', body: 'Set up your vault to receive it.', link: null,
    readAt: null, createdAt: asked,
  });
  return {
    profiles: new Map([['user-grace', { ...GRACE_PROFILE }]]),
    items: new Map([[item.id, item]]),
    pending: new Map([[share.id, share]]),
  };
}
