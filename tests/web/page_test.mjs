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
// the machine runs and checks that CLOAD reads it back.
//
// Settings (environment), each with a default for a checkout built by
// tools/test.sh:
//   OSTREL_WEB_PAGE    the folder tools/web.sh build wrote      (build-web)
//   OSTREL_IMAGES      the native build's ROM images            (build/roms)
//   OSTREL_FONTSHEET   the native build's fontsheet tool        (build/tools/fontsheet)
//   OSTREL_CHROMIUM    the browser (browser.mjs)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { launch, serve } from './browser.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = process.env.OSTREL_WEB_PAGE || path.join(top, 'build-web');
const imagesDir = process.env.OSTREL_IMAGES || path.join(top, 'build/roms');
const fontsheetTool = process.env.OSTREL_FONTSHEET || path.join(top, 'build/tools/fontsheet');

// ---- the font, as tools/fontsheet draws it ----

// glyphs[g][y][x]: lit or not, 8 x 15, read from the sheet's BMP (16 x 16 cells).
function loadFont(tmp) {
  const sheet = path.join(tmp, 'font.bmp');
  execFileSync(fontsheetTool, [sheet], { env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
  const bmp = fs.readFileSync(sheet);
  const offset = bmp.readUInt32LE(10), width = bmp.readInt32LE(18), height = bmp.readInt32LE(22);
  const bpp = bmp.readUInt16LE(28);
  assert.equal(width, 128, 'font sheet width');
  assert.equal(Math.abs(height), 240, 'font sheet height');
  const stride = Math.ceil((width * bpp) / 32) * 4;
  const green = (x, y) => {
    const row = height > 0 ? height - 1 - y : y;  // a positive height is stored bottom-up
    return bmp[offset + row * stride + x * (bpp / 8) + 1] > 127;
  };
  const glyphs = [];
  for (let g = 0; g < 256; g++) {
    const rows = [];
    for (let y = 0; y < 15; y++) {
      const row = [];
      for (let x = 0; x < 8; x++) row.push(green((g % 16) * 8 + x, Math.floor(g / 16) * 15 + y));
      rows.push(row);
    }
    glyphs.push(rows);
  }
  return glyphs;
}

// The 384 x 240 screen that a 1024-byte dump of video memory must show:
// line 15 on top, then lines 0-14, columns 10-57, cells touching.
function render(glyphs, dump) {
  const lit = new Uint8Array(384 * 240);
  for (let y = 0; y < 240; y++)
    for (let x = 0; x < 384; x++) {
      const row = Math.floor(y / 15), line = row === 0 ? 15 : row - 1;
      const glyph = dump[64 * line + 10 + Math.floor(x / 8)];
      lit[y * 384 + x] = glyphs[glyph][y % 15][x % 8] ? 1 : 0;
    }
  return lit;
}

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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let server, browser, page, glyphs, tmp, profile, downloads;
const dialogs = [];

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-web-'));
  profile = path.join(tmp, 'profile');
  downloads = path.join(tmp, 'downloads');
  fs.mkdirSync(downloads);
  glyphs = loadFont(tmp);
  server = await serve(pageDir);
  browser = await launch(profile);
  page = await browser.newPage();
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(`http://127.0.0.1:${server.address().port}/ostrel.html`);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

// Video memory now, through the function the screen-dump download uses.
async function screenDump() {
  return Buffer.from(await page.evaluate(() => {
    Module._ostrel_screen_dump();
    return Array.from(FS.readFile('/screendump'));
  }));
}

// The visible lines of a dump, top row first, trailing blanks dropped.
function linesOf(dump) {
  const lines = [];
  for (let row = 0; row < 16; row++) {
    const line = row === 0 ? 15 : row - 1;
    lines.push(dump.subarray(64 * line + 10, 64 * line + 58).toString('latin1').replace(/[ _]+$/, ''));
  }
  return lines;
}

// Waits (up to 20 s) until `ok(lines)` holds for the screen; returns the dump.
async function waitForScreen(what, ok) {
  let dump;
  for (let tries = 0; tries < 100; tries++) {
    dump = await screenDump();
    if (ok(linesOf(dump))) return dump;
    await sleep(200);
  }
  assert.fail(`the screen never showed ${what}:\n${linesOf(dump).map((l) => `|${l}|`).join('\n')}`);
}

// Lines `want` appear in this order, one right after the other, somewhere on the screen.
const shows = (want) => (lines) => lines.some((_, i) => want.every((w, j) => lines[i + j] === w));

// Each character as the key (by place) and whether Shift goes with it; the
// Nascom's Shift turns ';' into '+'.
function keysFor(text) {
  return [...text].map((c) => {
    if (/[A-Z]/.test(c)) return ['Key' + c];
    if (/[0-9]/.test(c)) return ['Digit' + c];
    const named = { ' ': ['Space'], '\n': ['Enter'], '+': ['ShiftLeft', 'Semicolon'], '\\': ['Backslash'] };
    assert.ok(named[c], `no key for ${JSON.stringify(c)}`);
    return named[c];
  });
}

// Real key events on the focused screen, every key held 100 ms and then
// 100 ms between keys, as the window tests press them.
async function type(text) {
  for (const keys of keysFor(text)) await press(keys);
}

async function press(keys) {
  // A modifier goes down a moment before the key it modifies, as a hand does.
  for (const [i, k] of keys.entries()) {
    if (i > 0) await sleep(50);
    await page.keyboard.down(k);
  }
  await sleep(100);
  for (const k of [...keys].reverse()) await page.keyboard.up(k);
  await sleep(100);
}

// The canvas holds exactly the font's rendering of the dump, black and pure
// green; the scaled screen on the page shows each of its pixels as a block.
async function checkCanvas(dump) {
  const { rgba, scale } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { rgba: Array.from(data), scale: Number(getComputedStyle(canvas).getPropertyValue('--scale')) };
  });
  assert.equal(rgba.length, 384 * 240 * 4, 'the canvas is 384 x 240');
  const want = render(glyphs, dump);
  const wrong = [];
  for (let i = 0; i < 384 * 240; i++) {
    const [r, g, b, a] = rgba.slice(4 * i, 4 * i + 4);
    const lit = r === 0 && g === 255 && b === 0 && a === 255, dark = r === 0 && g === 0 && b === 0 && a === 255;
    if (!(lit || dark) || lit !== (want[i] === 1)) wrong.push(`${i % 384},${Math.floor(i / 384)}`);
  }
  assert.deepEqual(wrong.slice(0, 5), [], `${wrong.length} canvas pixels differ from the font rendering`);

  // The picture the browser composes: scale x scale blocks, crisp.
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect(), b = 2;  // its border
    return { x: r.left + b, y: r.top + b, width: r.width - 2 * b, height: r.height - 2 * b };
  });
  assert.equal(box.width, 384 * scale);
  assert.equal(box.height, 240 * scale);
  const shot = decodePng(Buffer.from(await page.screenshot({ clip: box, type: 'png' })));
  assert.equal(shot.width, 384 * scale);
  let blurred = 0;
  for (let y = 0; y < shot.height; y++)
    for (let x = 0; x < shot.width; x++) {
      const p = (y * shot.width + x) * shot.channels;
      const lit = want[Math.floor(y / scale) * 384 + Math.floor(x / scale)] === 1;
      const [r, g, b] = [shot.pixels[p], shot.pixels[p + 1], shot.pixels[p + 2]];
      if (r !== 0 || b !== 0 || g !== (lit ? 255 : 0)) blurred++;
    }
  assert.equal(blurred, 0, `scaled ${scale} times, ${blurred} screen pixels are not their canvas pixel's colour`);
}

