// Every group of REST routes, mounted in this order under /api/v1.
import * as health from './health.js';
import * as testhooks from './testhooks.js';

export const routeModules = [health, testhooks];
