// The browser page's size and speed: the bytes of the page's files (code and the WebAssembly
// module), and the time from picking a picture of about 1 MB to its drawing on the page, against
// the native `wpgconv convert` of the same file to SVG, as a ratio. Medians of several runs.
//
// node web_bench.js --site DIR --wpgconv PATH --chromium PATH --picture FILE [--picture FILE ...]
//                   [--runs N]
// (bench/web_bench.sh builds everything and runs it: `make bench-web`.)
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { parseArgs } = require('util');
const { chromium } = require('playwright-core');
const { chromiumSandbox } = require('../tests/web/chromium_sandbox');
const { serve } = require('../tests/web/static_server');

const { values: args } = parseArgs({
  options: {
    site: { type: 'string' },
    wpgconv: { type: 'string' },
    chromium: { type: 'string' },
    picture: { type: 'string', multiple: true },
    runs: { type: 'string', default: '7' },
  },
});
const runs = Number(args.runs);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

function siteBytes() {
  const files = fs.readdirSync(args.site).sort();
  const sizes = files.map((name) => [name, fs.statSync(path.join(args.site, name)).size]);
  return { sizes, total: sizes.reduce((sum, [, size]) => sum + size, 0) };
}

function nativeMs(picture, out) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    const run = childProcess.spawnSync(args.wpgconv, ['convert', picture, out]);
    const end = process.hrtime.bigint();
    if (run.status !== 0) throw new Error(`wpgconv convert ${picture}: ${run.stderr}`);
    times.push(Number(end - start) / 1e6);
  }
  return median(times);
}

// From the pick to the SVG written by the module, to the picture on the page (data-state "drawn",
// the SVG in the document, the facts beside it), and to the first frame painted after that.
async function pageMs(page, picture) {
  const converted = [];
  const drawn = [];
  const painted = [];
  for (let i = 0; i < runs; i++) {
    await page.evaluate(() => { document.body.dataset.state = 'picking'; });
    await page.setInputFiles('#file', picture);
    await page.waitForFunction(() => ['drawn', 'error'].includes(document.body.dataset.state), null,
                               { timeout: 120000 });
    const times = await page.evaluate(() => new Promise((resolve) => {
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const pick = performance.getEntriesByName('wpg-pick')[0];
        const converted = performance.getEntriesByName('wpg-converted')[0];
        const draw = performance.getEntriesByName('wpg-draw')[0];
        resolve({ state: document.body.dataset.state, converted: converted.startTime - pick.startTime,
                  drawn: draw ? draw.duration : NaN, painted: performance.now() - pick.startTime });
      }));
    }));
    if (times.state !== 'drawn') throw new Error(`${picture}: the page did not draw it`);
    converted.push(times.converted);
    drawn.push(times.drawn);
    painted.push(times.painted);
  }
  return { converted: median(converted), drawn: median(drawn), painted: median(painted) };
}

(async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'wpg-web-bench-'));
  const server = await serve({ '/': args.site });
  const browser = await chromium.launch({ executablePath: args.chromium, chromiumSandbox });
  try {
    const page = await browser.newPage();
    await page.goto(server.origin + '/index.html');
    await page.waitForFunction(() => document.body.dataset.state === 'idle');

    const { sizes, total } = siteBytes();
    console.log('page files:');
    for (const [name, size] of sizes) console.log(`  ${name.padEnd(20)} ${String(size).padStart(9)} bytes`);
    console.log(`  ${'total'.padEnd(20)} ${String(total).padStart(9)} bytes (${(total / 1048576).toFixed(3)} MiB)`);
    console.log(`\nmedians of ${runs} runs:`);
    console.log('picture                 bytes  native ms | page ms: converted  drawn  painted | ratio: drawn  painted');
    for (const picture of args.picture) {
      const native = nativeMs(picture, path.join(scratch, 'out.svg'));
      const shown = await pageMs(page, picture);
      const ms = (v) => v.toFixed(1);
      console.log(`${path.basename(picture).padEnd(18)} ${String(fs.statSync(picture).size).padStart(10)}` +
                  `${ms(native).padStart(11)} | ${ms(shown.converted).padStart(18)}${ms(shown.drawn).padStart(7)}` +
                  `${ms(shown.painted).padStart(9)} | ${(shown.drawn / native).toFixed(2).padStart(12)}` +
                  `${(shown.painted / native).toFixed(2).padStart(9)}`);
    }
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
