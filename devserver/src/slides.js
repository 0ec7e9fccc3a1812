// The presentations of the stand-in server, in memory on the server state, by organization.
// routes/slides.js serves them over REST.
//
// Access to a presentation: its owner, and the staff it is shared with, with "view" or "edit".
// Editors save the deck and upload images; only the owner shares, switches the links or deletes.
//
// A save sends the whole deck with the revision it was made from. A stale revision is a conflict
// (409); a body over 1,000,000 bytes is refused (413) before it is read. The deck is stored as the
// body gives it, after its shape is checked, and the revision goes up by one.
import { randomBytes } from 'node:crypto';
import { findUser, isStaff, membershipOf, permissionsFor } from './auth.js';
import { ChatError, characters, forbidden, newId, notFound } from './chat.js';
import { accessOf, IMAGE_TYPES, nowText, person, refuse, token } from './office.js';

export const THEME_IDS = ['aurora', 'midnight', 'ember', 'forest', 'dusk'];
export const BODY_LIMIT = 1_000_000;
export const IMAGE_LIMIT = 10 * 1024 * 1024;
export const TITLE_LIMIT = 160;
export const SLIDE_LIMIT = 100;
export const ELEMENT_LIMIT = 50;
const NOTES_LIMIT = 10_000;
const TEXT_LIMIT = 5000;
const ALT_LIMIT = 300;
const CELL_LIMIT = 500;
const ROW_LIMIT = 20;
const COLUMN_LIMIT = 10;
const SHARE_LIMIT = 100;
const ROLES = ['view', 'edit'];
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

export const publicPathOf = (token) => `/shared/slides/${token}`;

// ctx.state.slides = { decks: Map(id -> stored presentation) }.
// A stored presentation: {id, organizationId, ownerId, title, theme {id, brandColor}, slides (as
//  saved), revision, shares [{userId, access}], linkToken, publicToken (or null), createdAt,
//  updatedAt, updatedById, images Map(id -> {contentType, bytes})}.
function store(ctx) {
  ctx.state.slides ??= { decks: new Map() };
  return ctx.state.slides;
}

export function assertSlides(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('office.use'))
    throw forbidden('You cannot use presentations in this organization.');
}

export const elementId = () => randomBytes(8).toString('hex');

// ---- Access ------------------------------------------------------------------------------------

function visibleDeck(ctx, user, organizationId, id) {
  assertSlides(user, organizationId);
  const deck = typeof id === 'string' ? store(ctx).decks.get(id) : undefined;
  if (!deck || deck.organizationId !== organizationId || !accessOf(deck, user.id)) throw notFound('The presentation');
  return deck;
}

export function editableDeck(ctx, user, organizationId, id) {
  const deck = visibleDeck(ctx, user, organizationId, id);
  if (accessOf(deck, user.id) === 'view') throw forbidden('You can view this presentation but not change it.');
  return deck;
}

function ownedDeck(ctx, user, organizationId, id) {
  const deck = visibleDeck(ctx, user, organizationId, id);
  if (deck.ownerId !== user.id) throw forbidden('Only the owner of this presentation can do this.');
  return deck;
}

// ---- What a reader sees ------------------------------------------------------------------------

function summaryView(ctx, deck, userId) {
  return {
    id: deck.id, title: deck.title, owner: person(ctx, deck.ownerId), access: accessOf(deck, userId),
    theme: structuredClone(deck.theme), cover: structuredClone(deck.slides[0] ?? null), slideCount: deck.slides.length,
    updatedAt: deck.updatedAt,
  };
}

// The links are the owner's to see and hand out.
export function presentationView(ctx, deck, userId) {
  const view = {
    id: deck.id, title: deck.title, owner: person(ctx, deck.ownerId), access: accessOf(deck, userId),
    theme: structuredClone(deck.theme), slides: structuredClone(deck.slides), revision: deck.revision,
    sharedWith: deck.shares.map((s) => ({ id: s.userId, name: person(ctx, s.userId).name, access: s.access })),
    updatedAt: deck.updatedAt,
  };
  if (deck.ownerId === userId) {
    if (deck.linkToken) view.linkToken = deck.linkToken;
    if (deck.publicToken) view.publicPath = publicPathOf(deck.publicToken);
  }
  if (deck.updatedById) view.updatedBy = person(ctx, deck.updatedById).name;
  return view;
}

