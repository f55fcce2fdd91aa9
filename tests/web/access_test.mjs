// The page's accessibility in headless Chromium: node access_test.mjs SITE_DIR TESTS_DIR
// Reads the browser's own accessibility tree (the DevTools protocol's Accessibility.getFullAXTree), activates the
// layer's elements as a screen reader would, and runs a transition with prefers-reduced-motion emulated.
// Prints one line per check and "N passed, N failed" at the end; exits non-zero on any failure.
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launch, decodePng } from './harness.mjs';

const [site, testsDir] = process.argv.slice(2);
const outDir = process.env.SOUNDBOARD_WEB_OUT || join(site, '..', 'web-test');
mkdirSync(outDir, { recursive: true });
const WIDTH = 540, HEIGHT = 960;

const server = await startServer({ site, testsDir, benchAssets: join(testsDir, '..', 'scenes') });
const base = server.base;

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}
const traceHas = (event, extra = 'true') =>
  `window.soundboardTrace.some((l) => { const e = JSON.parse(l); return e.event === ${JSON.stringify(event)} && (${extra}); })`;
const OPENED = traceHas('transition', 'e.phase === "end" && e.type === "In"');
const traceOf = (page) => page.evaluate('window.soundboardTrace').then((lines) => lines.map((l) => JSON.parse(l)));

// The browser's accessibility tree: the nodes a screen reader is given, as [role, name] pairs.
async function axTree(page) {
  await page.cdp.send('Accessibility.enable');
  const { nodes } = await page.cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((n) => !n.ignored).map((n) => [n.role?.value, n.name?.value ?? '']);
}
const has = (tree, role, name) => tree.some(([r, n]) => r === role && n === name);
const named = (name) => `document.querySelector('#soundboard-controls [aria-label=${JSON.stringify(name)}]')`;
const activate = (page, name) => page.evaluate(`(${named(name)}).click(), true`);
const live = (page) => page.evaluate('document.getElementById("soundboard-announce").textContent.trim()');

