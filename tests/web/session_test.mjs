// The page as a person leaves it open for an afternoon: it keeps the
// machine's pace in a hidden tab, it keeps the work across a reload, it fits
// the window, it takes files with a word about each, and its own keyboard
// reaches the machine. Debian's Chromium through puppeteer-core, each test
// with a browser of its own (tools/web/page_kit.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  basic, choose, downloaded, downloadsTo, drop, openBrowser, openPage, pageDir, press, prompt, reloadLeaving,
  screenDump, serialOut, shows, sleep, started, startMachine, type, waitForMessage, waitForScreen,
} from '../../tools/web/page_kit.mjs';

// BASIC started, `line` typed into it, and the session saved since.
async function saved(page, line) {
  await basic(page);
  await type(page, line + '\n');
  const typedAt = await page.evaluate(() => Date.now());
  await page.waitForFunction((t) => page.lastSaved > t, { timeout: 30000 }, typedAt);
}

test('a hidden tab keeps the machine at 900 instructions a millisecond for a minute', async () => {
  const b = await openBrowser();
  try {
    const page = await started(b);
    // The page's own 10 ms timer: a hidden tab's wakes about once a second.
    await page.evaluate(() => {
      window.testWakeups = 0;
      (function tick() { window.testWakeups++; setTimeout(tick, 10); })();
    });
    const other = await b.browser.newPage();
    await other.bringToFront();
    const at = () => page.evaluate(() => [page.machineMs(), performance.now(), window.testWakeups, document.visibilityState]);
    const [m0, w0, t0] = await at();
    await sleep(60000);
    const [m1, w1, t1, state] = await at();
    assert.equal(state, 'hidden', 'the tab behind another is hidden');
    const wakeupsPerSecond = (1000 * (t1 - t0)) / (w1 - w0);
    assert.ok(wakeupsPerSecond < 10, `the browser throttles the hidden tab's timers (${wakeupsPerSecond.toFixed(1)} wake-ups a second)`);
    const pace = (900 * (m1 - m0)) / (w1 - w0);
    assert.ok(pace >= 0.9 * 900, `hidden, the machine ran ${pace.toFixed(0)} instructions per ms`);
  } finally {
    await b.close();
  }
});

test('a reload while the machine runs asks first, and before Start it does not', async () => {
  const b = await openBrowser();
  try {
    const idle = await openPage(b);
    await idle.click('#screen');
    await idle.reload();  // nothing to lose: no question
    assert.deepEqual(b.dialogs, []);
    await idle.close();

    const page = await started(b);
    const asked = new Promise((resolve) => page.once('dialog', resolve));
    page.evaluate(() => location.reload()).catch(() => {});
    const dialog = await asked;
    assert.equal(dialog.type(), 'beforeunload');
    await sleep(500);
    assert.ok(await page.evaluate(() => page.running), 'staying, the machine still runs');
    await type(page, 'T 0 8\n');
    await waitForScreen(page, 'T after staying', shows(['> T 0 8']));
  } finally {
    await b.close();
  }
});

