// The browser page under headless Chromium, against the command line of the same build: every
// picture opened on the page gives the SVG `wpgconv convert` writes (the downloaded text, and the
// drawing in the page), the facts `wpgconv info` and `info --json` print, and for a file the
// converter refuses the same message, after which the page goes on with the next file.
//
// The page's module has no PNG encoder and no font engine: it embeds bitmaps (of a bitmap picture,
// or placed in a vector picture) as stored PNG where the command line compresses them, and keeps
// text larger than 2048 pixels as text where the command line draws its outlines. For those the
// SVG is the same drawing in other words: the page's SVG and the command line's, drawn by librsvg,
// are within 1 % of the pixels of each other (as the render-level tests compare, with their
// render_compare).
//
// node page_test.js --site DIR --small-site DIR --memory-pictures DIR --wpgconv PATH --chromium PATH
//                   --rsvg PATH --compare PATH --pictures DIR [--pictures DIR ...] [--shard K/N | --rest]
// (--compare: the render-level tests' render_compare)
// The small site is the page built with 64 MiB of memory, the memory pictures need more.
// The first picture folder is the one the tests of ?src find under pictures/; it holds the
// fixtures of make_fixtures.cpp, which the tests below name.
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { after, before, test } = require('node:test');
const { parseArgs } = require('util');
const { chromium } = require('playwright-core');
const { chromiumSandbox, sandboxArgs } = require('./chromium_sandbox');
const { serve } = require('./static_server');

const { values: args } = parseArgs({
  options: {
    site: { type: 'string' },
    'small-site': { type: 'string' },
    'memory-pictures': { type: 'string' },
    wpgconv: { type: 'string' },
    rsvg: { type: 'string' },
    compare: { type: 'string' },
    chromium: { type: 'string' },
    pictures: { type: 'string', multiple: true },
    shard: { type: 'string' },
    rest: { type: 'boolean' },
  },
});

// The run may be a part of the whole, for ctest to run the parts at the same time: --shard K/N
// picks every N-th picture from the K-th in turn and does nothing else, --rest runs the other tests.
const [shardIndex, shardCount] = (args.shard ?? '0/1').split('/').map(Number);
const everyPictureTest = args.rest ? test.skip : test;
const otherTest = args.shard !== undefined ? test.skip : test;

// Every picture of the folders, by name; a picture with options of its own (NAME.args) is left out,
// as the page opens every file with the file type its first bytes announce.
function pictures() {
  const found = [];
  for (const folder of args.pictures) {
    for (const name of fs.readdirSync(folder).sort()) {
      if (!name.endsWith('.wpg')) continue;
      if (fs.existsSync(path.join(folder, name.replace(/\.wpg$/, '.args')))) continue;
      found.push({ folder, name, file: path.join(folder, name) });
    }
  }
  return found;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'wpg-page-'));

const run = (picture, argv) => childProcess.spawnSync(args.wpgconv, argv, { cwd: picture.folder, encoding: 'utf8' });

// What the command line does with the picture, run in its folder so that messages name it as the
// page does: {ok, svg, message, facts, factsText, bitmap}.
function commandLine(picture, page) {
  const out = path.join(scratch, 'out.svg');
  fs.rmSync(out, { force: true });
  const convert = run(picture, ['convert', picture.name, out].concat(page ? ['--page', String(page)] : []));
  const info = run(picture, ['info', '--json', picture.name]);
  const infoText = run(picture, ['info', picture.name]);
  return {
    ok: convert.status === 0,
    svg: convert.status === 0 ? fs.readFileSync(out, 'utf8') : null,
    // The note of the pages left out is about the files written; the page offers them by its
    // page selector.
    message: convert.stderr.split('\n').filter((line) => !/: wrote page 1 of \d+ /.test(line)).join('\n').trim(),
    facts: info.status === 0 ? info.stdout.trim() : null,
    factsText: infoText.status === 0 ? infoText.stdout : null,
    bitmap: info.status === 0 && JSON.parse(info.stdout).section === 'bitmap',
  };
}

