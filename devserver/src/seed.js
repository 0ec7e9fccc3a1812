// Demo data the stand-in server starts with. Sign-in details are listed in the README.

// Colleagues of the demo organization, for the directory, groups and channels; all sign in with
// COLLEAGUE_PASSWORD.
export const COLLEAGUE_PASSWORD = 'demo-pass-team';
const colleagues = [
  ['mira', 'Mira Holt', 'staff'],
  ['theo', 'Theo Lane', 'staff'],
  ['nia', 'Nia Okafor', 'staff'],
  ['omar', 'Omar Haddad', 'staff'],
  ['lena', 'Lena Fischer', 'staff'],
  ['ravi', 'Ravi Menon', 'staff'],
  ['sofia', 'Sofia Marquez', 'staff'],
  ['jonas', 'Jonas Berg', 'staff'],
  ['hana', 'Hana Sato', 'staff'],
  ['felix', 'Felix Moreau', 'staff'],
  ['ines', 'Ines Duarte', 'guest'],
  ['quinn', 'Quinn Avery', 'contractor'],
].map(([handle, name, kind]) => ({
  id: `user-${handle}`, email: `${handle}@example.com`, password: COLLEAGUE_PASSWORD, name,
  memberships: [{ organizationId: 'org-demo', kind }],
}));

export const seed = {
  organizations: [
    // settings.currency: the code spreadsheets give amounts that name no currency of their own.
    { id: 'org-demo', name: 'IVRA Demo', slug: 'ivra-demo', settings: { currency: 'EUR' } },
    { id: 'org-research', name: 'Northwind Research', slug: 'northwind-research', status: 'active', settings: { currency: 'USD' } },
    { id: 'org-orbit', name: 'Orbit Design', slug: 'orbit-design', settings: { currency: 'GBP' } },
    // Not usable yet: any status other than exactly "active" (a capital letter included).
    { id: 'org-lighthouse', name: 'Lighthouse Labs', slug: 'lighthouse-labs', status: 'pending_verification', settings: { currency: 'USD' } },
    { id: 'org-harbor', name: 'Harbor Studio', slug: 'harbor-studio', status: 'Active', settings: { currency: 'EUR' } },
  ],
  users: [
    { id: 'user-ada', email: 'ada@example.com', password: 'demo-pass-1', name: 'Ada Lovelace', memberships: [{ organizationId: 'org-demo', kind: 'staff', role: 'owner' }] },
    { id: 'user-grace', email: 'grace@example.com', password: 'demo-pass-2', name: 'Grace Hopper', memberships: [{ organizationId: 'org-demo', kind: 'staff' }] },
    { id: 'user-alan', email: 'alan@example.com', password: 'demo-pass-3', name: 'Alan Turing', memberships: [{ organizationId: 'org-demo', kind: 'staff' }] },
    // Several organizations: two usable, one waiting for its domain.
    { id: 'user-katherine', email: 'katherine@example.com', password: 'demo-pass-4', name: 'Katherine Johnson', memberships: [{ organizationId: 'org-research', kind: 'admin' }, { organizationId: 'org-orbit', kind: 'member' }, { organizationId: 'org-lighthouse', kind: 'owner' }] },
    // Only an organization that is not usable yet.
    { id: 'user-edsger', email: 'edsger@example.com', password: 'demo-pass-5', name: 'Edsger Dijkstra', memberships: [{ organizationId: 'org-harbor', kind: 'owner' }] },
    // No organization at all.
    { id: 'user-barbara', email: 'barbara@example.com', password: 'demo-pass-6', name: 'Barbara Liskov', memberships: [] },
    ...colleagues,
  ],
};
