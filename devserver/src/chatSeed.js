// The demo chat: a few conversations among the demo users, one long enough to page through, and
// the channels and a group of their colleagues to browse and join. Times are laid out backwards
// from the moment the server starts.

import { SUNSET_JPEG, pdf, seatingPlan, welcomeBoard } from './seedFiles.js';
import { designReviewStart, launchSyncStart } from './calendarSeed.js';

const minute = 60_000;

function line(senderId, body, extra = {}) {
  return { senderId, body, ...extra };
}

// A file that a seeded message carries: stored like an upload, readable by the conversation.
function seedFile(id, fileName, contentType, bytes) {
  return { id, fileName, contentType, bytes };
}

const FILES = {
  sunset: seedFile('att-friday-sunset', 'friday-sunset.jpg', 'image/jpeg', SUNSET_JPEG),
  review: seedFile('att-q3-review', 'Q3 review.pdf', 'application/pdf', pdf('Q3 review', [
    'Revenue is 12 % above plan; costs are on plan.',
    'The mobile release moves to the first week of the next quarter.',
    'Hiring: four engineers and a designer by the end of the year.',
  ])),
  seating: seedFile('att-seating-plan', 'seating-plan.png', 'image/png', seatingPlan()),
  welcome: seedFile('att-welcome-board', 'welcome-board.png', 'image/png', welcomeBoard()),
  // A name with a slash, as other clients may send: the client stores it under a cleaned name.
  checklist: seedFile('att-first-week', 'onboarding/first-week.txt', 'text/plain', Buffer.from([
    'First week',
    '',
    '- Monday: laptops and accounts, lunch with the team',
    '- Tuesday: product tour',
    '- Wednesday to Friday: a first small change, reviewed and shipped',
    '',
  ].join('\n'))),
};

const graceAndAda = [
  'Morning! Did the build go green overnight?',
  'It did, all but the calendar tests.',
  'I will look at those after standup.',
  'Thanks. Lunch at noon?',
  'Sounds good.',
];

const launchLines = [
  line('user-ada', 'Welcome to the launch plan. Milestones are in the shared notebook.'),
  line('user-grace', 'Thanks @Ada Lovelace, I added the release checklist.', { mentions: ['user-ada'] }),
  line('user-alan', 'Load tests are scheduled for Thursday.'),
  line('user-ada', 'Great. Let us meet on https://meet.example.com/launch-sync at 10.'),
  line('user-grace', 'Works for me.'),
  line('user-alan', 'Same here. @everyone please review the checklist before then.'),
];

const generalLines = [
  line('user-ada', 'Hello everyone, this is the company-wide channel.'),
  line('user-alan', 'Hi all!'),
  line('user-grace', 'Reminder: the office is closed on Friday.', {
    attachments: [FILES.sunset], reactions: [{ emoji: '👍', userIds: ['user-ada', 'user-alan'] }],
  }),
  line('user-ada', 'Quarterly review slides are up: https://docs.example.com/q3-review.', { attachments: [FILES.review] }),
  line('user-alan', 'Thanks, Ada.', { replyTo: 4 }),
  line('user-grace', 'Coffee machine on floor 2 is fixed (finally).', {
    reactions: [{ emoji: '😂', userIds: ['user-alan'] }, { emoji: '🎉', userIds: ['user-ada'] }],
  }),
  line('user-ada', 'New hires start Monday; please say hello.',
    { attachments: [FILES.seating, FILES.welcome, FILES.checklist] }),
  line('user-alan', 'Will do!'),
];

function conversation(id, kind, members, fields = {}) {
  return {
    id,
    organizationId: 'org-demo',
    kind,
    name: fields.name ?? '',
    topic: fields.topic ?? '',
    visibility: kind === 'channel' ? (fields.visibility ?? 'public') : null,
    avatarUrl: null,
    createdBy: members[0].userId,
    members: members.map((m) => ({ role: 'member', lastReadSeq: 0, readAt: null, ...m })),
    lastSeq: 0,
    lastMessageAt: null,
    lastMessagePreview: null,
  };
}

const hour = 60 * minute;
const STAFF_COLLEAGUES = ['mira', 'theo', 'nia', 'omar', 'lena', 'ravi', 'sofia', 'jonas', 'hana', 'felix']
  .map((handle) => `user-${handle}`);

