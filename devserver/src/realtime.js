// The socket.io side of the server.

export function attachRealtime(io, ctx) {
  io.on('connection', (socket) => {
    socket.on('disconnect', () => {});
  });
  return ctx;
}
