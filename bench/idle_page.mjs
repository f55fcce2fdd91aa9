// The CPU a page left alone takes in headless Chromium, every browser process together, as a percentage of
// one core over a measured time (scripts/idle_cpu.sh runs it):
//   node bench/idle_page.mjs URL SETTLE_SECONDS MEASURE_SECONDS [SETTINGS_JSON]
// SETTINGS_JSON, when given, is stored as the app's saved settings before the page loads.
import { readdirSync, readFileSync } from 'node:fs';
import { launch } from '../tests/web/harness.mjs';

const [url, settle, measure, settings] = process.argv.slice(2);
const tick = 100;  // USER_HZ on Linux

// User and system ticks of a process and every process below it.
function treeTicks(root) {
  const children = new Map(), ticks = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${d}/stat`, 'utf8'); } catch { continue; }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const pid = Number(d), ppid = Number(f[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
    ticks.set(pid, Number(f[11]) + Number(f[12]));
  }
  let total = 0;
  const todo = [root];
  while (todo.length) {
    const p = todo.pop();
    total += ticks.get(p) ?? 0;
    todo.push(...(children.get(p) ?? []));
  }
  return total;
}

const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));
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
  const before = treeTicks(page.pid);
  await sleep(Number(measure));
  const after = treeTicks(page.pid);
  console.log(((after - before) / tick / Number(measure) * 100).toFixed(2));
} finally {
  await page.close();
}
