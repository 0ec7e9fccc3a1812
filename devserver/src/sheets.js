// The spreadsheets of the stand-in server: workbooks with their sheets, cells, versions and charts,
// in memory on the server state, by organization. routes/sheets.js serves them over REST.
//
// Access to a workbook: its owner, and the staff it is shared with, with "view" or "edit".
// Editors change cells, sheets, structure, charts and the name, save and restore versions and
// import; only the owner shares, switches the public link or deletes.
//
// Every change of content raises the workbook's revision by one, and each stored cell keeps the
// revision that last wrote it. A save names the revision it was made against ("since", or a
// cell's own "base"); a cell written later than that is a conflict, and the whole batch is refused
// with the conflicting cells as detail paths ("<sheet id>:<row>:<col>"). A restore, an import or a
// row or column change rewrites the workbook as a whole: whoever last heard of it before that is
// told to load it again ("reload").
//
// Row and column changes rewrite formulas with the workbook engine's own shifting (logic/), and
// the CSV export computes values with its evaluator; both are loaded on first use.
import { findUser, isStaff, membershipOf, permissionsFor } from './auth.js';
import { ChatError, characters, forbidden, newId, notFound } from './chat.js';
import { CHART_FIELDS, COLS, FILTER, FORMAT, META_PATCH, ROWS, checked } from './sheetRecords.js';
import { nowText, person, refuse, token } from './office.js';

export const VERSION_LIMIT = 30;
export const BATCH_LIMIT = 2000;
export const INPUT_LIMIT = 5000;
export const SHEET_CELL_LIMIT = 50_000;
export const WORKBOOK_CELL_LIMIT = 100_000;
export const CSV_LIMIT = 5 * 1024 * 1024;
const NAME_LIMIT = 120;
const SHEET_NAME_LIMIT = 31;
const LABEL_LIMIT = 100;
const SHARE_LIMIT = 100;
const SIZE_LIMIT = 10_000;
const CONTROL = /\p{Cc}/u;
const SHEET_NAME_CHARACTERS = /[[\]:*?/\\]/;
const ROLES = ['view', 'edit'];
const STRUCTURE_OPS = ['insertRows', 'deleteRows', 'insertCols', 'deleteCols'];

export const publicPathOf = (token) => `/shared/sheets/${token}`;

let engine = null;

// The engine's modules: formula shifting, the workbook evaluator and delimited text.
export function loadEngine() {
  engine ??= Promise.all([
    import('../../logic/src/sheet/formula/shift.js'),
    import('../../logic/src/sheet/workbook.js'),
    import('../../logic/src/sheet/delimited.js'),
    import('../../logic/src/sheet/literal.js'),
    import('../../logic/src/sheet/values.js'),
  ]).then((modules) => Object.assign({}, ...modules)).catch((error) => {
    engine = null;
    throw error;
  });
  return engine;
}

// ctx.state.sheets = { workbooks: Map(id -> stored workbook) }.
// A stored workbook: {id, organizationId, name, ownerId, shares [{userId, role}], publicToken,
//  createdAt, updatedAt, revision, reloadRevision (the last revision that rewrote it whole),
//  sheets [SheetMeta records], cells Map("<sheet>:<row>:<col>" -> {sheetId, row, col, input,
//  format (or null), note ('' for none), rev}), versions [newest first: {id, label, auto, revision,
//  createdById, createdAt, sheets, cells}], charts [chart records]}.
// A cell emptied since the last whole rewrite stays in `cells`, empty, so that a pull reports it.
function store(ctx) {
  ctx.state.sheets ??= { workbooks: new Map() };
  return ctx.state.sheets;
}

export function assertSheets(user, organizationId) {
  const membership = membershipOf(user, organizationId);
  if (!membership || !permissionsFor(membership).includes('office.use'))
    throw forbidden('You cannot use spreadsheets in this organization.');
}

export const cellKey = (sheetId, row, col) => `${sheetId}:${row}:${col}`;
export const isFilled = (cell) => cell.input !== '' || cell.format !== null || cell.note !== '';

// ---- Access ------------------------------------------------------------------------------------

// "owner", "edit", "view" or null.
export function accessOf(workbook, userId) {
  if (workbook.ownerId === userId) return 'owner';
  return workbook.shares.find((s) => s.userId === userId)?.role ?? null;
}

function visibleWorkbook(ctx, user, organizationId, id) {
  assertSheets(user, organizationId);
  const workbook = typeof id === 'string' ? store(ctx).workbooks.get(id) : undefined;
  if (!workbook || workbook.organizationId !== organizationId || !accessOf(workbook, user.id)) throw notFound('The workbook');
  return workbook;
}

function editableWorkbook(ctx, user, organizationId, id) {
  const workbook = visibleWorkbook(ctx, user, organizationId, id);
  if (accessOf(workbook, user.id) === 'view') throw forbidden('You can view this workbook but not change it.');
  return workbook;
}