test('a session saved in the browser comes back after a reload, and after Escape and Restart', async () => {
  const b = await openBrowser();
  try {
    let page = await started(b);
    // Kept on the page's timer, every few seconds.
    await saved(page, '10 PRINT 4+4');
    await reloadLeaving(b, page);
    await page.waitForSelector('#restore:not([hidden])', { timeout: 30000 });
    assert.equal(await page.evaluate(() => page.running), false, 'nothing starts by itself');
    await page.click('#restore');
    await waitForMessage(page, 'Restored the session');
    await type(page, 'LIST\n');
    await waitForScreen(page, 'the program listed', shows(['LIST', '10 PRINT 4+4', 'OK']));
    await type(page, 'RUN\n');
    await waitForScreen(page, 'the program run', shows(['RUN', ' 8', 'OK']));

    // Escape ends the machine; Restart where it stopped brings it back.
    await type(page, '20 PRINT 5+5\n');
    await press(page, ['Escape']);
    await waitForMessage(page, 'The machine has stopped');
    await page.waitForSelector('#restart-saved:not([hidden])');
    await Promise.all([page.waitForNavigation(), page.click('#restart-saved')]);
    await waitForMessage(page, 'Restored the session');
    await page.click('#screen');
    await type(page, 'RUN\n');
    await waitForScreen(page, 'both lines run', shows(['RUN', ' 8', ' 10', 'OK']));
    // Restart alone is a fresh machine.
    await press(page, ['Escape']);
    await page.waitForSelector('#restart:not([hidden])');
    await Promise.all([page.waitForNavigation(), page.click('#restart')]);
    await page.waitForFunction(() => page.running);
    await page.click('#screen');
    await waitForScreen(page, 'the monitor of a fresh machine', (lines) => prompt(lines) && !lines.includes('RUN'));
    // Asked once, at the reload while it ran; not by Restart, nor with alerts.
    assert.deepEqual(b.dialogs, ['beforeunload: ']);
  } finally {
    await b.close();
  }
});

// Each visit keeps its own session: neither a second tab nor a fresh start
// while an older session is offered writes over it.
test('two tabs, and a fresh start beside an old session, keep their sessions apart', async () => {
  const b = await openBrowser();
  try {
    const first = await started(b);
    await saved(first, '10 PRINT 1');
    const second = await openPage(b);
    await second.waitForSelector('#restore:not([hidden])', { timeout: 30000 });
    await startMachine(second);
    await saved(second, '20 PRINT 2');
    await first.close();
    await reloadLeaving(b, second);
    await second.waitForSelector('#sessions:not([hidden])', { timeout: 30000 });
    const offered = await second.$$eval('#sessions option', (o) => o.map((x) => x.value));
    assert.equal(offered.length, 2, 'both sessions offered');
    // Newest first: the older is the first tab's.
    await second.select('#sessions', offered[1]);
    await second.click('#restore');
    await waitForMessage(second, 'Restored the session');
    await second.click('#screen');
    await type(second, 'LIST\n');
    await waitForScreen(second, "the first tab's program", shows(['LIST', '10 PRINT 1', 'OK']));
  } finally {
    await b.close();
  }
});

test('a state file downloaded from one page restores in another', async () => {
  const b = await openBrowser();
  try {
    const page = await started(b);
    await basic(page);
    await type(page, '10 PRINT 6+6\nCSAVE\n');
    await waitForScreen(page, 'CSAVE done', shows(['CSAVE', 'OK']));
    await page.waitForFunction(() => Object.keys(page.tapes).length > 0, { timeout: 30000 });
    const downloads = path.join(b.tmp, 'downloads');
    await downloadsTo(page, downloads);
    await downloaded(page, downloads, 'ostrel.state', '#get-state');
    const file = path.join(downloads, 'ostrel.state');
    assert.ok(fs.existsSync(file), 'the state file downloaded');

    const other = await openPage(b);
    await choose(other, '#state-file', file);
    await waitForMessage(other, 'Restored ostrel.state');
    // The state's tape is kept in the browser as bytes of its own, not as a
    // view that would keep the whole state with it.
    const kept = await other.evaluate(() => page.dbDo('tapes', 'readonly', (s) => s.getAll())
      .then((all) => all.map((t) => [t.bytes.length, t.bytes.buffer.byteLength])));
    assert.ok(kept.length > 0 && kept.every(([n, whole]) => n === whole), `tapes kept: ${JSON.stringify(kept)}`);
    await other.click('#screen');
    await type(other, 'RUN\n');
    await waitForScreen(other, 'the program of the other page', shows(['RUN', ' 12', 'OK']));
  } finally {
    await b.close();
  }
});

