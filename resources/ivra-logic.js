(() => {
  // src/operations.js
  var operations = {
    // Answers its own argument list; lets the host check the bridge end to end.
    ping: (...args) => args
  };

  // src/index.js
  function call(name, argsJSON) {
    const op = operations[name];
    if (!op) throw new Error(`unknown operation ${name}`);
    const args = argsJSON === void 0 || argsJSON === "" ? [] : JSON.parse(argsJSON);
    if (!Array.isArray(args)) throw new Error("arguments must be a list");
    const result = op(...args);
    return JSON.stringify(result === void 0 ? null : result);
  }
  globalThis.IVRALogic = { call };
})();
