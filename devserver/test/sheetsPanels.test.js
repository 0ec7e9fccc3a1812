import { test } from 'node:test';
import assert from 'node:assert/strict';
import { change, inputsOf, withSheets } from './sheetsHarness.js';

const BUDGET = '/sheets/workbooks/wb-budget';

test('versions are saved with a label, listed newest first and capped at 30', async () => {
  await withSheets(async ({ data, send }) => {
    const [seeded] = await data('user-alan', 'GET', `${BUDGET}/versions`);
    assert.deepEqual(Object.keys(seeded), ['id', 'label', 'auto', 'revision', 'cells', 'createdBy', 'createdAt']);
    const cellCount = (await data('user-alan', 'GET', BUDGET)).cells.length;
    assert.deepEqual([seeded.label, seeded.auto, seeded.revision, seeded.cells, seeded.createdBy],
      ['Sent to finance', false, 1, cellCount, 'Ada Lovelace']);

    const saved = await data('user-grace', 'POST', `${BUDGET}/versions`, { json: { label: '  Before review ' } });
    assert.deepEqual(saved.map((v) => [v.label, v.createdBy, v.auto]), [['Before review', 'Grace Hopper', false], ['Sent to finance', 'Ada Lovelace', false]]);
    assert.equal((await data('user-grace', 'POST', `${BUDGET}/versions`, { json: { label: '' } }))[0].label, '');
    for (const label of [5, 'two\nlines', 'x'.repeat(101)])
      assert.equal((await send('user-grace', 'POST', `${BUDGET}/versions`, { json: { label } })).status, 400, String(label));

    for (let i = 1; i <= 30; i += 1) await data('user-grace', 'POST', `${BUDGET}/versions`, { json: { label: `v${i}` } });
    const kept = await data('user-alan', 'GET', `${BUDGET}/versions`);
    assert.equal(kept.length, 30);
    assert.deepEqual([kept[0].label, kept[29].label], ['v30', 'v1']);
    assert.equal(new Set(kept.map((v) => v.id)).size, 30);
  });
});

test('restoring a version brings every sheet back for everyone and keeps what it replaced as an automatic version', async () => {
  await withSheets(async ({ data, send }) => {
    const original = await data('user-ada', 'GET', BUDGET);
    const [version] = await data('user-ada', 'GET', `${BUDGET}/versions`);
    await data('user-grace', 'POST', `${BUDGET}/cells`, { json: { since: 1, changes: [change('sh-budget', 1, 1, '9999'), change('sh-rates', 9, 9, 'new')] } });
    await data('user-grace', 'POST', `${BUDGET}/sheets`, { json: { name: 'Scratch' } });
    await data('user-grace', 'PATCH', `${BUDGET}/sheets/sh-budget`, { json: { frozenRows: 0 } });

    const restored = await data('user-grace', 'POST', `${BUDGET}/versions/${version.id}/restore`, { json: {} });
    assert.deepEqual(restored.workbook.sheets, original.workbook.sheets);
    assert.deepEqual(inputsOf(restored, 'sh-budget'), inputsOf(original, 'sh-budget'));
    assert.deepEqual(inputsOf(restored, 'sh-rates'), inputsOf(original, 'sh-rates'));
    assert.ok(restored.cells.every((c) => c.rev === restored.workbook.revision));
    assert.deepEqual(await data('user-alan', 'GET', BUDGET), { ...restored, workbook: { ...restored.workbook, access: 'view' } });

    const [auto, kept] = await data('user-ada', 'GET', `${BUDGET}/versions`);
    assert.deepEqual([auto.auto, auto.createdBy, auto.cells, kept.id], [true, 'Grace Hopper', original.cells.length + 1, version.id]);
    // The automatic version restores the edits in turn.
    const again = await data('user-ada', 'POST', `${BUDGET}/versions/${auto.id}/restore`, { json: {} });
    assert.deepEqual([inputsOf(again, 'sh-budget')['1:1'], again.workbook.sheets.length], ['9999', 3]);
    assert.equal((await send('user-ada', 'POST', `${BUDGET}/versions/ver-nowhere/restore`, { json: {} })).status, 404);
  });
});

