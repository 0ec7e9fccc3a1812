// The server's in-memory state, made fresh from the seed on every start.
import { seed } from './seed.js';

export function createState(data = seed) {
  return {
    organizations: structuredClone(data.organizations),
    users: structuredClone(data.users),
    sessions: new Map(), // session id -> { userId, organizationId, access and refresh tokens }
    socketTickets: new Map(), // ticket -> { userId, organizationId, expiresAt (ms since epoch) }
    stats: { refreshes: 0 },
  };
}