// A download of the page's, once it has arrived whole.
async function downloaded(name, button) {
  const file = path.join(downloads, name);
  fs.rmSync(file, { force: true });
  await page.click(button);
  for (let tries = 0; tries < 100; tries++) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await sleep(100);
  }
  assert.fail(`no ${name} downloaded`);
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
  await (await page.$('#images')).uploadFile(image);
  await page.waitForSelector('#start:not([disabled])', { timeout: 30000 });
  await page.click('#start');
  await page.click('#screen');  // the keyboard goes to the machine while the screen has the focus
  await waitForScreen("the monitor's prompt", (lines) => lines.some((l) => l.startsWith('>')));

  await type('T 0 10\n');
  const [first, second] = imageRecords(2);
  const tabulated = await waitForScreen('T 0 10 and its records', shows(['> T 0 10', first, second]));
  await checkCanvas(tabulated);
  await type('T 1000 1007\n');
  await waitForScreen('the further image in memory', shows(['> T 1000 1007', record]));

  await type('J\n');
  await waitForScreen("BASIC's OK", (lines) => shows(['> J'])(lines) && lines.includes('OK'));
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
  const chooser = await page.$('#serial-input');
  await chooser.uploadFile(tapeFile);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('Serial input: program.txt'));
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
  await waitForScreen('the monitor after the reset', (lines) => !lines.includes('RUN') && lines.some((l) => l.startsWith('>')));
  await press(['Escape']);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('The machine has stopped'));
  assert.deepEqual(dialogs, [], 'no alert boxes');
});