function ownedWorkbook(ctx, user, organizationId, id) {
  const workbook = visibleWorkbook(ctx, user, organizationId, id);
  if (workbook.ownerId !== user.id) throw forbidden('Only the owner of this workbook can do this.');
  return workbook;
}

function sheetOf(workbook, sheetId) {
  const sheet = workbook.sheets.find((s) => s.id === sheetId);
  if (!sheet) throw notFound('The sheet');
  return sheet;
}

// ---- What a reader sees ------------------------------------------------------------------------

export function summaryView(ctx, workbook, userId) {
  return {
    id: workbook.id, name: workbook.name, owner: person(ctx, workbook.ownerId), access: accessOf(workbook, userId),
    sheetCount: workbook.sheets.length, updatedAt: workbook.updatedAt,
  };
}

// The public link is the owner's to see and hand out.
export function metaView(ctx, workbook, userId) {
  const meta = {
    ...summaryView(ctx, workbook, userId),
    revision: workbook.revision,
    sheets: structuredClone(workbook.sheets),
    shares: workbook.shares.map((s) => ({ userId: s.userId, name: person(ctx, s.userId).name, role: s.role })),
  };
  if (workbook.publicToken && workbook.ownerId === userId) meta.publicPath = publicPathOf(workbook.publicToken);
  return meta;
}

function cellRecord(cell) {
  const record = { sheetId: cell.sheetId, row: cell.row, col: cell.col, input: cell.input };
  if (cell.format !== null) record.format = structuredClone(cell.format);
  if (cell.note !== '') record.note = cell.note;
  record.rev = cell.rev;
  return record;
}

// Filled cells in tab order, then by row and column.
export function filledCells(workbook) {
  const order = new Map(workbook.sheets.map((s, i) => [s.id, i]));
  return [...workbook.cells.values()]
    .filter((c) => isFilled(c) && order.has(c.sheetId))
    .sort((a, b) => order.get(a.sheetId) - order.get(b.sheetId) || a.row - b.row || a.col - b.col);
}

export function workbookDTO(ctx, workbook, userId) {
  return { workbook: metaView(ctx, workbook, userId), cells: filledCells(workbook).map(cellRecord) };
}

// Whether a client that last heard of revision `since` must load the workbook again: it was
// rewritten whole since then, or the client knows of revisions this server never made.
const needsReload = (workbook, since) => since < workbook.reloadRevision || since > workbook.revision;

function syncReply(workbook, since) {
  const reload = needsReload(workbook, since);
  const remote = reload ? [] : [...workbook.cells.values()]
    .filter((c) => c.rev > since)
    .sort((a, b) => a.rev - b.rev || a.sheetId.localeCompare(b.sheetId) || a.row - b.row || a.col - b.col)
    .map(cellRecord);
  return { revision: workbook.revision, name: workbook.name, sheets: structuredClone(workbook.sheets), remote, reload };
}

// Counts one more revision; a whole rewrite also forgets the emptied cells kept for pulls.
function bump(workbook, { whole = false } = {}) {
  workbook.revision += 1;
  workbook.updatedAt = nowText();
  if (whole) {
    workbook.reloadRevision = workbook.revision;
    for (const [key, cell] of workbook.cells) if (!isFilled(cell)) workbook.cells.delete(key);
  }
  return workbook.revision;
}

// ---- Checking input ----------------------------------------------------------------------------

function validWorkbookName(value) {
  if (typeof value !== 'string' || value.trim() === '') throw refuse('name', 'Give the workbook a name.');
  const name = value.trim();
  if (CONTROL.test(name)) throw refuse('name', 'The name cannot hold line breaks or control characters.');
  if (characters(name) > NAME_LIMIT) throw refuse('name', `Names can be at most ${NAME_LIMIT} characters.`);
  return name;
}

// Sheet names appear in formulas: no characters that references cannot quote, no quote at either
// end, and unique in the workbook whatever the letter case.
function validSheetName(workbook, value, exceptId = null) {
  if (typeof value !== 'string' || value.trim() === '') throw refuse('name', 'Give the sheet a name.');
  const name = value.trim();
  if (CONTROL.test(name) || SHEET_NAME_CHARACTERS.test(name))
    throw refuse('name', 'Sheet names cannot hold [ ] : * ? / \\ or line breaks.');
  if (name.startsWith("'") || name.endsWith("'")) throw refuse('name', 'Sheet names cannot begin or end with an apostrophe.');
  if (characters(name) > SHEET_NAME_LIMIT) throw refuse('name', `Sheet names can be at most ${SHEET_NAME_LIMIT} characters.`);
  const lower = name.toLowerCase();
  if (workbook.sheets.some((s) => s.id !== exceptId && s.name.toLowerCase() === lower))
    throw refuse('name', 'A sheet with this name is already in the workbook.');
  return name;
}

