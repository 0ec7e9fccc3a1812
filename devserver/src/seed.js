// Demo data the stand-in server starts with. Sign-in details are listed in the README.

export const seed = {
  organizations: [
    { id: 'org-demo', name: 'IVRA Demo', slug: 'ivra-demo' },
  ],
  users: [
    { id: 'user-ada', email: 'ada@example.com', password: 'demo-pass-1', name: 'Ada Lovelace', memberships: [{ organizationId: 'org-demo', kind: 'owner' }] },
    { id: 'user-grace', email: 'grace@example.com', password: 'demo-pass-2', name: 'Grace Hopper', memberships: [{ organizationId: 'org-demo', kind: 'member' }] },
    { id: 'user-alan', email: 'alan@example.com', password: 'demo-pass-3', name: 'Alan Turing', memberships: [{ organizationId: 'org-demo', kind: 'member' }] },
  ],
};
