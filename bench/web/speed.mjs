// The page's pace, visible and in a hidden tab: instructions per millisecond
// of the clock, from the page's machine-time counter (900 is right).
//
//   node bench/web/speed.mjs [seconds]     (default 60 each; after
//                                           tools/web.sh build and npm ci
//                                           in tools/web)
//
// The tab is hidden as a person hides it: another tab brought to the front.
// Beside the pace it gives how often the hidden page's own timers woke in
// that time (a visible page: about 100 a second for a 10 ms timer), which
// shows whether the browser was throttling the tab.
import { openBrowser, openPage, sleep } from '../../tools/web/page_kit.mjs';

const seconds = Number(process.argv[2] || 60);

const b = await openBrowser();
try {
  const page = await openPage(b);
  await page.click('#start');
  // A 10 ms timer chain of the page's own, counting its wake-ups.
  await page.evaluate(() => {
    window.benchWakeups = 0;
    (function tick() { window.benchWakeups++; setTimeout(tick, 10); })();
  });
  await sleep(2000);

  const measure = async (what) => {
    const at = () => page.evaluate(() => [page.machineMs(), performance.now(), window.benchWakeups, document.visibilityState]);
    const [m0, w0, t0] = await at();
    await sleep(seconds * 1000);
    const [m1, w1, t1, state] = await at();
    const pace = (900 * (m1 - m0)) / (w1 - w0);
    const wakeups = (1000 * (t1 - t0)) / (w1 - w0);
    console.log(`${what.padEnd(8)} (${state}): ${pace.toFixed(0)} instructions per ms over ${((w1 - w0) / 1000).toFixed(1)} s; ` +
                `the page's 10 ms timer woke ${wakeups.toFixed(1)} times a second`);
  };
  await measure('visible');
  const other = await b.browser.newPage();
  await other.bringToFront();
  await measure('hidden');
} finally {
  await b.close();
}
