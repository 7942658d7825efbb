// The page in headless Chromium: it loads and draws the title as the native
// window does, takes taps into the hub and a room, and keeps the progress
// over a reload.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import pixelmatch from 'pixelmatch';
import { launchChromium, nativeBuild, root, runScript, webBuild } from './common.mjs';
import { serve } from '../serve.mjs';

const W = 450, H = 800;
const PREFS = '/save/escape-room/prefs.txt';
const work = mkdtempSync(join(tmpdir(), 'escape-web-page-'));
let server, browser, url;

before(async () => {
  server = await serve(join(webBuild, 'web'));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A page whose console lines are kept: all of them, and the game's
// standard output alone (console.log) in `out`.
async function open(context, query = '') {
  const page = await context.newPage();
  page.lines = [];
  page.out = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'log') page.out.push(m.text());
  });
  page.on('pageerror', (e) => page.lines.push('pageerror: ' + e.message));
  await page.goto(url + query);
  return page;
}

async function waitForLine(page, line, ms = 10_000) {
  const t0 = Date.now();
  while (!page.lines.includes(line)) {
    if (Date.now() - t0 > ms) assert.fail(`no line '${line}' in ${ms} ms; the page said:\n${page.lines.join('\n')}`);
    await page.waitForTimeout(20);
  }
}

// The title's first frame: its background colour at the top of the canvas.
async function waitForTitle(page) {
  await page.waitForFunction(() => window.escapeStarted !== undefined, null, { timeout: 20_000 });
  for (let i = 0; i < 200; ++i) {
    const png = PNG.sync.read(await page.locator('#canvas').screenshot());
    const at = 4 * (png.width * 4 + Math.floor(png.width / 2));
    if (png.data[at] === 0x2b && png.data[at + 1] === 0x27 && png.data[at + 2] === 0x22) return png;
    await page.waitForTimeout(25);
  }
  assert.fail('the title was never drawn');
}

// A point of the game's screen (720 x 1280, origin at the centre, y up) on the page.
async function tap(page, x, y, how = 'touch') {
  const box = await page.locator('#canvas').boundingBox();
  const px = box.x + (x + 360) / 720 * box.width, py = box.y + (640 - y) / 1280 * box.height;
  if (how === 'touch') await page.touchscreen.tap(px, py);
  else await page.mouse.click(px, py);
}