let lastPage = null;
const page = await launch({ width: WIDTH, height: HEIGHT });
try {
  lastPage = page;

  // 1. The board: every control is a named element of the tree; the closed panel's are not.
  await page.goto(`${base}index.html?trace=1&timer=1&seed=3`);
  await page.waitFor('Module.soundboardFirstFrame', 15000, 'the first drawn frame');
  await page.waitFor(OPENED, 15000, 'the opening transition to end');
  await page.waitFor(`${named('Hello! sound')}`, 5000, 'the accessibility layer').catch(() => {});
  let tree = await axTree(page);
  const board = ['Chime sound', 'Settings', 'Record my voice', 'My voice', 'Share my voice', 'Stop all sounds', 'Hello! sound', 'Boing! sound', 'Wheee! sound', 'Squish! sound', 'Brrrr! sound'];
  const missing = board.filter((n) => !has(tree, 'button', n));
  check('the tree lists every control of the board as a named button', missing.length === 0, `missing ${JSON.stringify(missing)}`);
  check('the closed panel\'s controls are not in the tree', !tree.some(([, n]) => /voice, x/.test(n) || n === 'Colours'),
        JSON.stringify(tree.filter(([, n]) => /voice|Colours/.test(n))));
  check('the voice is in the tree as text', tree.some(([r, n]) => r === 'StaticText' && n === 'Normal voice'));
  // Nothing has been announced yet: the live region waits in the document, with no empty status in the tree.
  check('before any message there is no empty status in the tree', !tree.some(([r]) => r === 'status') &&
        await page.evaluate('!!document.getElementById("soundboard-announce")'), JSON.stringify(tree.filter(([r]) => r === 'status')));
  check('the splash that went is not in the tree', !tree.some(([r, n]) => r === 'progressbar' || n === 'Loading the sound board'),
        JSON.stringify(tree.filter(([r]) => r === 'progressbar')));

  // Each element lies exactly over its drawn control: Hello! is 96 pixels square at (14, 652) of the view.
  const box = await page.evaluate(`(() => { const r = (${named('Hello! sound')}).getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()`);
  const view = await page.evaluate('[innerWidth, innerHeight]');
  const s = Math.min(view[0] / 540, view[1] / 960), ox = Math.floor((view[0] - 540 * s) / 2), oy = Math.floor((view[1] - 960 * s) / 2);
  const want = [ox + 14 * s, oy + 652 * s, 96 * s, 96 * s];
  check('an element is laid over its drawn control', box.every((v, i) => Math.abs(v - want[i]) < 1), `${box} against ${want}`);

  // Activating an element is a tap through the hit test.
  const before = (await traceOf(page)).length;
  await activate(page, 'Hello! sound');
  await page.waitFor(traceHas('sound'), 5000, 'the activated button\'s sound').catch(() => {});
  const tapped = (await traceOf(page)).slice(before).find((e) => e.event === 'tap');
  check('activating an element taps its control through the hit test', tapped && tapped.hit && /SoundButton0$/.test(tapped.object),
        JSON.stringify(tapped));

  // 2. The panel: its controls come, the covered board's go.
  await activate(page, 'Settings');
  await page.waitFor(`${named('Helium voice, x2.5')}`, 10000, 'the panel\'s controls').catch(() => {});
  tree = await axTree(page);
  check('the open panel\'s controls are in the tree', has(tree, 'button', 'Helium voice, x2.5') && has(tree, 'tab', 'Colours') &&
        has(tree, 'button', 'Back, close settings') && has(tree, 'button', 'Still, reduce motion'),
        JSON.stringify(tree.filter(([r]) => r === 'button' || r === 'tab')));
  check('the board beneath it is not', !has(tree, 'button', 'Hello! sound'));
  const pressed = await page.evaluate(`(${named('Normal voice, x1')}).getAttribute('aria-pressed')`);
  check('the current voice is pressed', pressed === 'true', pressed);

  // 3. A background change: the selector's name says the new colour, and the live region says it too.
  await activate(page, 'Colours');
  await page.waitFor(`${named('Next colour')}`, 5000, 'the colour menu').catch(() => {});
  const selected = await page.evaluate(`(${named('Colours')}).getAttribute('aria-selected')`);
  check('the colour tab is selected', selected === 'true', selected);
  await activate(page, 'Next colour');
  await page.waitFor(traceHas('setting', 'e.key === "background_index" && e.value === 1'), 5000, 'the first step').catch(() => {});
  await activate(page, 'Next colour');
  await page.waitFor(traceHas('setting', 'e.key === "background_index" && e.value === 2'), 5000, 'the second step').catch(() => {});
  await page.waitFor(`document.querySelector('#soundboard-controls [aria-label^="Background: Red"]')`, 5000, 'the new name').catch(() => {});
  tree = await axTree(page);
  check('after a background change the selector\'s name says the new colour', has(tree, 'group', 'Background: Red, 3 of 13'),
        JSON.stringify(tree.filter(([r]) => r === 'group')));
  await page.waitFor('document.getElementById("soundboard-announce").textContent.includes("Red")', 3000, 'the announcement').catch(() => {});
  check('the live region announces the colour', (await live(page)) === 'Background: Red, 3 of 13', await live(page));
  tree = await axTree(page);
  check('with its message the live region is a status again', tree.some(([r]) => r === 'status'), JSON.stringify(tree.slice(0, 8)));

  // 4. A voice: activating "Helium voice" loads the helium scene, and the live region announces it.
  await activate(page, 'Colours');
  await page.waitFor(`${named('Helium voice, x2.5')}`, 5000, 'the voice menu').catch(() => {});
  await activate(page, 'Helium voice, x2.5');
  await page.waitFor(traceHas('scene_loaded', 'e.scene === "Helium"'), 10000, 'the helium scene').catch(() => {});
  check('activating "Helium voice" loads the helium scene', await page.evaluate(traceHas('scene_loaded', 'e.scene === "Helium"')));
  await page.waitFor('document.getElementById("soundboard-announce").textContent.includes("Helium")', 5000, 'the announcement').catch(() => {});
  check('the live region announces the helium voice', (await live(page)) === 'Helium voice', await live(page));
  const errors = page.console.filter((c) => c.type === 'exception' || c.type === 'error');
  check('no page errors', errors.length === 0, JSON.stringify(errors.slice(0, 3)));

  // 5. Reduced motion from the system's preference: the same transition, the same events at the same times, and
  // mid-way every block whole, unturned and in its cell (over the plain white background).
  const run = async (reduce) => {
    await page.cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: reduce ? 'reduce' : 'no-preference' }] });
    await page.evaluate('localStorage.clear(), true');
    await page.goto(`${base}index.html?script=tests/motion.script&trace=1&fixed=1&timer=1&seed=3`);
    await page.waitFor('Module.soundboardExit !== undefined', 30000, 'the motion script to end');
    const args = await page.evaluate('Module.arguments.join(" ")');
    const png = Buffer.from(await page.evaluate('Array.from(FS.readFile("/run/mid.png"))'));
    const beforePng = Buffer.from(await page.evaluate('Array.from(FS.readFile("/run/before.png"))'));
    const transitions = (await traceOf(page)).filter((e) => e.event === 'transition').map((e) => JSON.stringify(e));
    return { args, mid: decodePng(png), before: decodePng(beforePng), png, transitions };
  };
  // The tab's viewport is the view's own size (one pixel a CSS pixel), so the picture's pixels are the view's.
  const full = await run(false), reduced = await run(true);
  await page.cdp.send('Emulation.setEmulatedMedia', { features: [] });
  writeFileSync(join(outDir, 'reduced-mid.png'), reduced.png);
  writeFileSync(join(outDir, 'full-mid.png'), full.png);
  check('prefers-reduced-motion reaches the program', /--prefers-reduced-motion/.test(reduced.args) && !/reduced/.test(full.args), reduced.args);
  check('the transition\'s trace events and times are the same', full.transitions.length === 6 &&
        JSON.stringify(full.transitions) === JSON.stringify(reduced.transitions), `${full.transitions.length} and ${reduced.transitions.length} events`);
  const at = (p, x, y) => { const i = (y * p.width + x) * 4; return [p.pixels[i], p.pixels[i + 1], p.pixels[i + 2]]; };
  const same = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);
  check('the picture is the view, pixel for pixel', reduced.mid.width === WIDTH && reduced.mid.height === HEIGHT,
        `${reduced.mid.width} x ${reduced.mid.height}`);
  // Nine cells span the view's width and a tenth more (66 pixels each), centred.
  const cell = 66, left = WIDTH / 2 - 4.5 * cell, top = HEIGHT / 2 - 8.5 * cell;
  let plain = 0, whole = 0, fading = 0, partFull = 0;
  for (let row = 0; row < 17; ++row)
    for (let col = 0; col < 9; ++col) {
      const x0 = left + col * cell + 2, x1 = left + (col + 1) * cell - 3;
      const y0 = top + row * cell + 2, y1 = top + (row + 1) * cell - 3;
      if (x0 < 0 || y0 < 0 || x1 >= WIDTH || y1 >= HEIGHT) continue;
      let white = true;
      for (let yy = y0; yy <= y1 && white; ++yy) for (let xx = x0; xx <= x1 && white; ++xx) white = same(at(reduced.before, xx, yy), [255, 255, 255]);
      if (!white) continue;
      ++plain;
      const mid = (a, b) => Math.round((a + b) / 2);
      const pts = [y0, mid(y0, y1), y1].flatMap((y) => [x0, mid(x0, x1), x1].map((x) => [x, y]));
      const first = at(reduced.mid, ...pts[0]);
      if (pts.every((p) => same(at(reduced.mid, ...p), first))) ++whole;
      if (!same(first, [255, 255, 255]) && first[0] > 156) ++fading;
      const firstFull = at(full.mid, ...pts[0]);
      if (!pts.every((p) => same(at(full.mid, ...p), firstFull))) ++partFull;
    }
  check('mid-transition every block is whole, unturned and in its cell', plain >= 10 && whole === plain, `${whole} of ${plain} cells`);
  check('and some are halfway through their fade', fading > 0, `${fading} cells`);
  check('without reduced motion the turning, growing blocks leave cells part covered', partFull > 0, `${partFull} cells`);
} catch (e) {
  check('the accessibility test ran to its end', false, e.stack || String(e));
  if (lastPage) for (const c of lastPage.console.slice(-20)) console.log(`  console ${c.type}: ${c.text}`);
} finally {
  await page.close();
  await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
