// Reply helpers: every success is {"data", "meta"}, every failure {"error": {"code", "message", "details"}}.

export function ok(res, data, meta = null, status = 200) {
  res.status(status).json({ data, meta });
}

export function fail(res, status, code, message, details = []) {
  res.status(status).json({ error: { code, message, details } });
}

// Wraps an async route so a thrown error becomes a 500 reply instead of a hung request.
export function route(handler) {
  return (req, res, next) => {
    Promise.resolve(handler(req, res, next)).catch(next);
  };
}