// Channels public and private, joined by Ada or not, and a group with a guest; everything in them
// is read, so the unread counts of the demo users stay those of their own conversations.
function colleagueConversations(chat, now) {
  const made = [];
  const add = (id, kind, owner, others, fields, lines, endAgo) => {
    const conv = conversation(id, kind, [{ userId: owner, role: 'owner' }, ...others.map((userId) => ({ userId }))], fields);
    fill(chat, conv, lines, now, { step: 23 * minute, endAgo });
    readUpTo(conv, conv.lastSeq);
    made.push(conv);
  };
  add('ch-engineering', 'channel', 'user-omar', ['user-ada', 'user-ravi', 'user-jonas', 'user-felix', 'user-theo'],
    { name: 'engineering', topic: 'Builds, releases and on-call' }, [
      line('user-omar', 'Release 4.2 is cut; the branch is frozen.'),
      line('user-ravi', 'Nightly build is green again.'),
      line('user-jonas', 'On-call this week: Felix, then me.'),
      line('user-ada', 'Thanks all. Please keep the changelog current.'),
      line('user-felix', 'Will do.'),
    ], 6 * hour);
  add('ch-design', 'channel', 'user-mira', ['user-theo', 'user-sofia', 'user-hana'],
    { name: 'design', topic: 'Design reviews and critiques' }, [
      line('user-mira', 'New onboarding screens are in the shared board.'),
      line('user-sofia', 'Love the illustrations.'),
      line('user-hana', 'Can we try a darker accent for the buttons?'),
      line('user-theo', 'Review on Thursday at 2.'),
    ], 26 * hour);
  add('ch-random', 'channel', 'user-theo', ['user-nia'], { name: 'random', topic: '' }, [], 0);
  add('ch-leadership', 'channel', 'user-ada', ['user-lena', 'user-ravi'],
    { name: 'leadership', topic: 'Plans before they are announced', visibility: 'private' }, [
      line('user-lena', 'Budget draft for next year is ready for a first look.'),
      line('user-ravi', 'I added the hiring plan to it.'),
      line('user-ada', 'Thanks, let us go through it on Monday.'),
    ], 50 * hour);
  add('ch-hiring', 'channel', 'user-nia', ['user-hana'],
    { name: 'hiring', topic: 'Candidates and interview loops', visibility: 'private' }, [
      line('user-nia', 'Two more interviews for the designer role tomorrow.'),
      line('user-hana', 'I will take the portfolio review.'),
    ], 30 * hour);
  add('grp-offsite', 'group', 'user-sofia', ['user-ada', 'user-mira', 'user-ines'], { name: 'Team offsite' }, [
    line('user-sofia', 'Sofia Marquez created the group.',
      { system: { action: 'created', userIds: ['user-sofia', 'user-ada', 'user-mira', 'user-ines'] } }),
    line('user-sofia', 'The venue is booked for the 14th.'),
    line('user-ines', 'I can bring the workshop material.'),
    line('user-mira', 'Great, I will plan the agenda.'),
    line('user-ada', 'Count me in for the dinner.'),
  ], 28 * hour);
  return made;
}

// Adds the lines to the conversation as messages, `step` apart, ending `endAgo` before now.
function fill(chat, conv, lines, now, { step = 7 * minute, endAgo = 0 } = {}) {
  const list = [];
  const start = now - endAgo - (lines.length - 1) * step;
  lines.forEach((entry, index) => {
    const seq = index + 1;
    const id = `${conv.id}-m${seq}`;
    for (const file of entry.attachments ?? []) {
      chat.attachments.set(file.id, {
        id: file.id, fileName: file.fileName, contentType: file.contentType, size: file.bytes.length, bytes: file.bytes,
        ownerId: entry.senderId, conversationId: conv.id, messageId: id,
      });
    }
    list.push({
      id,
      conversationId: conv.id,
      seq,
      senderId: entry.senderId,
      body: entry.body,
      clientMessageId: null,
      replyToMessageId: entry.replyTo ? `${conv.id}-m${entry.replyTo}` : null,
      editedAt: null,
      deleted: false,
      reactions: entry.reactions ?? [],
      attachmentIds: (entry.attachments ?? []).map((file) => file.id),
      system: entry.system ?? null,
      mentions: entry.mentions ?? [],
      mentionsEveryone: /(^|[^\w@])@everyone\b/i.test(entry.body),
      createdAt: new Date(start + index * step).toISOString(),
    });
  });
  chat.messages.set(conv.id, list);
  const last = list.at(-1);
  conv.lastSeq = last?.seq ?? 0;
  conv.lastMessageAt = last?.createdAt ?? null;
  conv.lastMessagePreview = last ? last.body.slice(0, 140) : null;
}

// Everyone has read up to `seq`, except the readers given their own positions.
function readUpTo(conv, seq, positions = {}) {
  for (const member of conv.members) {
    member.lastReadSeq = Math.min(positions[member.userId] ?? seq, conv.lastSeq);
    member.readAt = new Date().toISOString();
  }
}

