// Where the browser build's start goes, frame by frame: one first open (empty
// caches), then N second opens (the offline copy complete, the code cached),
// each listed as the page's own marks and every animation frame up to the
// first home frame (when it began, how long the game's step took, the scene
// it left running).
//
//   node bench/web/start-trace.mjs SITE_DIR [N]
//   TUPPO_TRACE=FILE  also writes a Chromium performance trace of the last open
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const puppeteer = createRequire(new URL('../../tests/web/package.json', import.meta.url))('puppeteer-core');

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
const runs = parseInt(process.argv[3] || '5', 10);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const portFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tuppo-trace-')), 'port');
const server = spawn('python3', [path.resolve(here, '../../tools/web/serve.py'), site, '--port', '0', '--port-file', portFile],
                     { stdio: 'ignore' });
while (!fs.existsSync(portFile) || !fs.readFileSync(portFile, 'utf8').trim()) await sleep(50);
const origin = `http://127.0.0.1:${parseInt(fs.readFileSync(portFile, 'utf8'), 10)}`;
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tuppo-trace-profile-'));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                                         args, userDataDir: profile });
let page = await browser.newPage();
await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1, hasTouch: true });

// Every animation frame of the start: [began, game step ms, scene after it], until home is up.
function watchFrames() {
  const frames = window.tuppoFrames = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((ts) => {
    const t0 = performance.now();
    cb(ts);
    const t1 = performance.now();
    if (frames.length && frames[frames.length - 1][2] === 'HomeLayer') return;
    let scene = '?';
    try {
      if (window.Module && Module.calledRun)
        scene = JSON.parse(Module.ccall('tuppo_web_probe', 'string', ['string'], ['state'])).page;
    } catch (e) {}
    frames.push([Math.round(t0), Math.round(t1 - t0), scene]);
  });
}
await page.evaluateOnNewDocument(watchFrames);

// How many of the folder's files the offline copy holds.
const offlineCopy = () => page.evaluate(async () => {
  const names = (await caches.keys()).filter((k) => k.indexOf('tuppo-assets-') === 0);
  let n = 0;
  for (const name of names) n += (await (await caches.open(name)).keys()).length;
  return `${n}/${Object.keys(Module.tuppoAssets.index.files).length}`;
}).catch(() => '?');

async function open(label, traceFile) {
  if (label !== 'first open') label += ` (offline copy ${await offlineCopy()})`;
  // TUPPO_TRACE_FRESH=1: the earlier page is closed first and the open is a new tab's, as
  // when the game is started again from its icon (a reload also tears the old page down).
  if (process.env.TUPPO_TRACE_FRESH && label !== 'first open') {
    const old = page;
    page = await browser.newPage();
    await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1, hasTouch: true });
    await page.evaluateOnNewDocument(watchFrames);
    await old.close();
    await sleep(500);
  }
  if (traceFile) await page.tracing.start({ path: traceFile, screenshots: false,
    categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink', 'gpu',
                 'disabled-by-default-v8.cpu_profiler', 'loading', 'toplevel'] });
  const t0 = Date.now();
  await page.goto(`${origin}/index.html`, { waitUntil: 'domcontentloaded' });
  for (;;) {
    const done = await page.evaluate(() => window.tuppoFrames.some((f) => f[2] === 'HomeLayer')).catch(() => false);
    if (done) break;
    await sleep(10);
  }
  const ms = Date.now() - t0;
  if (traceFile) await page.tracing.stop();
  const { marks, frames } = await page.evaluate(() => ({ marks: window.tuppoTimes || {}, frames: window.tuppoFrames }));
  const steps = Object.entries(marks).sort((a, b) => a[1] - b[1]).map(([k, v]) => `${k} ${v}`).join(', ');
  console.log(`${label}: home seen ${ms} ms after asking (${steps})`);
  // The navigation and every request of the start: when asked, first byte, last byte.
  const net = await page.evaluate(() => {
    const n = performance.getEntriesByType('navigation')[0];
    const r = (x) => Math.round(x);
    const lines = [`page: worker start ${r(n.workerStart)}, fetch ${r(n.fetchStart)}, first byte ${r(n.responseStart)}, ` +
                   `last byte ${r(n.responseEnd)}, dom interactive ${r(n.domInteractive)}`];
    const res = performance.getEntriesByType('resource').filter((e) => e.startTime < (window.tuppoTimes['code ready'] || 1e9));
    for (const e of res)
      lines.push(`${e.name.replace(location.origin + '/', '')}: ${r(e.startTime)} -> ${r(e.responseStart)} -> ${r(e.responseEnd)}` +
                 ` (${e.decodedBodySize || e.encodedBodySize} B)`);
    return lines;
  });
  if (process.env.TUPPO_TRACE_NET) console.log('  ' + net.join('\n  '));
  else console.log('  ' + net[0]);
  console.log('  frames [began ms, step ms, scene]: ' + frames.map((f) => `[${f[0]} ${f[1]} ${f[2]}]`).join(' '));
  return ms;
}

await open('first open');
for (let t = Date.now(); Date.now() - t < 120000;) {
  const p = await page.evaluate(() => Module.tuppoAssets.progress());
  if (p.pending === 0) break;
  await sleep(100);
}
await sleep(2000);
const times = [];
for (let i = 0; i < runs; ++i) {
  times.push(await open(`second open ${i + 1}`, i === runs - 1 ? process.env.TUPPO_TRACE : undefined));
  await sleep(1500);
}
times.sort((a, b) => a - b);
console.log(`second opens: ${times.join(', ')} ms; median ${times[Math.floor(times.length / 2)]}; load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
await browser.close();
server.kill();
fs.rmSync(profile, { recursive: true, force: true });