// ---- Checking a deck ---------------------------------------------------------------------------

function validTitle(value, path = 'title') {
  const title = typeof value === 'string' ? value.trim() : '';
  if (title === '') throw refuse(path, 'Give the presentation a title.');
  if (characters(title) > TITLE_LIMIT) throw refuse(path, `Titles can be at most ${TITLE_LIMIT} characters.`);
  return title;
}

const isInteger = (value) => Number.isSafeInteger(value);
const KINDS = {
  string: (v) => typeof v === 'string', integer: isInteger, boolean: (v) => typeof v === 'boolean',
};
// The optional members of an element and the JSON type each must have when present.
const ELEMENT_FIELDS = {
  fontSize: 'integer', color: 'string', align: 'string', valign: 'string', font: 'string', placeholder: 'string',
  alt: 'string', fit: 'string', shape: 'string', fill: 'string', stroke: 'string', strokeWidth: 'integer',
  flip: 'boolean', header: 'boolean',
};

function text(value, path, limit) {
  if (typeof value !== 'string') throw refuse(path, `${path} must be text.`);
  if (limit !== undefined && characters(value) > limit) throw refuse(path, `${path} can be at most ${limit} characters.`);
  return value;
}

function list(value, path, limit) {
  if (!Array.isArray(value)) throw refuse(path, `${path} must be a list.`);
  if (limit !== undefined && value.length > limit) throw refuse(path, `${path} can hold at most ${limit} entries.`);
  return value;
}

function checkParagraphs(value, path) {
  let length = 0;
  list(value, path).forEach((paragraph, p) => {
    if (!paragraph || typeof paragraph !== 'object') throw refuse(`${path}.${p}`, 'A paragraph is {runs, bullet}.');
    if (typeof paragraph.bullet !== 'boolean') throw refuse(`${path}.${p}.bullet`, 'bullet is true or false.');
    list(paragraph.runs, `${path}.${p}.runs`).forEach((run, r) => {
      const at = `${path}.${p}.runs.${r}`;
      length += characters(text(run?.text, `${at}.text`));
      list(run.marks, `${at}.marks`).forEach((mark, m) => text(mark, `${at}.marks.${m}`));
    });
  });
  if (length > TEXT_LIMIT) throw refuse(path, `A text box holds at most ${TEXT_LIMIT} characters.`);
}

function checkElement(element, path) {
  if (!element || typeof element !== 'object' || Array.isArray(element)) throw refuse(path, 'An element is an object.');
  text(element.id, `${path}.id`);
  text(element.type, `${path}.type`);
  for (const key of ['x', 'y', 'w', 'h'])
    if (!isInteger(element[key])) throw refuse(`${path}.${key}`, `${key} is a whole number.`);
  for (const [key, kind] of Object.entries(ELEMENT_FIELDS))
    if (element[key] !== undefined && element[key] !== null && !KINDS[kind](element[key]))
      throw refuse(`${path}.${key}`, `${key} must be ${kind === 'integer' ? 'a whole number' : kind === 'string' ? 'text' : 'true or false'}.`);
  if (element.alt !== undefined && element.alt !== null) text(element.alt, `${path}.alt`, ALT_LIMIT);
  if (element.imageId !== undefined && element.imageId !== null) text(element.imageId, `${path}.imageId`);
  if (element.paragraphs !== undefined && element.paragraphs !== null) checkParagraphs(element.paragraphs, `${path}.paragraphs`);
  if (element.rows !== undefined && element.rows !== null) {
    list(element.rows, `${path}.rows`, ROW_LIMIT).forEach((row, r) =>
      list(row, `${path}.rows.${r}`, COLUMN_LIMIT).forEach((cell, c) => text(cell, `${path}.rows.${r}.${c}`, CELL_LIMIT)));
  }
}