function validRevision(value, path) {
  if (!Number.isSafeInteger(value) || value < 0) throw refuse(path, `${path} is a revision: a whole number from 0.`);
  return value;
}

function within(value, path, low, high) {
  if (value < low || value > high) throw refuse(path, `${path} must be from ${low} to ${high}.`);
}

function validRange(range, path) {
  within(range.r1, `${path}.r1`, 0, ROWS - 1);
  within(range.r2, `${path}.r2`, range.r1, ROWS - 1);
  within(range.c1, `${path}.c1`, 0, COLS - 1);
  within(range.c2, `${path}.c2`, range.c1, COLS - 1);
}

// One element of a cell save: {sheetId, row, col, input, format, note, base}.
function readChange(value, path) {
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw refuse(path, 'Each change is an object.');
  if (typeof value.sheetId !== 'string') throw refuse(`${path}.sheetId`, 'sheetId must be text.');
  for (const [key, size] of [['row', ROWS], ['col', COLS]]) {
    if (!Number.isSafeInteger(value[key])) throw refuse(`${path}.${key}`, `${key} must be a whole number.`);
    within(value[key], `${path}.${key}`, 0, size - 1);
  }
  if (typeof value.input !== 'string') throw refuse(`${path}.input`, 'input must be text.');
  if (characters(value.input) > INPUT_LIMIT) throw refuse(`${path}.input`, `A cell holds at most ${INPUT_LIMIT} characters.`);
  const format = value.format === undefined || value.format === null ? null : checked(value.format, FORMAT, `${path}.format`);
  const note = value.note ?? '';
  if (typeof note !== 'string') throw refuse(`${path}.note`, 'note must be text.');
  const base = value.base === undefined || value.base === null ? null : validRevision(value.base, `${path}.base`);
  return { sheetId: value.sheetId, row: value.row, col: value.col, input: value.input, format, note, base };
}

// Refuses a change that would leave a sheet or the workbook with too many filled cells.
// `next` maps cell keys to the cells as they would be; `dropped` is a sheet whose cells all go.
function checkLimits(workbook, next, dropped = null) {
  const perSheet = new Map();
  let total = 0;
  const count = (cell, by) => {
    perSheet.set(cell.sheetId, (perSheet.get(cell.sheetId) ?? 0) + by);
    total += by;
  };
  for (const [key, cell] of workbook.cells) if (isFilled(cell) && cell.sheetId !== dropped && !next.has(key)) count(cell, 1);
  for (const cell of next.values()) if (isFilled(cell)) count(cell, 1);
  if (total > WORKBOOK_CELL_LIMIT || [...perSheet.values()].some((n) => n > SHEET_CELL_LIMIT))
    throw new ChatError(400, 'LIMIT_EXCEEDED', 'A sheet holds at most 50,000 filled cells and a workbook 100,000.');
}

// ---- Workbooks ---------------------------------------------------------------------------------

export function blankSheet(id, name) {
  return {
    id, name, colWidths: {}, rowHeights: {}, hiddenRows: [], hiddenCols: [], frozenRows: 0, frozenCols: 0,
    merges: [], validations: [], conditionalFormats: [],
  };
}

// A new stored workbook; `cells` as [{sheetId, row, col, input, format?, note?}].
export function newWorkbook({ id = newId('wb'), organizationId, ownerId, name, sheets, cells = [], shares = [], at = nowText() }) {
  const revision = cells.length > 0 ? 1 : 0;
  const workbook = {
    id, organizationId, name, ownerId, shares, publicToken: null, createdAt: at, updatedAt: at,
    revision, reloadRevision: 0, sheets, cells: new Map(), versions: [], charts: [],
  };
  for (const c of cells) {
    const cell = { sheetId: c.sheetId, row: c.row, col: c.col, input: c.input, format: c.format ?? null, note: c.note ?? '', rev: revision };
    workbook.cells.set(cellKey(c.sheetId, c.row, c.col), cell);
  }
  return workbook;
}

// Newest change first.
export function listWorkbooks(ctx, user, organizationId) {
  assertSheets(user, organizationId);
  return [...store(ctx).workbooks.values()]
    .filter((w) => w.organizationId === organizationId && accessOf(w, user.id))
    .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt) || a.name.localeCompare(b.name))
    .map((w) => summaryView(ctx, w, user.id));
}

export function createWorkbook(ctx, user, organizationId, input) {
  assertSheets(user, organizationId);
  const name = validWorkbookName(input.name);
  const workbook = newWorkbook({ organizationId, ownerId: user.id, name, sheets: [blankSheet(newId('sh'), 'Sheet1')] });
  store(ctx).workbooks.set(workbook.id, workbook);
  return workbookDTO(ctx, workbook, user.id);
}

