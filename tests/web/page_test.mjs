// The page in headless Chromium: node --experimental-websocket page_test.mjs SITE_DIR TESTS_DIR
// Serves the built folder on 127.0.0.1, opens the page, drives it with a script through the query string
// and checks the trace, the browser's OpenAL, a screenshot and browser storage across reloads.
// Prints one line per check and "N passed, N failed" at the end; exits non-zero on any failure.
import { createServer } from 'node:http';
import { readFileSync, existsSync, statSync, writeFileSync, mkdirSync, readdirSync } from 'node:fs';
import { join, extname, normalize } from 'node:path';
import { launchBrowser, openPage } from './cdp.mjs';
import { decodePng, mainColour } from './png.mjs';

const [site, testsDir] = process.argv.slice(2);
const outDir = process.env.SOUNDBOARD_WEB_OUT || join(site, '..', 'web-test');
mkdirSync(outDir, { recursive: true });
const WIDTH = 540, HEIGHT = 960;
const RED = [236, 48, 48], WHITE = [255, 255, 255];
const HELIUM_PITCH = 2.5;

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.script': 'text/plain' };
// The runtime's test scenes (tests/scenes), served as an assets folder with its file list for the page's assets=.
const benchAssets = join(testsDir, '..', 'scenes');
const listFiles = (dir, prefix = '') => readdirSync(join(dir, prefix), { withFileTypes: true }).flatMap((d) =>
  d.isDirectory() ? listFiles(dir, join(prefix, d.name)) : [join(prefix, d.name)]);
