// Entry point of the logic script: one global, IVRALogic, with call(name, argsJSON) -> JSON text
// and binary(name, bytes) -> a list of typed arrays and texts, for data too large for JSON.
import { operations, byteOperations } from './operations.js';

export function call(name, argsJSON) {
  const op = Object.hasOwn(operations, name) ? operations[name] : undefined;
  if (!op) throw new Error(`unknown operation ${name}`);
  const args = argsJSON === undefined || argsJSON === '' ? [] : JSON.parse(argsJSON);
  if (!Array.isArray(args)) throw new Error('arguments must be a list');
  const result = op(...args);
  return JSON.stringify(result === undefined ? null : result);
}

export function binary(name, bytes) {
  const op = Object.hasOwn(byteOperations, name) ? byteOperations[name] : undefined;
  if (!op) throw new Error(`unknown operation ${name}`);
  return op(bytes);
}

globalThis.IVRALogic = { call, binary };
