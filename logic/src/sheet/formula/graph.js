// Who depends on whom: formula cells indexed by the cells and ranges they read. Single cells
// are looked up by position; ranges sit in segment trees over the rows, so the ranges holding a
// cell are found in a handful of steps without a dependent per covered cell. A narrow range is
// kept in one tree per column it covers; a wide one (a whole row, A:Z) in one tree per sheet and
// checked against its columns on the way, so that it costs the same few nodes however wide.
// Trees hold only the nodes in use.
const SIZE = 16384; // rows rounded up to a power of two
const SMALL = 16;
const WIDE = 8; // columns from which a range goes into the sheet's tree

export class Graph {
  constructor() {
    this.cellDeps = new Map(); // sheet -> rows of columns of a formula cell or an array of them
    this.ranges = new Map(); // sheet -> Map(text key -> range node)
    // sheet -> { cols: Array(col -> tree), wide: tree }; a tree maps a node to its Set(range node)
    this.trees = new Map();
  }

  // Registers a formula cell's references: deps is a list of { sheet, r1, c1, r2, c2 }. A
  // position read by one formula holds that formula itself, read by more an array of them.
  add(cell, deps) {
    for (const d of deps) {
      // Small ranges (a row of a few cells) are cheaper kept cell by cell.
      if ((d.r2 - d.r1 + 1) * (d.c2 - d.c1 + 1) <= SMALL) {
        let rows = this.cellDeps.get(d.sheet);
        if (!rows) this.cellDeps.set(d.sheet, (rows = []));
        for (let r = d.r1; r <= d.r2; r++) {
          let line = rows[r];
          if (!line) rows[r] = line = [];
          for (let c = d.c1; c <= d.c2; c++) {
            const held = line[c];
            if (held === undefined) line[c] = cell;
            else if (Array.isArray(held)) {
              if (!held.includes(cell)) held.push(cell);
            } else if (held !== cell) line[c] = [held, cell];
          }
        }
      } else {
        this.rangeNode(d).cells.add(cell);
      }
    }
  }

  // Takes a formula cell out again; deps as it was added with.
  remove(cell, deps) {
    for (const d of deps) {
      if ((d.r2 - d.r1 + 1) * (d.c2 - d.c1 + 1) <= SMALL) {
        const rows = this.cellDeps.get(d.sheet);
        if (!rows) continue;
        for (let r = d.r1; r <= d.r2; r++) {
          const line = rows[r];
          if (!line) continue;
          for (let c = d.c1; c <= d.c2; c++) {
            const held = line[c];
            if (held === cell) line[c] = undefined;
            else if (Array.isArray(held)) {
              const i = held.indexOf(cell);
              if (i >= 0) held.splice(i, 1);
              if (held.length === 1) line[c] = held[0];
            }
          }
        }
      } else {
        const node = this.ranges.get(d.sheet)?.get(`${d.r1},${d.c1},${d.r2},${d.c2}`);
        if (!node) continue;
        node.cells.delete(cell);
        if (node.cells.size === 0) this.dropRange(node);
      }
    }
  }

  rangeNode(d) {
    let bySheet = this.ranges.get(d.sheet);
    if (!bySheet) this.ranges.set(d.sheet, (bySheet = new Map()));
    const k = `${d.r1},${d.c1},${d.r2},${d.c2}`;
    let node = bySheet.get(k);
    if (node) return node;
    node = { sheet: d.sheet, key: k, r1: d.r1, c1: d.c1, r2: d.r2, c2: d.c2, cells: new Set() };
    bySheet.set(k, node);
    this.eachTreeNode(d, (tree, i) => {
      let set = tree.get(i);
      if (set === undefined) tree.set(i, (set = new Set()));
      set.add(node);
    });
    return node;
  }

  dropRange(node) {
    this.ranges.get(node.sheet)?.delete(node.key);
    this.eachTreeNode(node, (tree, i) => {
      const set = tree.get(i);
      if (set !== undefined) {
        set.delete(node);
        if (set.size === 0) tree.delete(i);
      }
    });
  }

  eachTreeNode(d, fn) {
    let trees = this.trees.get(d.sheet);
    if (!trees) this.trees.set(d.sheet, (trees = { cols: [], wide: new Map() }));
    if (d.c2 - d.c1 + 1 >= WIDE) {
      coveringNodes(trees.wide, d.r1, d.r2, fn);
      return;
    }
    for (let c = d.c1; c <= d.c2; c++) {
      let tree = trees.cols[c];
      if (!tree) trees.cols[c] = tree = new Map();
      coveringNodes(tree, d.r1, d.r2, fn);
    }
  }

  // Calls fn(formula cell) for every formula that reads the cell at (row, col) of a sheet.
  forEachDependent(sheet, row, col, fn) {
    const rows = this.cellDeps.get(sheet);
    const line = rows === undefined ? undefined : rows[row];
    const held = line === undefined ? undefined : line[col];
    if (held !== undefined) {
      if (Array.isArray(held)) for (let i = 0; i < held.length; i++) fn(held[i]);
      else fn(held);
    }
    const trees = this.trees.get(sheet);
    if (trees === undefined) return;
    const tree = trees.cols[col];
    if (tree !== undefined && tree.size !== 0) {
      for (let i = row + SIZE; i >= 1; i >>= 1) {
        const nodes = tree.get(i);
        if (nodes !== undefined) for (const n of nodes) for (const c of n.cells) fn(c);
      }
    }
    const wide = trees.wide;
    if (wide.size === 0) return;
    for (let i = row + SIZE; i >= 1; i >>= 1) {
      const nodes = wide.get(i);
      if (nodes !== undefined) for (const n of nodes) if (col >= n.c1 && col <= n.c2) for (const c of n.cells) fn(c);
    }
  }

  clear() {
    this.cellDeps.clear();
    this.ranges.clear();
    this.trees.clear();
  }
}

// Calls fn(tree, node) for the nodes that together cover rows r1 … r2.
function coveringNodes(tree, r1, r2, fn) {
  let l = r1 + SIZE;
  let r = r2 + SIZE + 1;
  while (l < r) {
    if (l & 1) fn(tree, l++);
    if (r & 1) fn(tree, --r);
    l >>= 1;
    r >>= 1;
  }
}
