// The web page in a real browser: Debian's Chromium, driven by puppeteer-core
// over its debugging pipe, loads the page built by tools/web.sh from a small
// server of the test's own on 127.0.0.1.
//
// It types through real key events, each key held long enough for the
// monitor's scan, as a person would: the monitor's T (over the monitor and
// over a further image chosen before start), then J and BASIC. It
// reads the canvas back and checks, pixel for pixel, that it is video memory
// drawn with the font (the font sheet of tools/fontsheet), and that the
// scaled screen shows each pixel as a crisp block. It saves a program with
// CSAVE, downloads the serial output, chooses it as the serial input while
// the machine runs and checks that CLOAD reads it back. Then, each on a
// machine of its own: the typing patterns of tests/monitor/monitor_typing_test.cpp
// (also with every core busy), and a BASIC listing typed as a file, run
// and compared with the native program's run of it; Paste, a character with
// no key, Stop typing.
//
// Settings (environment), each with a default for a checkout built by
// tools/test.sh:
//   OSTREL_WEB_PAGE    the folder tools/web.sh build wrote      (build-web)
//   OSTREL_IMAGES      the native build's ROM images            (build/roms)
//   OSTREL_FONTSHEET   the native build's fontsheet tool        (build/tools/fontsheet)
//   OSTREL_CHROMIUM    the browser (tools/web/browser.mjs)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { expectedScreen, loadFont, map } from '../support/screen.mjs';
import * as kit from '../../tools/web/page_kit.mjs';
const { imagesDir, linesOf, prompt, shows, sleep, top, waitForMessage } = kit;

const fontsheetTool = process.env.OSTREL_FONTSHEET || path.join(top, 'build/tools/fontsheet');

// ---- a PNG (as Chromium's screenshots are: 8-bit RGB or RGBA) ----

function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('ascii', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'PNG bit depth');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, 'PNG colour type');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const line = width * channels, pixels = Buffer.alloc(line * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (line + 1)];
    for (let i = 0; i < line; i++) {
      const x = raw[y * (line + 1) + 1 + i];
      const a = i >= channels ? pixels[y * line + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * line + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * line + i - channels] : 0;
      let v;
      if (filter === 0) v = x;
      else if (filter === 1) v = x + a;
      else if (filter === 2) v = x + b;
      else if (filter === 3) v = x + ((a + b) >> 1);
      else {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      pixels[y * line + i] = v & 255;
    }
  }
  return { width, height, channels, pixels };
}

// ---- the browser and the page ----

// The first test's browser, its tab (on the page, not waited on to be ready:
// the test chooses an image first) and where its downloads go.
let browser, page, glyphs, tmp, downloads;

before(async () => {
  browser = await kit.openBrowser();
  tmp = browser.tmp;
  glyphs = loadFont(fontsheetTool, tmp);
  page = await browser.browser.newPage();
  browser.watch(page);
  downloads = path.join(tmp, 'downloads');
  await kit.downloadsTo(page, downloads);
  await page.goto(browser.url);
});

after(async () => {
  if (browser) await browser.close();
});

// The kit's functions on the first test's page.
const screenDump = () => kit.screenDump(page);
const waitForScreen = (what, ok) => kit.waitForScreen(page, what, ok);
const downloaded = (name, button) => kit.downloaded(page, downloads, name, button);
const type = (text) => kit.type(page, text);
const press = (keys) => kit.press(page, keys);

