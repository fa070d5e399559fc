// The browser build's figures: download size (raw, gzip, brotli), time from
// opening the page to the first home frame (first open and a second, cached
// open), frames per second of a level's busiest wave at 1920 x 1080, and the
// page's memory. Headless Chromium (SwiftShader, software GL like the
// desktop's llvmpipe), a loopback server.
//
//   node bench/web/measure.mjs SITE_DIR
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

// puppeteer-core is the browser test's (tests/web).
const puppeteer = createRequire(new URL('../../tests/web/package.json', import.meta.url))('puppeteer-core');

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (n) => (n / 1048576).toFixed(2) + ' MiB';

// ---- sizes ----
let raw = 0, gz = 0, br = 0;
for (const name of ['tuppo.wasm', 'tuppo.js']) {
  const bytes = fs.readFileSync(path.join(site, name));
  raw += bytes.length;
  gz += zlib.gzipSync(bytes, { level: 9 }).length;
  br += zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
console.log(`download (tuppo.wasm + tuppo.js): raw ${mib(raw)}, gzip -9 ${mib(gz)}, brotli 11 ${mib(br)}`);

// ---- server and browser ----
const portFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tuppo-bench-')), 'port');
const server = spawn('python3', [path.resolve(here, '../../tools/web/serve.py'), site, '--port', '0', '--port-file', portFile],
                     { stdio: 'ignore' });
while (!fs.existsSync(portFile) || !fs.readFileSync(portFile, 'utf8').trim()) await sleep(50);
const origin = `http://127.0.0.1:${parseInt(fs.readFileSync(portFile, 'utf8'), 10)}`;
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--enable-precise-memory-info'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tuppo-bench-profile-'));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                                         args, userDataDir: profile });
const page = await browser.newPage();
await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1, hasTouch: true });
const probe = async (q = 'state') => JSON.parse(await Promise.race([
  page.evaluate((q) => (window.Module && Module.calledRun)
    ? Module.ccall('tuppo_web_probe', 'string', ['string'], [q]) : 'null', q),
  sleep(20000).then(() => 'null')]).catch(() => 'null'));

async function openToHome(label) {
  const t0 = Date.now();
  await page.goto(`${origin}/index.html`, { waitUntil: 'domcontentloaded' });
  for (;;) {
    const s = await probe();
    if (s && s.page === 'HomeLayer') break;
    await sleep(10);
  }
  const ms = Date.now() - t0;
  // Where the time went, by the page's own marks (ms since the navigation began).
  const marks = await page.evaluate(() => window.tuppoTimes || {});
  const steps = Object.entries(marks).sort((a, b) => a[1] - b[1]).map(([k, v]) => `${k} ${v}`).join(', ');
  console.log(`${label}: first home frame ${ms} ms after the page was asked for (${steps})`);
  return ms;
}
await openToHome('first open (empty caches)');
// The rest of the asset folder arrives in the background after home (and goes into the
// offline copy); the second open is a later visit, once that is done.
async function waitForFolder() {
  const t0 = Date.now();
  for (;;) {
    const p = await page.evaluate(() => Module.tuppoAssets.progress());
    if (p.pending === 0) break;
    if (Date.now() - t0 > 120000) { console.log(`asset folder: ${p.pending} files still missing after 120 s`); break; }
    await sleep(50);
  }
  return page.evaluate(() => window.tuppoTimes['asset folder']);
}
const fillMark = await waitForFolder();
console.log(`asset folder in memory ${fillMark} ms after the page was asked for (first open)`);
await sleep(2000);
await openToHome('second open (cached)');
await waitForFolder();
await sleep(1000);
const home = await probe();
const assetBytes = () => {
  let n = 0;
  for (const rel of Object.keys(Module.tuppoAssets.index.files)) {
    const node = Module.tuppoAssets.nodeOf(rel);
    if (node && node.contents) n += node.contents.length;
  }
  return n;
};
const memory = await page.evaluate((f) => ({ js: performance.memory.usedJSHeapSize, wasm: HEAPU8.length,
                                             assets: eval(f)() }), `(${assetBytes})`);
console.log(`memory at home: JS heap ${mib(memory.js)} (of which asset files ${mib(memory.assets)}), wasm memory ${mib(memory.wasm)}, textures ${mib(home.textureBytes)} (${home.textures})`);

// ---- the busiest wave: targets, shells and coins on screen while the finger holds fire ----
const css = (p) => ({ x: p[0], y: 1080 - p[1] });
for (let tries = 0; tries < 10; ++tries) {
  const at = await probe('home:20');
  if (at) await page.touchscreen.tap(css(at).x, css(at).y);
  let s = null;
  for (let i = 0; i < 50; ++i) { s = await probe(); if (s && s.page !== 'HomeLayer') break; await sleep(100); }
  if (s && s.page !== 'HomeLayer') break;
}
console.log('level page: ' + JSON.stringify((await probe()).page));
const rates = [];
const tEnd = Date.now() + 240000;
while (Date.now() < tEnd && rates.length < 6) {
  const lv = await probe('level');
  if (lv && lv.card) { const c = css(lv.card); await page.touchscreen.tap(c.x, c.y); continue; }
  if (lv && lv.state === 2 && lv.right) {
    const c = css(lv.right);
    const a = await probe();
    const ta = Date.now();
    await page.touchscreen.touchStart(c.x, c.y);
    await sleep(1500);
    await page.touchscreen.touchEnd();
    const b = await probe();
    rates.push((b.frames - a.frames) * 1000 / (Date.now() - ta));
    continue;
  }
  await sleep(50);
}
rates.sort((x, y) => x - y);
console.log(`busiest wave (level 1, 1920 x 1080, firing): ${rates.map((r) => r.toFixed(1)).join(', ')} frames/s; lowest ${rates[0] ? rates[0].toFixed(1) : '-'}`);
const level = await probe();
const memLevel = await page.evaluate(() => ({ js: performance.memory.usedJSHeapSize, wasm: HEAPU8.length }));
console.log(`memory in the level: JS heap ${mib(memLevel.js)}, wasm memory ${mib(memLevel.wasm)}, textures ${mib(level.textureBytes)} (${level.textures})`);
await browser.close();
server.kill();
fs.rmSync(profile, { recursive: true, force: true });
