// The page tests' harness: a static server for the built folder that counts what it sends (and can refuse
// every request, as a server that is gone), Debian's Chromium driven through playwright-core on a fresh
// profile, and screenshot colours through pngjs.
import { createServer } from 'node:http';
import { spawn } from 'node:child_process';
import { readFileSync, existsSync, statSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { join, extname, normalize } from 'node:path';
import { tmpdir } from 'node:os';
import { chromium } from 'playwright-core';
import pngjs from 'pngjs';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.script': 'text/plain', '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.json': 'application/json',
};
const listFiles = (dir, prefix = '') => readdirSync(join(dir, prefix), { withFileTypes: true }).flatMap((d) =>
  d.isDirectory() ? listFiles(dir, join(prefix, d.name)) : [join(prefix, d.name)]);

// Serves site at /, testsDir at /tests/ and an assets folder at /bench-assets/ (with its files.json). Sends a
// file's .br or .gz copy when the browser accepts it, as a static host would. Every request is logged in
// `requests` (path, bytes sent, encoding); with `refusing` set, each connection is dropped unanswered and its
// path kept in `refused`. `routes` maps a path to a body of its own ({ type, body }), served in place of any file.
export async function startServer({ site, testsDir, benchAssets }) {
  const server = {
    site, requests: [], refused: [], refusing: false, failPaths: new Set(), routes: new Map(),
    sent(filter = () => true) { return this.requests.filter(filter).reduce((a, r) => a + r.bytes, 0); },
  };
  const http = createServer((req, res) => {
    if (server.refusing) {
      server.refused.push(new URL(req.url, 'http://x').pathname);
      req.socket.destroy();
      return;
    }
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (server.routes.has(path)) {
      const { type, body } = server.routes.get(path);
      server.requests.push({ path, bytes: body.length, encoding: 'identity' });
      res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' }).end(body);
      return;
    }
    if (path === '/bench-assets/files.json') {
      const body = JSON.stringify(listFiles(benchAssets));
      server.requests.push({ path, bytes: body.length, encoding: 'identity' });
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(body);
      return;
    }
    const file = path.startsWith('/tests/') ? join(testsDir, path.slice(7))
      : path.startsWith('/bench-assets/') ? join(benchAssets, path.slice(14))
      : join(server.site, path === '/' ? 'index.html' : path);
    if (path.includes('..') || server.failPaths.has(path) || !existsSync(file) || !statSync(file).isFile()) {
      server.requests.push({ path, bytes: 0, status: 404 });
      res.writeHead(404).end();
      return;
    }
    const accept = req.headers['accept-encoding'] || '';
    const [encoding, body] = /\bbr\b/.test(accept) && existsSync(file + '.br') ? ['br', readFileSync(file + '.br')]
      : /\bgzip\b/.test(accept) && existsSync(file + '.gz') ? ['gzip', readFileSync(file + '.gz')]
      : ['identity', readFileSync(file)];
    server.requests.push({ path, bytes: body.length, raw: statSync(file).size, encoding });
    const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (encoding !== 'identity') headers['Content-Encoding'] = encoding;
    res.writeHead(200, headers).end(body);
  });
  await new Promise((r) => http.listen(0, '127.0.0.1', r));
  server.base = `http://127.0.0.1:${http.address().port}/`;
  server.close = () => new Promise((r) => { http.closeAllConnections(); http.close(r); });
  return server;
}

// The browsers started here end with the tests, however the tests end.
const running = new Set();
process.on('exit', () => { for (const p of running) p.kill('SIGKILL'); });
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));