// The canvas holds exactly the font's rendering of the dump, black and pure
// green; the scaled screen on the page shows each of its pixels as a block.
async function checkCanvas(dump) {
  const { rgba, scale } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { rgba: Array.from(data), scale: Number(getComputedStyle(canvas).getPropertyValue('--scale')) };
  });
  const w = map.screen_width, h = map.screen_height;
  assert.equal(rgba.length, w * h * 4, `the canvas is ${w} x ${h}`);
  const want = expectedScreen(glyphs, dump);
  const wrong = [];
  for (let i = 0; i < w * h; i++) {
    const [r, g, b, a] = rgba.slice(4 * i, 4 * i + 4);
    const lit = r === 0 && g === 255 && b === 0 && a === 255, dark = r === 0 && g === 0 && b === 0 && a === 255;
    if (!(lit || dark) || lit !== (want[i] === 1)) wrong.push(`${i % w},${Math.floor(i / w)}`);
  }
  assert.deepEqual(wrong.slice(0, 5), [], `${wrong.length} canvas pixels differ from the font rendering`);

  // The picture the browser composes: scale x scale blocks, crisp.
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect(), b = 2;  // its border
    return { x: r.left + b, y: r.top + b, width: r.width - 2 * b, height: r.height - 2 * b };
  });
  assert.equal(box.width, w * scale);
  assert.equal(box.height, h * scale);
  const shot = decodePng(Buffer.from(await page.screenshot({ clip: box, type: 'png' })));
  assert.equal(shot.width, w * scale);
  let blurred = 0;
  for (let y = 0; y < shot.height; y++)
    for (let x = 0; x < shot.width; x++) {
      const p = (y * shot.width + x) * shot.channels;
      const lit = want[Math.floor(y / scale) * w + Math.floor(x / scale)] === 1;
      const [r, g, b] = [shot.pixels[p], shot.pixels[p + 1], shot.pixels[p + 2]];
      if (r !== 0 || b !== 0 || g !== (lit ? 255 : 0)) blurred++;
    }
  assert.equal(blurred, 0, `scaled ${scale} times, ${blurred} screen pixels are not their canvas pixel's colour`);
}

// The first records of the monitor image, as T shows them.
function imageRecords(count) {
  const nal = fs.readFileSync(path.join(imagesDir, 'nassys3.nal'), 'latin1').split('\n');
  return nal.filter((l) => /^[0-9A-F]{4} /.test(l)).slice(0, count).map((l) => l.slice(0, 28));
}

test('the monitor and BASIC, typed on the page, and a tape read back by CLOAD', async () => {
  // A further image, chosen before start, is loaded after the monitor and BASIC.
  const record = '1000 11 22 33 44 55 66 77 88';
  const image = path.join(tmp, 'extra.nal');
  fs.writeFileSync(image, record + '\n');
  await kit.choose(page, '#images', image);
  await page.waitForSelector('#start:not([disabled])', { timeout: 30000 });
  await kit.startMachine(page);

  await type('T 0 10\n');
  const [first, second] = imageRecords(2);
  const tabulated = await waitForScreen('T 0 10 and its records', shows(['> T 0 10', first, second]));
  await checkCanvas(tabulated);
  await type('T 1000 1007\n');
  await waitForScreen('the further image in memory', shows(['> T 1000 1007', record]));

  await kit.basic(page);
  await type('PRINT 2+3\n');
  const printed = await waitForScreen('the sum', shows(['PRINT 2+3', ' 5', 'OK']));
  await checkCanvas(printed);

  // The program goes out on the serial port and comes back in from a file
  // chosen while the machine runs.
  await type('10 PRINT 4+4\nCSAVE\n');
  await waitForScreen('CSAVE done', shows(['CSAVE', 'OK']));
  const tape = await downloaded('serialout.txt', '#get-serial');
  assert.match(tape.toString('latin1'), /PRINT 4\+4/, 'the saved program in the serial output');
  const tapeFile = path.join(tmp, 'program.txt');
  fs.writeFileSync(tapeFile, tape);
  await type('NEW\n');
  await kit.choose(page, '#serial-input', tapeFile);
  await waitForMessage(page, 'Serial input: program.txt', 30000);
  await page.click('#screen');
  await type('CLOAD\n');
  await waitForScreen('CLOAD done', shows(['CLOAD', 'OK']));
  await type('RUN\n');
  await waitForScreen('the loaded program run', shows(['RUN', ' 8', 'OK']));

  // The screen dump download is video memory; End writes it as well.
  const dump = await screenDump();
  assert.deepEqual(await downloaded('screendump', '#get-dump'), dump);
  await page.click('#screen');
  await page.evaluate(() => FS.unlink('/screendump'));
  await press(['End']);
  await page.waitForFunction(() => FS.analyzePath('/screendump').exists, { timeout: 5000 });
  assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/screendump')))), dump);

  // Backslash resets the machine into the monitor; Escape stops it, and the
  // page says so.
  await press(['Backslash']);
  await waitForScreen('the monitor after the reset', (lines) => !lines.includes('RUN') && prompt(lines));
  await press(['Escape']);
  await waitForMessage(page, 'The machine has stopped', 30000);
  assert.deepEqual(browser.dialogs, [], 'no alert boxes');
});

