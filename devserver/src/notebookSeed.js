// The demo notebook of IVRA Demo: Ada's notebooks "Work" (shared with Grace to edit) and
// "Personal", Grace's "Design"; notes of several colours, a checklist, a note Alan shares with Ada
// to view, an archived and a trashed note, one with a picture attached, and a reminder.
import { png } from './seedFiles.js';

const HOUR = 60 * 60 * 1000;

// A small sketch: a teal frame on white.
function sketch() {
  return png(80, 60, (x, y) => (x < 4 || y < 4 || x > 75 || y > 55 ? [48, 176, 199] : [255, 255, 255]));
}

export function seedNotebook(now = Date.now()) {
  const at = (hours) => new Date(now - hours * HOUR).toISOString();
  const notes = new Map();
  const books = new Map();

  const book = (id, ownerId, name, color, shares = []) => {
    books.set(id, { id, organizationId: 'org-demo', ownerId, name, color, shares });
  };
  // `history`: [saved by, hours ago, title, body, items], oldest first; the last is the note now.
  const note = (id, ownerId, fields, history) => {
    const revisions = history.map(([savedById, hoursAgo, title, body, items], i) => ({
      id: `rev-${id}-${i + 1}`, savedAt: at(hoursAgo), savedById, title, body, items,
    }));
    const last = revisions.at(-1);
    notes.set(id, {
      id, organizationId: 'org-demo', ownerId, kind: 'text', attachments: [], color: null, tags: [],
      pinned: false, archived: false, trashedAt: null, reminderAt: null, notebookId: null, shares: [],
      publicToken: null, ...fields,
      title: last.title, body: last.body, items: last.items.map((item) => ({ ...item })),
      version: revisions.length, updatedAt: last.savedAt, revisions,
    });
  };

  book('book-work', 'user-ada', 'Work', 'blue', [{ userId: 'user-grace', access: 'edit' }]);
  book('book-personal', 'user-ada', 'Personal', 'green');
  book('book-design', 'user-grace', 'Design', 'purple');

  note('note-launch', 'user-ada', { color: 'yellow', tags: ['launch', 'work'], pinned: true, notebookId: 'book-work' }, [
    ['user-ada', 30, 'Launch plan', 'Goals: onboarding, calendar, calls.', []],
    ['user-grace', 6, 'Launch plan', 'Goals: onboarding, calendar, calls.\nLoad tests in week one; customer demo in week two.', []],
  ]);
  note('note-groceries', 'user-ada', { kind: 'checklist', color: 'green', tags: ['home'], notebookId: 'book-personal' }, [
    ['user-ada', 3, 'Groceries', '', [
      { text: 'Milk', done: true }, { text: 'Eggs', done: false }, { text: 'Coffee beans', done: false },
      { text: 'Bread', done: true },
    ]],
  ]);
  note('note-one-on-one', 'user-ada', {
    color: 'blue', tags: ['work'], notebookId: 'book-work', reminderAt: new Date(now + 20 * HOUR).toISOString(),
  }, [
    ['user-ada', 12, 'One-on-one with Grace', 'Talk about the design review and the holiday plan.', []],
  ]);
  note('note-ideas', 'user-ada', { color: 'pink', tags: ['ideas'], shares: [{ userId: 'user-grace', access: 'view' }] }, [
    ['user-ada', 48, 'Ideas', 'A quiet hour every Wednesday.\nA shared playlist for the office.', []],
  ]);
  note('note-whiteboard', 'user-ada', {
    color: 'orange', tags: ['design'],
    attachments: [{ id: 'nfile-sketch', name: 'Whiteboard.png', contentType: 'image/png', size: 0, uploadedAt: at(20), bytes: sketch() }],
  }, [
    ['user-ada', 20, 'Whiteboard from Monday', 'The flow we drew for sign-in; picture attached.', []],
  ]);
  note('note-2025', 'user-ada', { archived: true, tags: ['work'] }, [
    ['user-ada', 900, 'Goals 2025', 'Ship the calendar. Hire two engineers.', []],
  ]);
  note('note-old-draft', 'user-ada', { color: 'gray', trashedAt: at(50) }, [
    ['user-ada', 100, 'Old draft', 'Superseded by the launch plan.', []],
  ]);
  note('note-palette', 'user-grace', { color: 'purple', tags: ['design'], notebookId: 'book-design' }, [
    ['user-grace', 8, 'Palette', 'Primary blue, warm grey, one accent per screen.', []],
  ]);
  note('note-budget', 'user-alan', { color: 'red', tags: ['finance'], shares: [{ userId: 'user-ada', access: 'view' }] }, [
    ['user-alan', 15, 'Budget questions', 'Servers: can we share the test cluster?\nTravel: one trip a quarter.', []],
  ]);

  for (const stored of notes.values()) for (const file of stored.attachments) file.size = file.bytes.length;
  return { notes, books };
}
