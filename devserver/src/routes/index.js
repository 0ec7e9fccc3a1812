// Every group of REST routes, mounted in this order under /api/v1.
import * as health from './health.js';
import * as auth from './auth.js';
import * as account from './account.js';
import * as restHooks from './restHooks.js';
import * as realtimeHooks from './realtimeHooks.js';
import * as chat from './chat.js';
import * as mediaHooks from './mediaHooks.js';
import * as calls from './calls.js';
import * as callHistory from './callHistory.js';
import * as calendar from './calendar.js';
import * as documents from './documents.js';
import * as notebook from './notebook.js';
import * as sheets from './sheets.js';
import * as slides from './slides.js';
import * as vault from './vault.js';
import * as writer from './writer.js';

export const routeModules = [health, auth, account, restHooks, realtimeHooks, chat, mediaHooks, calls, callHistory, calendar, documents, notebook, sheets, slides, writer, vault];
