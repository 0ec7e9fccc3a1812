import { test } from 'node:test';
import assert from 'node:assert/strict';
import { change, inputsOf, withSheets } from './sheetsHarness.js';

const BUDGET = '/sheets/workbooks/wb-budget';

test('sheets are added with unique names, patched (sizes merge, the rest is replaced) and deleted with their cells and charts', async () => {
  await withSheets(async ({ data, send }) => {
    const added = await data('user-grace', 'POST', `${BUDGET}/sheets`, { json: { name: 'Notes' } });
    assert.deepEqual(added.sheets.map((s) => s.name), ['Budget', 'Rates', 'Notes']);
    const notes = added.sheets[2];
    assert.deepEqual(notes, { id: notes.id, name: 'Notes', colWidths: {}, rowHeights: {}, hiddenRows: [], hiddenCols: [],
      frozenRows: 0, frozenCols: 0, merges: [], validations: [], conditionalFormats: [] });

    for (const name of ['notes', 'RATES', ' ', 'Q1/Q2', 'a[1]', "'quoted'", 'x'.repeat(32)]) {
      const refused = await send('user-grace', 'POST', `${BUDGET}/sheets`, { json: { name } });
      assert.equal(refused.status, 400, name);
      assert.deepEqual(refused.body.error.details.map((d) => d.path), ['name'], name);
    }

    const filter = { range: { r1: 0, c1: 0, r2: 4, c2: 5 }, criteria: { 2: { hidden: ['800', ''] }, 4: { condition: { op: 'gt', a: '1000' } } } };
    let meta = await data('user-grace', 'PATCH', `${BUDGET}/sheets/sh-budget`,
      { json: { colWidths: { 3: 60 }, hiddenRows: [3, 8], frozenRows: 2, filter } });
    let budget = meta.sheets[0];
    assert.deepEqual(budget.colWidths, { 0: 140, 3: 60 });
    assert.deepEqual([budget.hiddenRows, budget.frozenRows, budget.filter], [[3, 8], 2, filter]);
    meta = await data('user-grace', 'PATCH', `${BUDGET}/sheets/sh-budget`,
      { json: { colWidths: { 0: 80 }, hiddenRows: [], name: 'Spending' } });
    budget = meta.sheets[0];
    assert.deepEqual([budget.name, budget.colWidths, budget.hiddenRows], ['Spending', { 0: 80, 3: 60 }, []]);
    assert.deepEqual(budget.filter, filter, 'a patch without a filter keeps it');
    budget = (await data('user-grace', 'PATCH', `${BUDGET}/sheets/sh-budget`, { json: { filter: null } })).sheets[0];
    assert.equal('filter' in budget, false);
    // The sheet may keep its own name in another letter case.
    assert.equal((await data('user-grace', 'PATCH', `${BUDGET}/sheets/sh-budget`, { json: { name: 'SPENDING' } })).sheets[0].name, 'SPENDING');

    const refused = [
      [{ colWidths: { 3: '60' } }, 'colWidths.3'],
      [{ colWidths: { A: 60 } }, 'colWidths.A'],
      [{ colWidths: { 200: 60 } }, 'colWidths.200'],
      [{ rowHeights: { 0: -1 } }, 'rowHeights.0'],
      [{ hiddenCols: [1, 200] }, 'hiddenCols.1'],
      [{ frozenRows: null }, 'frozenRows'],
      [{ merges: [{ r1: 2, c1: 0, r2: 1, c2: 1 }] }, 'merges.0.r2'],
      [{ filter: { range: { r1: 0, c1: 0, r2: 1, c2: 1 } } }, 'filter.criteria'],
      [{ filter: { range: { r1: 0, c1: 0, r2: 1, c2: 1 }, criteria: { 200: {} } } }, 'filter.criteria.200'],
      [{ validations: [{ range: { r1: 0, c1: 0, r2: 0, c2: 0 }, rule: { kind: 'number', a: '5' }, reject: true }] }, 'validations.0.rule.a'],
      [{ validations: [{ range: { r1: 0, c1: 0, r2: 0, c2: 0 }, rule: { kind: 'list' } }] }, 'validations.0.reject'],
      [{ conditionalFormats: [{ range: { r1: 0, c1: 0, r2: 0, c2: 0 }, rule: { kind: 'cell', a: 5 } }] }, 'conditionalFormats.0.rule.a'],
      [{ name: 'Rates' }, 'name'],
    ];
    for (const [json, path] of refused) {
      const reply = await send('user-grace', 'PATCH', `${BUDGET}/sheets/sh-budget`, { json });
      assert.equal(reply.status, 400, JSON.stringify(json));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), [path], JSON.stringify(json));
    }
    assert.equal((await send('user-grace', 'PATCH', `${BUDGET}/sheets/sh-nowhere`, { json: { frozenRows: 1 } })).status, 404);

    // Deleting Budget takes its cells and its chart; the last sheet stays.
    const left = await data('user-grace', 'DELETE', `${BUDGET}/sheets/sh-budget`);
    assert.deepEqual(left.sheets.map((s) => s.name), ['Rates', 'Notes']);
    const dto = await data('user-ada', 'GET', BUDGET);
    assert.ok(dto.cells.every((c) => c.sheetId !== 'sh-budget'));
    assert.deepEqual(await data('user-ada', 'GET', `${BUDGET}/charts`), []);
    await data('user-grace', 'DELETE', `${BUDGET}/sheets/sh-rates`);
    const last = await send('user-grace', 'DELETE', `${BUDGET}/sheets/${notes.id}`);
    assert.deepEqual([last.status, last.body.error.code], [409, 'LAST_SHEET']);
  });
});

