// The browser build's measures, side by side with the native build in one
// run: the walkthrough under node and natively, the page's first frame and
// its answer to a tap in headless Chromium, and the download's sizes.
// usage: node web/bench.mjs   (after tools/web.sh has built both)
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium, root, runScript, webBuild } from './test/common.mjs';
import { serve } from './serve.mjs';

const RUNS = Number(process.env.RUNS ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const work = mkdtempSync(join(tmpdir(), 'escape-web-bench-'));
const rows = [];

// The walkthrough, both builds in turn.
const walkthrough = join(root, 'tests', 'scripts', 'walkthrough.script');
const times = { native: [], web: [] };
for (let i = 0; i < RUNS; ++i)
  for (const kind of ['native', 'web']) {
    const r = runScript(kind, walkthrough, join(work, `${kind}.prefs`));
    if (r.status !== 0) throw new Error(`${kind} walkthrough failed: ${r.stderr}`);
    times[kind].push(r.ms);
  }
const nativeMs = median(times.native), webMs = median(times.web);
rows.push(['walkthrough, native runner', `${nativeMs.toFixed(0)} ms`, `median of ${RUNS}`]);
rows.push(['walkthrough, runner under node', `${webMs.toFixed(0)} ms`, `${(webMs / nativeMs).toFixed(2)}x native (goal: within 3x)`]);

// The page: draw calls, taps and the game's lines, stamped in the page.
const server = await serve(join(webBuild, 'web'));
const browser = await launchChromium();
const firstFrames = [], answers = [];
for (let i = 0; i < RUNS; ++i) {
  const context = await browser.newContext({ viewport: { width: 450, height: 800 }, hasTouch: true });
  await context.addInitScript(() => {
    window.__draws = []; window.__lines = []; window.__taps = [];
    for (const proto of [WebGLRenderingContext.prototype, window.WebGL2RenderingContext?.prototype].filter(Boolean))
      for (const name of ['drawElements', 'drawArrays']) {
        const f = proto[name];
        proto[name] = function () { window.__draws.push(performance.now()); return f.apply(this, arguments); };
      }
    const log = console.log;
    console.log = function (t) { window.__lines.push([performance.now(), String(t)]); return log.apply(this, arguments); };
    document.addEventListener('pointerdown', (e) => window.__taps.push(performance.now()), true);
  });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.__lines.some(([, t]) => t === 'scene: Opening') && window.__draws.length > 0);
  firstFrames.push(await page.evaluate(() => window.__draws.find((t) => t > window.escapeStarted)));
  await page.waitForTimeout(1500);
  const box = await page.locator('#canvas').boundingBox();
  const tap = (x, y) => page.touchscreen.tap(box.x + (x + 360) / 720 * box.width, box.y + (640 - y) / 1280 * box.height);
  await tap(0, -270);
  await page.waitForFunction(() => window.__lines.some(([, t]) => t === 'log: HasamiToruSave0'));
  await page.waitForTimeout(2000);
  // The red door: its line, then the frame that shows it open.
  await tap(0, 65);
  await page.waitForFunction(() => window.__lines.some(([, t]) => t === 'log: Basho----11'));
  await page.waitForTimeout(200);
  answers.push(await page.evaluate(() => {
    const at = window.__taps[window.__taps.length - 1];
    const line = window.__lines.find(([, t]) => t === 'log: Basho----11')[0];
    return window.__draws.find((t) => t > line) - at;
  }));
  await context.close();
}
await browser.close();
server.close();
rows.push(['navigation to the title\'s first frame', `${median(firstFrames).toFixed(0)} ms`, `median of ${RUNS} (goal: under 2000 ms)`]);
rows.push(['tap to the frame that answers it', `${median(answers).toFixed(1)} ms`, `median of ${RUNS} (goal: under 100 ms)`]);

// The download.
let total = 0, totalGz = 0;
for (const f of ['escape-room-window.wasm', 'escape-room-window.data', 'escape-room-window.js', 'page.js', 'index.html']) {
  const body = readFileSync(join(webBuild, 'web', f));
  const gz = gzipSync(body, { level: 9 }).length;
  total += body.length; totalGz += gz;
  rows.push([f, `${(body.length / 1e6).toFixed(2)} MB`, `${(gz / 1e6).toFixed(2)} MB gzipped`]);
}
rows.push(['the page in all', `${(total / 1e6).toFixed(2)} MB`, `${(totalGz / 1e6).toFixed(2)} MB gzipped (goal: wasm + data under 2 MB)`]);

const w = Math.max(...rows.map((r) => r[0].length));
for (const [a, b, c] of rows) console.log(`${a.padEnd(w)}  ${b.padStart(10)}  ${c}`);
