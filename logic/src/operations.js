// The tables of operations the host may call by name: on JSON arguments, and on bytes.
import { operations as book } from './sheet/ops-book.js';
import { operations as values, byteOperations as valuesBytes } from './sheet/ops-values.js';
import { operations as xlsx, byteOperations as xlsxBytes } from './sheet/ops-xlsx.js';
import { operations as show } from './show/ops-show.js';
import { operations as writer } from './writer/ops-writer.js';

export const operations = {
  // Answers its own argument list; lets the host check the bridge end to end.
  ping: (...args) => args,
  ...book,
  ...values,
  ...xlsx,
  ...show,
  ...writer,
};

export const byteOperations = {
  ...valuesBytes,
  ...xlsxBytes,
};