test('deleting rows moves the cells below up, rewrites formulas on every sheet and moves the sheet\'s metadata', async () => {
  await withSheets(async ({ data }) => {
    await data('user-ada', 'POST', `${BUDGET}/cells`, {
      json: { since: 1, changes: [change('sh-rates', 0, 2, '=Budget!F5'), change('sh-rates', 1, 2, '=SUM(Budget!B3:B3)')] },
    });
    const range = (r1, c1, r2, c2) => ({ r1, c1, r2, c2 });
    await data('user-ada', 'PATCH', `${BUDGET}/sheets/sh-budget`, {
      json: {
        rowHeights: { 2: 40, 5: 50 }, hiddenRows: [3, 8], merges: [range(6, 0, 6, 4), range(2, 0, 2, 3)],
        filter: { range: range(0, 0, 4, 5), criteria: { 2: { hidden: ['800'] } } },
        validations: [{ range: range(1, 1, 3, 1), rule: { kind: 'listRange', source: 'B2:B4' }, reject: false }],
        conditionalFormats: [{ range: range(1, 5, 3, 5), rule: { kind: 'bar', color: '#4f8cff' } }, { range: range(2, 0, 2, 5), rule: { kind: 'scale' } }],
      },
    });
    await data('user-ada', 'PATCH', `${BUDGET}/sheets/sh-rates`, {
      json: { validations: [{ range: range(5, 0, 5, 0), rule: { kind: 'listRange', source: 'Budget!B2:B4' }, reject: true }] },
    });

    // Row 3 (Travel) goes.
    const dto = await data('user-ada', 'POST', `${BUDGET}/sheets/sh-budget/structure`, { json: { op: 'deleteRows', at: 2, count: 1 } });
    const budget = inputsOf(dto, 'sh-budget');
    assert.deepEqual([budget['1:0'], budget['2:0'], budget['3:0'], budget['5:0']], ['Servers', 'Training', 'Total', 'With VAT']);
    assert.deepEqual([budget['1:5'], budget['2:5'], budget['3:1'], budget['5:5']],
      ['=SUM(B2:E2)', '=SUM(B3:E3)', '=SUM(B2:B3)', '=F4*(1+Rates!B1)']);
    assert.equal(budget['6:0'], undefined);
    const rates = inputsOf(dto, 'sh-rates');
    assert.deepEqual([rates['0:2'], rates['1:2'], rates['0:0']], ['=Budget!F4', '=SUM(#REF!)', 'VAT']);

    const [sheet, ratesSheet] = dto.workbook.sheets;
    assert.deepEqual(sheet.rowHeights, { 4: 50 });
    assert.deepEqual([sheet.hiddenRows, sheet.frozenRows, sheet.colWidths], [[2, 7], 1, { 0: 140 }]);
    assert.deepEqual(sheet.merges, [range(5, 0, 5, 4)], 'a merge on the deleted row goes');
    assert.deepEqual(sheet.filter, { range: range(0, 0, 3, 5), criteria: { 2: { hidden: ['800'] } } });
    assert.deepEqual(sheet.validations, [{ range: range(1, 1, 2, 1), rule: { kind: 'listRange', source: 'B2:B3' }, reject: false }]);
    assert.deepEqual(sheet.conditionalFormats, [{ range: range(1, 5, 2, 5), rule: { kind: 'bar', color: '#4f8cff' } }]);
    assert.equal(ratesSheet.validations[0].rule.source, 'Budget!B2:B3');

    // The reply is the workbook as the server now holds it.
    assert.deepEqual(await data('user-ada', 'GET', BUDGET), dto);
  });
});