test('a sheet exports its computed values as CSV, dates as YYYY-MM-DD and formula-like text behind an apostrophe', async () => {
  await withSheets(async ({ data }) => {
    const exported = await data('user-alan', 'GET', `${BUDGET}/sheets/sh-budget/csv?timeZone=Europe%2FBerlin`);
    assert.deepEqual(exported, {
      filename: 'Quarterly budget - Budget.csv',
      csv: ['Item,Q1,Q2,Q3,Q4,Total', 'Servers,3000,3000,3200,2800,12000', 'Travel,1200,800,1500,1000,4500',
        'Training,750,750,750,750,3000', 'Total,4950,4550,5450,4550,19500', ',,,,,', 'With VAT,,,,,23400'].join('\n'),
    });

    const inputs = ['2025-01-15', '=A1+1', "'=cmd", '@home', '+1 more', 'TRUE', '=1/0', 'a, "b"', '12:30', '=Rates!B1'];
    const made = await data('user-grace', 'POST', '/sheets/workbooks', { json: { name: 'Q1/Q2: mixed *' } });
    const sheetId = made.workbook.sheets[0].id;
    const path = `/sheets/workbooks/${made.workbook.id}`;
    await data('user-grace', 'POST', `${path}/cells`, { json: { since: 0, changes: inputs.map((input, col) => change(sheetId, 0, col, input)) } });
    const csv = await data('user-grace', 'GET', `${path}/sheets/${sheetId}/csv`);
    assert.equal(csv.filename, 'Q1 Q2 mixed - Sheet1.csv');
    assert.equal(csv.csv, "2025-01-15,2025-01-16,'=cmd,'@home,'+1 more,TRUE,#DIV/0!,\"a, \"\"b\"\"\",12:30,#REF!");
    const empty = await data('user-grace', 'POST', '/sheets/workbooks', { json: { name: 'Empty' } });
    assert.equal((await data('user-grace', 'GET', `/sheets/workbooks/${empty.workbook.id}/sheets/${empty.workbook.sheets[0].id}/csv`)).csv, '');
  });
});

test('a CSV import replaces the sheet, formats and notes included, after keeping the workbook as a version', async () => {
  await withSheets(async ({ data, send }) => {
    await data('user-ada', 'POST', `${BUDGET}/cells`, { json: { since: 1, changes: [change('sh-rates', 7, 7, '', { note: 'gone soon' })] } });
    const bytes = Buffer.from('\ufeffName,Amount\nTea,"1,5"\n=1+1,,x\n');
    const reply = await data('user-grace', 'POST', `${BUDGET}/sheets/sh-rates/csv`, { bytes });
    assert.deepEqual(reply, { cells: 6 });
    const dto = await data('user-ada', 'GET', BUDGET);
    assert.deepEqual(inputsOf(dto, 'sh-rates'), { '0:0': 'Name', '0:1': 'Amount', '1:0': 'Tea', '1:1': '1,5', '2:0': '=1+1', '2:2': 'x' });
    assert.ok(dto.cells.filter((c) => c.sheetId === 'sh-rates').every((c) => c.format === undefined && c.note === undefined));
    assert.equal(inputsOf(dto, 'sh-budget')['1:0'], 'Servers', 'other sheets stay');
    const [kept] = await data('user-ada', 'GET', `${BUDGET}/versions`);
    assert.deepEqual([kept.auto, kept.label], [true, 'Before importing into Rates']);

    const refused = [
      [Buffer.alloc(5 * 1024 * 1024 + 1, 0x61), 413],
      [Buffer.from([0x61, 0xff, 0x0a]), 400],
      [Buffer.from(`${'a,'.repeat(200)}a\n`), 400],
      [Buffer.from(`${'x'.repeat(5001)}\n`), 400],
    ];
    for (const [body, status] of refused)
      assert.equal((await send('user-grace', 'POST', `${BUDGET}/sheets/sh-rates/csv`, { bytes: body })).status, status);
    assert.equal((await data('user-ada', 'GET', `${BUDGET}/versions`)).length, 2, 'a refused import keeps no version');
    assert.equal((await send('user-grace', 'POST', `${BUDGET}/sheets/sh-nowhere/csv`, { bytes: 'a\n' })).status, 404);
  });
});

