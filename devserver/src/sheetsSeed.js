// The demo workbooks of IVRA Demo: Ada's quarterly budget (Grace may edit it, Alan only view it),
// Grace's offsite plan (Ada may edit it) and Alan's headcount (Ada and Grace may view it): each of
// the three owns one and meets the others as editor or viewer. Numbers, text, dates and formulas.
import { blankSheet, newWorkbook } from './sheets.js';

const HOUR = 60 * 60 * 1000;
const BOLD = { bold: true };
const EUROS = { type: 'currency', currency: 'EUR', decimals: 0 };

// Cells from rows of inputs, row 0 first; null leaves a cell empty. `formats` maps "row:col" to a
// format, `notes` likewise to a note.
function grid(sheetId, rows, { formats = {}, notes = {} } = {}) {
  const cells = [];
  rows.forEach((inputs, row) => inputs.forEach((input, col) => {
    const format = formats[`${row}:${col}`];
    const note = notes[`${row}:${col}`];
    if (input === null && !format && !note) return;
    cells.push({ sheetId, row, col, input: input ?? '', format, note });
  }));
  return cells;
}

// The same format for every cell of a block, as `grid` takes it.
function block(r1, c1, r2, c2, format) {
  const formats = {};
  for (let r = r1; r <= r2; r += 1) for (let c = c1; c <= c2; c += 1) formats[`${r}:${c}`] = format;
  return formats;
}

function budget(at) {
  const sheets = [
    { ...blankSheet('sh-budget', 'Budget'), colWidths: { 0: 140 }, frozenRows: 1 },
    blankSheet('sh-rates', 'Rates'),
  ];
  const cells = [
    ...grid('sh-budget', [
      ['Item', 'Q1', 'Q2', 'Q3', 'Q4', 'Total'],
      ['Servers', '3000', '3000', '3200', '2800', '=SUM(B2:E2)'],
      ['Travel', '1200', '800', '1500', '1000', '=SUM(B3:E3)'],
      ['Training', '750', '750', '750', '750', '=SUM(B4:E4)'],
      ['Total', '=SUM(B2:B4)', '=SUM(C2:C4)', '=SUM(D2:D4)', '=SUM(E2:E4)', '=SUM(F2:F4)'],
      [],
      ['With VAT', null, null, null, null, '=F5*(1+Rates!B1)'],
    ], {
      formats: { ...block(1, 1, 4, 5, EUROS), ...block(0, 0, 0, 5, BOLD), ...block(4, 0, 4, 5, { ...EUROS, bold: true }), '4:0': BOLD, '6:5': EUROS },
      notes: { '0:5': 'Sums each row; the last line adds VAT from the Rates sheet.' },
    }),
    ...grid('sh-rates', [
      ['VAT', '20%'],
      ['Updated', '2025-01-15'],
    ]),
  ];
  const workbook = newWorkbook({
    id: 'wb-budget', organizationId: 'org-demo', ownerId: 'user-ada', name: 'Quarterly budget', sheets, cells,
    shares: [{ userId: 'user-grace', role: 'edit' }, { userId: 'user-alan', role: 'view' }], at: at(30),
  });
  workbook.versions.push({
    id: 'ver-budget-draft', label: 'Sent to finance', auto: false, revision: workbook.revision, createdById: 'user-ada',
    createdAt: at(28), sheets: structuredClone(sheets), cells: [...workbook.cells.values()].map((c) => structuredClone(c)),
  });
  workbook.charts.push({
    id: 'chart-budget', workbookId: 'wb-budget', sheetId: 'sh-budget', type: 'column', title: 'Spending by quarter',
    range: 'A1:E4', seriesIn: 'rows', seriesNames: true, categoryLabels: true, legend: 'bottom', xAxisTitle: '',
    yAxisTitle: 'Euros', palette: 'default', seriesColors: [], dataLabels: false, anchor: { row: 8, col: 0 },
    offsetX: 0, offsetY: 0, width: 480, height: 300,
  });
  return workbook;
}

function offsite(at) {
  const cells = grid('sh-plan', [
    ['Day', 'Activity', 'Cost'],
    ['2025-06-12', 'Arrival and dinner', '900'],
    ['2025-06-13', 'Workshops', '400'],
    ['2025-06-14', 'Hike and departure', '250'],
    ['Total', null, '=SUM(C2:C4)'],
    ['Per person', null, '=C5/COUNTA(\'Guests\'!A2:A20)'],
  ], { formats: { ...block(0, 0, 0, 2, BOLD), ...block(1, 2, 5, 2, EUROS) } });
  const guests = grid('sh-guests', [['Name'], ['Ada'], ['Grace'], ['Alan'], ['Mira'], ['Theo']], { formats: { '0:0': BOLD } });
  return newWorkbook({
    id: 'wb-offsite', organizationId: 'org-demo', ownerId: 'user-grace', name: 'Team offsite',
    sheets: [{ ...blankSheet('sh-plan', 'Plan'), colWidths: { 1: 180 } }, blankSheet('sh-guests', 'Guests')],
    cells: [...cells, ...guests], shares: [{ userId: 'user-ada', role: 'edit' }], at: at(6),
  });
}

function headcount(at) {
  const cells = grid('sh-teams', [
    ['Team', 'People', 'Share'],
    ['Engineering', '12', '=B2/B$5'],
    ['Design', '4', '=B3/B$5'],
    ['Sales', '6', '=B4/B$5'],
    ['Total', '=SUM(B2:B4)', '=SUM(C2:C4)'],
  ], { formats: { ...block(0, 0, 0, 2, BOLD), ...block(1, 2, 4, 2, { type: 'percent', decimals: 0 }) } });
  return newWorkbook({
    id: 'wb-headcount', organizationId: 'org-demo', ownerId: 'user-alan', name: 'Headcount',
    sheets: [blankSheet('sh-teams', 'Teams')], cells,
    shares: [{ userId: 'user-ada', role: 'view' }, { userId: 'user-grace', role: 'view' }], at: at(50),
  });
}

export function seedSheets(now = Date.now()) {
  const at = (hoursAgo) => new Date(now - hoursAgo * HOUR).toISOString();
  return { workbooks: new Map([budget(at), offsite(at), headcount(at)].map((w) => [w.id, w])) };
}