function nativeTitle() {
  // The native window under an X server of its own.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((ok, fail) => {
    let number = '';
    xvfb.stdio[3].on('data', (d) => {
      number += d;
      if (!number.includes('\n')) return;
      const png = join(work, 'native-title.png');
      const r = spawnSync(join(nativeBuild, 'escape-room'),
        ['--window', `${W}x${H}`, '--screenshot', png, '--after', '1', '--prefs', join(work, 'native.prefs'), '--fresh-prefs'],
        { env: { ...process.env, DISPLAY: ':' + number.trim(), SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8', timeout: 60_000 });
      xvfb.kill();
      if (r.status !== 0) fail(new Error(`native screenshot failed: ${r.stderr}`));
      else ok(PNG.sync.read(readFileSync(png)));
    });
    xvfb.on('error', fail);
  });
}

describe('the page', () => {
  test('draws the title as the native window does', async () => {
    const native = await nativeTitle();
    const context = await browser.newContext({ viewport: { width: W, height: H }, deviceScaleFactor: 1 });
    const page = await open(context);
    await waitForTitle(page);
    // Past the fade-in, as the native screenshot is.
    await page.waitForTimeout(1000);
    const web = PNG.sync.read(await page.locator('#canvas').screenshot());
    await context.close();
    assert.deepEqual([web.width, web.height], [native.width, native.height]);
    const diff = new PNG({ width: W, height: H });
    const differ = pixelmatch(web.data, native.data, diff.data, W, H, { threshold: 0.15 });
    console.log(`title: ${differ} of ${W * H} pixels differ from the native window`);
    if (differ > 0) writeFileSync(join(work, 'title-diff.png'), PNG.sync.write(diff));
    assert.ok(differ < W * H * 0.01, `${differ} pixels differ (diff in ${work}/title-diff.png)`);
  });

  test('keeps the aspect in a wide window, letterboxed and sharp', async () => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 700 }, deviceScaleFactor: 2 });
    const page = await open(context);
    await waitForTitle(page);
    const r = await page.evaluate(() => {
      const c = document.getElementById('canvas'), b = c.getBoundingClientRect();
      return { w: b.width, h: b.height, x: b.x, bw: c.width, bh: c.height };
    });
    await context.close();
    assert.equal(r.h, 700);
    assert.ok(Math.abs(r.w - 700 * 720 / 1280) <= 1, `canvas ${r.w}x${r.h}`);
    assert.ok(Math.abs(r.x - (1200 - r.w) / 2) <= 1, 'canvas not centred');
    // The back buffer has the device's pixels, not the CSS ones.
    assert.ok(r.bh >= 1400 - 2, `back buffer ${r.bw}x${r.bh}`);
  });

  test('taps go from the title into the hub and a room, Escape is Back; a reload keeps the progress', async () => {
    const context = await browser.newContext({ viewport: { width: W, height: H }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    try {
      const page = await open(context);
      await waitForTitle(page);
      await tap(page, 0, -270); // Start
      await waitForLine(page, 'scene: Maine01');
      await waitForLine(page, 'log: HasamiToruSave0');
      await page.waitForTimeout(1500); // the blackout
      await tap(page, 90, -335); // the yellow wall
      await waitForLine(page, 'log: Basho----3');
      await tap(page, 0, 65, 'mouse'); // its door, by mouse
      await waitForLine(page, 'log: YellowOpenCloseNo----1');
      await tap(page, 0, 270); // into the room: the top of the cupboard
      await waitForLine(page, 'log: Basho----31');
      // ESCAPE_WEB_PICTURE=FILE keeps this view (the README's picture).
      if (process.env.ESCAPE_WEB_PICTURE) {
        await page.waitForTimeout(800);
        writeFileSync(process.env.ESCAPE_WEB_PICTURE, await page.screenshot());
      }
      await tap(page, 0, 160); // the scissors
      await waitForLine(page, 'log: HasamiToru1');
      await page.keyboard.press('Escape'); // Back, out of the close view
      await waitForLine(page, 'log: YellowBasho0');
      // Saved a quiet second later, then copied to IndexedDB.
      await page.waitForFunction((p) => {
        try { return Module.FS.readFile(p, { encoding: 'utf8' }).includes('HasamiToruSave=1') && window.escapeLastSync > 0; } catch { return false; }
      }, PREFS, { timeout: 10_000 });
      await page.waitForTimeout(200);
      page.lines.length = 0;
      await page.reload();
      await waitForTitle(page);
      await tap(page, 0, -270);
      await waitForLine(page, 'log: HasamiToruSave1');
    } finally {
      await context.close();
    }
  });

  test('plays the walkthrough to the ending, unpaced, as the native runner does', async () => {
    const native = runScript('native', join(root, 'tests', 'scripts', 'walkthrough.script'), join(work, 'walk.prefs'));
    assert.equal(native.status, 0, native.stderr);
    const want = native.stdout.split('\n').filter((l) => l !== '');
    const context = await browser.newContext({ viewport: { width: W, height: H } });
    try {
      const t0 = Date.now();
      const page = await open(context, '?script=walkthrough.script');
      // The native runner's lines are the game's minutes; unpaced they take seconds.
      while (page.out.length < want.length && Date.now() - t0 < 120_000) await page.waitForTimeout(50);
      console.log(`walkthrough in the page: ${page.out.length} lines in ${Date.now() - t0} ms`);
      await page.waitForTimeout(300);
      const first = want.findIndex((l, i) => page.out[i] !== l);
      assert.equal(first === -1 && page.out.length === want.length, true,
        `line ${first + 1}: the page said '${page.out[first]}', the native runner '${want[first]}'` +
        ` (${page.out.length} lines against ${want.length}); the page said:\n${page.lines.slice(-20).join('\n')}`);
    } finally {
      await context.close();
    }
  });

  test('a second tab says its progress is not kept', async () => {
    const context = await browser.newContext({ viewport: { width: W, height: H } });
    try {
      const first = await open(context);
      await waitForTitle(first);
      const second = await open(context);
      await second.waitForFunction(() => window.escapeStarted !== undefined);
      assert.match(await second.locator('#notice').innerText(), /another tab/);
      assert.equal(await first.locator('#notice').isVisible(), false);
    } finally {
      await context.close();
    }
  });
});
