import { test } from 'node:test';
import assert from 'node:assert/strict';
import { change, inputsOf, withSheets } from './sheetsHarness.js';

test('each demo user lists the workbooks shared with them, with their access, newest change first', async () => {
  await withSheets(async ({ data, send }) => {
    const list = async (who) => (await data(who, 'GET', '/sheets/workbooks')).map((w) => [w.id, w.access]);
    assert.deepEqual(await list('user-ada'), [['wb-offsite', 'edit'], ['wb-budget', 'owner'], ['wb-headcount', 'view']]);
    assert.deepEqual(await list('user-grace'), [['wb-offsite', 'owner'], ['wb-budget', 'edit'], ['wb-headcount', 'view']]);
    assert.deepEqual(await list('user-alan'), [['wb-budget', 'view'], ['wb-headcount', 'owner']]);
    assert.deepEqual(await list('user-mira'), []);
    assert.deepEqual(await list('user-katherine'), []);

    const [first] = await data('user-ada', 'GET', '/sheets/workbooks');
    assert.deepEqual(Object.keys(first), ['id', 'name', 'owner', 'access', 'sheetCount', 'updatedAt']);
    assert.deepEqual(first.owner, { id: 'user-grace', name: 'Grace Hopper' });

    const dto = await data('user-grace', 'GET', '/sheets/workbooks/wb-budget');
    assert.deepEqual(Object.keys(dto.workbook),
      ['id', 'name', 'owner', 'access', 'sheetCount', 'updatedAt', 'revision', 'sheets', 'shares']);
    assert.deepEqual(dto.workbook.shares, [
      { userId: 'user-grace', name: 'Grace Hopper', role: 'edit' }, { userId: 'user-alan', name: 'Alan Turing', role: 'view' },
    ]);
    assert.deepEqual(dto.workbook.sheets.map((s) => [s.id, s.name]), [['sh-budget', 'Budget'], ['sh-rates', 'Rates']]);
    assert.deepEqual(Object.keys(dto.workbook.sheets[0]), ['id', 'name', 'colWidths', 'rowHeights', 'hiddenRows',
      'hiddenCols', 'frozenRows', 'frozenCols', 'merges', 'validations', 'conditionalFormats']);
    const noted = dto.cells.find((c) => c.sheetId === 'sh-budget' && c.row === 0 && c.col === 5);
    assert.deepEqual(noted, { sheetId: 'sh-budget', row: 0, col: 5, input: 'Total', format: { bold: true },
      note: 'Sums each row; the last line adds VAT from the Rates sheet.', rev: 1 });
    const plain = dto.cells.find((c) => c.sheetId === 'sh-rates' && c.row === 0 && c.col === 0);
    assert.deepEqual(plain, { sheetId: 'sh-rates', row: 0, col: 0, input: 'VAT', rev: 1 });

    // Nobody else learns the workbook exists; another organization's member cannot even ask.
    assert.equal((await send('user-mira', 'GET', '/sheets/workbooks/wb-budget')).status, 404);
    assert.equal((await send('user-katherine', 'GET', '/sheets/workbooks/wb-budget')).status, 404);
    assert.equal((await send('user-ada', 'GET', '/sheets/workbooks/wb-nowhere')).status, 404);
  });
});

test('a workbook is created with one sheet, renamed by its editors and deleted only by its owner', async () => {
  await withSheets(async ({ data, send }) => {
    const made = await data('user-grace', 'POST', '/sheets/workbooks', { json: { name: '  Travel costs ' } });
    assert.equal(made.workbook.name, 'Travel costs');
    assert.deepEqual([made.workbook.access, made.workbook.revision, made.workbook.shares, made.cells], ['owner', 0, [], []]);
    assert.deepEqual(made.workbook.sheets.map((s) => s.name), ['Sheet1']);
    const { id } = made.workbook;
    assert.equal((await data('user-grace', 'GET', '/sheets/workbooks'))[0].id, id);

    for (const [json, path] of [[{ name: ' ' }, 'name'], [{}, 'name'], [{ name: 'a\nb' }, 'name'], [{ name: 'x'.repeat(121) }, 'name']]) {
      const refused = await send('user-grace', 'POST', '/sheets/workbooks', { json });
      assert.equal(refused.status, 400, JSON.stringify(json));
      assert.deepEqual(refused.body.error.details.map((d) => d.path), [path]);
    }

    const renamed = await data('user-grace', 'PATCH', '/sheets/workbooks/wb-budget', { json: { name: ' Budget 2025 ' } });
    assert.equal(renamed.name, 'Budget 2025');
    assert.equal(renamed.access, 'edit');
    assert.equal((await send('user-alan', 'PATCH', '/sheets/workbooks/wb-budget', { json: { name: 'Mine' } })).status, 403);
    assert.equal((await data('user-alan', 'GET', '/sheets/workbooks/wb-budget')).workbook.name, 'Budget 2025');

    assert.equal((await send('user-grace', 'DELETE', '/sheets/workbooks/wb-budget')).status, 403);
    assert.equal((await send('user-alan', 'DELETE', '/sheets/workbooks/wb-budget')).status, 403);
    assert.deepEqual(await data('user-ada', 'DELETE', '/sheets/workbooks/wb-budget'), null);
    assert.equal((await send('user-grace', 'GET', '/sheets/workbooks/wb-budget')).status, 404);
    assert.ok(!(await data('user-alan', 'GET', '/sheets/workbooks')).some((w) => w.id === 'wb-budget'));
  });
});

