// Replies that hand out stored uploads: always as a download under a clean name, never sniffed,
// and under the uploader's type only when no browser runs or renders that type as a page.
// Anything else (HTML, SVG, scripts, XML, unknown types) goes out as plain bytes.

const HARMLESS_TYPES = new Set([
  'application/octet-stream', 'application/pdf', 'application/json', 'application/zip', 'application/gzip',
  'application/msword', 'application/vnd.ms-excel', 'application/vnd.ms-powerpoint',
  'text/plain', 'text/csv', 'text/markdown',
  'image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/bmp', 'image/tiff', 'image/heic', 'image/avif',
  'audio/mpeg', 'audio/mp4', 'audio/ogg', 'audio/wav', 'audio/webm', 'audio/aac', 'audio/flac',
  'video/mp4', 'video/webm', 'video/ogg', 'video/quicktime',
]);
// Office documents of both families, each a zip of XML that a browser only downloads.
const HARMLESS_FAMILIES = ['application/vnd.openxmlformats-officedocument.', 'application/vnd.oasis.opendocument.'];

// The stored type (with its parameters) when it is harmless, else application/octet-stream.
export function servedType(stored) {
  const essence = String(stored ?? '').split(';')[0].trim().toLowerCase();
  const harmless = HARMLESS_TYPES.has(essence)
    || HARMLESS_FAMILIES.some((family) => essence.startsWith(family) && /^[\w.+-]+\/[\w.+-]+$/.test(essence));
  return harmless ? String(stored).trim() : 'application/octet-stream';
}

// A name from someone else as a file name: no control characters, no "/" or "\", and "", "." and
// ".." become "file".
export function safeFileName(name) {
  const clean = String(name ?? '').replace(/[\u0000-\u001f\u007f]/g, '').replace(/[/\\]/g, '_').trim();
  return clean === '' || clean === '.' || clean === '..' ? 'file' : clean;
}

// "attachment" with the safe name as plain ASCII (anything else becomes "_") and in full as UTF-8.
export function contentDisposition(name) {
  const safe = safeFileName(name);
  const plain = safe.replace(/[^\x20-\x7e]|["\\%]/g, '_');
  const encoded = encodeURIComponent(safe).replace(/['()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  return `attachment; filename="${plain}"; filename*=UTF-8''${encoded}`;
}

// Sends a stored file's bytes as they are (no copy, no checksum) under the headers above.
export function sendStoredFile(res, { name, contentType, bytes }, cacheControl = 'private, no-store') {
  res.setHeader('cache-control', cacheControl);
  res.setHeader('x-content-type-options', 'nosniff');
  res.setHeader('content-type', servedType(contentType));
  res.setHeader('content-length', String(bytes.length));
  res.setHeader('content-disposition', contentDisposition(name));
  res.end(bytes);
}