// The share of the pixels (in %) in which the page's SVG and the command line's SVG of the same
// picture (cli: of page pageNumber, when given), both drawn by librsvg at the size of the command
// line's PNG, differ by more than a tenth (as the render-level tests measure it, by
// render_compare): whether they are the same drawing. How close the command line's SVG is to its
// PNG is the render-level tests' matter. The reason instead when one of them cannot be had.
function apartFromNativeSvg(picture, cli, svg, pageNumber) {
  const [png, nativeSvg, pageSvg, nativeDrawn, pageDrawn] =
    ['native.png', 'native.svg', 'page.svg', 'native-drawn.png', 'page-drawn.png'].map((n) => path.join(scratch, n));
  fs.rmSync(png, { force: true });
  const page = pageNumber ? ['--page', String(pageNumber)] : [];
  const convert = run(picture, ['convert', picture.name, png, ...page]);
  if (convert.status !== 0) return { reason: `wpgconv convert to PNG: ${convert.stderr.trim()}` };
  const [width, height] = childProcess.execFileSync(args.compare, ['--size', png], { encoding: 'utf8' })
    .trim().split(' ');
  for (const [file, text, drawn] of [[nativeSvg, cli.svg, nativeDrawn], [pageSvg, svg, pageDrawn]]) {
    fs.writeFileSync(file, text);
    const rsvg = childProcess.spawnSync(args.rsvg, ['--width', width, '--height', height, '--output', drawn, file],
                                        { encoding: 'utf8' });
    if (rsvg.status !== 0) return { reason: `rsvg-convert: ${rsvg.stderr.trim()}` };
  }
  const compared = childProcess.spawnSync(args.compare, [nativeDrawn, pageDrawn, '100'], { encoding: 'utf8' });
  const share = /^([0-9.]+) %/.exec(compared.stdout);
  if (compared.status !== 0 || share === null) return { reason: `render_compare: ${compared.stdout}${compared.stderr}` };
  return { share: Number(share[1]) };
}

let server;
let browser;
let page;
const consoleErrors = [];
const requestedUrls = [];

function watch(p) {
  p.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
  p.on('pageerror', (error) => consoleErrors.push(String(error)));
  p.on('request', (request) => requestedUrls.push(request.url()));
}