function checkSlide(slide, path) {
  if (!slide || typeof slide !== 'object' || Array.isArray(slide)) throw refuse(path, 'A slide is an object.');
  for (const key of ['id', 'layout', 'background']) text(slide[key], `${path}.${key}`);
  text(slide.notes, `${path}.notes`, NOTES_LIMIT);
  list(slide.elements, `${path}.elements`, ELEMENT_LIMIT).forEach((element, e) => checkElement(element, `${path}.elements.${e}`));
}

function checkTheme(theme) {
  if (!theme || typeof theme !== 'object' || !THEME_IDS.includes(theme.id)) throw refuse('theme.id', 'Choose one of the themes.');
  const brand = theme.brandColor ?? null;
  if (brand !== null && (typeof brand !== 'string' || !HEX_COLOUR.test(brand)))
    throw refuse('theme.brandColor', 'A brand colour is written like #0369a1.');
  return { id: theme.id, brandColor: brand };
}

// ---- Presentations -----------------------------------------------------------------------------

// A title slide holding the title, and an empty subtitle.
export function titleSlide(title) {
  const box = (y, h, fontSize, color, font, placeholder, runs) => ({
    id: elementId(), x: 160, y, w: 1280, h, type: 'text', paragraphs: [{ runs, bullet: false }], fontSize, color,
    align: 'center', valign: 'middle', font, placeholder,
  });
  return {
    id: elementId(), layout: 'title', background: 'background', notes: '',
    elements: [
      box(300, 160, 72, 'text', 'heading', 'Title', [{ text: title, marks: [] }]),
      box(480, 100, 36, 'muted', 'body', 'Subtitle', []),
    ],
  };
}

export function newDeck({ id = newId('deck'), organizationId, ownerId, title, theme, slides, shares = [], at = nowText() }) {
  return {
    id, organizationId, ownerId, title, theme, slides, revision: 1, shares, linkToken: null, publicToken: null,
    createdAt: at, updatedAt: at, updatedById: ownerId, images: new Map(),
  };
}

export function listDecks(ctx, user, organizationId) {
  assertSlides(user, organizationId);
  return [...store(ctx).decks.values()]
    .filter((d) => d.organizationId === organizationId && accessOf(d, user.id))
    .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt) || a.title.localeCompare(b.title))
    .map((d) => summaryView(ctx, d, user.id));
}

export function createDeck(ctx, user, organizationId, input) {
  assertSlides(user, organizationId);
  const title = validTitle(input.title);
  if (!THEME_IDS.includes(input.themeId)) throw refuse('themeId', 'Choose one of the themes.');
  const deck = newDeck({ organizationId, ownerId: user.id, title, theme: { id: input.themeId, brandColor: null }, slides: [titleSlide(title)] });
  store(ctx).decks.set(deck.id, deck);
  return presentationView(ctx, deck, user.id);
}

export function readDeck(ctx, user, organizationId, id) {
  return presentationView(ctx, visibleDeck(ctx, user, organizationId, id), user.id);
}

// The save body's bytes, already read within BODY_LIMIT: {revision, title, theme, slides}.
export function saveDeck(ctx, user, organizationId, id, bytes) {
  const deck = editableDeck(ctx, user, organizationId, id);
  let input;
  try {
    input = JSON.parse(bytes.toString('utf8'));
  } catch {
    throw new ChatError(400, 'BAD_REQUEST', 'Malformed JSON body.');
  }
  if (!input || typeof input !== 'object' || Array.isArray(input)) throw refuse('', 'The body is an object.');
  if (!isInteger(input.revision) || input.revision < 0) throw refuse('revision', 'revision is a whole number from 0.');
  const title = validTitle(input.title);
  const theme = checkTheme(input.theme);
  const slides = list(input.slides, 'slides', SLIDE_LIMIT);
  if (slides.length === 0) throw refuse('slides', 'A presentation keeps at least one slide.');
  slides.forEach((slide, s) => checkSlide(slide, `slides.${s}`));
  if (input.revision !== deck.revision)
    throw new ChatError(409, 'CONFLICT', 'Someone else saved this presentation in the meantime. Load the newest version to go on.');
  Object.assign(deck, { title, theme, slides, revision: deck.revision + 1, updatedAt: nowText(), updatedById: user.id });
  return { revision: deck.revision, updatedAt: deck.updatedAt };
}

