// Entry point of the logic script: one global, IVRALogic, with call(name, argsJSON) -> JSON text.
import { operations } from './operations.js';

export function call(name, argsJSON) {
  const op = Object.hasOwn(operations, name) ? operations[name] : undefined;
  if (!op) throw new Error(`unknown operation ${name}`);
  const args = argsJSON === undefined || argsJSON === '' ? [] : JSON.parse(argsJSON);
  if (!Array.isArray(args)) throw new Error('arguments must be a list');
  const result = op(...args);
  return JSON.stringify(result === undefined ? null : result);
}

globalThis.IVRALogic = { call };
