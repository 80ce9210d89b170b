// A large image dropped on the running page: how long it takes to load, and
// the longest the page's thread was held up meanwhile (a 5 ms timer's
// longest gap), which a person feels as a frozen page.
//
//   node bench/web/large_file.mjs [megabytes]    (default 100; after
//                                                 tools/web.sh build and
//                                                 npm ci in tools/web)
import fs from 'node:fs';
import path from 'node:path';
import { choose, openBrowser, started } from '../../tools/web/page_kit.mjs';

const megabytes = Number(process.argv[2] || 100);
const b = await openBrowser();
try {
  const file = path.join(b.tmp, 'large.nal');
  const record = '1000 11 22 33 44 55 66 77 88 99\n';
  fs.writeFileSync(file, record.repeat(Math.ceil((megabytes * 1e6) / record.length)));
  const page = await started(b);
  // A file input of the benchmark's own hands the file over; page.take is
  // what a drop on the screen calls.
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'bench-file';
    document.body.appendChild(input);
  });
  await choose(page, '#bench-file', file);
  const result = await page.evaluate(async () => {
    let gap = 0, last = performance.now(), ticking = true;
    (function tick() {
      const now = performance.now();
      gap = Math.max(gap, now - last);
      last = now;
      if (ticking) setTimeout(tick, 5);
    })();
    const start = performance.now();
    await page.take(document.getElementById('bench-file').files[0]);
    ticking = false;
    const text = document.getElementById('messages').textContent;
    return { ms: performance.now() - start, gap, said: text.slice(text.lastIndexOf('large.nal:')) };
  });
  console.log(`${megabytes} MB of records: loaded in ${(result.ms / 1000).toFixed(1)} s; ` +
              `the page's thread held up at most ${result.gap.toFixed(0)} ms; it said "${result.said}"`);
} finally {
  await b.close();
}
