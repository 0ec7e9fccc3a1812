// Timing of the workbook engine inside JavaScriptCore through its one entry point; run with
// jsc-run (see jsc-run.c). The same workloads as engine-bench.mjs, with the results checked.
(function () {
  var call = IVRALogic.call;
  function time(label, fn) {
    var t = now();
    var r = fn();
    print(label + ': ' + (now() - t).toFixed(1) + ' ms');
    return r;
  }
  function col(c) {
    var s = '';
    for (var n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
    return s;
  }
  function cell(sheetId, row, c, input) {
    return { sheetId: sheetId, row: row, col: c, input: input, format: null };
  }
  function read(sheetId, row, c) {
    return JSON.parse(call('book.read', JSON.stringify([sheetId, [[row, c]]])))[0][0];
  }

  var cells = [cell('c', 0, 0, '1')];
  for (var i = 1; i < 100000; i++) {
    var c = Math.floor(i / 10000);
    var r = i % 10000;
    cells.push(cell('c', r, c, '=' + (r === 0 ? col(c - 1) + '10000' : col(c) + r) + '+1'));
  }
  var text = JSON.stringify(cells);
  time('chain of 100,000: load and calculate', function () { call('book.load', JSON.stringify([[{ id: 'c', name: 'Chain' }], text, null])); });
  print('  last cell: ' + read('c', 9999, 9));
  time('chain: change the first cell (all 100,000 recalculate)', function () { call('book.set', JSON.stringify([[cell('c', 0, 0, '5')]])); });
  print('  last cell: ' + read('c', 9999, 9));
  time('chain: change one formula near the end', function () { call('book.set', JSON.stringify([[cell('c', 9990, 9, '=J9990+2')]])); });

  cells = [];
  for (r = 0; r < 10000; r++) {
    cells.push(cell('d', r, 0, String(r % 97)));
    cells.push(cell('d', r, 1, 'key' + r));
    cells.push(cell('d', r, 2, String(r * 2)));
  }
  for (r = 0; r < 10000; r++) {
    cells.push(cell('x', r, 0, '=SUM(Data!A' + (r + 1) + ':A' + Math.min(r + 100, 10000) + ')'));
    cells.push(cell('x', r, 1, '=VLOOKUP("key' + ((r * 7) % 10000) + '",Data!$B$1:$C$10000,2,FALSE)'));
    cells.push(cell('x', r, 2, '=INDEX(Data!$C$1:$C$10000,MATCH("key' + ((r * 13) % 10000) + '",Data!$B$1:$B$10000,0))'));
    cells.push(cell('x', r, 3, r === 0 ? '=A1' : '=D' + r + '+A' + (r + 1)));
    cells.push(cell('x', r, 4, '=IF(B' + (r + 1) + '>1000,B' + (r + 1) + '-C' + (r + 1) + ',0)'));
    cells.push(cell('y', r, 0, '=Calc!A' + (r + 1) + '*2'));
    cells.push(cell('y', r, 1, r % 100 === 0 ? '=SUMIF(Data!$A$1:$A$10000,"<"&MOD(ROW(),97))' : '=ABS(MOD(ROW(),97))'));
    cells.push(cell('y', r, 2, '=LEFT(Data!B' + (r + 1) + ',3)&TEXT(Data!C' + (r + 1) + ',"0000")'));
    cells.push(cell('y', r, 3, '=ROUND(AVERAGE(Data!A' + (r + 1) + ':C' + (r + 1) + '),2)'));
    cells.push(cell('y', r, 4, '=SUM(Data!A:A)-Calc!D' + (r + 1)));
  }
  text = JSON.stringify(cells);
  time('mixed (100,000 formulas): load and calculate', function () {
    call('book.load', JSON.stringify([[{ id: 'd', name: 'Data' }, { id: 'x', name: 'Calc' }, { id: 'y', name: 'More' }], text, null]));
  });
  print('  Calc!B1: ' + read('x', 0, 1) + ', More!E10000: ' + read('y', 9999, 4));
  var changes = [
    ['a number inside the window sums and whole-column sums', cell('d', 5000, 0, '7')],
    ['a value of the lookup table', cell('d', 4000, 2, '1')],
    ['a cell nothing reads', cell('d', 9000, 20, '1')],
    ['the head of the running chain', cell('d', 0, 0, '50')],
  ];
  changes.forEach(function (ch) {
    time('mixed: change ' + ch[0], function () { call('book.set', JSON.stringify([[ch[1]]])); });
  });
  time('mixed: view of a 32 x 32 block', function () { call('book.view', JSON.stringify(['x', 0, 31, 0, 31, [], []])); });

  cells = [];
  for (r = 0; r < 10000; r++) {
    cells.push(cell('r', r, 0, String(r)));
    cells.push(cell('r', r, 1, '=SUM($A$1:A' + (r + 1) + ')'));
  }
  text = JSON.stringify(cells);
  time('running totals: load and calculate', function () { call('book.load', JSON.stringify([[{ id: 'r', name: 'Run' }], text, null])); });
  time('running totals: change a number in the middle (5,000 totals recalculate)', function () { call('book.set', JSON.stringify([[cell('r', 5000, 0, '1')]])); });
  print('  last total: ' + read('r', 9999, 1));
})();