export function readWorkbook(ctx, user, organizationId, id) {
  return workbookDTO(ctx, visibleWorkbook(ctx, user, organizationId, id), user.id);
}

export function renameWorkbook(ctx, user, organizationId, id, input) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  workbook.name = validWorkbookName(input.name);
  workbook.updatedAt = nowText();
  return metaView(ctx, workbook, user.id);
}

export function deleteWorkbook(ctx, user, organizationId, id) {
  const workbook = ownedWorkbook(ctx, user, organizationId, id);
  store(ctx).workbooks.delete(workbook.id);
  return null;
}

// ---- Cells -------------------------------------------------------------------------------------

export function changesSince(ctx, user, organizationId, id, query) {
  const workbook = visibleWorkbook(ctx, user, organizationId, id);
  const text = query.since;
  if (typeof text !== 'string' || !/^\d{1,15}$/.test(text)) throw refuse('since', 'since is a revision: a whole number from 0.');
  return syncReply(workbook, Number(text));
}

// {since, changes}: the batch is stored whole, or refused whole.
export function saveCells(ctx, user, organizationId, id, input) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const since = validRevision(input.since, 'since');
  if (!Array.isArray(input.changes)) throw refuse('changes', 'changes must be a list.');
  if (input.changes.length > BATCH_LIMIT) throw refuse('changes', `Send at most ${BATCH_LIMIT} changes at once.`);
  const changes = input.changes.map((c, i) => readChange(c, `changes.${i}`));

  if (needsReload(workbook, since))
    throw new ChatError(409, 'CONFLICT', 'The workbook was restored, imported into or restructured since your last update. Load it again to go on.');
  const live = new Set(workbook.sheets.map((s) => s.id));
  const conflicts = new Set();
  let deletedSheet = false;
  for (const change of changes) {
    if (!live.has(change.sheetId)) {
      deletedSheet = true;
      continue;
    }
    const stored = workbook.cells.get(cellKey(change.sheetId, change.row, change.col));
    if (stored && stored.rev > (change.base ?? since)) conflicts.add(cellKey(change.sheetId, change.row, change.col));
  }
  if (conflicts.size > 0 || deletedSheet) {
    const message = conflicts.size > 0 ? 'Someone else changed some of these cells in the meantime.' : 'Some of these cells are on a sheet that was deleted.';
    throw new ChatError(409, 'CONFLICT', message,
      [...conflicts].map((path) => ({ path, message: 'Someone else changed this cell in the meantime.' })));
  }

  // A cell named twice keeps its last change.
  const next = new Map(changes.map(({ sheetId, row, col, input: text, format, note }) =>
    [cellKey(sheetId, row, col), { sheetId, row, col, input: text, format, note }]));
  checkLimits(workbook, next);
  if (next.size > 0) {
    const rev = bump(workbook);
    for (const [key, cell] of next) workbook.cells.set(key, { ...cell, rev });
  }
  return syncReply(workbook, since);
}

// ---- Sheets ------------------------------------------------------------------------------------

export function addSheet(ctx, user, organizationId, id, input) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  workbook.sheets.push(blankSheet(newId('sh'), validSheetName(workbook, input.name)));
  bump(workbook);
  return metaView(ctx, workbook, user.id);
}

// Lists of line indexes (hidden rows or columns) within the sheet.
function validLines(value, path, size) {
  value.forEach((n, i) => within(n, `${path}.${i}`, 0, size - 1));
  return value;
}

// The sheet with a metadata patch applied: widths and heights merge into the sheet's, the other
// members replace its own, a null filter removes it.
function patched(workbook, sheet, input) {
  const next = structuredClone(sheet);
  for (const [key, shape] of Object.entries(META_PATCH)) {
    if (input[key] === undefined) continue;
    next[key] = checked(input[key], shape, key);
  }
  for (const [key, size] of [['colWidths', COLS], ['rowHeights', ROWS]]) {
    if (input[key] === undefined) continue;
    for (const [index, value] of Object.entries(next[key])) {
      within(Number(index), `${key}.${index}`, 0, size - 1);
      within(value, `${key}.${index}`, 0, SIZE_LIMIT);
    }
    next[key] = { ...sheet[key], ...next[key] };
  }
  if (input.hiddenRows !== undefined) validLines(next.hiddenRows, 'hiddenRows', ROWS);
  if (input.hiddenCols !== undefined) validLines(next.hiddenCols, 'hiddenCols', COLS);
  if (input.frozenRows !== undefined) within(next.frozenRows, 'frozenRows', 0, ROWS);
  if (input.frozenCols !== undefined) within(next.frozenCols, 'frozenCols', 0, COLS);
  for (const key of ['merges', 'validations', 'conditionalFormats']) {
    if (input[key] === undefined) continue;
    next[key].forEach((item, i) => validRange(key === 'merges' ? item : item.range, key === 'merges' ? `${key}.${i}` : `${key}.${i}.range`));
  }
  if (input.filter === null) delete next.filter;
  else if (input.filter !== undefined) {
    next.filter = checked(input.filter, FILTER, 'filter');
    validRange(next.filter.range, 'filter.range');
    for (const key of Object.keys(next.filter.criteria)) within(Number(key), `filter.criteria.${key}`, 0, COLS - 1);
  }
  if (input.name !== undefined) next.name = validSheetName(workbook, input.name, sheet.id);
  return next;
}