test('the owner shares with staff only, as editors or viewers, and the list given replaces the old one', async () => {
  await withSheets(async ({ data, send }) => {
    const people = await data('user-ada', 'GET', '/sheets/people');
    const names = people.map((p) => p.name);
    assert.ok(!people.some((p) => ['user-ada', 'user-ines', 'user-quinn'].includes(p.id)), 'no self, guests or contractors');
    assert.ok(people.some((p) => p.id === 'user-grace'));
    assert.deepEqual(names, [...names].sort((a, b) => a.localeCompare(b)));
    assert.deepEqual(Object.keys(people[0]), ['id', 'name']);

    const shared = await data('user-ada', 'PUT', `${BUDGET}/sharing`, {
      json: { shares: [{ userId: 'user-mira', role: 'edit' }, { userId: 'user-ada', role: 'view' }, { userId: 'user-theo', role: 'view' }] },
    });
    assert.deepEqual(shared.shares, [{ userId: 'user-mira', name: 'Mira Holt', role: 'edit' }, { userId: 'user-theo', name: 'Theo Lane', role: 'view' }]);
    assert.equal((await send('user-alan', 'GET', BUDGET)).status, 404, 'Alan is off the list');
    assert.equal((await data('user-mira', 'GET', '/sheets/workbooks'))[0].access, 'edit');

    const refused = [
      [{ shares: [{ userId: 'user-ines', role: 'view' }] }, 'shares.0'],
      [{ shares: [{ userId: 'user-mira', role: 'owner' }] }, 'shares.0'],
      [{ shares: [{ userId: 'user-katherine', role: 'view' }] }, 'shares.0'],
      [{ shares: 'user-mira' }, 'shares'],
    ];
    for (const [json, path] of refused) {
      const reply = await send('user-ada', 'PUT', `${BUDGET}/sharing`, { json });
      assert.equal(reply.status, 400, JSON.stringify(json));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), [path]);
    }
    assert.deepEqual((await data('user-ada', 'PUT', `${BUDGET}/sharing`, { json: { shares: [] } })).shares, []);
    assert.equal((await send('user-mira', 'GET', BUDGET)).status, 404);
  });
});

test('the public link is switched on, renewed and off by the owner, who alone sees its path, and opens a read-only page', async () => {
  await withSheets(async ({ data, send, root }) => {
    const on = await data('user-ada', 'PUT', `${BUDGET}/public`, { json: { enabled: true, regenerate: false } });
    assert.match(on.publicPath, /^\/shared\/sheets\/[\w-]{22}$/);
    assert.equal((await data('user-ada', 'PUT', `${BUDGET}/public`, { json: { enabled: true, regenerate: false } })).publicPath, on.publicPath);
    const renewed = await data('user-ada', 'PUT', `${BUDGET}/public`, { json: { enabled: true, regenerate: true } });
    assert.notEqual(renewed.publicPath, on.publicPath);
    assert.equal((await data('user-ada', 'GET', BUDGET)).workbook.publicPath, renewed.publicPath);
    assert.equal('publicPath' in (await data('user-grace', 'GET', BUDGET)).workbook, false);

    await data('user-ada', 'PATCH', BUDGET, { json: { name: 'Budget <2025>' } });
    const page = await fetch(`${root}${renewed.publicPath}`);
    const html = await page.text();
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-security-policy'), /default-src 'none'/);
    assert.match(html, /<h1>Budget &lt;2025&gt;<\/h1><h2>Budget<\/h2>/);
    assert.match(html, /<td[^>]*>Servers<\/td>/);
    assert.match(html, /<td[^>]*>€12,000<\/td>/, 'formulas show their computed, formatted value');
    assert.equal((await fetch(`${root}${on.publicPath}`)).status, 404, 'the renewed link replaced the old one');

    for (const json of [{ regenerate: true }, { enabled: 'yes' }, { enabled: true, regenerate: 1 }])
      assert.equal((await send('user-ada', 'PUT', `${BUDGET}/public`, { json })).status, 400, JSON.stringify(json));
    const off = await data('user-ada', 'PUT', `${BUDGET}/public`, { json: { enabled: false, regenerate: false } });
    assert.equal('publicPath' in off, false);
    assert.equal((await fetch(`${root}${renewed.publicPath}`)).status, 404);
  });
});

