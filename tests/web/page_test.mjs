// The page in headless Chromium: node page_test.mjs SITE_DIR TESTS_DIR
// Serves the built folder on 127.0.0.1, opens the page on fresh profiles and checks: the installable app
// (manifest, icons, service worker), the splash and its failures, the first visit's transfer, offline starts
// and updates, a scripted run's trace and the browser's OpenAL, storage across reloads, WebGL loss, touches
// on a phone, the sound's unlocking, the compressed serving of web/serve.py, the recording, and the refusal of
// what the address names against the path rule, in one sentence on the page.
// Prints one line per check and "N passed, N failed" at the end; exits non-zero on any failure.
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, cpSync, mkdtempSync, rmSync, appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { request } from 'node:http';
import { startServer, launch, decodePng, mainColour, blackBands, edgeMisses } from './harness.mjs';

const [site, testsDir] = process.argv.slice(2);
const root = join(testsDir, '..', '..');
const outDir = process.env.SOUNDBOARD_WEB_OUT || join(site, '..', 'web-test');
mkdirSync(outDir, { recursive: true });
const WIDTH = 540, HEIGHT = 960;
const RED = [236, 48, 48], WHITE = [255, 255, 255];
const HELIUM_PITCH = 2.5;
const LOADED = ['/soundboard.js', '/soundboard.wasm', '/soundboard.data'];
const SITE_FILES = ['/index.html', ...LOADED, '/manifest.webmanifest'];  // what an offline start needs

const server = await startServer({ site, testsDir, benchAssets: join(testsDir, '..', 'scenes') });
const base = server.base;

// A 16-bit mono WAV: lead seconds of silence, tone seconds of a sine of hz at amplitude amp, trail seconds of silence.
function toneWav(rate, lead, tone, trail, hz, amp) {
  const n = Math.round((lead + tone + trail) * rate), data = Buffer.alloc(44 + 2 * n);
  data.write('RIFF', 0); data.writeUInt32LE(36 + 2 * n, 4); data.write('WAVEfmt ', 8); data.writeUInt32LE(16, 16);
  data.writeUInt16LE(1, 20); data.writeUInt16LE(1, 22); data.writeUInt32LE(rate, 24); data.writeUInt32LE(2 * rate, 28);
  data.writeUInt16LE(2, 32); data.writeUInt16LE(16, 34); data.write('data', 36); data.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; ++i) {
    const t = i / rate, on = t >= lead && t < lead + tone;
    data.writeInt16LE(on ? Math.round(32767 * amp * Math.sin(2 * Math.PI * hz * (t - lead))) : 0, 44 + 2 * i);
  }
  return data;
}

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}
const near = (a, b, tol = 2) => a.every((v, i) => Math.abs(v - b[i]) <= tol);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Page expressions: a trace event of a kind, and the end of the opening In transition.
const traceHas = (event, extra = 'true') =>
  `window.soundboardTrace && window.soundboardTrace.some((l) => { const e = JSON.parse(l); return e.event === ${JSON.stringify(event)} && (${extra}); })`;
const OPENED = traceHas('transition', 'e.phase === "end" && e.type === "In"');
const FIRST_FRAME = 'window.Module && Module.soundboardFirstFrame';
const traceOf = (b) => b.evaluate('window.soundboardTrace').then((lines) => lines.map((l) => JSON.parse(l)));
const versionOf = (dir) => /const VERSION = '([0-9a-f]+)'/.exec(readFileSync(join(dir, 'sw.js'), 'utf8'))[1];
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';

// Where a view position (the portrait view's pixels, as the trace gives them) lies in CSS pixels on a page of
// the reference's 9:16 shape, where the view is the reference; other shapes read the controls' places from
// the page.
function viewToCss([x, y], css) {
  const s = Math.min(css[0] / WIDTH, css[1] / HEIGHT);
  return [(css[0] - WIDTH * s) / 2 + x * s, (css[1] - HEIGHT * s) / 2 + y * s];
}
const SOUND_BUTTON_0 = [62, 700];
const MIC = [62, 598];  // the microphone control's centre in the view

let last = null;
const opened = [];
async function open(options) {
  const b = await launch(options);
  opened.push(b);
  last = b;
  return b;
}

