// The signed-in user and the organizations the user belongs to.
import { ok } from '../http.js';
import { membershipOf, permissionsFor, publicUser, requireAuth } from '../auth.js';

function organizationOf(ctx, user, membership) {
  const organization = ctx.state.organizations.find((o) => o.id === membership.organizationId);
  if (!organization) return null;
  const shown = { id: organization.id, name: organization.name };
  if (organization.status) shown.status = organization.status;
  shown.membership = { kind: membership.kind };
  return shown;
}

export function register(router, ctx) {
  router.get('/me', requireAuth(ctx), (req, res) => ok(res, { user: publicUser(req.user) }));

  router.get('/organizations', requireAuth(ctx), (req, res) => {
    ok(res, req.user.memberships.map((m) => organizationOf(ctx, req.user, m)).filter(Boolean));
  });

  // The organization named by x-ivra-org, with its settings; null data when the request names none.
  router.get('/organizations/current', requireAuth(ctx), (req, res) => {
    if (!req.organizationId) return ok(res, null);
    const membership = membershipOf(req.user, req.organizationId);
    const organization = organizationOf(ctx, req.user, membership);
    const settings = ctx.state.organizations.find((o) => o.id === req.organizationId)?.settings;
    if (organization && settings) organization.settings = structuredClone(settings);
    ok(res, {
      organization,
      membership: { kind: membership.kind },
      permissions: permissionsFor(membership),
    });
  });
}
