// The style part of a written file: each distinct cell format becomes one cell style (an <xf>
// of cellXfs) with the font, fill, border and number format it needs.
import { escapeXml } from './xml.js';
import { defaultCurrency } from '../format.js';

// Font family keys of the grid, each as a font that spreadsheet programs commonly have.
const FONT_NAMES = new Map([
  ['sans', 'Arial'],
  ['serif', 'Times New Roman'],
  ['mono', 'Courier New'],
  ['rounded', 'Arial Rounded MT Bold'],
  ['narrow', 'Arial Narrow'],
  ['humanist', 'Calibri'],
  ['geometric', 'Century Gothic'],
  ['neogrotesque', 'Arial'],
  ['industrial', 'Bahnschrift'],
  ['display', 'Impact'],
  ['classic', 'Cambria'],
  ['book', 'Palatino Linotype'],
  ['oldstyle', 'Bookman Old Style'],
  ['slab', 'Rockwell'],
  ['elegant', 'Bodoni MT'],
  ['typewriter', 'Courier New'],
  ['code', 'Consolas'],
  ['casual', 'Comic Sans MS'],
  ['script', 'Snell Roundhand'],
]);
const DEFAULT_FONT = 'Calibri';
const DEFAULT_SIZE = 11;
const BORDER_STYLES = new Set(['thin', 'medium', 'thick', 'dashed', 'dotted', 'double']);
const H_ALIGN = new Map([['left', 'left'], ['center', 'center'], ['right', 'right']]);
const V_ALIGN = new Map([['top', 'top'], ['middle', 'center'], ['bottom', 'bottom']]);

// Fills the toolbar names instead of giving a colour.
const NAMED_FILLS = new Map([
  ['yellow', '#fff3bf'],
  ['green', '#d3f9d8'],
  ['blue', '#d0ebff'],
  ['red', '#ffe3e3'],
  ['purple', '#e5dbff'],
  ['orange', '#ffe8cc'],
  ['gray', '#e9ecef'],
]);

