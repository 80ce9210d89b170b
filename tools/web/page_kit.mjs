// What the page's tests and benchmarks share: the page opened in its own browser, the
// screen read back from video memory, and keys typed as a person types them.
// Every function takes the puppeteer page it works on.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { screenLines } from '../../tests/support/screen.mjs';
import { launch, serve } from './browser.mjs';

export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = process.env.OSTREL_WEB_PAGE || path.join(top, 'build-web');
export const imagesDir = process.env.OSTREL_IMAGES || path.join(top, 'build/roms');
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A browser of its own (fresh profile in a folder of its own) and a server
// for the page. `dialogs` collects every dialog as its type and text: alerts
// are dismissed, and so is the question before leaving, unless `leave` is set.
export async function openBrowser() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-web-'));
  const server = await serve(pageDir);
  const browser = await launch(path.join(tmp, 'profile'));
  const url = `http://127.0.0.1:${server.address().port}/ostrel.html`;
  const dialogs = [];
  const b = { leave: false };
  const watch = (page) => page.on('dialog', (d) => {
    dialogs.push(`${d.type()}: ${d.message()}`);
    (d.type() === 'beforeunload' && b.leave ? d.accept() : d.dismiss()).catch(() => {});
  });
  const close = async () => {
    await browser.close();
    server.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  };
  return Object.assign(b, { tmp, server, browser, url, dialogs, watch, close });
}

// `page` reloaded, the question before leaving answered yes.
export async function reloadLeaving(b, page) {
  b.leave = true;
  await page.reload();
  b.leave = false;
}

// A new tab showing the page, ready to start.
export async function openPage(b) {
  const page = await b.browser.newPage();
  b.watch(page);
  await page.goto(b.url);
  await page.waitForSelector('#start:not([disabled])', { timeout: 30000 });
  return page;
}

// Start clicked, the keyboard going to the machine (the screen focused), and
// the monitor's prompt up (`tries` as for waitForScreen).
export async function startMachine(page, tries) {
  await page.click('#start');
  await page.click('#screen');
  await waitForScreen(page, "the monitor's prompt", prompt, tries);
  return page;
}

// A new tab with the machine started at the monitor's prompt.
export async function started(b, tries) {
  return startMachine(await openPage(b), tries);
}

// The page's downloads go into `folder`, made here.
export async function downloadsTo(page, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
}

// What clicking `button` downloads as `name` into `folder` (downloadsTo),
// once it has arrived whole.
export async function downloaded(page, folder, name, button) {
  const file = path.join(folder, name);
  fs.rmSync(file, { force: true });
  await page.click(button);
  for (let tries = 0; tries < 100; tries++) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await sleep(100);
  }
  assert.fail(`no ${name} downloaded`);
}

// The serial output so far, as the serial-output download has it.
export async function serialOut(page) {
  return Buffer.from(await page.evaluate(() => {
    Module._ostrel_flush_serial();
    return Array.from(FS.readFile('/serialout.txt'));
  }));
}

// Video memory now, through the function the screen-dump download uses.
export async function screenDump(page) {
  return Buffer.from(await page.evaluate(() => {
    Module._ostrel_screen_dump();
    return Array.from(FS.readFile('/screendump'));
  }));
}

// The visible lines of a dump, top row first, trailing blanks dropped.
export const linesOf = (dump) => screenLines(dump).map((l) => l.replace(/[ _]+$/, ''));

// Waits (`tries` looks 200 ms apart, 20 s by default) until `ok(lines)`
// holds for the screen; returns the dump.
export async function waitForScreen(page, what, ok, tries = 100) {
  let dump;
  for (let i = 0; i < tries; i++) {
    dump = await screenDump(page);
    if (ok(linesOf(dump))) return dump;
    await sleep(200);
  }
  assert.fail(`the screen never showed ${what}:\n${linesOf(dump).map((l) => `|${l}|`).join('\n')}`);
}

// Lines `want` appear in this order, one right after the other, somewhere on the screen.
export const shows = (want) => (lines) => lines.some((_, i) => want.every((w, j) => lines[i + j] === w));
export const prompt = (lines) => lines.some((l) => l.startsWith('>'));

// BASIC started from the monitor, at its OK.
export async function basic(page) {
  await type(page, 'J\n');
  await waitForScreen(page, "BASIC's OK", (lines) => shows(['> J'])(lines) && lines.includes('OK'));
}

// Each character as the key (by place) and whether Shift goes with it; the
// Nascom's Shift turns ';' into '+'.
function keysFor(text) {
  return [...text].map((c) => {
    if (/[A-Z]/.test(c)) return ['Key' + c];
    if (/[0-9]/.test(c)) return ['Digit' + c];
    const named = {
      ' ': ['Space'], '\n': ['Enter'], '+': ['ShiftLeft', 'Semicolon'], ',': ['Comma'], '.': ['Period'],
      '\\': ['Backslash'],
    };
    assert.ok(named[c], `no key for ${JSON.stringify(c)}`);
    return named[c];
  });
}

// Real key events on the focused element, every key held 100 ms and then
// 100 ms between keys; a modifier goes down a moment before its key.
export async function type(page, text) {
  for (const keys of keysFor(text)) await press(page, keys);
}

export async function press(page, keys) {
  for (const [i, k] of keys.entries()) {
    if (i > 0) await sleep(50);
    await page.keyboard.down(k);
  }
  await sleep(100);
  for (const k of [...keys].reverse()) await page.keyboard.up(k);
  await sleep(100);
}

// A file dropped on the screen, as the browser hands a dropped file to the page.
export async function drop(page, name, bytes) {
  await page.evaluate((name, bytes) => {
    const files = new DataTransfer();
    files.items.add(new File([new Uint8Array(bytes)], name));
    document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
  }, name, Array.from(bytes));
}

// A file given to one of the page's choosers.
export async function choose(page, selector, file) {
  await (await page.$(selector)).uploadFile(file);
}

// The page's messages so far, as text.
export const messages = (page) => page.$eval('#messages', (m) => m.textContent);

// Waits until the page's messages include `text`.
export async function waitForMessage(page, text, timeout = 20000) {
  await page.waitForFunction((t) => document.getElementById('messages').textContent.includes(t), { timeout }, text);
}