// ---- typing at speed, and pasting: each run a machine of its own ----

// A browser of its own and a tab with a started machine at the monitor's prompt.
async function openMachine() {
  const b = await kit.openBrowser();
  return { b, p: await kit.started(b, 150) };
}

// The screen's lines once `ok` holds, waiting up to 30 s: these machines
// share the host with one another.
const waitOn = async (p, what, ok) => linesOf(await kit.waitForScreen(p, what, ok, 150));

// The keys of a run, as the window's typing test has them: five lines of a
// '.' and 39 letters, digits and symbols, Shift on about a third, Return
// after each; never a key that is still down from the two before.
const placeKeys = [];
for (const c of 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') placeKeys.push(['Key' + c, c, c.toLowerCase()]);
for (const [d, s] of [...'0123456789'].map((d, i) => [d, '@!"#$%&\'()'[i]])) placeKeys.push(['Digit' + d, d, s]);
placeKeys.push(['Comma', ',', '<'], ['Period', '.', '>'], ['Slash', '/', '?'], ['Semicolon', ';', '+'],
               ['Quote', ':', '*'], ['Minus', '-', '='], ['BracketLeft', '[', '{'], ['Space', ' ', ' ']);

function strokes() {
  let seed = 4321;
  const next = () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16);
  const s = [], lines = [];
  for (let l = 0; l < 5; l++) {
    let line = '.';
    s.push({ code: 'Period', shift: false });
    while (line.length < 40) {
      const [code, plain, shifted] = placeKeys[next() % placeKeys.length];
      if (s.slice(-2).some((k) => k.code === code) || (plain === ' ' && line.endsWith(' '))) continue;
      const shift = next() % 3 === 0 && plain !== ' ';
      s.push({ code, shift });
      line += shift ? shifted : plain;
    }
    if (line.endsWith(' ')) { s[s.length - 1] = { code: 'KeyX', shift: false }; line = line.slice(0, -1) + 'X'; }
    s.push({ code: 'Enter', shift: false });
    lines.push(line);
  }
  return { s, lines };
}

const patterns = [
  { name: '10 keys a second, held 80 ms', period: 100, hold: 80 },
  { name: '20 keys a second, held 10 ms', period: 50, hold: 10 },
  { name: '12 keys a second, overlapping by 50 ms', period: 83, hold: 133 },
  { name: '12 keys a second, overlapping by 100 ms', period: 83, hold: 183 },
  { name: 'Shift at the same instant as its key', period: 100, hold: 60, sameInstant: true },
];

// Real key events in time order, as monitor_typing_test.cpp presses them in the window.
async function typePattern(p, pattern, s) {
  const ev = [];
  s.forEach((k, i) => {
    const t = i * pattern.period + 10;
    if (!k.shift) {
      ev.push({ t, order: 1, keys: [['down', k.code]] });
    } else if (pattern.sameInstant) {
      // Both in one go; let go in turn Shift first and the key first. (A key
      // that comes a moment before its Shift is the unit tests'.)
      ev.push({ t, order: 1, keys: [['down', 'ShiftLeft'], ['down', k.code]] });
      ev.push({ t: t + pattern.hold, order: i % 2 ? 0 : 2, keys: [['up', 'ShiftLeft']] });
    } else {
      const lead = Math.min(10, pattern.period / 4);
      ev.push({ t: t - lead, order: 1, keys: [['down', 'ShiftLeft']] });
      ev.push({ t: t + Math.min(pattern.hold, pattern.period - 2 * lead), order: 0, keys: [['up', 'ShiftLeft']] });
      ev.push({ t, order: 2, keys: [['down', k.code]] });
    }
    ev.push({ t: t + pattern.hold, order: 1, keys: [['up', k.code]] });
  });
  ev.sort((a, b) => a.t - b.t || a.order - b.order);
  // An event sent late (this process starved on a busy host) moves the rest
  // of the pattern on with it, so that the keys after it keep their spacing
  // rather than go out all at once.
  let start = Date.now();
  for (const e of ev) {
    const wait = e.t - (Date.now() - start);
    if (wait > 0) await sleep(wait);
    else start -= wait;
    for (const [what, code] of e.keys) await (what === 'down' ? p.keyboard.down(code) : p.keyboard.up(code));
  }
}

