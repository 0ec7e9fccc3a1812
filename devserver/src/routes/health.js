import { ok } from '../http.js';

export function register(router) {
  router.get('/health', (req, res) => ok(res, { status: 'ok' }));
}