const sent = new Map();  // path -> bytes, per load
// Assets lists with one entry that climbs out of the list's folder, to the page's settings file. The settings
// file a page would fetch through it is served too, so that a page that obeyed the list would take it.
const CLIMBING = ['../settings/settings.json', 'scenes/../../settings/settings.json'];
const PLANTED = '{"background_index": 5, "skin_index": 2}';
const server = createServer((req, res) => {
  const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (path === '/bench-assets/files.json') {
    res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(listFiles(benchAssets)));
    return;
  }
  const listed = path.match(/^\/listed-assets\/(\d+)\/files\.json$/);
  if (listed) {
    res.writeHead(200, { 'Content-Type': 'application/json' })
      .end(JSON.stringify([...listFiles(benchAssets), CLIMBING[Number(listed[1])]]));
    return;
  }
  if (path.startsWith('/listed-assets/') && path.endsWith('/settings/settings.json')) {
    res.writeHead(200, { 'Content-Type': 'application/json' }).end(PLANTED);
    return;
  }
  if (path.startsWith('/listed-assets/')) {
    const file = join(benchAssets, path.replace(/^\/listed-assets\/\d+\//, ''));
    if (!existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(readFileSync(file));
    return;
  }
  const file = path.startsWith('/tests/') ? join(testsDir, path.slice(7))
    : path.startsWith('/bench-assets/') ? join(benchAssets, path.slice(14))
    : join(site, path === '/' ? 'index.html' : path);
  if (path.includes('..') || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  const body = readFileSync(file);
  sent.set(path, body.length);
  res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
  res.end(body);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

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
// Page expressions: a trace event of a kind, and the end of the opening In transition.
const traceHas = (event, extra = 'true') =>
  `window.soundboardTrace.some((l) => { const e = JSON.parse(l); return e.event === ${JSON.stringify(event)} && (${extra}); })`;
const OPENED = traceHas('transition', 'e.phase === "end" && e.type === "In"');
const traceOf = (page) => page.evaluate('window.soundboardTrace').then((lines) => lines.map((l) => JSON.parse(l)));

let lastPage = null;
let browser = await launchBrowser({ width: WIDTH, height: HEIGHT });
try {
  const page = await openPage(browser);
  lastPage = page;

  // 1. A fresh profile, a scripted run on the helium scene.
  sent.clear();
  const t0 = Date.now();
  await page.goto(`${base}index.html?script=tests/board.script&trace=1&fixed=1&timer=1&seed=7`);
  const firstFrame = await page.waitFor('Module.soundboardFirstFrame', 15000, 'the first drawn frame');
  const bytes = [...sent.values()].reduce((a, b) => a + b, 0);
  // The time to the first frame is a reported figure (its bar is 3 s), not a check: it depends on the machine's load.
  console.log(`page: ${(bytes / 1e6).toFixed(2)} MB transferred in ${sent.size} files; first frame ${Math.round(firstFrame)} ms after navigation start (${Date.now() - t0} ms by the driver's clock; bar 3000 ms)`);
  check('the page and its assets stay under 8 MB', bytes < 8e6, `${bytes} bytes`);

  // While the script runs, the browser's own OpenAL sources are sampled: the voice of the tap must play at the pitch.
  const voices = [];
  // The wall-clock bound only stops a run that hangs: on a loaded machine the 576 frames take far longer than 9.6 s.
  const end = Date.now() + 90000;
  while (Date.now() < end) {
    const v = await page.evaluate('Module.soundboardVoices()');
    voices.push(...v);
    if (await page.evaluate('Module.soundboardExit !== undefined')) break;
    await new Promise((r) => setTimeout(r, 40));
  }
  const exit = await page.evaluate('Module.soundboardExit');
  check('the scripted run ends by its quit with exit code 0', exit === 0, `exit ${exit}`);
  const trace = await traceOf(page);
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
  const stored = await page.evaluate('localStorage.getItem("soundboard.settings")');
  check('the settings are in browser storage', stored && JSON.parse(stored).background_index === 2, stored);
  const errors = page.console.filter((c) => c.type === 'exception' || c.type === 'error');
  check('no page errors', errors.length === 0, JSON.stringify(errors.slice(0, 3)));

  // 2. A second load without a script keeps the settings: the background is the saved red.
  await page.goto(`${base}index.html?trace=1&timer=1`);
  await page.waitFor('Module.soundboardFirstFrame', 15000, 'the first frame of the second load');
  await page.waitFor(OPENED, 15000, 'the opening transition to end');
  const shot = await page.screenshot();
  writeFileSync(join(outDir, 'reload.png'), shot);
  const main = mainColour(decodePng(shot));
  check('after a reload the screenshot\'s main colour is the saved background', near(main.rgb, RED),
        `rgb(${main.rgb}) on ${(main.share * 100).toFixed(0)}% of the pixels`);

  // The browser takes WebGL away and gives it back (as a phone may): the same picture is drawn again.
  await page.evaluate('window.sbLose = Module.canvas.getContext("webgl").getExtension("WEBGL_lose_context"); sbLose.loseContext(); true');
  await new Promise((r) => setTimeout(r, 300));
  await page.evaluate('sbLose.restoreContext(); true');
  const resumed = await page.waitFor(traceHas('log', 'e.message.includes("restored")'), 5000, 'drawing to resume').catch(() => false);
  check('the page hears of the loss and the restoring', resumed === true);
  await new Promise((r) => setTimeout(r, 500));
  const restoredShot = await page.screenshot();
  writeFileSync(join(outDir, 'restored.png'), restoredShot);
  const restored = mainColour(decodePng(restoredShot));
  check('after WebGL is lost and restored the page draws the same picture', near(restored.rgb, RED) && Math.abs(restored.share - main.share) < 0.02,
        `rgb(${restored.rgb}) on ${(restored.share * 100).toFixed(0)}% of the pixels`);

  // 3. A corrupt stored value is set aside under a name of its own, with one warning, and the app starts afresh.
  await page.evaluate('localStorage.setItem("soundboard.settings", "{\\"background_index\\": 2, oops")');
  await page.goto(`${base}index.html?trace=1&timer=1`);
  await page.waitFor('Module.soundboardFirstFrame', 15000, 'the first frame after the corrupt value');
  await page.waitFor(OPENED, 15000, 'the opening transition to end');
  // The store reads its file as the engine starts, before the trace is attached: the warning is a console line.
  const warnings = page.console.filter((c) => !c.text.startsWith('{') && /settings file .*corrupt|settings file .*not valid/i.test(c.text));
  check('a corrupt stored value gives one warning', warnings.length === 1, JSON.stringify(warnings));
  const keys = await page.evaluate('Object.keys(localStorage)');
  const aside = keys.find((k) => k.startsWith('soundboard.settings.corrupt-'));
  const asideText = aside ? await page.evaluate(`localStorage.getItem(${JSON.stringify(aside)})`) : null;
  check('the corrupt value is kept aside as it was', asideText === '{"background_index": 2, oops', `${aside}: ${asideText}`);
  const fresh = mainColour(decodePng(await page.screenshot()));
  check('the app starts on the default (white) background', near(fresh.rgb, WHITE), `rgb(${fresh.rgb})`);

  // 4. A phone: 360 x 740 CSS pixels at a device pixel ratio of 2, with touch. The canvas has the screen's own
  // pixels, the portrait view is letterboxed in it, and a real touch on a sound button plays it.
  const PHONE = { width: 360, height: 740, deviceScaleFactor: 2, mobile: true };
  await page.send('Emulation.setDeviceMetricsOverride', PHONE);
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.goto(`${base}index.html?trace=1&timer=1`);
  await page.waitFor('Module.soundboardFirstFrame', 15000, 'the first frame on the phone');
  await page.waitFor(OPENED, 15000, 'the opening transition to end on the phone');
  const canvas = await page.evaluate('[Module.canvas.width, Module.canvas.height, window.devicePixelRatio]');
  check('the canvas has the phone\'s device pixels', canvas[0] === PHONE.width * 2 && canvas[1] === PHONE.height * 2, `${canvas}`);
  // SoundButton0's centre in view pixels (as the script's tap found it), mapped through the letterbox to CSS pixels.
  const scale = Math.min(PHONE.width / 540, PHONE.height / 960);
  const cx = (PHONE.width - 540 * scale) / 2 + 62 * scale, cy = (PHONE.height - 960 * scale) / 2 + 700 * scale;
  const before = (await traceOf(page)).length;
  await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: cx, y: cy }] });
  await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitFor(traceHas('sound'), 5000, 'the touched button\'s sound').catch(() => {});
  const after = (await traceOf(page)).slice(before);
  const touched = after.find((e) => e.event === 'tap');
  check('a touch on the phone taps the sound button through the letterbox', touched && touched.hit && /SoundButton0$/.test(touched.object),
        JSON.stringify(touched));
  check('the touched button plays its sound', after.some((e) => e.event === 'sound' && e.object === 'SoundButton0'),
        JSON.stringify(after.filter((e) => e.event !== 'ad').slice(0, 4)));
  writeFileSync(join(outDir, 'phone.png'), await page.screenshot());
  await page.send('Emulation.clearDeviceMetricsOverride');
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: false });

  // 5. What the address names is refused with one sentence on the page, naming what the person gave, and the run
  // ends before its first frame. An assets list with one entry that climbs out of its folder is refused whole:
  // nothing of it is written, so the page's settings stay untouched.
  const refusal = async (query) => {
    await page.goto(`${base}index.html?${query}`);
    const code = await page.waitFor('Module.soundboardExit', 15000, `the refusal of ${query}`).catch(() => undefined);
    const shown = await page.evaluate(`(() => { const e = document.getElementById('error');
      return e && getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0 ? e.textContent : null; })()`);
    const oneSentence = typeof shown === 'string' && /\.$/.test(shown) && !/[.:;]\s+[A-Z]/.test(shown) && !shown.includes('\n');
    const frames = await page.evaluate('window.soundboardTrace.filter((l) => l.includes(\'"scene_loaded"\')).length');
    return { code, shown, oneSentence, frames };
  };
  for (let i = 0; i < CLIMBING.length; ++i) {
    await page.evaluate('localStorage.clear(); true');
    const r = await refusal(`assets=/listed-assets/${i}&trace=1&timer=1`);
    check(`an assets list naming ${CLIMBING[i]} is refused on the page, naming the entry`,
          r.code === 1 && r.oneSentence && r.shown.includes(CLIMBING[i]) && r.frames === 0, JSON.stringify(r));
    const kept = await page.evaluate('JSON.stringify(Object.keys(localStorage))');
    check(`and nothing of that list reaches the settings`, kept === '[]', kept);
  }
  const refused = [
    { query: 'script=tests/bad-line.script&trace=1&timer=1', code: 2, names: ['tests/bad-line.script', 'Line 3', 'jump'] },
    { query: 'script=../tests/board.script&trace=1&timer=1', code: 2, names: ['../tests/board.script'] },
    { query: 'frames=abc&trace=1&timer=1', code: 2, names: ['frames=abc'] },
  ];
  for (const c of refused) {
    const r = await refusal(c.query);
    check(`?${c.query.split('&')[0]} is one sentence on the page naming what was given`,
          r.code === c.code && r.oneSentence && c.names.every((n) => r.shown.includes(n)) && !r.shown.includes('/run/') && r.frames === 0,
          JSON.stringify(r));
  }

  // 6. Frame time mid-transition: the test scenes' width-60 grid (61 x 109 = 6,649 blocks), frames of 1/60 s.
  await page.goto(`${base}index.html?assets=/bench-assets&scene=2&trace=1&fixed=1&timer=1&seed=1&seconds=5.5`);
  await page.waitFor('Module.soundboardFrameMs && Module.soundboardFrameMs.length > 150', 60000, 'the wide transition mid-way');
  writeFileSync(join(outDir, 'wide.png'), await page.screenshot());
  await page.waitFor('Module.soundboardExit !== undefined', 60000, 'the wide transition run to end');
  const ms = (await page.evaluate('Module.soundboardFrameMs')).slice(60, 300).sort((a, b) => a - b);
  const median = ms[Math.floor(ms.length / 2)], p95 = ms[Math.floor(ms.length * 0.95)];
  console.log(`frame mid-transition (6,649 blocks) in the page: median ${median.toFixed(2)} ms, 95th percentile ${p95.toFixed(2)} ms over ${ms.length} frames`);
  const grid = (await traceOf(page)).find((e) => e.event === 'transition' && e.phase === 'start');
  check('the wide transition runs its 61 x 109 grid in the page', ms.length === 240 && grid && grid.columns * grid.rows === 6649,
        `${ms.length} frames, ${JSON.stringify(grid)}`);

  // 7. Without the autoplay flag, as on a phone: the sound waits for a gesture; the first tap unlocks it, and a
  // key is a key (T cycles to the next voice's scene).
  await browser.close();
  browser = await launchBrowser({ width: WIDTH, height: HEIGHT, autoplay: false });
  const strict = await openPage(browser);
  lastPage = strict;
  await strict.goto(`${base}index.html?trace=1&timer=1`);
  await strict.waitFor('Module.soundboardFirstFrame', 15000, 'the first frame without autoplay');
  await strict.waitFor(OPENED, 15000, 'the opening transition to end without autoplay');
  const suspended = await strict.evaluate('Object.values(AL.contexts).map((c) => c.audioCtx.state).join()');
  check('before any gesture the page\'s sound is suspended', suspended === 'suspended', suspended);
  const view = await strict.evaluate('[innerWidth, innerHeight]');
  const s2 = Math.min(view[0] / 540, view[1] / 960);
  const bx = (view[0] - 540 * s2) / 2 + 62 * s2, by = (view[1] - 960 * s2) / 2 + 700 * s2;
  await strict.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: bx, y: by, button: 'left', clickCount: 1 });
  await strict.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: bx, y: by, button: 'left', clickCount: 1 });
  const running = await strict.waitFor('Object.values(AL.contexts).every((c) => c.audioCtx.state === "running") && "running"', 5000,
                                       'the sound to resume').catch(() => 'still ' + suspended);
  check('the first tap (a click) unlocks the sound', running === 'running', running);
  await strict.waitFor(traceHas('sound'), 5000, 'the clicked button\'s sound').catch(() => {});  // taken at the next frame
  const clicked = (await traceOf(strict)).find((e) => e.event === 'sound');
  check('and plays the clicked button', clicked && clicked.object === 'SoundButton0', JSON.stringify(clicked));
  await strict.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 't', code: 'KeyT', text: 't', windowsVirtualKeyCode: 84 });
  await strict.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 't', code: 'KeyT', windowsVirtualKeyCode: 84 });
  await strict.waitFor(traceHas('scene_loaded', 'e.index === 1'), 10000, 'the T key\'s next scene').catch(() => {});
  const next = (await traceOf(strict)).filter((e) => e.event === 'scene_loaded').pop();
  check('the T key loads the next voice\'s scene', next && next.index === 1, JSON.stringify(next));

  // 7. The person's own voice through the browser's real microphone path: Chromium hears a generated WAV (0.5 s
  // of silence, 2 s of a 440 Hz tone, 1.5 s of silence) as its microphone. Recorded in the helium scene, "My
  // voice" plays the trimmed take at pitch 2.5, and after a reload the take is still there (IndexedDB).
  await browser.close();
  const micFile = join(outDir, 'fake-mic.wav');
  writeFileSync(micFile, toneWav(48000, 0.5, 2.0, 1.5, 440, 0.3));
  browser = await launchBrowser({ width: WIDTH, height: HEIGHT, extraArgs: [
    '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${micFile}%noloop`] });
  const voicePage = await openPage(browser);
  lastPage = voicePage;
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
} catch (e) {
  check('the page test ran to its end', false, e.stack || String(e));
  if (lastPage) for (const c of lastPage.console.slice(-20)) console.log(`  console ${c.type}: ${c.text}`);
} finally {
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