// Debian's Chromium, started here on a fresh profile (service workers and installability need one that is
// not incognito) and driven through playwright-core over its DevTools address. It is started by hand rather
// than by playwright's launch, whose own switches let a page's sound start without a gesture. Without
// autoplay the page's sound waits for a person's gesture, as on a phone. A phone's screen (its size, pixel
// ratio and touch) is emulated through the protocol.
export async function launch({ width = 540, height = 960, deviceScaleFactor = 1, mobile = false, autoplay = true, extraArgs = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'soundboard-chromium-'));
  const args = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--hide-scrollbars',
                '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--mute-audio',
                `--user-data-dir=${profile}`, '--remote-debugging-port=0', `--window-size=${width},${height}`];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  args.push(...extraArgs);
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const proc = spawn(process.env.CHROMIUM || '/usr/bin/chromium', [...args, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
  running.add(proc);
  const wsUrl = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium gave no DevTools address in time:\n' + text)), 20000);
    proc.stderr.on('data', (chunk) => {
      text += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    proc.on('exit', (code) => reject(new Error(`chromium ended (${code}) before it listened:\n${text}`)));
  });
  const browser = await chromium.connectOverCDP(wsUrl);
  const context = browser.contexts()[0];
  const console_ = [];
  let page = null, cdp = null;
  // A tab of its own for each start: a person's next start of an installed app is a new launch.
  async function openTab() {
    const previous = page;
    page = await context.newPage();
    if (previous) await previous.close();
    page.on('console', (m) => console_.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => console_.push({ type: 'exception', text: e.stack || String(e) }));
    cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile });
    if (mobile) await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    tab.page = page;
    tab.cdp = cdp;
  }
  const tab = {
    context, console: console_,
    pid: proc.pid,  // the browser's main process, the root of its process tree
    async goto(url) {
      console_.length = 0;
      await page.goto(url, { waitUntil: 'commit' });
    },
    // Closes the tab and opens the page in a new one.
    async restart(url) {
      await openTab();
      await tab.goto(url);
    },
    // A touch at (x, y) CSS pixels: its start and, after ms, its end there.
    async touch(x, y, ms = 50) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      await new Promise((r) => setTimeout(r, ms));
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    },
    // Through the protocol rather than page.evaluate, which runs as a user gesture and so would unlock the
    // page's sound as no person did.
    async evaluate(expression) {
      const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
      if (r.exceptionDetails) throw new Error(`page script failed: ${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
      return r.result.value;
    },
    // Polls a page expression until it is truthy; returns its value.
    async waitFor(expression, timeoutMs, what) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        const v = await this.evaluate(expression).catch(() => undefined);
        if (v) return v;
        if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
        await new Promise((r) => setTimeout(r, 40));
      }
    },
    // The page's pixels as the emulated screen shows them (its device pixels), through the protocol: playwright's
    // own screenshot of a page it did not size puts the screen's emulation back to one pixel per point.
    async screenshot() {
      const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
      return Buffer.from(data, 'base64');
    },
    async close() {
      const exited = new Promise((r) => { if (proc.exitCode !== null) r(); else proc.on('exit', r); });
      await browser.newBrowserCDPSession().then((s) => s.send('Browser.close')).catch(() => {});
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
      if (proc.exitCode === null) {
        proc.kill('SIGKILL');
        await exited;
      }
      running.delete(proc);
      try {
        rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch (e) {
        console.log(`(the profile ${profile} stays: ${e.message})`);
      }
    },
  };
  const initial = context.pages();
  await openTab();
  for (const p of initial) await p.close();
  return tab;
}

export function decodePng(buffer) {
  const png = pngjs.PNG.sync.read(buffer);
  return { width: png.width, height: png.height, pixels: png.data };
}

// The most frequent colour of the image as [r, g, b] and its share of the pixels.
export function mainColour({ width, height, pixels }) {
  const counts = new Map();
  for (let i = 0; i < width * height; ++i) {
    const key = (pixels[i * 4] << 16) | (pixels[i * 4 + 1] << 8) | pixels[i * 4 + 2];
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  let best = 0, bestCount = -1;
  for (const [k, n] of counts) if (n > bestCount) { best = k; bestCount = n; }
  return { rgb: [best >> 16, (best >> 8) & 255, best & 255], share: bestCount / (width * height) };
}

// The pixels along each edge of the image (one pixel deep) that are not within tol of rgb, per edge.
export function edgeMisses({ width, height, pixels }, rgb, tol = 3) {
  const off = (x, y) => {
    const i = (y * width + x) * 4;
    return Math.abs(pixels[i] - rgb[0]) > tol || Math.abs(pixels[i + 1] - rgb[1]) > tol || Math.abs(pixels[i + 2] - rgb[2]) > tol;
  };
  const out = { top: 0, bottom: 0, left: 0, right: 0 };
  for (let x = 0; x < width; ++x) { out.top += off(x, 0); out.bottom += off(x, height - 1); }
  for (let y = 0; y < height; ++y) { out.left += off(0, y); out.right += off(width - 1, y); }
  return out;
}

// Rows (or columns) at the image's edges that are wholly black: a letterbox band's depth, per edge.
export function blackBands({ width, height, pixels }) {
  const black = (x, y) => { const i = (y * width + x) * 4; return pixels[i] < 8 && pixels[i + 1] < 8 && pixels[i + 2] < 8; };
  const rowBlack = (y) => { for (let x = 0; x < width; ++x) if (!black(x, y)) return false; return true; };
  const colBlack = (x) => { for (let y = 0; y < height; ++y) if (!black(x, y)) return false; return true; };
  const depth = (n, f) => { let d = 0; while (d < n && f(d)) ++d; return d; };
  return { top: depth(height, rowBlack), bottom: depth(height, (d) => rowBlack(height - 1 - d)),
           left: depth(width, colBlack), right: depth(width, (d) => colBlack(width - 1 - d)) };
}