export function patchSheet(ctx, user, organizationId, id, sheetId, input) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const sheet = sheetOf(workbook, sheetId);
  workbook.sheets[workbook.sheets.indexOf(sheet)] = patched(workbook, sheet, input);
  bump(workbook);
  return metaView(ctx, workbook, user.id);
}

// A deleted sheet takes its cells and charts with it; the last sheet stays.
export function deleteSheet(ctx, user, organizationId, id, sheetId) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const sheet = sheetOf(workbook, sheetId);
  if (workbook.sheets.length === 1) throw new ChatError(409, 'LAST_SHEET', 'A workbook keeps at least one sheet.');
  workbook.sheets = workbook.sheets.filter((s) => s !== sheet);
  for (const [key, cell] of workbook.cells) if (cell.sheetId === sheet.id) workbook.cells.delete(key);
  workbook.charts = workbook.charts.filter((c) => c.sheetId !== sheet.id);
  bump(workbook);
  return metaView(ctx, workbook, user.id);
}

// ---- Inserting and deleting rows and columns ---------------------------------------------------

// Where line `n` goes when `count` lines are inserted (count > 0) or deleted (count < 0) at `at`;
// null when it is deleted or pushed off the sheet.
function moveLine(n, at, count, size) {
  if (n < at) return n;
  if (count > 0) return n + count < size ? n + count : null;
  return n >= at - count ? n + count : null;
}

// The span lo … hi after the same change; null when all of it was deleted or pushed off.
function moveSpan(lo, hi, at, count, size) {
  if (count > 0) {
    const a = moveLine(lo, at, count, size);
    return a === null ? null : [a, Math.min(hi >= at ? hi + count : hi, size - 1)];
  }
  const end = at - count;
  const a = lo < at ? lo : lo >= end ? lo + count : at;
  const b = hi < at ? hi : hi >= end ? hi + count : at - 1;
  return b < a ? null : [a, b];
}

function movedRange(range, rows, at, count, size) {
  const [k1, k2] = rows ? ['r1', 'r2'] : ['c1', 'c2'];
  const span = moveSpan(range[k1], range[k2], at, count, size);
  return span ? { ...range, [k1]: span[0], [k2]: span[1] } : null;
}

// The sheet's metadata after its lines moved: sizes, hidden and frozen lines, merges, the filter
// with its per-column criteria, validations and conditional formats.
function movedMeta(sheet, rows, at, count) {
  const size = rows ? ROWS : COLS;
  const next = structuredClone(sheet);
  const line = (n) => moveLine(n, at, count, size);
  const sizes = rows ? 'rowHeights' : 'colWidths';
  next[sizes] = {};
  for (const [key, value] of Object.entries(sheet[sizes])) {
    const moved = line(Number(key));
    if (moved !== null) next[sizes][String(moved)] = value;
  }
  const hidden = rows ? 'hiddenRows' : 'hiddenCols';
  next[hidden] = sheet[hidden].map(line).filter((n) => n !== null);
  const frozen = rows ? 'frozenRows' : 'frozenCols';
  if (count > 0) next[frozen] = at < sheet[frozen] ? Math.min(sheet[frozen] + count, size) : sheet[frozen];
  else next[frozen] = sheet[frozen] - Math.max(0, Math.min(sheet[frozen], at - count) - at);

  const range = (r) => movedRange(r, rows, at, count, size);
  next.merges = sheet.merges.map(range).filter((r) => r && (r.r1 !== r.r2 || r.c1 !== r.c2));
  next.validations = sheet.validations.map((v) => ({ ...v, range: range(v.range) })).filter((v) => v.range);
  next.conditionalFormats = sheet.conditionalFormats.map((f) => ({ ...f, range: range(f.range) })).filter((f) => f.range);
  if (sheet.filter) {
    const filtered = range(sheet.filter.range);
    if (!filtered) delete next.filter;
    else {
      next.filter = { range: filtered, criteria: {} };
      for (const [key, criterion] of Object.entries(sheet.filter.criteria)) {
        const moved = rows ? Number(key) : line(Number(key));
        if (moved !== null) next.filter.criteria[String(moved)] = criterion;
      }
    }
  }
  return next;
}