export function deleteDeck(ctx, user, organizationId, id) {
  const deck = ownedDeck(ctx, user, organizationId, id);
  return { deleted: store(ctx).decks.delete(deck.id) };
}

// ---- Images ------------------------------------------------------------------------------------

// Checked before the bytes are read: who may upload, and the declared type.
export function checkImageUpload(ctx, user, organizationId, id, contentType) {
  editableDeck(ctx, user, organizationId, id);
  const type = String(contentType ?? '').split(';')[0].trim().toLowerCase();
  if (!IMAGE_TYPES[type]) throw refuse('file', 'Upload a PNG, JPEG or WebP image.');
  return type;
}

export function addImage(ctx, user, organizationId, id, type, bytes) {
  const deck = editableDeck(ctx, user, organizationId, id);
  if (!IMAGE_TYPES[type](bytes)) throw refuse('file', `This file is not a ${type.slice('image/'.length).toUpperCase()} image.`);
  const imageId = newId('img');
  deck.images.set(imageId, { contentType: type, bytes });
  return { id: imageId };
}

export function readImage(ctx, user, organizationId, id, imageId) {
  const deck = visibleDeck(ctx, user, organizationId, id);
  const image = deck.images.get(imageId);
  if (!image) throw notFound('The image');
  return { name: `${imageId}.${image.contentType.slice('image/'.length)}`, ...image };
}

// ---- Sharing -----------------------------------------------------------------------------------

export function slidePeople(ctx, user, organizationId) {
  assertSlides(user, organizationId);
  return ctx.state.users
    .filter((u) => u.id !== user.id && isStaff(u, organizationId))
    .map((u) => ({ id: u.id, name: u.name }))
    .sort((a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
}

// {sharedWith: [{userId, access}], link}: the complete new list, and whether the organization
// link is on (it keeps its token while it stays on).
export function setSharing(ctx, user, organizationId, id, input) {
  const deck = ownedDeck(ctx, user, organizationId, id);
  if (!Array.isArray(input.sharedWith)) throw refuse('sharedWith', 'sharedWith must be a list.');
  if (typeof input.link !== 'boolean') throw refuse('link', 'link is true or false.');
  const byUser = new Map();
  input.sharedWith.forEach((share, i) => {
    if (!share || typeof share.userId !== 'string' || !ROLES.includes(share.access))
      throw refuse(`sharedWith.${i}`, 'Each entry has a userId and an access of "view" or "edit".');
    const colleague = findUser(ctx, share.userId);
    if (!colleague || !isStaff(colleague, organizationId)) throw refuse(`sharedWith.${i}`, 'Only staff of your organization can be added.');
    if (share.userId !== deck.ownerId) byUser.set(share.userId, share.access);
  });
  if (byUser.size > SHARE_LIMIT) throw refuse('sharedWith', `Share with at most ${SHARE_LIMIT} people.`);
  deck.shares = [...byUser].map(([userId, access]) => ({ userId, access }));
  deck.linkToken = input.link ? deck.linkToken ?? token() : null;
  return presentationView(ctx, deck, user.id);
}

// {enabled, regenerate}: off drops the public link; on keeps it, or makes a new one when there is
// none or a new one is asked for (the old one then stops working).
export function setPublicLink(ctx, user, organizationId, id, input) {
  const deck = ownedDeck(ctx, user, organizationId, id);
  if (typeof input.enabled !== 'boolean') throw refuse('enabled', 'enabled is true or false.');
  const regenerate = input.regenerate ?? false;
  if (typeof regenerate !== 'boolean') throw refuse('regenerate', 'regenerate is true or false.');
  if (!input.enabled) deck.publicToken = null;
  else if (!deck.publicToken || regenerate) deck.publicToken = token();
  return presentationView(ctx, deck, user.id);
}