test('files say what they gave: a dropped image and tape, then R; bad and empty files', async () => {
  const b = await openBrowser();
  try {
    const page = await started(b);
    await drop(page, 'data.nal', Buffer.from('1000 11 22 33 44 55 66 77 88\n'));
    await waitForMessage(page, 'data.nal: 8 bytes loaded into memory');
    await page.click('#screen');
    await type(page, 'W 1000 1008\n');
    await waitForScreen(page, 'W done', (lines) => shows(['> W 1000 1008'])(lines) && lines.filter((l) => l.startsWith('>')).length >= 2);
    const tape = await serialOut(page);
    assert.ok(tape.length > 8, 'W sent the tape');
    // An image of over a megabyte goes in in parts, and all of it lands,
    // also with a second file dropped while it loads.
    const many = '4000 00 00 00 00 00 00 00 00 00\n'.repeat(40000);
    await drop(page, 'large.nal', Buffer.from(many + '2000 5A 5B 5C\n5D 5E 5F 60 61 77\n'));
    await drop(page, 'small.nal', Buffer.from('3000 11 22 33 44 55 66 77 88\n'));
    await waitForMessage(page, `large.nal: ${40001 * 8} bytes loaded into memory`);
    await waitForMessage(page, 'small.nal: 8 bytes loaded into memory');
    await page.click('#screen');
    await type(page, 'T 2000 2007\n');
    await waitForScreen(page, 'the last record', shows(['> T 2000 2007', '2000 5A 5B 5C 5D 5E 5F 60 61']));
    await drop(page, 'zeros.nal', Buffer.from('1000 00 00 00 00 00 00 00 00\n'));
    await waitForMessage(page, 'zeros.nal: 8 bytes loaded');
    await drop(page, 'tape.cas', tape);
    await waitForMessage(page, 'tape.cas holds no records: taking it as serial input');
    await waitForMessage(page, `Serial input: tape.cas (${tape.length} bytes)`);
    await page.click('#screen');
    await type(page, 'R\n');
    await sleep(1000);
    await type(page, 'T 1000 1007\n');
    await waitForScreen(page, 'the bytes read back', shows(['> T 1000 1007', '1000 11 22 33 44 55 66 77 88']));
    await page.click('#stop-serial');
    await waitForMessage(page, 'Serial input stopped');
    await page.waitForFunction(() => document.activeElement === document.getElementById('screen'));

    // A table of files that give nothing, each with its reason.
    const junk = path.join(b.tmp, 'picture.png'), empty = path.join(b.tmp, 'empty.txt');
    fs.writeFileSync(junk, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]));
    fs.writeFileSync(empty, '');
    const escaping = path.join(b.tmp, 'escaping.state');
    fs.writeFileSync(escaping, 'Ostrel state 1\ntape 3 ../serialout.txt\nabcend\n');
    const fresh = await openPage(b);
    for (const [selector, file, said] of [
      ['#images', empty, 'empty.txt is empty: nothing was taken'],
      ['#serial-input', empty, 'empty.txt is empty: nothing was taken'],
      ['#state-file', junk, 'picture.png is not a saved machine: it does not begin as a state file'],
      ['#state-file', escaping, 'escaping.state is not a saved machine: it is cut short or damaged'],
    ]) {
      await choose(fresh, selector, file);
      await waitForMessage(fresh, said);
    }
    await choose(fresh, '#images', junk);
    await fresh.click('#start');
    await waitForMessage(fresh, 'picture.png: no records, nothing was loaded');
    // The empty serial input chosen before Start was not passed on to it.
    assert.equal(await fresh.$eval('#stop-serial', (s) => s.disabled), true, 'no serial input taken at Start');
    await drop(fresh, 'empty.nal', Buffer.alloc(0));
    await waitForMessage(fresh, 'empty.nal is empty');
  } finally {
    await b.close();
  }
});

