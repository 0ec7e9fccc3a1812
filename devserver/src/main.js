// Command line: node src/main.js <port> [--test-hooks] [--access-ttl=<seconds>]
// [--refresh-grace=<seconds>] [--ping-interval=<ms>] [--ping-timeout=<ms>] [--release=<version>]
// [--document-upload-limit=<bytes>] [--exit-with-stdin]. Port 0
// takes any free port. --exit-with-stdin stops the server when its standard input ends, so that a
// launcher holding a pipe to it takes the server along however the launcher ends.
import { createServer } from './app.js';

const args = process.argv.slice(2);
const port = Number.parseInt(args.find((a) => /^\d+$/.test(a)) ?? '8080', 10);
const ttlArg = args.find((a) => a.startsWith('--access-ttl='));
const accessTtl = ttlArg ? Number(ttlArg.slice('--access-ttl='.length)) : undefined;
if (accessTtl !== undefined && !(accessTtl > 0)) {
  console.error('--access-ttl takes a number of seconds above 0');
  process.exit(2);
}
const graceArg = args.find((a) => a.startsWith('--refresh-grace='));
const refreshGrace = graceArg ? Number(graceArg.slice('--refresh-grace='.length)) : undefined;
if (refreshGrace !== undefined && !(refreshGrace >= 0)) {
  console.error('--refresh-grace takes a number of seconds, 0 or above');
  process.exit(2);
}
const option = (name) => {
  const value = args.find((a) => a.startsWith(`--${name}=`))?.split('=')[1];
  return value === undefined ? undefined : Number.parseInt(value, 10);
};
const server = createServer({
  testHooks: args.includes('--test-hooks'),
  accessTtl,
  refreshGrace,
  pingInterval: option('ping-interval'),
  pingTimeout: option('ping-timeout'),
  releaseVersion: args.find((a) => a.startsWith('--release='))?.slice('--release='.length),
  documentUploadLimit: option('document-upload-limit'),
});

const actual = await server.listen(port);
// Launchers read this exact line to learn the port.
console.log(`ivra-devserver listening on ${actual}`);

let closing = false;
const shutdown = async () => {
  if (closing) return;
  closing = true;
  await server.close();
  process.exit(0);
};
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, shutdown);
if (args.includes('--exit-with-stdin')) {
  process.stdin.on('end', shutdown);
  process.stdin.on('close', shutdown);
  process.stdin.on('error', shutdown);
  process.stdin.resume();
}
