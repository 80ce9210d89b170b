// What the browser test (tests/web) and the idle benchmark (bench/web) share:
// a server for the built page on 127.0.0.1, and Debian's Chromium started for
// puppeteer-core, which is pinned beside this file (package.json,
// package-lock.json; `npm ci` here installs it).
//
// OSTREL_CHROMIUM names the browser; else chromium on the PATH, else
// /usr/bin/chromium.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export function findChromium() {
  if (process.env.OSTREL_CHROMIUM) return process.env.OSTREL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

// Serves the files of `dir` (no subfolders) until closed; resolves to the server.
export function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const name = path.basename(new URL(req.url, 'http://localhost').pathname);
      const file = path.join(dir, name);
      if (!name || !fs.existsSync(file)) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      res.end(fs.readFileSync(file));
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// Headless Chromium with a fresh profile in `profile`, over puppeteer's pipe.
// Only these flags: nothing of puppeteer's own defaults.
export function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                '--window-size=1400,1000', '--hide-scrollbars'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root has no sandbox
  return puppeteer.launch({
    executablePath: findChromium(), ignoreDefaultArgs: true, args, pipe: true, headless: false,
    defaultViewport: { width: 1400, height: 1000, deviceScaleFactor: 1 },
  });
}