try {
  // 1. A first visit on a fresh profile: a scripted run on the helium scene.
  const b = await open({ width: WIDTH, height: HEIGHT });
  const t0 = Date.now();
  await b.goto(`${base}index.html?script=tests/board.script&trace=1&fixed=1&timer=1&seed=7`);
  const firstFrame = await b.waitFor(FIRST_FRAME, 20000, 'the first drawn frame');
  const firstVisit = server.requests.slice();
  const fetched = (p) => firstVisit.filter((r) => r.path === p).length;
  const sent = server.sent((r) => SITE_FILES.includes(r.path)), raw = firstVisit.filter((r) => SITE_FILES.includes(r.path)).reduce((a, r) => a + (r.raw || 0), 0);
  console.log(`first visit: ${mb(sent)} transferred (${mb(raw)} uncompressed) in ${firstVisit.length} requests; ` +
              `first frame ${Math.round(firstFrame)} ms after navigation start (${Date.now() - t0} ms by the driver's clock)`);
  check('the first visit fetches each of the app\'s files once (the worker caches them as they pass)',
        LOADED.every((p) => fetched(p) === 1), LOADED.map((p) => `${p} ${fetched(p)}x`).join(', '));
  check('the files go out compressed, under 1.2 MB in all', sent < 1.2e6 && LOADED.every((p) => firstVisit.find((r) => r.path === p)?.encoding === 'br'),
        `${sent} bytes; ${firstVisit.filter((r) => LOADED.includes(r.path)).map((r) => `${r.path} ${r.encoding}`).join(', ')}`);
  const splash = await b.evaluate('({ history: soundboardSplash.history, worker: soundboardSplash.worker })');
  const h = splash.history;
  check('the splash\'s bar rises with the bytes to 100', h.length >= 4 && h[h.length - 1] === 100 && h.every((v, i) => i === 0 || v > h[i - 1]),
        `${h.length} steps: ${h.slice(0, 6).join(', ')} ... ${h.slice(-3).join(', ')}`);
  check('the page waited for its worker before it fetched', splash.worker === 'controlled', splash.worker);
  await b.waitFor('document.getElementById("splash").hidden', 3000, 'the splash to go').catch(() => {});
  check('the splash is gone once the app draws', await b.evaluate('getComputedStyle(document.getElementById("splash")).display === "none"'));

  // Installable: the browser's own verdict, and the manifest as it read it.
  let installErrors = null;
  for (let i = 0; i < 50; ++i) {
    installErrors = (await b.cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
    if (installErrors.length === 0) break;
    await sleep(100);
  }
  check('the browser finds the page installable', installErrors.length === 0, JSON.stringify(installErrors));
  const manifest = await b.cdp.send('Page.getAppManifest');
  const m = JSON.parse(manifest.data || '{}');
  check('the manifest parses without errors', manifest.errors.length === 0 && !!manifest.data, JSON.stringify(manifest.errors));
  const icons = (m.icons || []).map((i) => `${i.sizes}/${i.purpose}`);
  check('the manifest names the app, portrait and standalone, with 192, 512 and maskable icons',
        m.name && m.short_name && m.display === 'standalone' && m.orientation === 'portrait' && m.start_url === './' &&
        m.scope === './' && m.id === './' && icons.includes('192x192/any') && icons.includes('512x512/any') && icons.includes('512x512/maskable'),
        JSON.stringify({ name: m.name, display: m.display, orientation: m.orientation, icons }));
  const iconSizes = ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png'].map((f) => {
    const p = decodePng(readFileSync(join(site, 'icons', f)));
    return `${f} ${p.width}x${p.height} ${p.pixels[3] === 255 ? 'opaque' : 'rounded'}`;
  });
  check('the icons are drawn at their sizes; the maskable and the iOS one are full squares',
        iconSizes.join() === 'icon-192.png 192x192 rounded,icon-512.png 512x512 rounded,icon-maskable-512.png 512x512 opaque,apple-touch-icon.png 180x180 opaque',
        iconSizes.join(', '));
  const meta = await b.evaluate(`[document.querySelector('link[rel=apple-touch-icon]')?.href, document.querySelector('meta[name=theme-color]')?.content,
    document.querySelector('meta[name=apple-mobile-web-app-capable]')?.content]`);
  check('the iOS icon and meta tags and the theme colour are there', /apple-touch-icon\.png$/.test(meta[0]) && meta[1] === m.theme_color && meta[2] === 'yes',
        JSON.stringify(meta));

  // While the script runs, the browser's own OpenAL sources are sampled: the voice of the tap must play at the pitch.
  const voices = [];
  const end = Date.now() + 30000;
  while (Date.now() < end) {
    voices.push(...await b.evaluate('Module.soundboardVoices()'));
    if (await b.evaluate('Module.soundboardExit !== undefined')) break;
    await sleep(40);
  }
  const exit = await b.evaluate('Module.soundboardExit');
  check('the scripted run ends by its quit with exit code 0', exit === 0, `exit ${exit}`);
  const trace = await traceOf(b);
  writeFileSync(join(outDir, 'trace.jsonl'), trace.map((e) => JSON.stringify(e)).join('\n') + '\n');
  const loaded = trace.filter((e) => e.event === 'scene_loaded');
  check('the first scene loads, then the helium voice\'s', loaded.length === 2 && loaded[0].index === 0 && /helium/i.test(loaded[1].scene),
        JSON.stringify(loaded));
  const tap = trace.filter((e) => e.event === 'tap' && e.target === 'SoundButton0').pop();
  check('the script taps the sound button', tap && tap.hit === true, JSON.stringify(tap));
  const sound = trace.find((e) => e.event === 'sound' && tap && e.frame >= tap.frame);
  check('the tap plays a sound at the scene\'s pitch', sound && Math.abs(sound.pitch - HELIUM_PITCH) < 1e-6, JSON.stringify(sound));
  const trigger = trace.find((e) => e.event === 'trigger' && tap && e.frame >= tap.frame);
  check('the tap fires the character\'s trigger', !!trigger, JSON.stringify(trigger));
  const started = voices.filter((v) => v.state === 'playing' || v.state === 'stopped');
  const atPitch = started.find((v) => Math.abs(v.pitch - HELIUM_PITCH) < 1e-6 && v.nodeRates.every((r) => Math.abs(r - HELIUM_PITCH) < 1e-3));
  check('the browser\'s OpenAL plays the voice at that pitch', !!atPitch,
        atPitch ? `source ${atPitch.source}, Web Audio rate ${atPitch.nodeRates.join(',') || '(node done)'}, context ${atPitch.audioContext}` : JSON.stringify(voices.slice(-3)));
  const setting = trace.filter((e) => e.event === 'setting' && e.key === 'background_index').pop();
  check('the background selector saves red (index 2)', setting && setting.value === 2, JSON.stringify(setting));
  const stored = await b.evaluate('localStorage.getItem("soundboard.settings")');
  check('the settings are in browser storage', stored && JSON.parse(stored).background_index === 2, stored);
  const errors = b.console.filter((c) => c.type === 'exception' || c.type === 'error');
  check('no page errors', errors.length === 0, JSON.stringify(errors.slice(0, 3)));

  // 2. A second start keeps the settings (the background is the saved red) and takes the app from the cache.
  server.requests.length = 0;
  await b.goto(`${base}index.html?trace=1&timer=1`);
  await b.waitFor(FIRST_FRAME, 15000, 'the first frame of the second load');
  await b.waitFor(OPENED, 15000, 'the opening transition to end');
  const fromNetwork = server.requests.filter((r) => SITE_FILES.includes(r.path)).map((r) => r.path);
  check('a second start fetches none of the app\'s files', fromNetwork.length === 0, fromNetwork.join(', '));
  const shot = await b.screenshot();
  writeFileSync(join(outDir, 'reload.png'), shot);
  const main = mainColour(decodePng(shot));
  check('after a reload the screenshot\'s main colour is the saved background', near(main.rgb, RED),
        `rgb(${main.rgb}) on ${(main.share * 100).toFixed(0)}% of the pixels`);

  // The browser takes WebGL away and gives it back (as a phone may): the same picture is drawn again.
  await b.evaluate('window.sbLose = Module.canvas.getContext("webgl").getExtension("WEBGL_lose_context"); sbLose.loseContext(); true');
  await sleep(300);
  await b.evaluate('sbLose.restoreContext(); true');
  const resumed = await b.waitFor(traceHas('log', 'e.message.includes("restored")'), 5000, 'drawing to resume').catch(() => false);
  check('the page hears of the loss and the restoring', resumed === true);
  await sleep(500);
  const restoredShot = await b.screenshot();
  writeFileSync(join(outDir, 'restored.png'), restoredShot);
  const restored = mainColour(decodePng(restoredShot));
  check('after WebGL is lost and restored the page draws the same picture', near(restored.rgb, RED) && Math.abs(restored.share - main.share) < 0.02,
        `rgb(${restored.rgb}) on ${(restored.share * 100).toFixed(0)}% of the pixels`);

  // A frame that changes a part of the picture redraws only that part, into the kept drawing buffer. With the game
  // clock stopped (the Q key), the picture those partial redraws left is, pixel for pixel, the one a whole redraw
  // (after the canvas is resized and back) draws.
  const partialBefore = await b.evaluate('Module.soundboardPartialFrames || 0');
  await sleep(2000);  // the character breathes and blinks: frames that change only its part of the picture
  const partial = (await b.evaluate('Module.soundboardPartialFrames || 0')) - partialBefore;
  // The clock is stopped mid-jump (the Boing! button's), where the character moves by many pixels a frame. The
  // clock's keys act while held at a frame: held for a few frames.
  const hold = async (key) => { await b.page.keyboard.down(key); await sleep(150); await b.page.keyboard.up(key); };
  await b.page.mouse.click(...viewToCss([166, 700], [WIDTH, HEIGHT]));
  await sleep(100);
  await hold('q');
  await sleep(300);
  const stillFrom = await b.evaluate('Module.soundboardPresents');
  await sleep(500);
  const still = (await b.evaluate('Module.soundboardPresents')) === stillFrom;
  const keptShot = decodePng(await b.screenshot());
  for (const width of [WIDTH - 20, WIDTH]) {
    await b.cdp.send('Emulation.setDeviceMetricsOverride', { width, height: HEIGHT, deviceScaleFactor: 1, mobile: false });
    await sleep(400);
  }
  const whole = decodePng(await b.screenshot());
  let differ = 0;
  for (let i = 0; i < keptShot.pixels.length; i += 4)
    if (keptShot.pixels[i] !== whole.pixels[i] || keptShot.pixels[i + 1] !== whole.pixels[i + 1] || keptShot.pixels[i + 2] !== whole.pixels[i + 2]) differ++;
  check('frames that change a part of the picture redraw only it, leaving the picture a whole redraw draws',
        partial > 0 && still && keptShot.width === whole.width && keptShot.height === whole.height && differ === 0,
        `${partial} partial frames in 2 s; ${still ? 'still' : 'still moving'} with the clock stopped; ${differ} pixels differ from a whole redraw`);
  await hold('e');  // the game clock runs again

  // 3. A corrupt stored value is set aside under a name of its own, with one warning, and the app starts afresh.
  await b.evaluate('localStorage.setItem("soundboard.settings", "{\\"background_index\\": 2, oops")');
  await b.goto(`${base}index.html?trace=1&timer=1`);
  await b.waitFor(FIRST_FRAME, 15000, 'the first frame after the corrupt value');
  await b.waitFor(OPENED, 15000, 'the opening transition to end');
  // The store reads its file as the engine starts, before the trace is attached: the warning is a console line.
  const warnings = b.console.filter((c) => !c.text.startsWith('{') && /settings file .*corrupt|settings file .*not valid/i.test(c.text));
  check('a corrupt stored value gives one warning', warnings.length === 1, JSON.stringify(warnings));
  const keys = await b.evaluate('Object.keys(localStorage)');
  const aside = keys.find((k) => k.startsWith('soundboard.settings.corrupt-'));
  const asideText = aside ? await b.evaluate(`localStorage.getItem(${JSON.stringify(aside)})`) : null;
  check('the corrupt value is kept aside as it was', asideText === '{"background_index": 2, oops', `${aside}: ${asideText}`);
  const fresh = mainColour(decodePng(await b.screenshot()));
  check('the app starts on the default (white) background', near(fresh.rgb, WHITE), `rgb(${fresh.rgb})`);

  // 4. Offline: the server answers nothing (each connection is dropped and counted). The app starts from
  // its cache and a click on a sound button plays it; only the browser's update check of the worker tries
  // the network.
  server.requests.length = 0;
  server.refused = [];
  server.refusing = true;
  const tOffline = Date.now();
  await b.restart(`${base}index.html?trace=1&timer=1`);
  const offlineFrame = await b.waitFor(FIRST_FRAME, 15000, 'the first frame offline');
  // A reported figure (its bar is 1 s), not a check: it depends on the machine's load.
  console.log(`offline start: first frame ${Math.round(offlineFrame)} ms after navigation start (${Date.now() - tOffline} ms by the driver's clock; bar 1000 ms)`);
  await b.waitFor(OPENED, 15000, 'the opening transition to end offline');
  const [cx, cy] = viewToCss(SOUND_BUTTON_0, [WIDTH, HEIGHT]);
  await b.page.mouse.click(cx, cy);
  await b.waitFor(traceHas('sound'), 5000, 'the clicked button\'s sound offline').catch(() => {});
  const offlineSound = (await traceOf(b)).find((e) => e.event === 'sound');
  check('offline, a click on a sound button plays it', offlineSound && offlineSound.object === 'SoundButton0', JSON.stringify(offlineSound));
  const tried = server.refused;
  check('offline, no request for the app\'s files reaches the server', server.requests.length === 0 && tried.every((p) => p === '/sw.js'),
        `${server.requests.length} answered; tried: ${tried.join(', ') || 'nothing'}`);
  server.refusing = false;

  // 5. A second build with a changed file: the running app keeps its version and says a new one is ready;
  // the next start runs the new one from its own cache, and the old cache is gone.
  const oldVersion = versionOf(site);
  const site2 = mkdtempSync(join(tmpdir(), 'soundboard-site-'));
  cpSync(site, site2, { recursive: true });
  appendFileSync(join(site2, 'soundboard.js'), '\n;window.soundboardBuildMark = 2;\n');
  execFileSync('python3', [join(root, 'web', 'make_site.py'), join(root, 'web'), join(root, 'assets', 'art'), site2], { stdio: 'ignore' });
  const newVersion = versionOf(site2);
  await b.goto(`${base}index.html?trace=1&timer=1`);
  await b.waitFor(FIRST_FRAME, 15000, 'the first frame before the new build is served');
  server.site = site2;
  server.requests.length = 0;
  // The browser looks for a new worker at each start and when the app comes back to the screen; here the app
  // is running when it finds the new build.
  await b.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)');
  const notice = await b.waitFor('soundboardSplash.notice', 20000, 'the new version\'s notice').catch(() => null);
  const marks = await b.evaluate('[window.soundboardBuildMark, document.getElementById("notice").hidden]');
  check('while a new build downloads the app runs on as it was, and then says a new version is ready',
        newVersion !== oldVersion && marks[0] == null && marks[1] === false && /new version/i.test(notice || ''), `${notice}; mark ${marks[0]}`);
  const downloaded = server.requests.filter((r) => LOADED.includes(r.path)).length;
  check('the new build is downloaded once, in the background', downloaded === 3, `${downloaded} of the 3 files`);
  server.requests.length = 0;
  await b.restart(`${base}index.html?trace=1&timer=1`);
  await b.waitFor('window.soundboardBuildMark === 2 && ' + FIRST_FRAME, 15000, 'the new build to start').catch(() => {});
  const after = await b.evaluate('caches.keys().then((k) => navigator.serviceWorker.getRegistration().then((r) => [window.soundboardBuildMark, k.join(), soundboardSplash.worker, soundboardSplash.takingOver, r.waiting && r.waiting.state, r.active && r.active.state]))');
  check('at the next start the new build runs, its cache the only one', after[0] === 2 && after[1] === `soundboard-${newVersion}`,
        `mark ${after[0]}, caches ${after[1]}, worker ${after[2]}, ${after.slice(3)} (new version ${newVersion}, old ${oldVersion})`);
  const refetched = server.requests.filter((r) => LOADED.includes(r.path)).map((r) => r.path);
  check('and it starts from that cache', refetched.length === 0, refetched.join(', '));
  server.site = site;
  rmSync(site2, { recursive: true, force: true });
  await b.close();

  // 6. Phones and a tablet, with touch: 390 x 844 CSS pixels at a device pixel ratio of 3 (with and without a
  // notch and a home bar, emulated through the page's test insets), 360 x 740 at 2 and 768 x 1024 at 2. The
  // canvas has the screen's own pixels and the view takes its shape: the background colour reaches every edge
  // with no band, the sound buttons keep their size and their distance from the bottom edge, no control lies
  // under an inset, and a real touch on each sound button plays it.
  const SCREENS = [
    { name: '390 x 844 at 3', width: 390, height: 844, deviceScaleFactor: 3 },
    { name: '390 x 844 at 3 with a notch and a home bar', width: 390, height: 844, deviceScaleFactor: 3, insets: { top: 47, right: 0, bottom: 34, left: 0 } },
    { name: '360 x 740 at 2', width: 360, height: 740, deviceScaleFactor: 2 },
    { name: '768 x 1024 at 2', width: 768, height: 1024, deviceScaleFactor: 2, insets: { top: 24, right: 0, bottom: 20, left: 0 } },
  ];
  const CONTROLS = `[...document.querySelectorAll('#soundboard-controls > [data-control]')].map((el) => {
    const r = el.getBoundingClientRect(); return { id: el.dataset.control, x: r.left, y: r.top, w: r.width, h: r.height }; })`;
  for (const screen of SCREENS) {
    const phone = await open({ ...screen, mobile: true });
    await phone.goto(`${base}index.html?trace=1&timer=1`);
    await phone.waitFor(FIRST_FRAME, 20000, `the first frame on ${screen.name}`);
    const inset = screen.insets || { top: 0, right: 0, bottom: 0, left: 0 };
    if (screen.insets) {
      await phone.evaluate(`Object.entries(${JSON.stringify(inset)}).forEach(([k, v]) =>
        document.documentElement.style.setProperty('--test-inset-' + k, v + 'px')) || true`);
    }
    await phone.waitFor(OPENED, 20000, `the opening transition to end on ${screen.name}`);
    await sleep(300);  // the banner is up and the controls are laid out for the insets
    const shot = await phone.screenshot();
    const file = `screen-${screen.width}x${screen.height}${screen.insets ? '-insets' : ''}.png`;
    writeFileSync(join(outDir, file), shot);
    const picture = decodePng(shot), bands = blackBands(picture), misses = edgeMisses(picture, WHITE);
    // Read after the screenshot, which must leave the emulated screen as it was: the touches below are a phone's.
    const canvas = await phone.evaluate('[Module.canvas.width, Module.canvas.height, devicePixelRatio]');
    const device = [screen.width * screen.deviceScaleFactor, screen.height * screen.deviceScaleFactor];
    check(`${screen.name}: the canvas and the screenshot have the screen's device pixels`,
          canvas[0] === device[0] && canvas[1] === device[1] && picture.width === device[0] && picture.height === device[1],
          `canvas ${canvas.slice(0, 2)} at pixel ratio ${canvas[2]}, screenshot ${picture.width} x ${picture.height}`);
    const corner = (x, y) => { const i = (y * picture.width + x) * 4; return near([...picture.pixels.slice(i, i + 3)], WHITE, 3); };
    const corners = [corner(0, 0), corner(picture.width - 1, 0), corner(0, picture.height - 1), corner(picture.width - 1, picture.height - 1)];
    check(`${screen.name}: no band: the background colour reaches the top, left and right edges and every corner`,
          Object.values(bands).every((d) => d === 0) && misses.top === 0 && misses.left === 0 && misses.right === 0 && corners.every(Boolean),
          `${file}: black bands ${JSON.stringify(bands)}, edge pixels off the background ${JSON.stringify(misses)}, corners ${corners}`);
    const controls = await phone.evaluate(CONTROLS);
    const buttons = [0, 1, 2, 3, 4].map((k) => controls.find((c) => c.id.endsWith(`/SoundButton${k}`)));
    // 96 view pixels a button, its centre 260 view pixels above the bottom of the safe area.
    const placed = buttons.every((c) => c && Math.abs((screen.height - inset.bottom) - (c.y + c.h / 2) - 260 * c.w / 96) < 2);
    check(`${screen.name}: the sound buttons keep their size and their place above the bottom edge`, placed,
          JSON.stringify(buttons.map((c) => c && [c.x, c.y, c.w, c.h].map(Math.round))));
    const under = controls.filter((c) => c.x < inset.left - 0.5 || c.y < inset.top - 0.5 ||
                                         c.x + c.w > screen.width - inset.right + 0.5 || c.y + c.h > screen.height - inset.bottom + 0.5);
    check(`${screen.name}: no control lies under an inset`, controls.length > 5 && under.length === 0,
          `${controls.length} controls; ${JSON.stringify(under.map((c) => c.id))}`);
    const played = [];
    for (let k = 0; k < buttons.length && buttons[k]; ++k) {
      const before = (await traceOf(phone)).length;
      await phone.touch(buttons[k].x + buttons[k].w / 2, buttons[k].y + buttons[k].h / 2);
      await phone.waitFor(`window.soundboardTrace.length > ${before} && ` +
                          `window.soundboardTrace.slice(${before}).some((l) => JSON.parse(l).event === 'sound')`, 5000, 'the sound').catch(() => {});
      const events = (await traceOf(phone)).slice(before);
      const tapped = events.find((e) => e.event === 'tap');
      played.push(!!tapped && tapped.hit && String(tapped.object).endsWith(`SoundButton${k}`) &&
                  events.some((e) => e.event === 'sound' && e.object === `SoundButton${k}`));
    }
    check(`${screen.name}: a touch on each sound button plays it`, played.length === 5 && played.every(Boolean), `${played}`);
    await phone.close();
  }

  // A phone held sideways (844 x 390): the portrait view stays whole in the middle, and the bars beside it
  // are the background's colour, not black.
  const side = await open({ width: 844, height: 390, deviceScaleFactor: 1, mobile: true });
  await side.goto(`${base}index.html?trace=1&timer=1`);
  await side.waitFor(FIRST_FRAME, 15000, 'the first frame sideways');
  await side.waitFor(OPENED, 15000, 'the opening transition to end sideways');
  const sideShot = await side.screenshot();
  writeFileSync(join(outDir, 'landscape.png'), sideShot);
  const sidePicture = decodePng(sideShot);
  const bands = blackBands(sidePicture), misses = edgeMisses(sidePicture, WHITE);
  check('sideways, no black band: the bars left and right are the background colour to the edges',
        Object.values(bands).every((d) => d === 0) && misses.left === 0 && misses.right === 0,
        `black bands ${JSON.stringify(bands)}, edge pixels off the background ${JSON.stringify(misses)}`);
  // The app stopping after its first frame puts its sentence on the splash again, never a blank page.
  await side.evaluate('Module.onAbort("a test abort"), true');
  const late = await side.waitFor(`(() => { const s = document.getElementById('splash'), c = getComputedStyle(s);
    return c.display !== 'none' && c.opacity === '1' && document.getElementById('message').textContent; })()`, 2000, 'the sentence').catch(() => null);
  check('an abort after the first frame shows its sentence on the splash', late === await side.evaluate('soundboardSplash.sentences.error'), `${late}`);
  await side.close();

  // 7. Frame time mid-transition: the test scenes' width-60 grid (61 x 109 = 6,649 blocks), frames of 1/60 s.
  const wide = await open({ width: WIDTH, height: HEIGHT });
  await wide.goto(`${base}index.html?assets=/bench-assets&scene=2&trace=1&fixed=1&timer=1&seed=1&seconds=5.5`);
  await wide.waitFor('window.Module && Module.soundboardFrameMs && Module.soundboardFrameMs.length > 150', 60000, 'the wide transition mid-way');
  writeFileSync(join(outDir, 'wide.png'), await wide.screenshot());
  await wide.waitFor('Module.soundboardExit !== undefined', 60000, 'the wide transition run to end');
  const ms = (await wide.evaluate('Module.soundboardFrameMs')).slice(60, 300).sort((a, c) => a - c);
  const median = ms[Math.floor(ms.length / 2)], p95 = ms[Math.floor(ms.length * 0.95)];
  console.log(`frame mid-transition (6,649 blocks) in the page: median ${median.toFixed(2)} ms, 95th percentile ${p95.toFixed(2)} ms over ${ms.length} frames`);
  const grid = (await traceOf(wide)).find((e) => e.event === 'transition' && e.phase === 'start');
  check('the wide transition runs its 61 x 109 grid in the page', ms.length === 240 && grid && grid.columns * grid.rows === 6649,
        `${ms.length} frames, ${JSON.stringify(grid)}`);
  await wide.close();

  // 7b. A picture the browser cannot decode, whose header passes the page's own check (a PNG of bit depth 3 in
  // RGBA, which no decoder takes): one error line names the sprite once its decoding has failed, the frames are
  // drawn without it (none waits for it for ever) and the run goes on to its end.
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = (bytes) => { let c = 0xffffffff; for (const x of bytes) c = crcTable[(c ^ x) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const pngChunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]), length = Buffer.alloc(4), crc = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(4, 0);
  header.writeUInt32BE(4, 4);
  header[8] = 3;
  header[9] = 6;
  const brokenPicture = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header),
    pngChunk('IDAT', Buffer.from([0x78, 0x9c, 0x03, 0, 0, 0, 0, 1])), pngChunk('IEND', Buffer.alloc(0))]);
  server.routes.set('/bench-assets/sprites/white.png', { type: 'image/png', body: brokenPicture });
  const broken = await open({ width: WIDTH, height: HEIGHT });
  await broken.goto(`${base}index.html?assets=/bench-assets&trace=1&fixed=1&timer=1&seed=1&seconds=2`);
  await broken.waitFor('window.Module && Module.soundboardExit !== undefined', 30000, 'the run with a broken picture to its end');
  const brokenErrors = (await traceOf(broken)).filter((e) => e.event === 'log' && e.level === 'error');
  const brokenEnd = await broken.evaluate('({ exit: Module.soundboardExit, drawn: Module.soundboardFirstFrame !== undefined })');
  check('a picture the browser cannot decode is named in one error line; the run draws without it to its end',
        brokenErrors.length === 1 && brokenErrors[0].message.startsWith("sprite 'sprites/white.png' cannot be drawn: the browser cannot decode it") &&
        brokenEnd.exit === 0 && brokenEnd.drawn, `${JSON.stringify(brokenErrors)} ${JSON.stringify(brokenEnd)}`);
  server.routes.delete('/bench-assets/sprites/white.png');
  await broken.close();

  // 8. Without the autoplay flag, on a touch screen, as on a phone: the sound waits for a gesture; a touch that
  // ends on the canvas, on no control, unlocks it; a touch on a sound button plays it (and its touch-to-sound
  // time is measured); after the phone suspends the sound and the app is hidden and shown again, it plays
  // again; a key is a key (T cycles to the next voice's scene).
  const strict = await open({ width: WIDTH, height: HEIGHT, mobile: true, autoplay: false });
  await strict.goto(`${base}index.html?trace=1&timer=1`);
  await strict.waitFor(FIRST_FRAME, 15000, 'the first frame without autoplay');
  await strict.waitFor(OPENED, 15000, 'the opening transition to end without autoplay');
  const states = 'Object.values(AL.contexts).map((c) => c.audioCtx.state).join()';
  const suspended = await strict.evaluate(states);
  check('before any gesture the page\'s sound is suspended', suspended === 'suspended', suspended);
  const EMPTY = [270, 120];  // above the board, below the top controls: the canvas and nothing on it
  await strict.touch(...viewToCss(EMPTY, [WIDTH, HEIGHT]));
  const running = await strict.waitFor(`${states} === "running" && "running"`, 5000, 'the sound to resume').catch(() => 'still ' + suspended);
  await sleep(100);
  const emptyTap = (await traceOf(strict)).filter((e) => e.event === 'tap').pop();
  check('a touch that ends on the canvas, on no control, unlocks the sound', running === 'running' && emptyTap && !/Button|Effect/.test(emptyTap.object || ''),
        `${running}; ${JSON.stringify(emptyTap)}`);
  await strict.touch(...viewToCss(SOUND_BUTTON_0, [WIDTH, HEIGHT]));
  await strict.waitFor(traceHas('sound'), 5000, 'the touched button\'s sound').catch(() => {});
  const touchedSound = (await traceOf(strict)).find((e) => e.event === 'sound');
  check('a touch on a sound button plays it', touchedSound && touchedSound.object === 'SoundButton0', JSON.stringify(touchedSound));
  const latency = await strict.waitFor('Module.soundboardTouchToSound.length && Module.soundboardTouchToSound', 3000, 'the touch-to-sound figure').catch(() => []);
  if (latency.length) {
    const l = latency[latency.length - 1];
    console.log(`touch to sound: ${l.total.toFixed(1)} ms (${(l.total / (1000 / 60)).toFixed(1)} frames of 60 Hz): ${l.toStart.toFixed(1)} ms to the sound's start, ` +
                `${l.scheduled.toFixed(1)} ms scheduled ahead, ${l.output.toFixed(1)} ms of output latency`);
  }
  check('the touch-to-sound time is measured', latency.length > 0 && latency[0].input === 'touchend' && latency[0].total > 0, JSON.stringify(latency));
  // The phone interrupts the sound, and the app goes to the background and comes back.
  await strict.evaluate(`window.sbStates = []; Object.values(AL.contexts).forEach((c) => c.audioCtx.addEventListener('statechange', () => sbStates.push(c.audioCtx.state)));
    Promise.all(Object.values(AL.contexts).map((c) => c.audioCtx.suspend())).then(() => true)`);
  const other = await strict.context.newPage();
  await other.bringToFront();
  await sleep(200);
  const hidden = await strict.evaluate('document.visibilityState');
  await strict.page.bringToFront();
  await other.close();
  const back = await strict.waitFor(`${states} === "running" && "running"`, 5000, 'the sound to resume after the interruption').catch(() => null);
  const went = await strict.evaluate('sbStates');
  // Headless Chromium may keep a tab behind another one visible; the detail says whether it was hidden.
  check('after the phone suspends the sound (the app sent behind another one and back), it runs again', went.includes('suspended') && back === 'running',
        `states ${went.join(' > ')}; the page was ${hidden} behind another tab, then ${back || await strict.evaluate(states)}`);
  // Left alone, the sound rests: once nothing has sounded for a while the audio context is suspended (the browser's
  // audio thread stops with it); a touch on a sound button wakes it at the touch's start and plays in the frame
  // that handles the touch.
  const rested = await strict.waitFor(`Module.soundboardSoundResting() && ${states} === "suspended" && "rested"`, 8000, 'the sound to rest').catch(() => null);
  check('left alone, the page lets its sound rest (the audio context suspended)', rested === 'rested',
        `${await strict.evaluate(states)}, resting ${await strict.evaluate('Module.soundboardSoundResting()')}`);
  const wake = async (b, what) => {
    const before = await b.evaluate('[window.soundboardTrace.length, Module.soundboardTouchToSound.length]');
    await b.touch(...viewToCss(SOUND_BUTTON_0, [WIDTH, HEIGHT]));
    await b.waitFor(`Module.soundboardTouchToSound.length > ${before[1]} && ${states} === "running"`, 3000, what).catch(() => {});
    const [lines, starts, state, resting] = await b.evaluate(`[window.soundboardTrace.slice(${before[0]}), Module.soundboardTouchToSound.slice(${before[1]}), ${states}, Module.soundboardSoundResting()]`);
    const sound = lines.map((l) => JSON.parse(l)).find((e) => e.event === 'sound');
    return { sound, start: starts[0], state, resting };
  };
  const woken = await wake(strict, 'the resting sound to wake and play');
  check('a touch on a sound button wakes the resting sound and plays it, the context running at the sound\'s start',
        woken.sound && woken.sound.object === 'SoundButton0' && woken.start && woken.start.context === 'running' && woken.state === 'running' && !woken.resting,
        JSON.stringify({ ...woken, wakeMs: await strict.evaluate('Module.soundboardWakeMs') }));
  await strict.page.keyboard.press('t');
  await strict.waitFor(traceHas('scene_loaded', 'e.index === 1'), 10000, 'the T key\'s next scene').catch(() => {});
  const next = (await traceOf(strict)).filter((e) => e.event === 'scene_loaded').pop();
  check('the T key loads the next voice\'s scene', next && next.index === 1, JSON.stringify(next));
  await strict.close();
  // On a phone whose very first gesture is a touch on a sound button, once the sound has rested: it unlocks and plays.
  const first = await open({ width: WIDTH, height: HEIGHT, mobile: true, autoplay: false });
  await first.goto(`${base}index.html?trace=1&timer=1`);
  await first.waitFor(OPENED, 15000, 'the opening transition to end without autoplay');
  await first.waitFor('Module.soundboardSoundResting()', 8000, 'the sound to rest before any gesture').catch(() => {});
  const firstTap = await wake(first, 'the first touch\'s sound');
  check('the first touch, on a sound button of a page whose sound rests, unlocks the sound and plays it',
        firstTap.sound && firstTap.sound.object === 'SoundButton0' && firstTap.state === 'running' && firstTap.start,
        JSON.stringify(firstTap));
  await first.close();
  // A sound the app plays before any gesture (a script's tap) does not ask the browser to start the audio, which it
  // refuses with a warning; the first touch still wakes it and plays. Resumes are counted as the page asks for them.
  const early = await open({ width: WIDTH, height: HEIGHT, mobile: true, autoplay: false });
  await early.context.addInitScript(`window.sbEarlyResumes = 0; const resume = AudioContext.prototype.resume;
    AudioContext.prototype.resume = function () { if (!navigator.userActivation.hasBeenActive) ++sbEarlyResumes; return resume.call(this); };`);
  await early.goto(`${base}index.html?script=tests/early-sound.script&trace=1&timer=1`);
  await early.waitFor(traceHas('sound'), 15000, 'the scripted sound before any gesture').catch(() => {});
  await sleep(300);
  const [earlyResumes, earlyState, earlySound] = await early.evaluate(`[sbEarlyResumes, ${states}, ${traceHas('sound')}]`);
  check('a sound before any gesture does not try to start the page\'s audio', earlyResumes === 0 && earlyState === 'suspended' && earlySound,
        `${earlyResumes} resumes asked, ${earlyState}, sound ${earlySound}`);
  const afterEarly = await wake(early, 'the first touch\'s sound after a scripted one');
  check('then the first touch wakes the sound and plays', afterEarly.sound && afterEarly.sound.object === 'SoundButton0' &&
        afterEarly.state === 'running' && afterEarly.start, JSON.stringify(afterEarly));
  await early.close();

  // 9. What fails gets one plain sentence on the splash, never a blank page: no WebGL, too little memory for
  // the app, a file the server will not give.
  const failures = [
    ['no WebGL', 'webgl', 'HTMLCanvasElement.prototype.getContext = function () { return null; };', null],
    ['too little memory', 'memory',
     // What the browser says when it cannot give a new instance its memory.
     'WebAssembly.instantiate = () => Promise.reject(new RangeError("WebAssembly.instantiate(): Out of memory: Cannot allocate Wasm memory for new instance"));', null],
    ['a file that cannot be fetched', 'fetch', null, '/soundboard.data'],
  ];
  for (const [what, key, init, missing] of failures) {
    const f = await open({ width: WIDTH, height: HEIGHT });
    if (init) await f.context.addInitScript(init);
    if (missing) server.failPaths.add(missing);
    await f.goto(`${base}index.html?timer=1`);
    const shown = await f.waitFor('soundboardSplash.failure', 15000, `the sentence for ${what}`).catch(() => null);
    const state = await f.evaluate(`[soundboardSplash.sentences[${JSON.stringify(key)}], document.getElementById('message').textContent,
      !document.getElementById('splash').hidden && getComputedStyle(document.getElementById('splash')).opacity]`);
    check(`${what}: the page says so in one sentence`, shown && state[1] === state[0] && state[2] === '1', `"${state[1]}"`);
    if (missing) server.failPaths.delete(missing);
    writeFileSync(join(outDir, `failure-${key}.png`), await f.screenshot());
    await f.close();
  }

  // 10. The serve script sends the compressed copies, with the types the page needs, and nothing outside the folder.
  const serve = spawn('python3', [join(root, 'web', 'serve.py'), site, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    serve.stdout.on('data', (c) => { text += c; const mm = /:(\d+)\//.exec(text); if (mm) resolve(Number(mm[1])); });
    serve.on('exit', (code) => reject(new Error(`serve.py ended (${code})`)));
  });
  const get = (path, encoding) => new Promise((resolve, reject) => {
    request({ host: '127.0.0.1', port, path, headers: encoding ? { 'Accept-Encoding': encoding } : {} }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
  const wasm = readFileSync(join(site, 'soundboard.wasm'));
  const br = await get('/soundboard.wasm', 'gzip, deflate, br');
  const gz = await get('/soundboard.wasm', 'gzip');
  const plain = await get('/soundboard.wasm');
  check('serve.py sends brotli, gzip or the file as the browser accepts, as application/wasm',
        br.headers['content-encoding'] === 'br' && brotliDecompressSync(br.body).equals(wasm) &&
        gz.headers['content-encoding'] === 'gzip' && gunzipSync(gz.body).equals(wasm) &&
        plain.headers['content-encoding'] === undefined && plain.body.equals(wasm) && br.headers['content-type'] === 'application/wasm',
        `${br.body.length} / ${gz.body.length} / ${plain.body.length} bytes`);
  const manifestType = (await get('/manifest.webmanifest')).headers['content-type'];
  const outside = await Promise.all(['/../harness.mjs', '/%2e%2e/%2e%2e/web/serve.py', '/icons/../../web-test/trace.jsonl'].map((p) => get(p).then((r) => r.status)));
  check('serve.py names the manifest\'s type and refuses paths out of the folder', manifestType === 'application/manifest+json' && outside.every((s) => s === 404),
        `${manifestType}; ${outside.join(', ')}`);
  serve.kill();

  // 11. The person's own voice through the browser's real microphone path: Chromium hears a generated WAV (0.5 s
  // of silence, 2 s of a 440 Hz tone, 1.5 s of silence) as its microphone. Recorded in the helium scene, "My
  // voice" plays the trimmed take at pitch 2.5, and after a reload the take is still there (IndexedDB).
  const micFile = join(outDir, 'fake-mic.wav');
  writeFileSync(micFile, toneWav(48000, 0.5, 2.0, 1.5, 440, 0.3));
  const voicePage = await open({ width: WIDTH, height: HEIGHT, extraArgs: [
    '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${micFile}%noloop`] });
  await voicePage.goto(`${base}index.html?script=tests/voice.script&trace=1&timer=1&scene=2`);
  await voicePage.waitFor('Module.soundboardExit !== undefined', 30000, 'the recording run to end');
  const voiceTrace = await traceOf(voicePage);
  writeFileSync(join(outDir, 'voice-trace.jsonl'), voiceTrace.map((e) => JSON.stringify(e)).join('\n') + '\n');
  const ended = voiceTrace.find((e) => e.event === 'recording' && e.action === 'end');
  check('the fake microphone\'s take is trimmed to its tone', ended && Math.abs(ended.seconds - 2.0) < 0.1,
        JSON.stringify(voiceTrace.filter((e) => e.event === 'recording')));
  const kept = voiceTrace.find((e) => e.event === 'recording' && e.action === 'kept');
  check('the take is kept', !!kept, JSON.stringify(kept));
  const mine = voiceTrace.find((e) => e.event === 'sound' && e.clip === 'my-voice.wav');
  check('"My voice" plays the take at the helium pitch', mine && Math.abs(mine.pitch - HELIUM_PITCH) < 1e-6, JSON.stringify(mine));
  const waveTrigger = voiceTrace.find((e) => e.event === 'trigger' && e.trigger === 'MyVoice');
  check('and fires the character\'s My voice trigger', !!waveTrigger, JSON.stringify(waveTrigger));
  await new Promise((r) => setTimeout(r, 500));  // the IndexedDB transaction completes
  await voicePage.goto(`${base}index.html?trace=1&timer=1&scene=2`);
  await voicePage.waitFor(traceHas('recording', 'e.action === "loaded"'), 15000, 'the kept take after a reload').catch(() => {});
  const reloaded = (await traceOf(voicePage)).find((e) => e.event === 'recording' && e.action === 'loaded');
  check('after a reload the take is there again', reloaded && ended && reloaded.seconds === ended.seconds, JSON.stringify(reloaded));

  // Held with the browser's own pointer events (the mouse's, as a person's): the take lasts while the button is
  // down, goes on while the pointer slides off the control, and ends where it is let go, off it. The page is not
  // scripted, so its frames follow the clock and the take's length the hold's.
  await voicePage.waitFor(OPENED, 15000, 'the opening transition').catch(() => {});
  const css = await voicePage.evaluate('[innerWidth, innerHeight]');
  const [micX, micY] = viewToCss(MIC, css), [offX, offY] = viewToCss([400, 300], css);
  const mouse = (type, x, y) => voicePage.cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
  await mouse('mousePressed', micX, micY);
  await voicePage.waitFor(traceHas('recording', 'e.action === "start"'), 5000, 'the press to start a take').catch(() => {});
  await sleep(700);
  writeFileSync(join(outDir, 'mic-held.png'), await voicePage.screenshot());
  await mouse('mouseMoved', offX, offY);
  await sleep(700);
  const heldMs = 1400;
  await mouse('mouseReleased', offX, offY);
  await voicePage.waitFor(traceHas('recording', 'e.action === "end"'), 5000, 'the release to end the take').catch(() => {});
  const held = (await traceOf(voicePage)).filter((e) => e.event === 'recording');
  const heldEnd = held.find((e) => e.action === 'end');
  check('a hold of the control with pointer events records while held and ends at its release off the control',
        held.some((e) => e.action === 'start') && heldEnd && heldEnd.captured > heldMs / 1000 - 0.5 && heldEnd.captured < heldMs / 1000 + 0.5,
        JSON.stringify(held));
  await voicePage.close();

  // 12. What the address names keeps the desktop's path rule, and a run that cannot start says why in one
  // sentence on the page, naming what the person gave, before its first frame. An assets list with one entry
  // that climbs out of its folder to the page's settings file (served, so that a page that obeyed the list would
  // take it) is refused whole: nothing of it is written, so the settings stay as they were (none: a fresh profile).
  const benchList = await (await fetch(`${base}bench-assets/files.json`)).json();
  server.routes.set('/settings/settings.json', { type: 'application/json', body: '{"background_index": 5, "skin_index": 2}' });
  const refusal = async (query, list) => {
    if (list) server.routes.set('/bench-assets/files.json', { type: 'application/json', body: JSON.stringify(list) });
    const r = await open({ width: WIDTH, height: HEIGHT });
    await r.goto(`${base}index.html?${query}&trace=1&timer=1`);
    const code = await r.waitFor('window.Module && Module.soundboardExit !== undefined && String(Module.soundboardExit)', 20000,
                                 `the end of ?${query}`).catch(() => undefined);
    await sleep(300);  // what a run that went on would save
    const shown = await r.evaluate(`(() => { const s = document.getElementById('splash'), m = document.getElementById('message');
      return !s.hidden && getComputedStyle(s).opacity === '1' && m.getBoundingClientRect().height > 0 ? m.textContent : null; })()`);
    const state = await r.evaluate(`({ keys: Object.keys(localStorage),
      scenes: window.soundboardTrace.filter((l) => l.includes('"scene_loaded"')).length })`);
    server.routes.delete('/bench-assets/files.json');
    await r.close();
    const oneSentence = typeof shown === 'string' && /\.$/.test(shown) && !/[.:;]\s+[A-Z]/.test(shown) && !shown.includes('\n');
    return { code: code === undefined ? undefined : Number(code), shown, oneSentence, ...state };
  };
  for (const climb of ['../settings/settings.json', 'scenes/../../settings/settings.json', '/settings/settings.json']) {
    const r = await refusal('assets=/bench-assets', [...benchList, climb]);
    check(`an assets list naming ${climb} is refused whole, in one sentence on the page naming the entry`,
          r.code === 1 && r.oneSentence && r.shown.includes(`'${climb}'`) && r.scenes === 0 && r.keys.length === 0, JSON.stringify(r));
  }
  const refused = [
    { query: 'script=tests/bad-line.script', names: ['Line 3 of the script tests/bad-line.script', 'jump'] },
    { query: 'script=../tests/board.script', names: ['../tests/board.script'] },
    { query: 'frames=abc', names: ['frames=abc'] },
  ];
  for (const c of refused) {
    const r = await refusal(c.query);
    check(`?${c.query} is refused in one sentence on the page naming what was given`,
          r.code === 2 && r.oneSentence && c.names.every((n) => r.shown.includes(n)) && !r.shown.includes('/run/') && r.scenes === 0,
          JSON.stringify(r));
  }
  server.routes.delete('/settings/settings.json');
} catch (e) {
  check('the page test ran to its end', false, e.stack || String(e));
  if (last) for (const c of last.console.slice(-20)) console.log(`  console ${c.type}: ${c.text}`);
} finally {
  for (const b of opened) await b.close();
  await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