test('charts are listed, created with the server\'s defaults, patched member by member and deleted', async () => {
  await withSheets(async ({ data, send }) => {
    const [seeded] = await data('user-alan', 'GET', `${BUDGET}/charts`);
    assert.deepEqual(Object.keys(seeded), ['id', 'workbookId', 'sheetId', 'type', 'title', 'range', 'seriesIn', 'seriesNames',
      'categoryLabels', 'legend', 'xAxisTitle', 'yAxisTitle', 'palette', 'seriesColors', 'dataLabels', 'anchor', 'offsetX',
      'offsetY', 'width', 'height']);

    const body = { sheetId: 'sh-rates', range: 'A1:B2', type: 'pie', seriesNames: false, categoryLabels: true, anchor: { row: 0, col: 4 }, offsetX: 0, offsetY: 0 };
    const made = await data('user-grace', 'POST', `${BUDGET}/charts`, { json: body });
    assert.deepEqual({ ...made, id: 'x' }, {
      id: 'x', workbookId: 'wb-budget', sheetId: 'sh-rates', type: 'pie', title: '', range: 'A1:B2', seriesIn: 'columns',
      seriesNames: false, categoryLabels: true, legend: 'bottom', xAxisTitle: '', yAxisTitle: '', palette: 'default',
      seriesColors: [], dataLabels: false, anchor: { row: 0, col: 4 }, offsetX: 0, offsetY: 0, width: 480, height: 300,
    });
    assert.deepEqual((await data('user-ada', 'GET', `${BUDGET}/charts`)).map((c) => c.id), [seeded.id, made.id]);

    const patched = await data('user-grace', 'PATCH', `${BUDGET}/charts/${made.id}`,
      { json: { title: 'VAT', seriesColors: [null, '#ff0000'], anchor: { row: 3, col: 5 }, offsetX: 12, sheetId: 'sh-budget', id: 'other' } });
    assert.deepEqual([patched.id, patched.sheetId, patched.title, patched.seriesColors, patched.anchor, patched.offsetX, patched.type],
      [made.id, 'sh-rates', 'VAT', [null, '#ff0000'], { row: 3, col: 5 }, 12, 'pie']);

    const refused = [
      ['POST', '', { ...body, sheetId: 'sh-nowhere' }, 'sheetId'],
      ['POST', '', { ...body, range: undefined }, 'range'],
      ['POST', '', { ...body, anchor: { row: '0', col: 4 } }, 'anchor.row'],
      ['PATCH', `/${made.id}`, { dataLabels: 'yes' }, 'dataLabels'],
      ['PATCH', `/${made.id}`, { seriesColors: ['#ff0000', 3] }, 'seriesColors.1'],
      ['PATCH', `/${made.id}`, { width: 0 }, 'width'],
    ];
    for (const [method, path, json, detail] of refused) {
      const reply = await send('user-grace', method, `${BUDGET}/charts${path}`, { json });
      assert.equal(reply.status, 400, JSON.stringify(json));
      assert.deepEqual(reply.body.error.details.map((d) => d.path), [detail]);
    }
    assert.deepEqual((await data('user-ada', 'GET', `${BUDGET}/charts`))[1], patched, 'a refused patch changes nothing');

    assert.equal(await data('user-grace', 'DELETE', `${BUDGET}/charts/${made.id}`), null);
    assert.deepEqual((await data('user-ada', 'GET', `${BUDGET}/charts`)).map((c) => c.id), [seeded.id]);
    assert.equal((await send('user-grace', 'DELETE', `${BUDGET}/charts/${made.id}`)).status, 404);
  });
});
