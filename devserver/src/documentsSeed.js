// The demo document store of IVRA Demo: a few folders of Ada's, Grace's and Alan's with a PDF,
// pictures, a text file and a plan with three versions; some files are private, so each of the
// three sees a different listing.
import { pdf, png } from './seedFiles.js';

const HOUR = 60 * 60 * 1000;
const text = (lines) => Buffer.from(`${lines.join('\n')}\n`, 'utf8');

// A tiny chart: four bars on white.
function barChart() {
  const heights = [40, 70, 55, 90];
  return png(120, 100, (x, y) => {
    const bar = Math.floor((x - 10) / 26);
    const inBar = x >= 10 && bar < 4 && (x - 10) % 26 < 18 && y >= 95 - heights[bar];
    return inBar ? [[79, 140, 255], [52, 199, 89], [255, 149, 0], [175, 82, 222]][bar] : [255, 255, 255];
  });
}

// A logo draft: a blue disc on a pale square.
function logoDraft() {
  return png(64, 64, (x, y) => ((x - 32) ** 2 + (y - 32) ** 2 < 24 ** 2 ? [0, 122, 255] : [240, 244, 250]));
}

export function seedDocuments(now = Date.now()) {
  const at = (hoursAgo) => new Date(now - hoursAgo * HOUR).toISOString();
  const folders = new Map();
  const files = new Map();

  const folder = (id, name, parentId, creatorId, hoursAgo) => {
    folders.set(id, { id, organizationId: 'org-demo', name, parentId, creatorId, createdAt: at(hoursAgo) });
  };
  // `versions`: [uploader, content type, bytes, hours ago], oldest first.
  const file = (id, name, folderId, ownerId, visibility, sharedWith, versions) => {
    const stored = versions.map(([uploadedById, contentType, bytes, hoursAgo], i) => ({
      number: i + 1, size: bytes.length, contentType, uploadedById, uploadedAt: at(hoursAgo), bytes,
    }));
    files.set(id, {
      id, organizationId: 'org-demo', name, folderId, visibility, sharedWith, ownerId, versions: stored,
      createdAt: stored[0].uploadedAt, updatedAt: stored.at(-1).uploadedAt,
    });
  };

  folder('fld-handbook', 'Handbook', null, 'user-ada', 400);
  folder('fld-design', 'Design', null, 'user-grace', 300);
  folder('fld-design-drafts', 'Drafts', 'fld-design', 'user-grace', 200);
  folder('fld-finance', 'Finance', null, 'user-alan', 250);
  folder('fld-archive', 'Archive', null, 'user-ada', 100);

  file('doc-welcome', 'Welcome to IVRA Demo.pdf', null, 'user-ada', 'organization', [], [
    ['user-ada', 'application/pdf', pdf('Welcome to IVRA Demo', [
      'Everything the team shares lives in Documents.',
      'Folders are open to everyone; each file says who can see it.',
      'Upload a new version of a file to keep its history.',
    ]), 380],
  ]);
  file('doc-office-hours', 'Office hours.txt', 'fld-handbook', 'user-ada', 'organization', [], [
    ['user-ada', 'text/plain; charset=utf-8', text([
      'Office hours', '', 'Monday to Thursday: 8:30 to 18:00', 'Friday: 8:30 to 16:00',
      'The kitchen closes at 17:00. Last one out turns off the coffee machine.',
    ]), 360],
  ]);
  file('doc-launch-plan', 'Launch plan.pdf', 'fld-handbook', 'user-ada', 'organization', [], [
    ['user-ada', 'application/pdf', pdf('Launch plan, draft', ['Goals', 'Timeline to be agreed']), 240],
    ['user-grace', 'application/pdf', pdf('Launch plan, review', ['Goals', 'Timeline: four weeks', 'Load tests first']), 120],
    ['user-ada', 'application/pdf', pdf('Launch plan', [
      'Goals: onboarding flow, calendar, calls.', 'Timeline: four weeks from the code freeze.',
      'Load tests in week one; customer demo in week two.',
    ]), 20],
  ]);
  file('doc-logo', 'Logo draft.png', 'fld-design-drafts', 'user-grace', 'organization', [], [
    ['user-grace', 'image/png', logoDraft(), 190],
  ]);
  file('doc-chart', 'Signups by quarter.png', 'fld-design', 'user-grace', 'private', ['user-ada'], [
    ['user-grace', 'image/png', barChart(), 150],
  ]);
  file('doc-budget', 'Budget draft.csv', 'fld-finance', 'user-alan', 'private', ['user-grace'], [
    ['user-alan', 'text/csv', text(['item,amount', 'servers,12000', 'travel,4500', 'training,3000']), 90],
  ]);
  file('doc-salaries', 'Salary bands.txt', 'fld-finance', 'user-alan', 'private', [], [
    ['user-alan', 'text/plain; charset=utf-8', text(['Salary bands', '', 'Kept private until the review.']), 60],
  ]);

  return { folders, files };
}