test('a tape chosen while CLOAD waits for one is read', async (t) => {
  const b = await openBrowser();
  try {
    const page = await started(b);
    await basic(page);
    await type(page, '10 PRINT 7+7\nCSAVE\n');
    await waitForScreen(page, 'CSAVE done', shows(['CSAVE', 'OK']));
    const tape = await serialOut(page);
    const file = path.join(b.tmp, 'program.txt');
    fs.writeFileSync(file, tape);
    await type(page, 'NEW\nCLOAD\n');
    await sleep(1500);
    if ((await screenDump(page)).toString('latin1').includes('?LD')) {
      t.skip('this BASIC does not wait for a tape: CLOAD with no tape gave ?LD at once');
      return;
    }
    await choose(page, '#serial-input', file);
    await waitForMessage(page, 'Serial input: program.txt');
    await waitForScreen(page, 'CLOAD done', shows(['CLOAD', 'OK']));
    await type(page, 'RUN\n');
    await waitForScreen(page, 'the loaded program run', shows(['RUN', ' 14', 'OK']));
  } finally {
    await b.close();
  }
});

test('a recording appears in the list, stays across a reload, and CLOAD reads it back', async () => {
  const b = await openBrowser();
  try {
    let page = await started(b);
    await basic(page);
    await type(page, '10 PRINT 4+4\nCSAVE\n');
    await waitForScreen(page, 'CSAVE done', shows(['CSAVE', 'OK']));
    // The machine writes each recording into /tapes/; the page lists it.
    const listed = async () => {
      await page.waitForFunction(() => /\.bas \(\d+ bytes\)/.test(document.getElementById('tape-list').textContent), { timeout: 20000 });
      return page.evaluate(() => document.querySelector('#tape-list li').dataset.name);
    };
    const name = await listed();
    const bytes = await page.evaluate((n) => Array.from(FS.readFile('/tapes/' + n)), name);
    await reloadLeaving(b, page);
    await page.waitForSelector('#start:not([disabled])');
    assert.equal(await listed(), name, 'the same recording after the reload');
    assert.deepEqual(await page.evaluate((n) => Array.from(FS.readFile('/tapes/' + n)), name), bytes, 'its bytes kept');
    await startMachine(page);
    await basic(page);
    await page.click(`#tape-list li[data-name="${name}"] button:last-child`);  // as the serial input
    await waitForMessage(page, `Serial input: the recording ${name}`);
    await type(page, 'CLOAD\n');
    await waitForScreen(page, 'CLOAD done', shows(['CLOAD', 'OK']));
    await type(page, 'RUN\n');
    await waitForScreen(page, 'the recording run', shows(['RUN', ' 8', 'OK']));
  } finally {
    await b.close();
  }
});

test('the screen fits the window at the largest whole scale, and full screen', async () => {
  const b = await openBrowser();
  try {
    const page = await openPage(b);
    for (const [width, height, ratio] of [[1366, 657, 1], [1920, 1080, 1], [800, 600, 1], [1536, 730, 1.25]]) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const got = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const screen = box('screen');
        const controls = [...document.querySelectorAll('#controls button, #controls select')].filter((c) => c.offsetParent);
        return {
          scale: Number(getComputedStyle(document.getElementById('screen')).getPropertyValue('--scale')),
          screen: { left: screen.left, width: screen.width, height: screen.height, bottom: screen.bottom, right: screen.right },
          messagesBottom: box('messages').bottom,
          controlsBottom: Math.max(...controls.map((c) => c.getBoundingClientRect().bottom)),
          width: innerWidth, height: innerHeight,
        };
      });
      const where = `at ${width}x${height} (pixel ratio ${ratio}), scale ${got.scale}`;
      assert.ok(got.screen.right <= got.width && got.messagesBottom <= got.height, `${where}: the screen and messages fit`);
      assert.ok(got.controlsBottom <= got.height, `${where}: the controls fit`);
      // Screen pixels are device pixels: scale / ratio page pixels each.
      const around = got.messagesBottom - got.screen.height, border = got.screen.width - (384 * got.scale) / ratio;
      const next = (got.scale + 1) / ratio;
      const nextFits = 240 * next + border + around <= got.height && 384 * next + border + 2 * got.screen.left <= got.width;
      assert.ok(!nextFits, `${where}: scale ${got.scale + 1} would fit too`);
    }

    // Full screen: the largest whole scale, centred; Escape leaves it, and
    // the machine runs on.
    await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
    await startMachine(page);
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement && document.activeElement.id === 'screen');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const full = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { scale: Number(getComputedStyle(document.getElementById('screen')).getPropertyValue('--scale')),
               left: r.left, right: innerWidth - r.right, top: r.top, bottom: innerHeight - r.bottom, width: innerWidth, height: innerHeight };
    });
    assert.equal(full.scale, Math.floor(Math.min(full.width / 384, full.height / 240)), 'full screen: the largest scale');
    assert.ok(Math.abs(full.left - full.right) <= 1 && Math.abs(full.top - full.bottom) <= 1, `full screen: centred ${JSON.stringify(full)}`);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.fullscreenElement && document.activeElement.id === 'screen');
    await type(page, 'A 1 2\n');
    await waitForScreen(page, 'the machine still running', shows(['> A 1 2', '0003 0001 FF']));
  } finally {
    await b.close();
  }
});

