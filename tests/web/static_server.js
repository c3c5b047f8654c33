// A static file server on 127.0.0.1 for the page's tests and benchmark: the page's folder at /
// and picture folders under prefixes of their own, on a port the system picks, so that runs in
// parallel do not meet. Only files inside the folders are served.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

// roots: {'/': folder, '/samples/': folder, ...}. Resolves to {origin, requests, close()}, where
// requests lists the paths asked for.
function serve(roots) {
  const prefixes = Object.keys(roots).sort((a, b) => b.length - a.length);
  const requests = [];
  const server = http.createServer((request, response) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch (e) {
      pathname = null;
    }
    requests.push(pathname);
    const prefix = pathname === null ? undefined : prefixes.find((p) => pathname.startsWith(p));
    const root = prefix === undefined ? null : path.resolve(roots[prefix]);
    const file = root === null ? null : path.resolve(root, '.' + pathname.slice(prefix.length - 1));
    if (file === null || (file !== root && !file.startsWith(root + path.sep))) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file.endsWith(path.sep) || file === root ? path.join(file, 'index.html') : file, (error, data) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const type = TYPES[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': data.length, 'Cache-Control': 'no-store' });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

module.exports = { serve };