test('a save stores the batch under a new revision and answers every cell changed since its "since"; a pull does the same', async () => {
  await withSheets(async ({ data }) => {
    // Grace writes first; Ada's save from revision 1 then hears of Grace's cell and of her own.
    const graces = await data('user-grace', 'POST', '/sheets/workbooks/wb-budget/cells',
      { json: { since: 1, changes: [change('sh-budget', 9, 0, 'Grace was here')] } });
    assert.equal(graces.revision, 2);
    const adas = await data('user-ada', 'POST', '/sheets/workbooks/wb-budget/cells', {
      json: { since: 1, changes: [change('sh-budget', 1, 1, '3100', { format: { type: 'currency', currency: 'EUR' }, note: 'raised' }),
        change('sh-rates', 0, 0, ''), change('sh-rates', 5, 5, '', { format: {} })] },
    });
    assert.deepEqual(Object.keys(adas), ['revision', 'name', 'sheets', 'remote', 'reload']);
    assert.deepEqual([adas.revision, adas.name, adas.reload, adas.sheets.length], [3, 'Quarterly budget', false, 2]);
    assert.deepEqual(adas.remote, [
      { sheetId: 'sh-budget', row: 9, col: 0, input: 'Grace was here', rev: 2 },
      { sheetId: 'sh-budget', row: 1, col: 1, input: '3100', format: { type: 'currency', currency: 'EUR' }, note: 'raised', rev: 3 },
      // Emptied: reported without content, so that others remove it; an empty format is content.
      { sheetId: 'sh-rates', row: 0, col: 0, input: '', rev: 3 },
      { sheetId: 'sh-rates', row: 5, col: 5, input: '', format: {}, rev: 3 },
    ]);

    const pulled = await data('user-alan', 'GET', '/sheets/workbooks/wb-budget/changes?since=2');
    assert.deepEqual(pulled.remote.map((c) => [c.sheetId, c.row, c.col, c.input]),
      [['sh-budget', 1, 1, '3100'], ['sh-rates', 0, 0, ''], ['sh-rates', 5, 5, '']]);
    assert.deepEqual((await data('user-alan', 'GET', '/sheets/workbooks/wb-budget/changes?since=3')).remote, []);

    // A load shows only filled cells.
    const dto = await data('user-alan', 'GET', '/sheets/workbooks/wb-budget');
    assert.equal(dto.workbook.revision, 3);
    const rates = inputsOf(dto, 'sh-rates');
    assert.equal(rates['0:0'], undefined);
    assert.equal(rates['5:5'], '');

    // An empty batch changes nothing and still answers.
    const nothing = await data('user-ada', 'POST', '/sheets/workbooks/wb-budget/cells', { json: { since: 3, changes: [] } });
    assert.deepEqual([nothing.revision, nothing.remote], [3, []]);
  });
});

test('a cell written after the revision a change was made against refuses the whole batch with 409 naming that cell', async () => {
  await withSheets(async ({ data, send, workbook }) => {
    await data('user-grace', 'POST', '/sheets/workbooks/wb-budget/cells',
      { json: { since: 1, changes: [change('sh-budget', 1, 1, '1'), change('sh-budget', 2, 3, '2')] } });
    const cases = [
      // [since, changes, detail paths]
      [1, [change('sh-budget', 0, 9, 'free'), change('sh-budget', 1, 1, 'mine'), change('sh-budget', 2, 3, 'mine')],
        ['sh-budget:1:1', 'sh-budget:2:3']],
      // Up to date by "since", but the edit itself was made against revision 1.
      [2, [change('sh-budget', 1, 1, 'mine', { base: 1 }), change('sh-budget', 0, 9, 'free')], ['sh-budget:1:1']],
      // A sheet deleted meanwhile: a conflict without a cell to name.
      [2, [change('sh-gone', 0, 0, 'x'), change('sh-budget', 0, 9, 'free')], []],
    ];
    for (const [since, changes, paths] of cases) {
      const reply = await send('user-ada', 'POST', '/sheets/workbooks/wb-budget/cells', { json: { since, changes } });
      assert.equal(reply.status, 409, JSON.stringify(changes));
      assert.equal(reply.body.error.code, 'CONFLICT');
      assert.deepEqual(reply.body.error.details.map((d) => d.path), paths);
    }
    // Nothing of the refused batches was kept.
    assert.equal(workbook('wb-budget').revision, 2);
    assert.equal(workbook('wb-budget').cells.get('sh-budget:0:9'), undefined);

    // Caught up, the same change goes through; a base at the cell's revision is no conflict either.
    const saved = await data('user-ada', 'POST', '/sheets/workbooks/wb-budget/cells',
      { json: { since: 2, changes: [change('sh-budget', 1, 1, 'mine'), change('sh-budget', 2, 3, 'mine', { base: 2 })] } });
    assert.equal(saved.revision, 3);
  });
});