export function seedChat(now = Date.now()) {
  const chat = {
    messages: new Map(), statuses: new Map(), notifications: [], attachments: new Map(), sockets: new Map(),
    photos: new Map(), // conversation id -> { bytes, contentType }
  };

  // Ada and Grace: 120 messages over the last days, for paging.
  const adaGrace = conversation('dm-ada-grace', 'direct', [{ userId: 'user-ada' }, { userId: 'user-grace' }]);
  const long = [];
  for (let i = 0; i < 120; i += 1) {
    const sender = i % 3 === 0 ? 'user-ada' : 'user-grace';
    long.push(line(sender, `${graceAndAda[i % graceAndAda.length]} (${i + 1})`));
  }
  fill(chat, adaGrace, long, now, { step: 41 * minute, endAgo: 20 * minute });
  readUpTo(adaGrace, adaGrace.lastSeq, { 'user-ada': 117 });

  const graceAlan = conversation('dm-grace-alan', 'direct', [{ userId: 'user-grace' }, { userId: 'user-alan' }]);
  fill(chat, graceAlan, [
    line('user-grace', 'Do you have the load test numbers?'),
    line('user-alan', 'Running them now.'),
    line('user-alan', 'p95 is at 180 ms.'),
  ], now, { endAgo: 2 * 60 * minute });
  readUpTo(graceAlan, graceAlan.lastSeq);

  const launch = conversation('grp-launch', 'group', [
    { userId: 'user-ada', role: 'owner' }, { userId: 'user-grace' }, { userId: 'user-alan' },
  ], { name: 'Launch plan' });
  fill(chat, launch, [
    line('user-ada', 'Ada Lovelace created the group.',
      { system: { action: 'created', userIds: ['user-ada', 'user-grace', 'user-alan'] } }),
    ...launchLines,
  ], now, { step: 12 * minute, endAgo: 45 * minute });
  readUpTo(launch, launch.lastSeq, { 'user-ada': launch.lastSeq - 2, 'user-grace': launch.lastSeq - 1 });

  const general = conversation('ch-general', 'channel', [
    { userId: 'user-ada', role: 'owner' }, { userId: 'user-grace' }, { userId: 'user-alan' },
    ...STAFF_COLLEAGUES.map((userId) => ({ userId })),
  ], { name: 'general', topic: 'Company-wide announcements' });
  fill(chat, general, generalLines, now, { step: 95 * minute, endAgo: 5 * 60 * minute });
  readUpTo(general, general.lastSeq);

  const colleagues = colleagueConversations(chat, now);

  chat.notifications.push(
    { id: 'ntf-1', userId: 'user-ada', organizationId: 'org-demo', type: 'mention', title: 'Grace Hopper mentioned you',
      body: 'Thanks @Ada Lovelace, I added the release checklist.', link: '/messages/grp-launch/grp-launch-m3', readAt: null,
      createdAt: new Date(now - 60 * minute).toISOString() },
    { id: 'ntf-2', userId: 'user-ada', organizationId: 'org-demo', type: 'calendar', title: 'Launch sync',
      body: 'Tomorrow at 10:00', link: calendarLink('ev-launch-sync', launchSyncStart(now)), readAt: null,
      createdAt: new Date(now - 30 * minute).toISOString() },
    { id: 'ntf-3', userId: 'user-grace', organizationId: 'org-demo', type: 'mention', title: 'Alan Turing mentioned everyone',
      body: 'Please review the checklist.', link: '/messages/grp-launch/grp-launch-m7', readAt: null,
      createdAt: new Date(now - 50 * minute).toISOString() },
  );

  chat.notifications.push(...earlierNotifications(now));

  return { conversations: [adaGrace, graceAlan, launch, general, ...colleagues], chat };
}

// The link of a notification to one appearance of a seeded calendar event.
function calendarLink(eventId, start) {
  return `/suite/calendar?event=${eventId}&at=${start.replace('.000Z', 'Z')}`;
}

// Ada's older notifications, all read, so that her list runs over more than one page.
function earlierNotifications(now) {
  const kinds = [
    ['assignment', 'Task assigned: review the launch checklist', 'Grace Hopper assigned you a task in "Launch plan".', '/messages/grp-launch'],
    ['invitation', 'Invitation: Design review', 'Thursday 14:00–15:00 · Meeting room 2', calendarLink('ev-design-review', designReviewStart(now))],
    ['update', 'Q3 review.pdf was shared in #general', 'Alan Turing shared a file.', '/messages/ch-general'],
    ['mention', 'Mira Okafor mentioned you', 'Could @Ada Lovelace look at the onboarding notes before Friday?', '/messages/ch-engineering'],
    ['update', 'Your password was changed', 'If this was not you, contact your administrator.', null],
    ['invitation', 'You were added to "Team offsite"', 'Ines Duarte added you to the group.', '/messages/grp-offsite'],
    ['update', 'Shared document updated', 'Grace Hopper edited "Launch announcement".', '/suite/docs/launch-announcement'],
    ['assignment', 'Budget sheet needs your approval', '', '/messages/ch-leadership'],
  ];
  const hours = [3, 5, 9, 20, 27, 30, 49, 52, 75, 98, 120, 150, 170, 200, 240, 300, 340, 400, 480, 560, 650, 760, 900, 1100];
  return hours.map((ago, index) => {
    const [type, title, body, link] = kinds[index % kinds.length];
    return {
      id: `ntf-ada-${String(index + 1).padStart(2, '0')}`, userId: 'user-ada', organizationId: 'org-demo', type, title, body,
      link, readAt: new Date(now - (ago - 1) * hour).toISOString(), createdAt: new Date(now - ago * hour).toISOString(),
    };
  });
}