function argb(color) {
  if (typeof color !== 'string') return null;
  const c = color.trim();
  if (/^#[0-9a-fA-F]{6}$/.test(c)) return 'FF' + c.slice(1).toUpperCase();
  if (/^#[0-9a-fA-F]{3}$/.test(c)) return 'FF' + [...c.slice(1).toUpperCase()].map((d) => d + d).join('');
  return null;
}

function int(value, min, max) {
  return Number.isInteger(value) ? Math.min(max, Math.max(min, value)) : undefined;
}

function currencySymbol(code) {
  try {
    const parts = new Intl.NumberFormat('en-US', { style: 'currency', currency: code }).formatToParts(0);
    const at = parts.findIndex((p) => p.type === 'currency');
    if (at >= 0) return parts[at].value + (parts[at + 1]?.type === 'literal' && /^\s+$/.test(parts[at + 1].value) ? ' ' : '');
  } catch {
    // an unknown code is written as itself
  }
  return code + ' ';
}

function quoted(text) {
  return '"' + text.replace(/"/g, '""') + '"';
}

// The number format code of a cell format, or null for the general format.
export function numberFormat(format) {
  const type = format.type;
  const decimals = (fallback) => {
    const d = int(format.decimals, 0, 30) ?? fallback;
    return d > 0 ? '.' + '0'.repeat(d) : '';
  };
  const grouped = format.thousands !== false;
  switch (type) {
    case 'number':
      return (grouped ? '#,##0' : '0') + decimals(2);
    case 'percent':
      return '0' + decimals(0) + '%';
    case 'scientific':
      return '0' + decimals(2) + 'E+00';
    case 'currency': {
      const symbol = quoted(currencySymbol(typeof format.currency === 'string' && format.currency ? format.currency : defaultCurrency()));
      return symbol + (grouped ? '#,##0' : '0') + decimals(2);
    }
    case 'accounting': {
      const symbol = quoted(currencySymbol(typeof format.currency === 'string' && format.currency ? format.currency : defaultCurrency()));
      const body = (grouped ? '#,##0' : '0') + decimals(2);
      const dash = int(format.decimals, 0, 30) ?? 2;
      return `_(${symbol}* ${body}_);_(${symbol}* \\(${body}\\);_(${symbol}* "-"${'?'.repeat(dash)}_);_(@_)`;
    }
    case 'date':
      return 'yyyy-mm-dd';
    case 'time':
      return 'hh:mm';
    case 'datetime':
      return 'yyyy-mm-dd hh:mm';
    case 'text':
      return '@';
    default:
      return null;
  }
}

function fontXml(format) {
  let xml = '<font>';
  if (format.bold === true) xml += '<b/>';
  if (format.italic === true) xml += '<i/>';
  if (format.strike === true) xml += '<strike/>';
  if (format.underline === true) xml += '<u/>';
  xml += `<sz val="${int(format.size, 1, 409) ?? DEFAULT_SIZE}"/>`;
  const color = argb(format.color);
  xml += color ? `<color rgb="${color}"/>` : '<color theme="1"/>';
  const name = (typeof format.font === 'string' && FONT_NAMES.get(format.font)) || DEFAULT_FONT;
  xml += `<name val="${escapeXml(name)}"/><family val="2"/></font>`;
  return xml;
}

function fillXml(format) {
  const named = typeof format.fill === 'string' ? NAMED_FILLS.get(format.fill.trim().toLowerCase()) : undefined;
  const color = argb(named ?? format.fill);
  if (!color) return null;
  return `<fill><patternFill patternType="solid"><fgColor rgb="${color}"/><bgColor indexed="64"/></patternFill></fill>`;
}

function borderXml(format) {
  const edges = format.borders;
  if (!edges || typeof edges !== 'object') return null;
  let any = false;
  let xml = '<border>';
  for (const [key, tag] of [['l', 'left'], ['r', 'right'], ['t', 'top'], ['b', 'bottom']]) {
    const edge = Object.hasOwn(edges, key) ? edges[key] : null;
    if (edge && typeof edge === 'object') {
      const style = BORDER_STYLES.has(edge.style) ? edge.style : 'thin';
      const color = argb(edge.color) ?? 'FF000000';
      xml += `<${tag} style="${style}"><color rgb="${color}"/></${tag}>`;
      any = true;
    } else {
      xml += `<${tag}/>`;
    }
  }
  return any ? xml + '<diagonal/></border>' : null;
}

function alignmentXml(format) {
  let attrs = '';
  let horizontal = H_ALIGN.get(format.align);
  const indent = int(format.indent, 0, 250);
  if (indent && !horizontal) horizontal = 'left';
  if (horizontal) attrs += ` horizontal="${horizontal}"`;
  const vertical = V_ALIGN.get(format.valign);
  if (vertical) attrs += ` vertical="${vertical}"`;
  if (format.wrap === 'wrap') attrs += ' wrapText="1"';
  if (indent && horizontal !== 'center') attrs += ` indent="${indent}"`;
  return attrs ? `<alignment${attrs}/>` : '';
}

class Table {
  constructor(first) {
    this.items = [...first];
    this.index = new Map(first.map((xml, i) => [xml, i]));
  }
  add(xml) {
    let i = this.index.get(xml);
    if (i === undefined) {
      i = this.items.length;
      this.items.push(xml);
      this.index.set(xml, i);
    }
    return i;
  }
}

export class StyleSheet {
  constructor() {
    this.fonts = new Table([fontXml({})]);
    this.fills = new Table(['<fill><patternFill patternType="none"/></fill>', '<fill><patternFill patternType="gray125"/></fill>']);
    this.borders = new Table(['<border><left/><right/><top/><bottom/><diagonal/></border>']);
    this.numFmts = new Table([]);
    this.xfs = new Table(['<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>']);
  }

  // The style index of a cell format (0, the default style, for none).
  index(format) {
    if (!format || typeof format !== 'object') return 0;
    const fontId = this.fonts.add(fontXml(format));
    const fill = fillXml(format);
    const fillId = fill ? this.fills.add(fill) : 0;
    const border = borderXml(format);
    const borderId = border ? this.borders.add(border) : 0;
    const code = numberFormat(format);
    const numFmtId = code === null ? 0 : code === '@' ? 49 : 164 + this.numFmts.add(code);
    const alignment = alignmentXml(format);
    let xml = `<xf numFmtId="${numFmtId}" fontId="${fontId}" fillId="${fillId}" borderId="${borderId}" xfId="0"`;
    if (numFmtId) xml += ' applyNumberFormat="1"';
    if (fontId) xml += ' applyFont="1"';
    if (fillId) xml += ' applyFill="1"';
    if (borderId) xml += ' applyBorder="1"';
    xml += alignment ? ` applyAlignment="1">${alignment}</xf>` : '/>';
    return this.xfs.add(xml);
  }

  xml() {
    const list = (tag, table) => `<${tag} count="${table.items.length}">${table.items.join('')}</${tag}>`;
    const numFmts = this.numFmts.items.map((code, i) => `<numFmt numFmtId="${164 + i}" formatCode="${escapeXml(code)}"/>`);
    return (
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
      '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
      (numFmts.length ? `<numFmts count="${numFmts.length}">${numFmts.join('')}</numFmts>` : '') +
      list('fonts', this.fonts) +
      list('fills', this.fills) +
      list('borders', this.borders) +
      '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
      list('cellXfs', this.xfs) +
      '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>' +
      '</styleSheet>'
    );
  }
}
