// Theme colours and the contrast of two colours, as the presentation app draws and checks them.

// Each theme's colours; a brand colour replaces the accent.
const THEMES = {
  aurora: {
    name: 'Aurora', background: '#ffffff', surface: '#eef1fb', text: '#0b1230', muted: '#4f587a',
    accent: '#0369a1', secondary: '#6d28d9', headingFont: 'display',
  },
  midnight: {
    name: 'Midnight', background: '#0b1020', surface: '#161d33', text: '#f1f4ff', muted: '#a3acc9',
    accent: '#38bdf8', secondary: '#a78bfa', headingFont: 'display',
  },
  ember: {
    name: 'Ember', background: '#fff8f1', surface: '#fde8d7', text: '#2b1408', muted: '#7a5442',
    accent: '#c2410c', secondary: '#b91c1c', headingFont: 'heading',
  },
  forest: {
    name: 'Forest', background: '#f3f7f2', surface: '#dfeadb', text: '#11261a', muted: '#4c6354',
    accent: '#15803d', secondary: '#a16207', headingFont: 'heading',
  },
  dusk: {
    name: 'Dusk', background: '#1c1426', surface: '#2a1f38', text: '#f7eefc', muted: '#bca9cc',
    accent: '#f472b6', secondary: '#fbbf24', headingFont: 'display',
  },
};

const HEX = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;

// [r, g, b] of "#rgb" or "#rrggbb", each 0 to 255; throws for anything else.
export function rgb(color) {
  if (typeof color !== 'string' || !HEX.test(color)) throw new TypeError(`not a colour: ${String(color)}`);
  const digits = color.length === 4 ? [...color.slice(1)].map((d) => d + d).join('') : color.slice(1);
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16));
}

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
function luminance(color) {
  const [r, g, b] = rgb(color).map((channel) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// The ratio of the lighter colour's luminance to the darker's, both offset by 0.05: 1 to 21.
export function contrastRatio(a, b) {
  const [la, lb] = [luminance(a), luminance(b)];
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

export function themeColors(theme) {
  if (!theme || typeof theme !== 'object') throw new TypeError('the theme must be an object');
  const base = Object.hasOwn(THEMES, theme.id) ? THEMES[theme.id] : undefined;
  if (!base) throw new Error(`unknown theme ${String(theme.id)}`);
  const brand = theme.brandColor ?? null;
  if (brand === null) return { ...base };
  rgb(brand);
  return { ...base, accent: brand.toLowerCase() };
}
