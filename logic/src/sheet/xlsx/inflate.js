// Raw DEFLATE decoding (RFC 1951) into a window that a reader drains as it fills.
//
// The compressed bytes are all at hand; only the output is streamed. Output goes into one
// buffer: whenever it is nearly full, the reader is handed the bytes it has not taken yet and
// answers how far it got; what it left, and the 32 KB that back-references may reach, move to
// the front. A part is thus never held whole unless the reader asks for that. Written for
// JavaScriptCore's JIT: typed arrays, integer locals and one hot loop.
import { XlsxError, NOT_XLSX } from './errors.js';

const WINDOW = 32768;
// The longest a single back-reference writes, kept free at the end of the buffer.
const MAX_MATCH = 258;
// Codes up to this many bits decode with one table look-up; longer ones (rare) bit by bit.
const FAST = 10;

const LEN_BASE = new Uint16Array([3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258]);
const LEN_EXTRA = new Uint8Array([0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0]);
const DIST_BASE = new Uint16Array([1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]);
const DIST_EXTRA = new Uint8Array([0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13]);
const ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

function fail() {
  throw new XlsxError(NOT_XLSX);
}

// A canonical Huffman code: `fast` maps the next FAST bits to (symbol << 4 | length), 0 for a
// longer code; `counts` and `symbols` decode those.
class Code {
  constructor(size) {
    this.fast = new Int32Array(1 << FAST);
    this.counts = new Uint16Array(16);
    this.symbols = new Uint16Array(size);
  }

  // Builds the code from the lengths[0, n); false when the lengths over-subscribe the code.
  build(lengths, n) {
    const counts = this.counts;
    const fast = this.fast;
    counts.fill(0);
    fast.fill(0);
    for (let s = 0; s < n; s++) counts[lengths[s]]++;
    counts[0] = 0;
    let left = 1;
    for (let len = 1; len < 16; len++) {
      left = (left << 1) - counts[len];
      if (left < 0) return false;
    }
    const offsets = new Uint16Array(16);
    for (let len = 1; len < 15; len++) offsets[len + 1] = offsets[len] + counts[len];
    const next = new Uint16Array(16);
    for (let len = 2; len < 16; len++) next[len] = (next[len - 1] + counts[len - 1]) << 1;
    for (let s = 0; s < n; s++) {
      const len = lengths[s];
      if (len === 0) continue;
      this.symbols[offsets[len]++] = s;
      if (len > FAST) continue;
      // The bit stream holds codes first bit lowest: index the table by the reversed code.
      let c = next[len]++;
      let rev = 0;
      for (let i = 0; i < len; i++) {
        rev = (rev << 1) | (c & 1);
        c >>= 1;
      }
      for (let i = rev; i < 1 << FAST; i += 1 << len) fast[i] = (s << 4) | len;
    }
    return true;
  }
}

function fixedCodes() {
  const lengths = new Uint8Array(288);
  lengths.fill(8, 0, 144);
  lengths.fill(9, 144, 256);
  lengths.fill(7, 256, 280);
  lengths.fill(8, 280, 288);
  const lit = new Code(288);
  lit.build(lengths, 288);
  const dist = new Code(30);
  dist.build(new Uint8Array(30).fill(5), 30);
  return { lit, dist };
}

let FIXED = null;

// Inflates data (raw DEFLATE) into a growing window. drain(bytes, start, end, final) takes the
// output bytes[start, end) that it has not taken yet and answers the position up to which it
// took them; on the final call it must take all. `capacity` is the buffer's first size;
// produced(count) is told of each run of new output before the reader sees it.
export function inflate(data, capacity, produced, drain) {
  const z = new Inflater(data, Math.max(capacity, 2 * WINDOW + MAX_MATCH + 1), produced, drain);
  z.run();
}

class Inflater {
  constructor(data, capacity, produced, drain) {
    this.data = data;
    this.out = new Uint8Array(capacity);
    this.o = 0; // output position in `out`
    this.start = 0; // first output byte the reader has not taken
    this.counted = 0; // output bytes already passed to `produced`
    this.total = 0; // output bytes before `out[0]`
    this.produced = produced;
    this.drain = drain;
    this.ip = 0;
    this.bits = 0;
    this.count = 0;
    this.lit = new Code(288);
    this.dist = new Code(30);
    this.lengths = new Uint8Array(288 + 32);
    this.clen = new Code(19);
  }

