// The page's typing rate: tests/web/listing.bas typed into BASIC through
// "Type a file" (the key queue, as Paste and Ctrl+V use it), in characters a
// second of the clock and of machine time.
//
//   node bench/web/paste.mjs      (after tools/web.sh build and npm ci in tools/web)
import fs from 'node:fs';
import path from 'node:path';
import { choose, openBrowser, sleep, started, top } from '../../tools/web/page_kit.mjs';

const listing = path.join(top, 'tests/web/listing.bas');
const chars = fs.readFileSync(listing, 'latin1').length;
const b = await openBrowser();
try {
  const page = await started(b);
  const typed = () => page.waitForFunction(() => Module._ostrel_keys_waiting() === 0, { timeout: 60000, polling: 20 });
  await page.evaluate(() => page.typeText('J\n'));
  await typed();
  await sleep(1000);
  const from = await page.evaluate(() => [performance.now(), Module._ostrel_machine_ms()]);
  await choose(page, '#type-file', listing);
  await typed();
  const to = await page.evaluate(() => [performance.now(), Module._ostrel_machine_ms()]);
  console.log(`${chars} characters: ${Math.round(chars * 1000 / (to[0] - from[0]))} a second of the clock, ` +
              `${Math.round(chars * 1000 / (to[1] - from[1]))} a second of machine time`);
} finally {
  await b.close();
}