test('a cell save is checked member by member before anything is stored', async () => {
  await withSheets(async ({ send }) => {
    const cases = [
      // [body, detail path]
      [{ changes: [] }, 'since'],
      [{ since: -1, changes: [] }, 'since'],
      [{ since: 1, changes: {} }, 'changes'],
      [{ since: 1, changes: [change('sh-budget', 10000, 0, 'x')] }, 'changes.0.row'],
      [{ since: 1, changes: [change('sh-budget', 0, 200, 'x')] }, 'changes.0.col'],
      [{ since: 1, changes: [change('sh-budget', 0, 0, 5)] }, 'changes.0.input'],
      [{ since: 1, changes: [change('sh-budget', 0, 0, 'x'.repeat(5001))] }, 'changes.0.input'],
      [{ since: 1, changes: [change('sh-budget', 0, 0, 'x', { format: { bold: 'yes' } })] }, 'changes.0.format.bold'],
      [{ since: 1, changes: [change('sh-budget', 0, 0, 'x', { format: { borders: { top: { style: 'thin', color: '#000000' } } } })] },
        'changes.0.format.borders.top'],
      [{ since: 1, changes: [change('sh-budget', 0, 0, 'x', { base: 'old' })] }, 'changes.0.base'],
      [{ since: 1, changes: Array.from({ length: 2001 }, (_, i) => change('sh-budget', i, 0, 'x')) }, 'changes'],
    ];
    for (const [json, path] of cases) {
      const reply = await send('user-ada', 'POST', '/sheets/workbooks/wb-budget/cells', { json });
      assert.equal(reply.status, 400, path);
      assert.deepEqual(reply.body.error.details.map((d) => d.path), [path]);
    }
    // 5000 characters as people see them, whatever their UTF-16 length.
    const wide = await send('user-ada', 'POST', '/sheets/workbooks/wb-budget/cells',
      { json: { since: 1, changes: [change('sh-budget', 0, 0, '🙂'.repeat(5000))] } });
    assert.equal(wide.status, 200);
    assert.equal((await send('user-ada', 'GET', '/sheets/workbooks/wb-budget/changes?since=x')).status, 400);
  });
});

test('a sheet keeps at most 50,000 filled cells: a full sheet takes changes but no new cell', async () => {
  await withSheets(async ({ send, workbook }) => {
    // Filled behind the routes' back, up to the limit exactly.
    const book = workbook('wb-offsite');
    const onGuests = () => [...book.cells.values()].filter((c) => c.sheetId === 'sh-guests').length;
    for (let i = 0, n = onGuests(); n < 50_000; i += 1, n += 1) {
      const [row, col] = [Math.floor(i / 200) + 10, i % 200];
      book.cells.set(`sh-guests:${row}:${col}`, { sheetId: 'sh-guests', row, col, input: 'x', format: null, note: '', rev: 1 });
    }
    assert.equal(onGuests(), 50_000);
    const save = (...changes) => send('user-grace', 'POST', '/sheets/workbooks/wb-offsite/cells', { json: { since: 1, changes } });
    const refused = await save(change('sh-guests', 9, 0, 'one more'));
    assert.deepEqual([refused.status, refused.body.error.code], [400, 'LIMIT_EXCEEDED']);
    assert.equal((await save(change('sh-guests', 1, 0, 'Ada L.'))).status, 200);
    // Emptying one cell makes room for another in the same batch.
    assert.equal((await save(change('sh-guests', 2, 0, ''), change('sh-guests', 9, 0, 'one more'))).status, 200);
    assert.equal(onGuests(), 50_001); // the emptied cell is kept, empty, for the others' pulls
  });
});