// {op, at, count} on one sheet: cells move, formulas and list sources on every sheet follow, and
// the sheet's metadata moves with its lines. Answers the whole workbook afterwards.
export async function restructure(ctx, user, organizationId, id, sheetId, input) {
  const { shiftStructure } = await loadEngine();
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const sheet = sheetOf(workbook, sheetId);
  if (!STRUCTURE_OPS.includes(input.op)) throw refuse('op', `op is one of ${STRUCTURE_OPS.join(', ')}.`);
  const rows = input.op.endsWith('Rows');
  const size = rows ? ROWS : COLS;
  if (!Number.isSafeInteger(input.at)) throw refuse('at', 'at must be a whole number.');
  within(input.at, 'at', 0, size - 1);
  if (!Number.isSafeInteger(input.count)) throw refuse('count', 'count must be a whole number.');
  within(input.count, 'count', 1, size - input.at);
  const { at } = input;
  const count = input.op.startsWith('insert') ? input.count : -input.count;
  const shift = { sheet: sheet.name, axis: rows ? 'row' : 'col', at, count };

  const rev = bump(workbook, { whole: true });
  const cells = new Map();
  for (const cell of workbook.cells.values()) {
    const onSheet = cell.sheetId === sheet.id;
    let { row, col } = cell;
    if (onSheet && rows) row = moveLine(row, at, count, size);
    if (onSheet && !rows) col = moveLine(col, at, count, size);
    if (row === null || col === null) continue;
    const input = shiftStructure(cell.input, onSheet, shift);
    const moved = row !== cell.row || col !== cell.col || input !== cell.input;
    cells.set(cellKey(cell.sheetId, row, col), { ...cell, row, col, input, rev: moved ? rev : cell.rev });
  }
  workbook.cells = cells;
  workbook.sheets = workbook.sheets.map((s) => {
    const next = s === sheet ? movedMeta(s, rows, at, count) : s;
    for (const v of next.validations) {
      if (typeof v.rule.source !== 'string' || v.rule.source === '') continue;
      v.rule = { ...v.rule, source: shiftStructure(`=${v.rule.source}`, s === sheet, shift).slice(1) };
    }
    return next;
  });
  return workbookDTO(ctx, workbook, user.id);
}

// ---- Versions ----------------------------------------------------------------------------------

function versionView(ctx, version) {
  return {
    id: version.id, label: version.label, auto: version.auto, revision: version.revision,
    cells: version.cells.length, createdBy: person(ctx, version.createdById).name, createdAt: version.createdAt,
  };
}

// Keeps the workbook as it is now; the oldest versions go past the limit.
function keepVersion(workbook, user, label, auto) {
  workbook.versions.unshift({
    id: newId('ver'), label, auto, revision: workbook.revision, createdById: user.id, createdAt: nowText(),
    sheets: structuredClone(workbook.sheets),
    cells: filledCells(workbook).map((c) => ({ ...c, format: structuredClone(c.format) })),
  });
  workbook.versions.length = Math.min(workbook.versions.length, VERSION_LIMIT);
}

export function listVersions(ctx, user, organizationId, id) {
  const workbook = visibleWorkbook(ctx, user, organizationId, id);
  return workbook.versions.map((v) => versionView(ctx, v));
}

export function saveVersion(ctx, user, organizationId, id, input) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const label = input.label ?? '';
  if (typeof label !== 'string') throw refuse('label', 'The label must be text.');
  const trimmed = label.trim();
  if (CONTROL.test(trimmed)) throw refuse('label', 'The label cannot hold line breaks or control characters.');
  if (characters(trimmed) > LABEL_LIMIT) throw refuse('label', `Labels can be at most ${LABEL_LIMIT} characters.`);
  keepVersion(workbook, user, trimmed, false);
  return listVersions(ctx, user, organizationId, id);
}

// The workbook goes back to the version for everyone; what it replaces is kept first.
export function restoreVersion(ctx, user, organizationId, id, versionId) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const version = workbook.versions.find((v) => v.id === versionId);
  if (!version) throw notFound('The version');
  keepVersion(workbook, user, 'Before restoring a version', true);
  const rev = bump(workbook, { whole: true });
  workbook.sheets = structuredClone(version.sheets);
  workbook.cells = new Map(version.cells.map((c) => [cellKey(c.sheetId, c.row, c.col), { ...c, format: structuredClone(c.format), rev }]));
  return workbookDTO(ctx, workbook, user.id);
}

// ---- CSV ---------------------------------------------------------------------------------------

// A file name from the workbook's and the sheet's names.
function csvName(workbook, sheet) {
  const base = `${workbook.name} - ${sheet.name}`.replace(/[^\p{L}\p{N} ._-]+/gu, ' ').replace(/\s+/g, ' ').trim();
  return `${base === '' ? 'sheet' : base}.csv`;
}

