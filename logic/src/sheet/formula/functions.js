// The function catalogue: every formula function the engine knows, by upper-case name.
import { catalogue } from './lib.js';
import './fn-math.js';
import './fn-text.js';
import './fn-lookup.js';
import './fn-library.js';

export const functions = catalogue;

// [name, signature, description] of every function, in name order.
export function functionList() {
  return [...catalogue.values()]
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .map((f) => [f.name, f.sig, f.desc]);
}
