// The demo text documents of IVRA Demo: Ada's "Launch plan" (Grace may comment; it has a picture,
// comments and a history), Ada's "Meeting notes" (Grace may read them) and Grace's "Writing
// guide" (Ada may edit it).
import { newBlockId, newDocument } from './writer.js';
import { png } from './seedFiles.js';

const HOUR = 60 * 60 * 1000;

const run = (text, marks = [], href = null) => ({ text, marks, href });
const block = (type, runs, extra = {}) => ({ id: newBlockId(), type, ...extra, runs });
const paragraph = (...runs) => block('paragraph', runs);
const heading = (level, text) => block('heading', [run(text)], { level });
const item = (type, text) => block(type, [run(text)]);

// A small timeline: three coloured milestones on a line.
function timeline() {
  return png(240, 80, (x, y) => {
    const dot = [40, 120, 200].find((cx) => (x - cx) ** 2 + (y - 40) ** 2 < 144);
    if (dot !== undefined) return [[255, 149, 0], [52, 199, 89], [0, 122, 255]][[40, 120, 200].indexOf(dot)];
    return Math.abs(y - 40) < 2 ? [120, 124, 140] : [250, 250, 252];
  });
}

function launchPlan() {
  const intro = paragraph(
    run('We launch the '), run('new client', ['bold']), run(' in the '), run('third quarter', ['italic']),
    run('. The brief is on the '), run('project page', [], 'https://example.com/launch'), run('.'),
  );
  const goals = [item('bullet', 'Ship the desktop client to every team'), item('bullet', 'Move the help pages to the new site'),
    item('bullet', 'Train the support staff')];
  const steps = [item('numbered', 'Freeze features at the end of June'), item('numbered', 'Two weeks of testing with staff'),
    item('numbered', 'Release to everyone')];
  const blocks = [
    heading(1, 'Launch plan'), intro, heading(2, 'Goals'), ...goals, heading(2, 'Timeline'), ...steps,
    { id: newBlockId(), type: 'image', imageId: 'img-timeline', alt: 'Timeline with three milestones: freeze, testing, release' },
    block('quote', [run('Ship small, ship often.', ['italic'])]),
    { id: newBlockId(), type: 'divider' },
    heading(3, 'Release command'),
    { id: newBlockId(), type: 'code', text: 'git tag -s v2.0 -m "Release 2.0"\ngit push --tags' },
  ];
  return { blocks, intro, steps };
}

function meetingNotes() {
  return [
    heading(1, 'Weekly meeting'),
    paragraph(run('Present: Ada, Grace, Alan.')),
    heading(2, 'Decisions'),
    item('bullet', 'The launch stays in the third quarter'),
    item('bullet', 'Grace reviews the help pages'),
    paragraph(run('Next meeting on '), run('Monday', ['bold', 'underline']), run(', same time.')),
  ];
}

function writingGuide() {
  return [
    heading(1, 'Writing guide'),
    paragraph(run('Write for the reader: '), run('short sentences', ['bold']), run(', common words, '), run('no jargon', ['strike']),
      run(' plain terms.')),
    block('quote', [run('Omit needless words.')]),
    heading(2, 'Checklist'),
    item('numbered', 'Say what the reader can do'),
    item('numbered', 'Put the most important part first'),
  ];
}

export function seedWriter(now = Date.now()) {
  const at = (hoursAgo) => new Date(now - hoursAgo * HOUR).toISOString();
  // A history entry of `text` ({title, blocks}) as saved by `savedById`.
  const entry = (id, savedById, hoursAgo, text) => ({
    id, since: now - hoursAgo * HOUR, savedAt: at(hoursAgo), savedById, title: text.title, blocks: structuredClone(text.blocks),
  });
  const plan = launchPlan();
  const launch = newDocument({
    id: 'doc-launch', organizationId: 'org-demo', ownerId: 'user-ada', title: 'Launch plan', blocks: plan.blocks,
    shares: [{ userId: 'user-grace', access: 'comment' }], at: at(30),
  });
  // An earlier draft, then the text as it stands.
  launch.versions = [
    entry('ver-launch-2', 'user-ada', 3, launch),
    entry('ver-launch-1', 'user-ada', 30, { title: 'Launch plan (draft)', blocks: plan.blocks.slice(0, 4) }),
  ];
  Object.assign(launch, { version: 4, updatedAt: at(3) });
  launch.images.set('img-timeline', { contentType: 'image/png', bytes: timeline() });
  launch.comments.push(
    {
      id: 'cmt-launch-1', blockId: plan.intro.id, body: 'Can we name the month instead of the quarter?', authorId: 'user-grace',
      createdAt: at(2), resolved: false, resolvedById: null, resolvedAt: null,
    },
    {
      id: 'cmt-launch-2', blockId: plan.steps[1].id, body: 'Two weeks may be short; the support team asked for three.', authorId: 'user-grace',
      createdAt: at(20), resolved: true, resolvedById: 'user-ada', resolvedAt: at(4),
    },
  );

  const notes = newDocument({
    id: 'doc-meeting', organizationId: 'org-demo', ownerId: 'user-ada', title: 'Meeting notes', blocks: meetingNotes(),
    shares: [{ userId: 'user-grace', access: 'view' }], at: at(26),
  });
  notes.versions = [entry('ver-meeting-1', 'user-ada', 26, notes)];

  const guide = newDocument({
    id: 'doc-guide', organizationId: 'org-demo', ownerId: 'user-grace', title: 'Writing guide', blocks: writingGuide(),
    shares: [{ userId: 'user-ada', access: 'edit' }], at: at(8),
  });
  guide.versions = [entry('ver-guide-1', 'user-grace', 8, guide)];

  return { documents: new Map([launch, notes, guide].map((doc) => [doc.id, doc])) };
}
