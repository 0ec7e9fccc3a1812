// The demo presentations of IVRA Demo: Ada's "Quarterly review" (Grace may view it), Ada's "Team
// onboarding" with a picture, and Grace's "Design principles" (Ada may edit it).
import { elementId, newDeck, titleSlide } from './slides.js';
import { png } from './seedFiles.js';

const HOUR = 60 * 60 * 1000;

const run = (text, marks = []) => ({ text, marks });
const lines = (...texts) => texts.map((text) => ({ runs: [run(text)], bullet: true }));

function textBox(x, y, w, h, paragraphs, { fontSize = 36, font = 'body', color = 'text', align = 'left' } = {}) {
  return {
    id: elementId(), x, y, w, h, type: 'text', paragraphs, fontSize, color, align, valign: 'top', font, placeholder: '',
  };
}

function slide(layout, elements, notes = '', background = 'background') {
  return { id: elementId(), layout, background, elements, notes };
}

const heading = (title) => textBox(120, 80, 1360, 140, [{ runs: [run(title)], bullet: false }], { fontSize: 60, font: 'heading' });

function quarterlyReview() {
  const table = {
    id: elementId(), x: 200, y: 260, w: 1200, h: 420, type: 'table', rows: [['Team', 'Goal', 'Reached'],
      ['Sales', '120', '131'], ['Support', '95 %', '97 %'], ['Product', '3 releases', '3 releases']],
    header: true, fontSize: 28,
  };
  return [
    titleSlide('Quarterly review'),
    slide('title-content', [heading('Highlights'), textBox(120, 260, 1360, 520,
      lines('Revenue up 12 % on the last quarter', 'Two new customers in Berlin', 'Support answers within a day'))],
    'Start with the revenue; the Berlin customers signed in the last week.'),
    slide('title-content', [heading('Goals and results'), table]),
    slide('section', [textBox(120, 380, 1360, 140, [{ runs: [run('Questions?', ['bold'])], bullet: false }],
      { fontSize: 72, font: 'heading', align: 'center' })], '', 'accent'),
  ];
}

function onboarding(imageId) {
  const picture = {
    id: elementId(), x: 400, y: 240, w: 800, h: 550, type: 'image', imageId, alt: 'Floor plan of the office', fit: 'contain',
  };
  const arrow = {
    id: elementId(), x: 400, y: 820, w: 800, h: 0, type: 'shape', shape: 'line', fill: 'none', stroke: 'accent', strokeWidth: 6, flip: false,
  };
  return [
    titleSlide('Team onboarding'),
    slide('image-caption', [heading('Where we sit'), picture, arrow], 'Desks by the window are free to take.'),
    slide('title-content', [heading('Your first week'),
      textBox(120, 260, 1360, 520, lines('Meet your buddy', 'Set up your laptop', 'Join the Friday demo'))]),
  ];
}

function designPrinciples() {
  return [
    titleSlide('Design principles'),
    slide('two-columns', [heading('Clear before clever'),
      textBox(120, 260, 640, 520, lines('One action per screen', 'Words people use')),
      textBox(840, 260, 640, 520, lines('Contrast 4.5:1 for text', 'Focus always visible'))], '', 'surface'),
  ];
}

function floorPlan() {
  return png(96, 64, (x, y) => (x % 32 < 2 || y % 32 < 2 ? [40, 60, 90] : x < 48 ? [230, 238, 248] : [250, 240, 220]));
}

export function seedSlides(now) {
  const at = (hoursAgo) => new Date(now - hoursAgo * HOUR).toISOString();
  const decks = [
    newDeck({
      id: 'deck-review', organizationId: 'org-demo', ownerId: 'user-ada', title: 'Quarterly review',
      theme: { id: 'aurora', brandColor: null }, slides: quarterlyReview(), shares: [{ userId: 'user-grace', access: 'view' }], at: at(20),
    }),
    newDeck({
      id: 'deck-onboarding', organizationId: 'org-demo', ownerId: 'user-ada', title: 'Team onboarding',
      theme: { id: 'forest', brandColor: '#0369a1' }, slides: onboarding('img-floor-plan'), at: at(50),
    }),
    newDeck({
      id: 'deck-principles', organizationId: 'org-demo', ownerId: 'user-grace', title: 'Design principles',
      theme: { id: 'midnight', brandColor: null }, slides: designPrinciples(), shares: [{ userId: 'user-ada', access: 'edit' }], at: at(5),
    }),
  ];
  decks[1].images.set('img-floor-plan', { contentType: 'image/png', bytes: floorPlan() });
  return { decks: new Map(decks.map((deck) => [deck.id, deck])) };
}