// The computed values of a sheet as CSV: dates as YYYY-MM-DD, text that other programs would run
// as a formula behind an apostrophe.
export async function exportCsv(ctx, user, organizationId, id, sheetId) {
  const { Workbook, stringifyDelimited, numberText, dateText, timeText, isError } = await loadEngine();
  const workbook = visibleWorkbook(ctx, user, organizationId, id);
  const sheet = sheetOf(workbook, sheetId);
  const book = new Workbook();
  book.load(workbook.sheets.map((s) => ({ id: s.id, name: s.name })),
    filledCells(workbook).map((c) => ({ sheetId: c.sheetId, row: c.row, col: c.col, input: c.input, format: c.format })));
  const field = (row, col) => {
    const cell = book.cell(sheet.id, row, col);
    const value = cell?.value ?? null;
    if (value === null) return '';
    if (isError(value)) return value.error;
    if (typeof value === 'boolean') return value ? 'TRUE' : 'FALSE';
    if (typeof value === 'string') return /^[=+\-@]/.test(value) ? `'${value}` : value;
    const time = () => timeText(value - Math.floor(value));
    switch (book.displayFormat(cell)?.type) {
      case 'date': return dateText(value);
      case 'datetime': return `${dateText(value)} ${time()}`;
      case 'time': return time();
      default: return numberText(value);
    }
  };
  const { rows, cols } = book.extent(sheet.id);
  const lines = Array.from({ length: rows }, (_, r) => Array.from({ length: cols }, (__, c) => field(r, c)));
  return { filename: csvName(workbook, sheet), csv: stringifyDelimited(lines) };
}

// Checks an import before its body is read.
export function checkCsvImport(ctx, user, organizationId, id, sheetId) {
  sheetOf(editableWorkbook(ctx, user, organizationId, id), sheetId);
}

// Replaces every cell of the sheet with the file's fields, formats and notes included; the
// workbook is kept as a version first.
export async function importCsv(ctx, user, organizationId, id, sheetId, bytes) {
  const { parseDelimited } = await loadEngine();
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const sheet = sheetOf(workbook, sheetId);
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new ChatError(400, 'BAD_REQUEST', 'The file is not UTF-8 text.');
  }
  const lines = parseDelimited(text);
  if (lines.length > ROWS) throw new ChatError(400, 'BAD_REQUEST', `A sheet has ${ROWS.toLocaleString('en-US')} rows; the file has more.`);
  const next = new Map();
  lines.forEach((fields, row) => {
    if (fields.length > COLS) throw new ChatError(400, 'BAD_REQUEST', `A sheet has ${COLS} columns; line ${row + 1} of the file has more.`);
    fields.forEach((input, col) => {
      if (input === '') return;
      if (characters(input) > INPUT_LIMIT)
        throw new ChatError(400, 'BAD_REQUEST', `A cell holds at most ${INPUT_LIMIT.toLocaleString('en-US')} characters; line ${row + 1} has a longer value.`);
      next.set(cellKey(sheet.id, row, col), { sheetId: sheet.id, row, col, input, format: null, note: '' });
    });
  });
  checkLimits(workbook, next, sheet.id);
  keepVersion(workbook, user, `Before importing into ${sheet.name}`, true);
  const rev = bump(workbook, { whole: true });
  for (const [key, cell] of workbook.cells) if (cell.sheetId === sheet.id) workbook.cells.delete(key);
  for (const [key, cell] of next) workbook.cells.set(key, { ...cell, rev });
  return { cells: next.size };
}

// ---- People, sharing and the public link -------------------------------------------------------

// The staff a workbook can be shared with, by name.
export function sheetPeople(ctx, user, organizationId) {
  assertSheets(user, organizationId);
  return ctx.state.users
    .filter((u) => u.id !== user.id && isStaff(u, organizationId))
    .map((u) => ({ id: u.id, name: u.name }))
    .sort((a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id));
}

// {shares: [{userId, role}]}: the complete new list; the owner is never on it.
export function setSharing(ctx, user, organizationId, id, input) {
  const workbook = ownedWorkbook(ctx, user, organizationId, id);
  if (!Array.isArray(input.shares)) throw refuse('shares', 'shares must be a list.');
  const byUser = new Map();
  input.shares.forEach((share, i) => {
    if (!share || typeof share.userId !== 'string' || !ROLES.includes(share.role))
      throw refuse(`shares.${i}`, 'Each share has a userId and a role of "view" or "edit".');
    const colleague = findUser(ctx, share.userId);
    if (!colleague || !isStaff(colleague, organizationId)) throw refuse(`shares.${i}`, 'Only staff of your organization can be added.');
    if (share.userId !== workbook.ownerId) byUser.set(share.userId, share.role);
  });
  if (byUser.size > SHARE_LIMIT) throw refuse('shares', `Share with at most ${SHARE_LIMIT} people.`);
  workbook.shares = [...byUser].map(([userId, role]) => ({ userId, role }));
  workbook.updatedAt = nowText();
  return metaView(ctx, workbook, user.id);
}