test('after a control is used the keys reach the machine again', async () => {
  const b = await openBrowser();
  try {
    const page = await started(b);
    await page.focus('#scale');
    await press(page, ['ArrowDown']);  // a choice made from the keyboard
    await page.waitForFunction(() => document.activeElement === document.getElementById('screen'));
    await type(page, 'T 0 8\n');
    await waitForScreen(page, 'T typed after the scale', shows(['> T 0 8']));
    for (const button of ['#pause', '#pause', '#get-serial']) {
      await page.click(button);
      await page.waitForFunction(() => document.activeElement === document.getElementById('screen'));
    }
  } finally {
    await b.close();
  }
});

test('the on-screen keyboard, Reset, Pause and a key before Start reach the machine', async () => {
  const b = await openBrowser();
  try {
    const page = await openPage(b);
    // A key on the screen before Start starts the machine.
    await page.click('#screen');
    await press(page, ['KeyA']);
    await waitForMessage(page, 'Started by a key');
    await waitForScreen(page, "the monitor's prompt", prompt);

    await page.click('#show-keyboard');
    // Tapped one after another as a finger taps; Shift and Ctrl hold for the
    // next key (Ctrl with the up arrow is ^, which no Nascom key shows).
    for (const code of ['KeyA', 'ShiftLeft', 'Semicolon', 'Quote', 'ControlLeft', 'ArrowUp']) {
      await page.click(`#keyboard [data-code="${code}"]`);
      await sleep(250);
    }
    await waitForScreen(page, 'the keys of the page', (lines) => lines.some((l) => l.startsWith('> A+:^')));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the screen keeps the focus');
    await page.click('#keyboard [data-code="Enter"]');
    await waitForScreen(page, 'the line ended', (lines) => lines.filter((l) => l.startsWith('>')).length >= 2);

    await basic(page);
    await page.click('#reset');
    await waitForScreen(page, 'the monitor after Reset', (lines) => prompt(lines) && !lines.includes('OK'));

    await page.click('#pause');
    const [m0] = await page.evaluate(() => [page.machineMs()]);
    await sleep(1000);
    const [m1] = await page.evaluate(() => [page.machineMs()]);
    assert.ok(m1 - m0 <= 40, `paused, the machine ran ${m1 - m0} ms`);
    await page.click('#pause');
    await sleep(1000);
    const [m2] = await page.evaluate(() => [page.machineMs()]);
    assert.ok(m2 - m1 >= 500, `resumed, the machine ran only ${m2 - m1} ms in a second`);
  } finally {
    await b.close();
  }
});

test('opened as a file, the page says how to serve it', async () => {
  const b = await openBrowser();
  try {
    const page = await b.browser.newPage();
    await page.goto('file://' + path.join(pageDir, 'ostrel.html'));
    await waitForMessage(page, 'tools/web.sh serve');
  } finally {
    await b.close();
  }
});
