// Idle cost: the share of one core the machine takes while the monitor waits
// at its prompt, in the web page and as the native program.
//
//   node bench/web/idle.mjs [seconds]     (default 10; after tools/web.sh build
//                                          and the native build in build/)
//
// CPU time is read from /proc (user + system) over the same span for the
// native program (SDL's dummy video driver, both threads), for every process
// of headless Chromium showing the page, and for the same browser on a blank
// page, the browser's own share. It also gives the pace the page kept,
// instructions per millisecond of the clock (900 is right). Needs tools/web's
// packages (npm ci there).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { imagesDir, openBrowser, sleep, top } from '../../tools/web/page_kit.mjs';

const seconds = Number(process.argv[2] || 10);
const ticksPerSecond = 100;  // USER_HZ

// User and system ticks of these processes and all their descendants.
function ticks(roots) {
  const parent = new Map(), used = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(pid), Number(f[1]));
      used.set(Number(pid), Number(f[11]) + Number(f[12]));
    } catch { /* gone meanwhile */ }
  }
  const inTree = (pid) => { for (; pid > 1; pid = parent.get(pid)) if (roots.includes(pid)) return true; return false; };
  let sum = 0;
  for (const [pid, t] of used) if (inTree(pid)) sum += t;
  return sum;
}

async function share(roots) {
  const before = ticks(roots);
  await sleep(seconds * 1000);
  return (ticks(roots) - before) / ticksPerSecond / seconds;
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-idle-'));
for (const image of ['nassys3.nal', 'basic.nal'])
  fs.copyFileSync(path.join(imagesDir, image), path.join(tmp, image));
const native = spawn(path.join(top, 'build/src/ostrel'), [], { cwd: tmp, env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
await sleep(2000);
const nativeShare = await share([native.pid]);
native.kill('SIGTERM');

const b = await openBrowser();
const page = await b.browser.newPage();
await sleep(2000);
const blankShare = await share([b.browser.process().pid]);
await page.goto(b.url);
await page.waitForSelector('#start:not([disabled])');
await page.click('#start');
await sleep(2000);
const machineAt = () => page.evaluate(() => [Module._ostrel_machine_ms(), performance.now()]);
const [machineBefore, wallBefore] = await machineAt();
const pageShare = await share([b.browser.process().pid]);
const [machineAfter, wallAfter] = await machineAt();
await b.close();
fs.rmSync(tmp, { recursive: true, force: true });

const percent = (x) => `${(100 * x).toFixed(1)}% of a core`;
console.log(`native program at the prompt:        ${percent(nativeShare)}`);
console.log(`Chromium, blank page:                ${percent(blankShare)}`);
console.log(`Chromium, the page at the prompt:    ${percent(pageShare)}`);
console.log(`the page's own share:                ${percent(pageShare - blankShare)}`);
const pace = (machineAfter - machineBefore) / (wallAfter - wallBefore);
console.log(`the page's pace:                     ${(900 * pace).toFixed(0)} instructions per ms`);