  run() {
    let last = 0;
    while (!last) {
      this.need(3);
      last = this.bits & 1;
      const type = (this.bits >>> 1) & 3;
      this.bits >>>= 3;
      this.count -= 3;
      if (type === 0) this.stored();
      else if (type === 1) {
        FIXED ??= fixedCodes();
        this.codes(FIXED.lit, FIXED.dist);
      } else if (type === 2) {
        this.dynamic();
        this.codes(this.lit, this.dist);
      } else fail();
    }
    this.report();
    this.drain(this.out, this.start, this.o, true);
  }

  // Ensures `count` >= n (n <= 25); past the end of the data, reading stops with a failure.
  need(n) {
    while (this.count < n) {
      if (this.ip >= this.data.length) fail();
      this.bits |= this.data[this.ip++] << this.count;
      this.count += 8;
    }
  }

  take(n) {
    this.need(n);
    const v = this.bits & ((1 << n) - 1);
    this.bits >>>= n;
    this.count -= n;
    return v;
  }

  report() {
    if (this.o > this.counted) {
      this.produced(this.o - this.counted);
      this.counted = this.o;
    }
  }

  // Hands the reader what it has not taken, then frees room: keeps what it left and the last
  // WINDOW bytes, grows the buffer when that leaves too little space.
  flush() {
    this.report();
    const o = this.o;
    const start = this.drain(this.out, this.start, o, false);
    const keep = Math.max(0, Math.min(start, o - WINDOW));
    const kept = o - keep;
    let out = this.out;
    if (out.length - kept < out.length >> 2) {
      const grown = new Uint8Array(out.length * 2);
      grown.set(out.subarray(keep, o));
      out = this.out = grown;
    } else if (keep > 0) {
      out.copyWithin(0, keep, o);
    }
    this.o = kept;
    this.counted = kept;
    this.start = start - keep;
    this.total += keep;
  }

  stored() {
    // The rest of the current byte is padding; whole bytes already read go back.
    this.bits = 0;
    this.ip -= this.count >> 3;
    this.count = 0;
    const d = this.data;
    if (this.ip + 4 > d.length) fail();
    const len = d[this.ip] | (d[this.ip + 1] << 8);
    const nlen = d[this.ip + 2] | (d[this.ip + 3] << 8);
    if (len !== (~nlen & 0xffff)) fail();
    this.ip += 4;
    if (this.ip + len > d.length) fail();
    let left = len;
    while (left > 0) {
      if (this.o >= this.out.length - MAX_MATCH) this.flush();
      const n = Math.min(left, this.out.length - MAX_MATCH - this.o);
      this.out.set(d.subarray(this.ip, this.ip + n), this.o);
      this.o += n;
      this.ip += n;
      left -= n;
    }
  }

  dynamic() {
    const nlit = this.take(5) + 257;
    const ndist = this.take(5) + 1;
    const nclen = this.take(4) + 4;
    if (nlit > 286 || ndist > 30) fail();
    const lengths = this.lengths;
    lengths.fill(0, 0, 19);
    for (let i = 0; i < nclen; i++) lengths[ORDER[i]] = this.take(3);
    if (!this.clen.build(lengths, 19)) fail();
    const total = nlit + ndist;
    lengths.fill(0);
    for (let i = 0; i < total; ) {
      const sym = this.symbol(this.clen);
      if (sym < 16) {
        lengths[i++] = sym;
        continue;
      }
      let repeat;
      let value = 0;
      if (sym === 16) {
        if (i === 0) fail();
        value = lengths[i - 1];
        repeat = 3 + this.take(2);
      } else if (sym === 17) repeat = 3 + this.take(3);
      else repeat = 11 + this.take(7);
      if (i + repeat > total) fail();
      while (repeat--) lengths[i++] = value;
    }
    if (lengths[256] === 0) fail();
    if (!this.lit.build(lengths, nlit)) fail();
    if (!this.dist.build(lengths.subarray(nlit, total), ndist)) fail();
  }