// A key held on its own for this much machine time may repeat: the monitor
// repeats after 255 scans, and a scan takes over a millisecond.
const repeatsAfterMs = 250;

// A repeat takes the modifiers as they are at that scan: with Shift let go
// before its key, as typePattern does, it turns to the key's other character.
const keyChars = new Map(placeKeys.flatMap(([, plain, shifted]) => [[plain, plain + shifted], [shifted, plain + shifted]]));
const escape = (text) => text.replace(/[^A-Za-z0-9]/g, '\\$&');

// The machine time each stroke was held alone, from the key events the page
// was given: from its press to its release or the next key's press, which
// ends a repeat. On a host busy enough, the events themselves can come late,
// and a key then really is held long enough to repeat, as on the machine.
const heldAlone = (events) => {
  const downs = events.flatMap((e, at) => (e[0] === 'keydown' ? [at] : []));
  return downs.map((at, i) => {
    const up = events.findIndex((e, j) => j > at && e[0] === 'keyup' && e[1] === events[at][1]);
    const end = Math.min(up >= 0 ? events[up][2] : Infinity, i + 1 < downs.length ? events[downs[i + 1]][2] : Infinity);
    return end - events[at][2];
  });
};

async function runPattern(pattern) {
  const { b, p } = await openMachine();
  try {
    await p.evaluate(() => {
      window.keyEvents = [];
      for (const type of ['keydown', 'keyup'])
        page.screen.addEventListener(type, (e) => {
          if (!e.code.startsWith('Shift')) keyEvents.push([type, e.code, Module._ostrel_machine_ms()]);
        }, true);
    });
    const { s, lines } = strokes();
    await typePattern(p, pattern, s);
    // Five lines answered, and the prompt after the last.
    const screen = await waitOn(p, 'the five lines typed',
                                (l) => l.filter((x) => x.startsWith('> .')).length >= 5 && l.includes('>'));
    const seen = screen.filter((l) => l.startsWith('> .')).map((l) => l.slice(2));
    // Each key exactly once, but one the page was given held too long may repeat.
    const events = await p.evaluate(() => keyEvents);
    const held = heldAlone(events);
    let stroke = 0;
    const wrong = [];
    lines.forEach((line, l) => {
      const keys = [...line].map((c, i) => ({ c, ms: held[stroke + i] }));
      stroke += line.length + 1;  // and its Return
      const re = keys.map(({ c, ms }) => escape(c) + (ms >= repeatsAfterMs ? `[${escape(keyChars.get(c))}]*` : ''));
      if (!new RegExp(`^${re.join('')}$`).test(seen[l] ?? ''))
        wrong.push(`expected ${line}\nseen     ${seen[l]}\nheld alone (ms): ` +
                   keys.map(({ c, ms }) => `${c}${Math.round(ms)}`).join(' '));
    });
    assert.ok(seen.length === lines.length && wrong.length === 0,
              `${pattern.name}, ${events.length} key events given:\n${wrong.join('\n')}\n` +
              `screen:\n${screen.map((l) => `|${l}|`).join('\n')}`);
  } finally {
    await b.close();
  }
}