// {enabled, regenerate}: off drops the link; on keeps it, or makes a new one when there is none
// or a new one is asked for (the old one then stops working).
export function setPublicLink(ctx, user, organizationId, id, input) {
  const workbook = ownedWorkbook(ctx, user, organizationId, id);
  if (typeof input.enabled !== 'boolean') throw refuse('enabled', 'enabled is true or false.');
  const regenerate = input.regenerate ?? false;
  if (typeof regenerate !== 'boolean') throw refuse('regenerate', 'regenerate is true or false.');
  if (!input.enabled) workbook.publicToken = null;
  else if (!workbook.publicToken || regenerate) workbook.publicToken = token();
  return metaView(ctx, workbook, user.id);
}

// ---- Charts ------------------------------------------------------------------------------------

const CHART_DEFAULTS = {
  type: 'column', title: '', seriesIn: 'columns', seriesNames: true, categoryLabels: true, legend: 'bottom',
  xAxisTitle: '', yAxisTitle: '', palette: 'default', seriesColors: [], dataLabels: false,
  anchor: { row: 0, col: 0 }, offsetX: 0, offsetY: 0, width: 480, height: 300,
};

// The members of `input` that a client may set, checked; absent or null ones are left out.
function chartFields(input) {
  const fields = {};
  for (const [key, shape] of Object.entries(CHART_FIELDS))
    if (input[key] !== undefined && input[key] !== null) fields[key] = checked(input[key], shape, key);
  if (fields.anchor) {
    within(fields.anchor.row, 'anchor.row', 0, ROWS - 1);
    within(fields.anchor.col, 'anchor.col', 0, COLS - 1);
  }
  for (const key of ['width', 'height']) if (fields[key] !== undefined) within(fields[key], key, 1, SIZE_LIMIT);
  return fields;
}

// The record with its members in a fixed order.
function chartRecord(chart) {
  const { id, workbookId, sheetId } = chart;
  const record = { id, workbookId, sheetId };
  for (const key of Object.keys(CHART_FIELDS)) record[key] = structuredClone(chart[key]);
  return record;
}

export function listCharts(ctx, user, organizationId, id) {
  return visibleWorkbook(ctx, user, organizationId, id).charts.map(chartRecord);
}

export function createChart(ctx, user, organizationId, id, input) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  if (typeof input.sheetId !== 'string' || !workbook.sheets.some((s) => s.id === input.sheetId))
    throw refuse('sheetId', 'Name a sheet of this workbook.');
  const fields = chartFields(input);
  if (typeof fields.range !== 'string' || fields.range.trim() === '') throw refuse('range', 'Give the chart a range.');
  const chart = chartRecord({ ...CHART_DEFAULTS, ...fields, id: newId('chart'), workbookId: workbook.id, sheetId: input.sheetId });
  workbook.charts.push(chart);
  return chartRecord(chart);
}

function chartOf(workbook, chartId) {
  const chart = workbook.charts.find((c) => c.id === chartId);
  if (!chart) throw notFound('The chart');
  return chart;
}

export function patchChart(ctx, user, organizationId, id, chartId, input) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const chart = chartOf(workbook, chartId);
  Object.assign(chart, chartFields(input));
  return chartRecord(chart);
}

export function deleteChart(ctx, user, organizationId, id, chartId) {
  const workbook = editableWorkbook(ctx, user, organizationId, id);
  const chart = chartOf(workbook, chartId);
  workbook.charts = workbook.charts.filter((c) => c !== chart);
  return null;
}

// ---- The public link ---------------------------------------------------------------------------

// What anyone with the public link reads: the name and, per sheet, the texts the cells show.
export async function publicWorkbook(ctx, token) {
  const { Workbook } = await loadEngine();
  const workbook = typeof token === 'string' && token !== ''
    ? [...store(ctx).workbooks.values()].find((w) => w.publicToken === token)
    : undefined;
  if (!workbook) throw notFound('The workbook');
  const book = new Workbook();
  book.load(workbook.sheets.map((s) => ({ id: s.id, name: s.name })),
    filledCells(workbook).map((c) => ({ sheetId: c.sheetId, row: c.row, col: c.col, input: c.input, format: c.format })));
  return {
    name: workbook.name,
    sheets: workbook.sheets.map((s) => {
      const { rows, cols } = book.extent(s.id);
      return { name: s.name, rows: Array.from({ length: rows }, (_, r) => Array.from({ length: cols }, (__, c) => book.text(s.id, r, c))) };
    }),
  };
}
