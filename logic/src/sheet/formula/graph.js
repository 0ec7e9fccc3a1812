// Who depends on whom: formula cells indexed by the cells and ranges they read. Single cells
// are looked up by position; ranges sit in one segment tree over the rows per column, so the
// ranges holding a cell are found in a handful of steps without a dependent per covered cell.
const SIZE = 16384; // rows rounded up to a power of two

function key(row, col) {
  return row * 256 + col;
}

export class Graph {
  constructor() {
    this.cellDeps = new Map(); // sheet -> Map(key -> Set(formula cell))
    this.ranges = new Map(); // sheet -> Map(text key -> range node)
    this.trees = new Map(); // sheet -> Array(col -> Map(tree node -> Set(range node)))
  }

  // Registers a formula cell's references: deps is a list of { sheet, r1, c1, r2, c2 }.
  add(cell, deps) {
    const handles = [];
    for (const d of deps) {
      if (d.r1 === d.r2 && d.c1 === d.c2) {
        let byKey = this.cellDeps.get(d.sheet);
        if (!byKey) this.cellDeps.set(d.sheet, (byKey = new Map()));
        const k = key(d.r1, d.c1);
        let set = byKey.get(k);
        if (!set) byKey.set(k, (set = new Set()));
        set.add(cell);
        handles.push(set);
      } else {
        const node = this.rangeNode(d);
        node.cells.add(cell);
        handles.push(node);
      }
    }
    cell.deps = handles;
  }

  remove(cell) {
    if (!cell.deps) return;
    for (const h of cell.deps) {
      if (h instanceof Set) h.delete(cell);
      else {
        h.cells.delete(cell);
        if (h.cells.size === 0) this.dropRange(h);
      }
    }
    cell.deps = null;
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
      if (!set) tree.set(i, (set = new Set()));
      set.add(node);
    });
    return node;
  }

  dropRange(node) {
    this.ranges.get(node.sheet)?.delete(node.key);
    this.eachTreeNode(node, (tree, i) => {
      const set = tree.get(i);
      if (set) {
        set.delete(node);
        if (set.size === 0) tree.delete(i);
      }
    });
  }

  eachTreeNode(d, fn) {
    let cols = this.trees.get(d.sheet);
    if (!cols) this.trees.set(d.sheet, (cols = []));
    for (let c = d.c1; c <= d.c2; c++) {
      let tree = cols[c];
      if (!tree) cols[c] = tree = new Map();
      let l = d.r1 + SIZE;
      let r = d.r2 + SIZE + 1;
      while (l < r) {
        if (l & 1) fn(tree, l++);
        if (r & 1) fn(tree, --r);
        l >>= 1;
        r >>= 1;
      }
    }
  }

  // Calls fn(formula cell) for every formula that reads the cell at (row, col) of a sheet.
  forEachDependent(sheet, row, col, fn) {
    const set = this.cellDeps.get(sheet)?.get(key(row, col));
    if (set) for (const c of set) fn(c);
    const tree = this.trees.get(sheet)?.[col];
    if (!tree || tree.size === 0) return;
    for (let i = row + SIZE; i >= 1; i >>= 1) {
      const nodes = tree.get(i);
      if (nodes) for (const n of nodes) for (const c of n.cells) fn(c);
    }
  }

  clear() {
    this.cellDeps.clear();
    this.ranges.clear();
    this.trees.clear();
  }
}
