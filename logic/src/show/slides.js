// Slides: fitting an element's box into the slide, the slide a layout starts with, and copies.

export const SLIDE_WIDTH = 1600;
export const SLIDE_HEIGHT = 900;
// The smallest box side a user can make; a line may be flat in one direction.
const MIN_SIDE = 16;

const clamp = (value, low, high) => Math.min(Math.max(value, low), high);

function whole(value, what) {
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new TypeError(`${what} must be a number`);
  return Math.round(value);
}

// The element with a whole-unit box inside the slide. keep "size" moves the box back in without
// resizing it (unless it is larger than the slide); keep "position" shrinks it from its far edges.
export function fitBox(element, keep) {
  if (!element || typeof element !== 'object' || Array.isArray(element)) throw new TypeError('the element must be an object');
  if (keep !== 'size' && keep !== 'position') throw new TypeError('keep is "size" or "position"');
  const line = element.type === 'shape' && element.shape === 'line';
  const least = line ? 0 : MIN_SIDE;
  let [x, y, w, h] = ['x', 'y', 'w', 'h'].map((key) => whole(element[key], key));
  w = clamp(w, least, SLIDE_WIDTH);
  h = clamp(h, least, SLIDE_HEIGHT);
  if (keep === 'size') {
    x = clamp(x, 0, SLIDE_WIDTH - w);
    y = clamp(y, 0, SLIDE_HEIGHT - h);
  } else {
    x = clamp(x, 0, SLIDE_WIDTH - least);
    y = clamp(y, 0, SLIDE_HEIGHT - least);
    w = clamp(w, least, SLIDE_WIDTH - x);
    h = clamp(h, least, SLIDE_HEIGHT - y);
  }
  return { ...element, x, y, w, h };
}

function textBox(id, [x, y, w, h], { fontSize = 36, color = 'text', align = 'left', valign = 'top', font = 'body', placeholder = '', bullet = false }) {
  return {
    id, x, y, w, h, type: 'text', paragraphs: [{ runs: [], bullet }], fontSize, color, align, valign, font, placeholder,
  };
}

function imageBox(id, [x, y, w, h]) {
  return { id, x, y, w, h, type: 'image', imageId: null, alt: '', fit: 'contain' };
}

// The boxes of each layout, as functions of an id maker.
const LAYOUTS = {
  title: (id) => [
    textBox(id(), [160, 300, 1280, 160], { fontSize: 72, align: 'center', valign: 'middle', font: 'heading', placeholder: 'Title' }),
    textBox(id(), [160, 480, 1280, 100], { color: 'muted', align: 'center', valign: 'middle', placeholder: 'Subtitle' }),
  ],
  'title-content': (id) => [
    textBox(id(), [120, 80, 1360, 120], { fontSize: 56, font: 'heading', placeholder: 'Title' }),
    textBox(id(), [120, 240, 1360, 580], { fontSize: 32, placeholder: 'Content', bullet: true }),
  ],
  'two-columns': (id) => [
    textBox(id(), [120, 80, 1360, 120], { fontSize: 56, font: 'heading', placeholder: 'Title' }),
    textBox(id(), [120, 240, 650, 580], { fontSize: 32, placeholder: 'Left column', bullet: true }),
    textBox(id(), [830, 240, 650, 580], { fontSize: 32, placeholder: 'Right column', bullet: true }),
  ],
  section: (id) => [
    textBox(id(), [160, 340, 1280, 140], { fontSize: 64, valign: 'middle', font: 'heading', placeholder: 'Section title' }),
    textBox(id(), [160, 500, 1280, 80], { color: 'muted', placeholder: 'Description' }),
  ],
  'image-caption': (id) => [
    imageBox(id(), [160, 80, 1280, 600]),
    textBox(id(), [160, 720, 1280, 100], { color: 'muted', align: 'center', placeholder: 'Caption' }),
  ],
  blank: () => [],
};

// A new slide of the layout; its ids are `seed` and `seed` followed by 1, 2, … for its elements.
export function layoutSlide(layout, seed) {
  const make = typeof layout === 'string' && Object.hasOwn(LAYOUTS, layout) ? LAYOUTS[layout] : undefined;
  if (!make) throw new Error(`unknown layout ${String(layout)}`);
  const prefix = typeof seed === 'string' ? seed : 't';
  let next = 0;
  const elements = make(() => `${prefix}${++next}`);
  return { id: prefix, layout, background: layout === 'section' ? 'surface' : 'background', elements, notes: '' };
}

// A deep copy of the slide; the caller gives the copy and its elements new ids.
export function copySlide(slide) {
  if (!slide || typeof slide !== 'object' || !Array.isArray(slide.elements)) throw new TypeError('the slide must be an object with elements');
  return JSON.parse(JSON.stringify(slide));
}