test('viewers read everything but change nothing; editors cannot share, publish or delete', async () => {
  await withSheets(async ({ send, data }) => {
    for (const path of ['', '/changes?since=0', '/versions', '/charts', '/sheets/sh-budget/csv'])
      assert.equal((await send('user-alan', 'GET', `/sheets/workbooks/wb-budget${path}`)).status, 200, path);

    const version = (await data('user-ada', 'GET', '/sheets/workbooks/wb-budget/versions'))[0].id;
    const writes = [
      ['PATCH', '', { json: { name: 'x' } }],
      ['POST', '/cells', { json: { since: 1, changes: [change('sh-budget', 0, 0, 'x')] } }],
      ['POST', '/sheets', { json: { name: 'Extra' } }],
      ['PATCH', '/sheets/sh-budget', { json: { frozenRows: 0 } }],
      ['DELETE', '/sheets/sh-rates'],
      ['POST', '/sheets/sh-budget/structure', { json: { op: 'insertRows', at: 0, count: 1 } }],
      ['POST', '/sheets/sh-budget/csv', { bytes: 'a,b\n' }],
      ['POST', '/versions', { json: { label: 'x' } }],
      ['POST', `/versions/${version}/restore`, { json: {} }],
      ['POST', '/charts', { json: { sheetId: 'sh-budget', range: 'A1:B2' } }],
      ['PATCH', '/charts/chart-budget', { json: { title: 'x' } }],
      ['DELETE', '/charts/chart-budget'],
    ];
    const ownerOnly = [
      ['DELETE', ''],
      ['PUT', '/sharing', { json: { shares: [] } }],
      ['PUT', '/public', { json: { enabled: true, regenerate: false } }],
    ];
    for (const [method, path, options] of [...writes, ...ownerOnly]) {
      const reply = await send('user-alan', method, `/sheets/workbooks/wb-budget${path}`, options);
      assert.deepEqual([reply.status, reply.body.error?.code], [403, 'FORBIDDEN'], `viewer ${method} ${path}`);
      // A member of another organization learns nothing.
      const foreign = await send('user-katherine', method, `/sheets/workbooks/wb-budget${path}`, options);
      assert.equal(foreign.status, 404, `foreign ${method} ${path}`);
    }
    for (const [method, path, options] of ownerOnly)
      assert.equal((await send('user-grace', method, `/sheets/workbooks/wb-budget${path}`, options)).status, 403, `editor ${method} ${path}`);
    assert.equal((await data('user-ada', 'GET', '/sheets/workbooks/wb-budget')).workbook.revision, 1);
  });
});

test('after a restore, an import or a row or column change, whoever heard of an older revision must reload', async () => {
  await withSheets(async ({ data, send }) => {
    const version = (await data('user-ada', 'GET', '/sheets/workbooks/wb-budget/versions'))[0].id;
    const actions = [
      ['restore', () => data('user-grace', 'POST', `/sheets/workbooks/wb-budget/versions/${version}/restore`, { json: {} })],
      ['import', () => data('user-grace', 'POST', '/sheets/workbooks/wb-budget/sheets/sh-rates/csv', { bytes: 'VAT,19%\n' })],
      ['structure', () => data('user-grace', 'POST', '/sheets/workbooks/wb-budget/sheets/sh-budget/structure',
        { json: { op: 'deleteCols', at: 3, count: 1 } })],
    ];
    for (const [what, act] of actions) {
      const before = (await data('user-ada', 'GET', '/sheets/workbooks/wb-budget')).workbook.revision;
      await act();
      const after = (await data('user-ada', 'GET', '/sheets/workbooks/wb-budget')).workbook.revision;
      assert.ok(after > before, what);

      const stale = await data('user-ada', 'GET', `/sheets/workbooks/wb-budget/changes?since=${before}`);
      assert.deepEqual([stale.reload, stale.remote, stale.revision], [true, [], after], what);
      const current = await data('user-ada', 'GET', `/sheets/workbooks/wb-budget/changes?since=${after}`);
      assert.equal(current.reload, false, what);

      // A save made against the old layout is refused without naming cells, so the client catches up.
      const save = await send('user-ada', 'POST', '/sheets/workbooks/wb-budget/cells',
        { json: { since: before, changes: [change('sh-budget', 0, 0, 'x')] } });
      assert.deepEqual([save.status, save.body.error.details], [409, []], what);
    }
    // A revision this server never made (a client from before a restart) reloads as well.
    assert.equal((await data('user-ada', 'GET', '/sheets/workbooks/wb-budget/changes?since=999')).reload, true);
  });
});

test('the current organization carries its currency setting', async () => {
  await withSheets(async ({ data }) => {
    const current = await data('user-ada', 'GET', '/organizations/current');
    assert.deepEqual(current.organization.settings, { currency: 'EUR' });
    assert.deepEqual((await data('user-katherine', 'GET', '/organizations/current')).organization.settings, { currency: 'USD' });
  });
});
