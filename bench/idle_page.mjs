// The CPU a page left alone takes in headless Chromium, every browser process together, as a percentage of
// one core over a measured time (scripts/idle_cpu.sh runs it):
//   node bench/idle_page.mjs [--stop-clock] URL SETTLE_SECONDS MEASURE_SECONDS [SETTINGS_JSON]
// SETTINGS_JSON, when given, is stored as the app's saved settings before the page loads. --stop-clock holds the
// app's key that stops its game clock (Q) after the settling time: nothing moves, so what is left is the cost of
// the app's frames themselves.
// Prints the figure and, after it, how many frames a second the page presented over the same time (the app's
// Module.soundboardPresents, a page's own window.presents; "-" when it counts none). On stderr, the same
// figure by Chromium process (the GPU process, the renderers, the audio service, ...), and the busiest threads.
import { readdirSync, readFileSync } from 'node:fs';
import { launch } from '../tests/web/harness.mjs';

const stopClock = process.argv.includes('--stop-clock');
const [url, settle, measure, settings] = process.argv.slice(2).filter((a) => a !== '--stop-clock');
const tick = 100;  // USER_HZ on Linux

// Each process of the tree under root: its kind (Chromium's --type and --utility-sub-type switches), its user and
// system ticks, and those of each of its threads by name.
function snapshot(root) {
  const children = new Map(), procs = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    let stat, cmd;
    try {
      stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      cmd = readFileSync(`/proc/${d}/cmdline`, 'utf8').replaceAll('\0', ' ');
    } catch { continue; }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const pid = Number(d), ppid = Number(f[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
    const type = (/--type=(\S+)/.exec(cmd) || [0, 'browser'])[1];
    const sub = (/--utility-sub-type=(?:\w+\.mojom\.)?(\S+)/.exec(cmd) || [0, ''])[1];
    const threads = new Map();
    try {
      for (const t of readdirSync(`/proc/${d}/task`)) {
        try {
          const s = readFileSync(`/proc/${d}/task/${t}/stat`, 'utf8');
          const g = s.slice(s.lastIndexOf(')') + 2).split(' ');
          threads.set(t, { name: s.slice(s.indexOf('(') + 1, s.lastIndexOf(')')), ticks: Number(g[11]) + Number(g[12]) });
        } catch {}
      }
    } catch {}
    procs.set(pid, { kind: sub ? `${type}:${sub}` : type, ticks: Number(f[11]) + Number(f[12]), threads });
  }
  const out = new Map(), todo = [root];
  while (todo.length) {
    const p = todo.pop();
    if (procs.has(p)) out.set(p, procs.get(p));
    todo.push(...(children.get(p) ?? []));
  }
  return out;
}

const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));
const presents = '(window.Module && Module.soundboardPresents) ?? window.presents ?? -1';
const page = await launch({ width: 540, height: 960 });
try {
  if (settings) {
    const origin = new URL(url).origin;
    await page.goto(origin + '/favicon.ico');
    await sleep(0.5);
    await page.evaluate(`localStorage.setItem("soundboard.settings", ${JSON.stringify(settings)})`);
  }
  await page.goto(url);
  await sleep(Number(settle));
  if (stopClock) {  // the clock's key acts while held at a frame: held for a few
    await page.page.keyboard.down('q');
    await sleep(0.15);
    await page.page.keyboard.up('q');
    await sleep(1);
  }
  const before = snapshot(page.pid), presentedBefore = await page.evaluate(presents);
  await sleep(Number(measure));
  const after = snapshot(page.pid), presentedAfter = await page.evaluate(presents);
  const pct = (ticks) => ticks / tick / Number(measure) * 100;
  let total = 0;
  const kinds = new Map(), threads = [];
  for (const [pid, p] of after) {
    const was = before.get(pid);
    const d = p.ticks - (was ? was.ticks : 0);
    total += d;
    kinds.set(p.kind, (kinds.get(p.kind) || 0) + d);
    for (const [tid, t] of p.threads) threads.push([`${p.kind}/${t.name}`, t.ticks - (was?.threads.get(tid)?.ticks ?? 0)]);
  }
  const rate = presentedBefore >= 0 ? ((presentedAfter - presentedBefore) / Number(measure)).toFixed(1) : '-';
  console.log(`${pct(total).toFixed(2)} ${rate}`);
  const list = (pairs) => pairs.filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${pct(v).toFixed(1)}`);
  console.error(`  ${new URL(url).pathname}${settings ? ' ' + settings : ''}${stopClock ? ' (clock stopped)' : ''}: by process ${list([...kinds]).join(', ') || 'none'}; ` +
                `busiest threads ${list(threads).slice(0, 4).join(', ') || 'none'}`);
} finally {
  await page.close();
}
