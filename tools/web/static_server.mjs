// The built site served as a static host serves it: the types the page needs, the precompressed
// copy beside a file (FILE.br, FILE.gz) when the browser accepts its encoding, and no long
// caching of the page and its worker. `make web-serve` runs it; the browser tests import it.
//
// usage: node static_server.mjs SITE_DIR [PORT]     (listens on 127.0.0.1)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
// Asked for again on every start: they name the version of everything else.
const NOT_CACHED = new Set(['index.html', 'sw.js']);
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The encodings an Accept-Encoding header allows (a q of 0 refuses one).
export function acceptedEncodings(header) {
  const accepted = new Set();
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  return accepted;
}

// What answers `urlPath`: the file, its type, and the copy to send with its encoding.
export function resolve(site, urlPath, acceptEncoding) {
  let relative;
  try {
    relative = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (relative.endsWith('/')) relative += 'index.html';
  const file = path.join(site, path.normalize(relative));
  if (!file.startsWith(site + path.sep)) return null;
  const stat = fs.statSync(file, { throwIfNoEntry: false });
  if (!stat || !stat.isFile()) return null;
  const accepted = acceptedEncodings(acceptEncoding);
  const type = TYPES[path.extname(file)] || 'application/octet-stream';
  for (const [encoding, suffix] of ENCODINGS) {
    // A copy older than its file is left from an earlier build. (The compressors give the copy
    // the file's time, brotli to the second only.)
    const copy = fs.statSync(file + suffix, { throwIfNoEntry: false });
    if (accepted.has(encoding) && copy && Math.floor(copy.mtimeMs / 1000) >= Math.floor(stat.mtimeMs / 1000)) {
      return { file, type, body: file + suffix, encoding };
    }
  }
  return { file, type, body: file, encoding: null };
}

// Serves `site`; `extra` maps URL paths to other files (the tests' input recording), `headers`
// are sent with every file (the memory measurement's cross-origin isolation).
export function serveSite(site, { port = 0, extra = {}, headers: always = {} } = {}) {
  const root = path.resolve(site);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let url;
    try {
      url = new URL('http://127.0.0.1' + (req.url.startsWith('/') ? req.url : '/' + req.url));
    } catch {
      res.writeHead(400).end();
      return;
    }
    const found = extra[url.pathname]
      ? { file: extra[url.pathname], type: 'text/plain; charset=utf-8', body: extra[url.pathname], encoding: null }
      : resolve(root, url.pathname, req.headers['accept-encoding']);
    if (!found) {
      res.writeHead(404).end();
      return;
    }
    fs.stat(found.body, (error, stat) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      const headers = { ...always, 'Content-Type': found.type, 'Content-Length': stat.size, Vary: 'Accept-Encoding' };
      if (found.encoding) headers['Content-Encoding'] = found.encoding;
      if (NOT_CACHED.has(path.basename(found.file))) headers['Cache-Control'] = 'no-cache';
      res.writeHead(200, headers);
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(found.body).pipe(res);
    });
  });
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [site, port = '8765'] = process.argv.slice(2);
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.error('usage: node static_server.mjs SITE_DIR [PORT]  (SITE_DIR holds the built index.html)');
    process.exit(2);
  }
  const server = await serveSite(site, { port: Number(port) });
  console.log(`web: serving ${path.resolve(site)} at http://127.0.0.1:${server.address().port}/`);
}