test('inserting columns moves the cells, formulas, sizes, hidden and frozen columns, merges and filter columns to the right', async () => {
  await withSheets(async ({ data }) => {
    const filter = { range: { r1: 0, c1: 0, r2: 4, c2: 5 }, criteria: { 0: { hidden: ['Travel'] }, 2: { hidden: ['800'] } } };
    await data('user-ada', 'PATCH', `${BUDGET}/sheets/sh-budget`, {
      json: { colWidths: { 3: 60 }, hiddenCols: [0, 4], frozenCols: 2, merges: [{ r1: 6, c1: 0, r2: 6, c2: 4 }], filter },
    });
    const dto = await data('user-ada', 'POST', `${BUDGET}/sheets/sh-budget/structure`, { json: { op: 'insertCols', at: 1, count: 2 } });
    const budget = inputsOf(dto, 'sh-budget');
    assert.deepEqual([budget['1:0'], budget['1:1'], budget['1:3'], budget['1:7']], ['Servers', undefined, '3000', '=SUM(D2:G2)']);
    assert.equal(budget['4:3'], '=SUM(D2:D4)');
    assert.equal(budget['6:7'], '=H5*(1+Rates!B1)', 'a reference to another sheet stays');
    assert.equal(inputsOf(dto, 'sh-rates')['0:1'], '20%');

    const sheet = dto.workbook.sheets[0];
    assert.deepEqual(sheet.colWidths, { 0: 140, 5: 60 });
    assert.deepEqual([sheet.hiddenCols, sheet.frozenCols], [[0, 6], 4]);
    assert.deepEqual(sheet.merges, [{ r1: 6, c1: 0, r2: 6, c2: 6 }]);
    assert.deepEqual(sheet.filter, { range: { r1: 0, c1: 0, r2: 4, c2: 7 }, criteria: { 0: { hidden: ['Travel'] }, 4: { hidden: ['800'] } } });

    // Only cells the change moved or rewrote carry the new revision.
    const revs = Object.fromEntries(dto.cells.map((c) => [`${c.sheetId}:${c.row}:${c.col}`, c.rev]));
    assert.deepEqual([revs['sh-budget:1:0'], revs['sh-budget:1:3'], revs['sh-rates:0:0']], [1, dto.workbook.revision, 1]);

    // Deleting the columns again puts everything back where it was.
    const back = await data('user-ada', 'POST', `${BUDGET}/sheets/sh-budget/structure`, { json: { op: 'deleteCols', at: 1, count: 2 } });
    const restored = back.workbook.sheets[0];
    assert.deepEqual([restored.colWidths, restored.hiddenCols, restored.frozenCols, restored.filter],
      [{ 0: 140, 3: 60 }, [0, 4], 2, filter]);
    assert.deepEqual([inputsOf(back, 'sh-budget')['1:5'], inputsOf(back, 'sh-budget')['6:5']], ['=SUM(B2:E2)', '=F5*(1+Rates!B1)']);
  });
});

test('a structure change names a known operation and a band of lines inside the sheet', async () => {
  await withSheets(async ({ send, data }) => {
    const cases = [
      [{ op: 'moveRows', at: 0, count: 1 }, 'op'],
      [{ op: 'insertRows', at: -1, count: 1 }, 'at'],
      [{ op: 'insertCols', at: 200, count: 1 }, 'at'],
      [{ op: 'deleteRows', at: 9999, count: 2 }, 'count'],
      [{ op: 'deleteRows', at: 0, count: 0 }, 'count'],
      [{ op: 'insertRows', at: 0, count: '1' }, 'count'],
    ];
    for (const [json, path] of cases) {
      const reply = await send('user-ada', 'POST', `${BUDGET}/sheets/sh-budget/structure`, { json });
      assert.equal(reply.status, 400, JSON.stringify(json));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), [path]);
    }
    assert.equal((await send('user-ada', 'POST', `${BUDGET}/sheets/sh-nowhere/structure`, { json: { op: 'insertRows', at: 0, count: 1 } })).status, 404);
    assert.equal((await data('user-ada', 'GET', BUDGET)).workbook.revision, 1);

    // Rows pushed past the last row of the sheet are gone.
    const pushed = await data('user-ada', 'POST', `${BUDGET}/sheets/sh-budget/structure`, { json: { op: 'insertRows', at: 1, count: 9996 } });
    const rows = inputsOf(pushed, 'sh-budget');
    assert.deepEqual([rows['0:0'], rows['9997:0'], rows['9999:0']], ['Item', 'Servers', 'Training']);
    assert.equal(Object.keys(rows).filter((k) => k.endsWith(':0')).length, 4);
  });
});
