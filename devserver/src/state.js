// The server's in-memory state, made fresh from the seed on every start.
import { seed } from './seed.js';
import { seedChat } from './chatSeed.js';
import { seedCalendar } from './calendarSeed.js';
import { seedDocuments } from './documentsSeed.js';
import { seedNotebook } from './notebookSeed.js';
import { seedSheets } from './sheetsSeed.js';
import { seedSlides } from './slidesSeed.js';
import { seedVault } from './vaultSeed.js';
import { seedWriter } from './writerSeed.js';

export function createState(data = seed) {
  const now = Date.now();
  const { conversations, chat } = seedChat(now);
  return {
    organizations: structuredClone(data.organizations),
    users: structuredClone(data.users),
    sessions: new Map(), // session id -> { userId, organizationId, access and refresh tokens }
    socketTickets: new Map(), // ticket -> { userId, organizationId, expiresAt (ms since epoch) }
    stats: { refreshes: 0 },
    // Conversations as realtime.js and the chat routes read them: {id, organizationId, kind, members: [{userId, ...}], ...}.
    conversations,
    chat, // messages by conversation, own statuses, notifications, attachments, presence of connections
    calendar: seedCalendar(now), // events by id (calendar.js)
    documents: seedDocuments(now), // folders and files by id (documents.js)
    notebook: seedNotebook(now), // notes and notebooks by id (notebook.js)
    sheets: seedSheets(now), // workbooks by id (sheets.js)
    slides: seedSlides(now), // presentations by id (slides.js)
    writer: seedWriter(now), // text documents by id (writer.js)
    // Grace's vault and item, sealed beforehand as a client seals them, and a share of it waiting
    // for Ada's vault (vaultSeed.js); everyone else sets a vault up from the client (vault.js).
    vault: seedVault(now, chat.notifications),
  };
}