// A busy loop on every core while `run` runs.
async function loaded(run) {
  const spinners = os.cpus().map(() => spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  try {
    return await run();
  } finally {
    for (const c of spinners) c.kill('SIGKILL');
  }
}

test('every key typed on the page arrives once, in order, at any of the typing patterns', async () => {
  await Promise.all(patterns.map(runPattern));
});

test('the typing patterns with every core of the host busy', async () => {
  await loaded(() => Promise.all(patterns.map(runPattern)));
});

// A page held up (a large file, a busy tab) leaves the machine behind the
// clock, and it races to catch up; a key pressed meanwhile is still held
// for the person's 150 ms, not for the machine's much longer race.
test('a key pressed while the machine is behind the clock arrives once', async () => {
  const { b, p } = await openMachine();
  try {
    for (const [code, line] of [['KeyQ', '> Q'], ['KeyZ', '> QZ']]) {
      await p.evaluate(() => { const end = performance.now() + 3000; while (performance.now() < end); });
      await p.keyboard.down(code);
      await sleep(150);
      await p.keyboard.up(code);
      await sleep(1500);
      const lines = await waitOn(p, 'the key', (l) => l.some((x) => x.startsWith('> Q')));
      assert.equal(lines.find((x) => x.startsWith('>')), line, lines.map((l) => `|${l}|`).join('\n'));
    }
  } finally {
    await b.close();
  }
});

// The listing typed as a file ("Type a file"), RUN pasted with Ctrl+V's
// paste event: the output is the same as the listing fed to the native
// program with -i. Characters with no key are reported, and typing stops.
test('a pasted BASIC listing runs as though typed', async () => {
  const listing = fs.readFileSync(path.join(top, 'tests/web/listing.bas'), 'latin1');
  const native = fs.mkdtempSync(path.join(tmp, 'native-'));
  for (const image of ['nassys3.nal', 'basic.nal']) fs.copyFileSync(path.join(imagesDir, image), path.join(native, image));
  fs.writeFileSync(path.join(native, 'script.txt'), 'J\n' + listing + 'RUN\nPOKE &D000,118:X=USR(&D000)\n');
  // The script ends in a HALT; the program is stopped once it says so.
  await new Promise((resolve, reject) => {
    const run = spawn(process.env.OSTREL_BINARY || path.join(top, 'build/src/ostrel'), ['-i', 'script.txt'],
                      { cwd: native, env: { ...process.env, SDL_VIDEODRIVER: 'dummy' }, stdio: ['ignore', 'ignore', 'pipe'] });
    const timer = setTimeout(() => { run.kill('SIGKILL'); reject(new Error('the native run never halted')); }, 30000);
    let err = '';
    run.stderr.on('data', (d) => {
      err += d;
      if (err.includes('HALT at')) run.kill('SIGTERM');
    });
    run.on('exit', () => { clearTimeout(timer); resolve(); });
  });
  const transcript = fs.readFileSync(path.join(native, 'serialout.txt'), 'latin1').split('\n');
  const want = transcript.slice(transcript.indexOf('RUN') + 1, transcript.indexOf('OK', transcript.indexOf('RUN')))
    .map((l) => l.replace(/ +$/, ''));

  const { b, p } = await openMachine();
  try {
    const paste = (text) => p.evaluate((text) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.getElementById('screen').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    }, text);
    await paste('j\r\n');
    await waitOn(p, "BASIC's OK", (lines) => lines.includes('OK'));
    const file = path.join(tmp, 'listing.bas');
    fs.writeFileSync(file, listing.toLowerCase().replace(/"[^"]*"/g, (q) => q.toUpperCase()));  // capitals made of lower case
    await kit.choose(p, '#type-file', file);
    await p.waitForFunction(() => Module._ostrel_keys_waiting() === 0 && document.getElementById('stop-typing').disabled,
                            { timeout: 60000, polling: 50 });
    await p.click('#screen');
    await paste('RUN\n');
    const lines = await waitOn(p, 'the run done', (l) => l.includes('DONE!') && l.lastIndexOf('OK') > l.indexOf('DONE!'));
    const run = lines.lastIndexOf('RUN');
    assert.deepEqual(lines.slice(run + 1, lines.indexOf('OK', run)), want);

    // The Paste button types what the clipboard holds.
    await b.browser.defaultBrowserContext().overridePermissions(new URL(b.url).origin,
                                                                ['clipboard-read', 'clipboard-sanitized-write']);
    await p.evaluate(() => navigator.clipboard.writeText('print 6*7\n'));
    await p.click('#paste');
    await waitOn(p, 'the product', shows(['PRINT 6*7', ' 42', 'OK']));

    // What has no key is named on the page; Stop typing drops the rest.
    await paste('REM caf\u00e9\tX\n');
    await waitForMessage(p, 'No key for "\u00e9" Tab', 30000);
    await paste('REM ' + 'A'.repeat(300) + '\n');
    await p.click('#stop-typing');
    assert.equal(await p.evaluate(() => Module._ostrel_keys_waiting()) < 8, true, 'typing stopped');
    await sleep(500);
    const after = await waitOn(p, 'the screen', () => true);
    const typedAs = after.join('').split('').filter((c) => c === 'A').length;
    assert.ok(typedAs < 300, `the stopped text is not all typed (${typedAs} of 300)`);
  } finally {
    await b.close();
  }
});