  // The next symbol of a code (used outside the hot loop).
  symbol(code) {
    while (this.count < 15 && this.ip < this.data.length) {
      this.bits |= this.data[this.ip++] << this.count;
      this.count += 8;
    }
    const e = code.fast[this.bits & ((1 << FAST) - 1)];
    if (e !== 0 && (e & 15) <= this.count) {
      this.bits >>>= e & 15;
      this.count -= e & 15;
      return e >>> 4;
    }
    return this.slow(code);
  }

  // A code longer than the table: walks the canonical code bit by bit.
  slow(code) {
    const counts = code.counts;
    let c = 0;
    let first = 0;
    let index = 0;
    for (let len = 1; len < 16; len++) {
      if (len > this.count) fail();
      c |= (this.bits >>> (len - 1)) & 1;
      const n = counts[len];
      if (c - n < first) {
        this.bits >>>= len;
        this.count -= len;
        return code.symbols[index + (c - first)];
      }
      index += n;
      first = (first + n) << 1;
      c <<= 1;
    }
    return fail();
  }

  // Decodes one block's symbols until its end code, making room in the buffer whenever it is
  // nearly full.
  codes(lit, dist) {
    while (!this.decode(lit, dist)) this.flush();
  }

  // Decodes symbols until the block's end code (answers true) or until the buffer is nearly full
  // (answers false). The decoding state is kept in locals meanwhile.
  decode(lit, dist) {
    const d = this.data;
    const n = d.length;
    const lfast = lit.fast;
    const dfast = dist.fast;
    const mask = (1 << FAST) - 1;
    const out = this.out;
    const limit = out.length - MAX_MATCH;
    let o = this.o;
    let bits = this.bits;
    let count = this.count;
    let ip = this.ip;
    while (o < limit) {
      // Up to 32 bits in hand: past the data's end, zero bits stand in and are checked below.
      while (count <= 24) {
        bits |= (ip < n ? d[ip] : 0) << count;
        ip++;
        count += 8;
      }
      if (ip > n + 4) fail();
      let e = lfast[bits & mask];
      let sym;
      if (e !== 0) {
        sym = e >>> 4;
        bits >>>= e & 15;
        count -= e & 15;
      } else {
        this.bits = bits;
        this.count = count;
        sym = this.slow(lit);
        bits = this.bits;
        count = this.count;
      }
      if (sym < 256) {
        out[o++] = sym;
        continue;
      }
      if (sym === 256) return this.endBlock(o, bits, count, ip);
      sym -= 257;
      if (sym >= 29) fail();
      let len = LEN_BASE[sym];
      const le = LEN_EXTRA[sym];
      if (le) {
        len += bits & ((1 << le) - 1);
        bits >>>= le;
        count -= le;
      }
      while (count <= 24) {
        bits |= (ip < n ? d[ip] : 0) << count;
        ip++;
        count += 8;
      }
      e = dfast[bits & mask];
      if (e !== 0) {
        sym = e >>> 4;
        bits >>>= e & 15;
        count -= e & 15;
      } else {
        this.bits = bits;
        this.count = count;
        sym = this.slow(dist);
        bits = this.bits;
        count = this.count;
      }
      if (sym >= 30) fail();
      let dd = DIST_BASE[sym];
      const de = DIST_EXTRA[sym];
      if (de) {
        while (count <= 24) {
          bits |= (ip < n ? d[ip] : 0) << count;
          ip++;
          count += 8;
        }
        dd += bits & ((1 << de) - 1);
        bits >>>= de;
        count -= de;
      }
      if (dd > o + this.total) fail();
      let from = o - dd;
      const end = o + len;
      while (o < end) out[o++] = out[from++];
    }
    this.keep(o, bits, count, ip);
    return false;
  }

  // The block's end: zero bytes fetched past the data's end must all still be in hand, unread;
  // they go back. Answers true.
  endBlock(o, bits, count, ip) {
    while (ip > this.data.length) {
      if (count < 8) fail();
      ip--;
      count -= 8;
    }
    this.keep(o, bits, count, ip);
    return true;
  }

  // Takes back the decoding state held in locals.
  keep(o, bits, count, ip) {
    this.o = o;
    this.bits = bits;
    this.count = count;
    this.ip = ip;
  }
}
