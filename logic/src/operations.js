// The table of operations the host may call by name.
export const operations = {
  // Answers its own argument list; lets the host check the bridge end to end.
  ping: (...args) => args,
};