before(async () => {
  server = await serve({ '/': args.site, '/small/': args['small-site'], '/pictures/': args.pictures[0] });
  browser = await chromium.launch({ executablePath: args.chromium, chromiumSandbox });
  page = await browser.newPage({ acceptDownloads: true });
  watch(page);
  await page.goto(server.origin + '/index.html');
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Waits for the page to finish with what it was given; its state then.
async function settled(p) {
  await p.waitForFunction(() => ['drawn', 'error'].includes(document.body.dataset.state), null, { timeout: 60000 });
  return p.evaluate(() => document.body.dataset.state);
}

async function pick(p, file) {
  await p.evaluate(() => { document.body.dataset.state = 'picking'; });
  await p.setInputFiles('#file', file);
  return settled(p);
}

async function downloaded(p, button) {
  const [download] = await Promise.all([p.waitForEvent('download'), p.click(button)]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// The text behind the page's SVG download link.
function svgOffered(p) {
  return p.evaluate(() => {
    const link = document.getElementById('save-svg');
    return link.href ? fetch(link.href).then((r) => r.text()) : null;
  });
}

// Whether the drawing in the page is the document svg parses to (with plain spaces for no-break
// ones, which the page's HTML could not carry as XML), and whether the page's HTML of it reads as
// XML on its own.
function drawingIs(p, svg) {
  return p.evaluate((text) => {
    const s = new XMLSerializer();
    const shown = document.querySelector('#picture svg');
    const expected = new DOMParser().parseFromString(text.replace(/\u00a0/g, ' '), 'image/svg+xml').documentElement;
    if (shown === null || s.serializeToString(shown) !== s.serializeToString(expected)) return false;
    const alone = new DOMParser().parseFromString(shown.outerHTML, 'image/svg+xml');
    return alone.getElementsByTagName('parsererror').length === 0;
  }, svg);
}

const text = (p, selector) => p.evaluate((s) => {
  const node = document.querySelector(s);
  return node.hidden ? '' : node.textContent;
}, selector);

// Where the page's SVG may differ from the command line's as text, and is compared by its pixels:
// the module embeds bitmaps (of a bitmap picture, or placed in a vector picture) as stored PNG, and
// has no font engine to draw text larger than 2048 pixels as outlines, as the command line does.
function byPixels(cli, offered) {
  if (cli.bitmap || cli.svg.includes('data:image/png;base64,')) return true;
  return [...offered.matchAll(/font-size="([0-9.]+)"/g)].some((m) => Number(m[1]) > 2048);
}

// The pictures compared by their pixels, and the largest share of pixels apart.
const pixelChecks = { pictures: 0, worst: 0 };

// Checks what the page shows for picture against the command line; the message of a mismatch.
async function agrees(p, picture, state, pageNumber) {
  const cli = commandLine(picture, pageNumber);
  const name = picture.name;
  if (!cli.ok) {
    if (state !== 'error') return `${name}: drawn, but the command line says: ${cli.message}`;
    const shown = await text(p, '#error');
    if (shown !== cli.message) return `${name}: the page says "${shown}", the command line "${cli.message}"`;
    return null;
  }
  if (state !== 'drawn') return `${name}: ${await text(p, '#error')}`;
  const warning = await text(p, '#warning');
  if (warning !== cli.message) return `${name}: the page warns "${warning}", the command line "${cli.message}"`;
  const offered = await svgOffered(p);
  if (offered !== cli.svg) {
    if (!byPixels(cli, offered)) return `${name}: the SVG offered for download differs from wpgconv convert's`;
    const apart = apartFromNativeSvg(picture, cli, offered, pageNumber);
    if (apart.reason) return `${name}: ${apart.reason}`;
    pixelChecks.pictures += 1;
    pixelChecks.worst = Math.max(pixelChecks.worst, apart.share);
    if (apart.share > 1) return `${name}: the page's SVG and convert's, drawn by librsvg, differ in ${apart.share} % of the pixels`;
  }
  if (!(await drawingIs(p, offered))) return `${name}: the drawing in the page differs from the SVG it offers`;
  if (cli.facts === null && (await p.isVisible('#facts'))) return `${name}: facts shown, but info refuses the file`;
  const facts = await text(p, '#facts-json');
  if (cli.facts !== null && facts !== cli.facts) return `${name}: facts ${facts}\n  info --json ${cli.facts}`;
  if (cli.factsText !== null) {
    const rows = await p.$$eval('#facts-list dt', (terms) => terms.map((dt) => `${dt.textContent}: ${dt.nextElementSibling.textContent}`));
    const lines = cli.factsText.trim().split('\n').slice(1).map((line) => line.replace(/:\s+/, ': '));
    if (rows.join('\n') !== lines.join('\n')) return `${name}: facts listed\n${rows.join('\n')}\n  info\n${lines.join('\n')}`;
  }
  return null;
}

everyPictureTest('every picture, picked in turn on one page, is drawn, described and refused as by the command line', async (t) => {
  const all = pictures().filter((picture, i) => i % shardCount === shardIndex);
  assert.ok(all.length >= 8, 'the pictures are there');
  const mismatches = [];
  const states = { drawn: 0, error: 0 };
  let laterPages = 0;
  for (const picture of all) {
    const state = await pick(page, picture.file);
    states[state] += 1;
    const check = async () => {
      const mismatch = await agrees(page, picture, state);
      if (mismatch !== null || state !== 'drawn') return mismatch;
      // Every further page, and no page beyond the last.
      const pages = await page.$$eval('#page option', (options) => options.length);
      if (commandLine(picture, pages + 1).ok) return `${picture.name}: convert draws a page ${pages + 1}`;
      for (let n = 2; n <= pages; n++) {
        await page.evaluate(() => { document.body.dataset.state = 'picking'; });
        await page.selectOption('#page', String(n));
        const later = await agrees(page, picture, await settled(page), n);
        if (later !== null) return `page ${n}: ${later}`;
        laterPages += 1;
      }
      return null;
    };
    const mismatch = await check().catch((e) => `${picture.name}: ${e.message.split('\n')[0]}`);
    if (mismatch !== null) mismatches.push(mismatch);
  }
  t.diagnostic(`${all.length} pictures: ${states.drawn} drawn (and ${laterPages} later pages), ${states.error} refused; ` +
               `${pixelChecks.pictures} pictures with bitmaps or giant text by their pixels, at most ${pixelChecks.worst} % apart`);
  assert.deepEqual(mismatches, []);
  assert.ok(states.drawn > 0 && states.error > 0, `drawn and refused files both occur: ${JSON.stringify(states)}`);
});

otherTest('after a refused file the page draws the next one', async () => {
  const [refused, good] = ['not_a_picture.wpg', 'pages.wpg'].map((n) => pictures().find((p) => p.name === n));
  assert.equal(await pick(page, refused.file), 'error');
  assert.match(await text(page, '#error'), /^wpgconv: not_a_picture\.wpg: too short to be a WPG picture/);
  assert.equal(await page.locator('#picture svg').count(), 0, 'the picture before is gone');
  assert.equal(await pick(page, good.file), 'drawn');
  assert.equal(await text(page, '#error'), '');
  assert.equal(await agrees(page, good, 'drawn'), null);
});

otherTest('a level-2 picture is drawn and described by the level-2 reader, as the command line does', async () => {
  const picture = pictures().find((p) => p.name === 'level2.wpg');
  assert.equal(await pick(page, picture.file), 'drawn');
  assert.equal(await svgOffered(page), commandLine(picture).svg, 'the SVG is the one wpgconv convert writes');
  assert.equal(await agrees(page, picture, 'drawn'), null);
  const facts = await page.$$eval('#facts-list dt', (terms) => terms.map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
  const fact = (key) => (facts.find(([k]) => k === key) || [])[1];
  assert.equal(fact('level'), '2 (WPG 2.0)');
  assert.equal(fact('objects'), '1 polyline, 1 polycurve, 1 rectangle, 1 ellipse, 1 compound path, 1 text line');
  assert.equal(fact('text'), '"Café Zürich"');
  assert.equal(JSON.parse(await text(page, '#facts-json')).level, 2);
  const level3 = pictures().find((p) => p.name === 'level3.wpg');
  assert.equal(await pick(page, level3.file), 'error');
  assert.match(await text(page, '#error'), /^wpgconv: level3\.wpg: it is a WPG file of level 3, which is not read/);
});

otherTest('a file dropped anywhere on the page is opened', async () => {
  const picture = pictures().find((p) => p.name === 'gradient.wpg');
  const files = await page.evaluateHandle(([base64, name]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    return transfer;
  }, [fs.readFileSync(picture.file).toString('base64'), picture.name]);
  await page.evaluate(() => { document.body.dataset.state = 'picking'; });
  await page.dispatchEvent('header', 'dragover', { dataTransfer: files });
  assert.equal(await page.evaluate(() => document.getElementById('drop').classList.contains('over')), true);
  await page.dispatchEvent('header', 'drop', { dataTransfer: files });
  assert.equal(await agrees(page, picture, await settled(page)), null);
  assert.equal(await page.evaluate(() => document.getElementById('drop').classList.contains('over')), false);
});

otherTest('the page selector draws each page as convert --page does, and names the downloads by page', async () => {
  const pages = pictures().find((p) => p.name === 'pages.wpg');
  assert.equal(await pick(page, pages.file), 'drawn');
  assert.equal(await page.isVisible('#pages'), true);
  assert.deepEqual(await page.$$eval('#page option', (options) => options.map((o) => o.value)), ['1', '2', '3']);
  for (const n of [2, 3, 1]) {
    await page.evaluate(() => { document.body.dataset.state = 'picking'; });
    await page.selectOption('#page', String(n));
    const state = await settled(page);
    assert.equal(await agrees(page, pages, state, n), null);
    const saved = await downloaded(page, '#save-svg');
    assert.equal(saved.name, `pages-page${n}.svg`);
    assert.equal(saved.bytes.toString('utf8'), commandLine(pages, n).svg, 'the file saved is the SVG of the page');
  }
  const single = pictures().find((p) => p.name === 'gradient.wpg');
  assert.equal(await pick(page, single.file), 'drawn');
  assert.equal(await page.isVisible('#pages'), false, 'no selector for one page');
});

otherTest('the picture as the page\'s HTML holds it draws in librsvg as the converter\'s SVG does', async () => {
  const render = (svgFile) => {
    const png = svgFile.replace(/\.svg$/, '.png');
    const run = childProcess.spawnSync(args.rsvg, [svgFile, '-o', png], { encoding: 'utf8' });
    assert.equal(run.status, 0, `rsvg-convert ${svgFile}: ${run.stderr}`);
    return fs.readFileSync(png);
  };
  // The text with a no-break space is on page 3; the gradient is an embedded bitmap.
  for (const [name, pageNumber] of [['pages.wpg', 3], ['gradient.wpg', 0]]) {
    const picture = pictures().find((p) => p.name === name);
    assert.equal(await pick(page, picture.file), 'drawn');
    if (pageNumber) {
      await page.evaluate(() => { document.body.dataset.state = 'picking'; });
      await page.selectOption('#page', String(pageNumber));
      assert.equal(await settled(page), 'drawn');
    }
    const cli = path.join(scratch, 'cli.svg');
    const shown = path.join(scratch, 'page.svg');
    fs.writeFileSync(cli, commandLine(picture, pageNumber).svg);
    fs.writeFileSync(shown, await page.$eval('#picture svg', (svg) => svg.outerHTML));
    assert.ok(render(cli).equals(render(shown)), `${name}: librsvg draws the page's SVG as the converter's`);
  }
});

otherTest('the PNG download is the picture at its size in pixels', async () => {
  for (const [name, width, height] of [['gradient.wpg', 64, 48], ['pages.wpg', 384, 288]]) {
    assert.equal(await pick(page, pictures().find((p) => p.name === name).file), 'drawn');
    const png = await downloaded(page, '#save-png');
    assert.equal(png.name, name === 'pages.wpg' ? 'pages-page1.png' : name.replace('.wpg', '.png'));
    assert.deepEqual([...png.bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.deepEqual([png.bytes.readUInt32BE(16), png.bytes.readUInt32BE(20)], [width, height], name);
    // The top left pixel of the gradient is (0, 0, 60): the browser drew the bitmap, not a blank.
    if (name === 'gradient.wpg') {
      const pixel = await page.evaluate(async (base64) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + base64;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return [...context.getImageData(0, 0, 1, 1).data];
      }, png.bytes.toString('base64'));
      assert.deepEqual(pixel, [0, 0, 60, 255]);
    }
  }
});

otherTest('a PNG width given beside the download sets the PNG\'s width, the height following the aspect', async () => {
  // 64 x 48 and 384 x 288: 100 wide is 75 high for both; 3 wide is 2.25 high, rounded up; an empty
  // box is the picture's own size.
  const cases = [['gradient.wpg', '100', 100, 75], ['pages.wpg', '100', 100, 75], ['gradient.wpg', '3', 3, 3],
                 ['gradient.wpg', '', 64, 48]];
  for (const [name, asked, width, height] of cases) {
    assert.equal(await pick(page, pictures().find((p) => p.name === name).file), 'drawn');
    await page.fill('#png-width', asked);
    const png = await downloaded(page, '#save-png');
    assert.deepEqual([png.bytes.readUInt32BE(16), png.bytes.readUInt32BE(20)], [width, height], name + ' ' + asked);
  }
  // A width that is no whole number of pixels is refused in words, and nothing is downloaded.
  for (const asked of ['12.5', '0', '16385']) {
    let saved = false;
    const onDownload = () => { saved = true; };
    page.on('download', onDownload);
    await page.fill('#png-width', asked);
    await page.click('#save-png');
    assert.equal(await text(page, '#warning'),
                 `wpgconv: gradient.wpg: the PNG width needs a whole number of pixels from 1 to 16384, not '${asked}'`);
    page.off('download', onDownload);
    assert.equal(saved, false, asked);
  }
  await page.fill('#png-width', '');
});

otherTest('?src opens a file of the site by a relative URL, and nothing else', async () => {
  const p = await browser.newPage({ acceptDownloads: true });
  watch(p);
  const cases = [
    { src: 'pictures/pages.wpg', state: 'drawn', name: 'pages.wpg' },
    { src: 'pictures/missing.wpg', state: 'error',
      error: 'wpgconv: missing.wpg: cannot open the file: HTTP 404 Not Found' },
    { src: 'http://192.0.2.1/elsewhere.wpg', state: 'error',
      error: 'wpgconv: elsewhere.wpg: cannot open the file: only a file of this page\'s own site opens through ' +
             '?src (a relative URL)' },
  ];
  for (const c of cases) {
    await p.goto(server.origin + '/index.html?src=' + encodeURIComponent(c.src));
    assert.equal(await settled(p), c.state, c.src);
    if (c.error) assert.equal(await text(p, '#error'), c.error);
    if (c.name) assert.equal(await agrees(p, pictures().find((x) => x.name === c.name), c.state), null);
  }
  await p.close();
  const foreign = requestedUrls.filter((url) => /^https?:/.test(url) && !url.startsWith(server.origin + '/'));
  assert.deepEqual(foreign, [], 'no request leaves the page\'s own site');
  const unexpected = consoleErrors.filter((e) => !/404/.test(e));
  assert.deepEqual(unexpected, [], 'no script error and no refused request (only the missing file\'s 404)');
});

otherTest('Chromium\'s own --dump-dom on virtual time sees ?src pictures drawn, as librsvg draws the converter\'s SVG',
     async () => {
  const dumpDom = (url) => new Promise((resolve, reject) => {
    const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
    childProcess.execFile(args.chromium, ['--headless', ...sandboxArgs, '--disable-gpu', `--user-data-dir=${profile}`,
                                          '--virtual-time-budget=10000', '--dump-dom', url],
                          { encoding: 'utf8', maxBuffer: 64 << 20, timeout: 60000 },
                          (error, stdout) => (error ? reject(error) : resolve(stdout)));
  });
  for (const name of ['pages.wpg', 'gradient.wpg']) {
    const html = await dumpDom(`${server.origin}/index.html?src=pictures/${name}`);
    assert.match(html, /<body data-state="drawn"/, name);
    const svg = html.match(/<svg[\s\S]*?<\/svg>/)[0];
    const shown = path.join(scratch, 'dumped.svg');
    const cli = path.join(scratch, 'cli.svg');
    fs.writeFileSync(shown, svg);
    fs.writeFileSync(cli, commandLine(pictures().find((p) => p.name === name)).svg);
    const render = (file) => childProcess.execFileSync(args.rsvg, [file]);
    assert.ok(render(shown).equals(render(cli)), `${name}: librsvg draws the dumped SVG as the converter's`);
  }
});

otherTest('opened from disk, the page draws a picked file', async () => {
  const p = await browser.newPage({ acceptDownloads: true });
  const errors = [];
  p.on('pageerror', (error) => errors.push(String(error)));
  await p.goto('file://' + path.resolve(args.site, 'index.html'));
  await p.waitForFunction(() => document.body.dataset.state === 'idle');
  const sample = pictures().find((x) => x.name === 'pages.wpg');
  assert.equal(await pick(p, sample.file), 'drawn');
  assert.equal(await agrees(p, sample, 'drawn'), null);
  await p.close();
  assert.deepEqual(errors, []);
});

otherTest('a picture that needs more memory than the page has is refused in the command line\'s words, and the next file draws',
     async () => {
  const p = await browser.newPage();
  await p.goto(server.origin + '/small/index.html');
  await p.waitForFunction(() => document.body.dataset.state === 'idle');
  assert.equal(await pick(p, path.join(args['memory-pictures'], 'huge_bitmap.wpg')), 'error');
  assert.equal(await text(p, '#error'), 'wpgconv: huge_bitmap.wpg: out of memory while converting the picture');
  const next = pictures().find((x) => x.name === 'pages.wpg');
  assert.equal(await pick(p, next.file), 'drawn');
  assert.equal(await agrees(p, next, 'drawn'), null);
  await p.close();
});
