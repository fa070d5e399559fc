// The browser build played in Debian's Chromium, headless, with touch events:
// home, the drawing page bought and coloured, a level to its result, the
// puzzle, the parents' page, Back to the exit question; then a hidden tab and
// a reload keep coins, stars and the bought page; then, with the server gone,
// the service worker brings the game up again. Screenshots of every page go
// to OUT_DIR. No error may reach the browser console.
//
//   node walk.mjs SITE_DIR OUT_DIR
// Env: CHROMIUM (default /usr/bin/chromium).
import puppeteer from 'puppeteer-core';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [siteDir, outDir] = process.argv.slice(2);
if (!siteDir || !outDir) {
  console.error('usage: node walk.mjs SITE_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
for (const old of fs.readdirSync(outDir)) if (/^web-.*\.png$/.test(old)) fs.rmSync(path.join(outDir, old));
const serveScript = path.resolve(here, '../../tools/web/serve.py');
// Not 1: the page's real size times the device pixel ratio is what the game draws into.
const W = 800, H = 450, DPR = 1.5;
// The promotion servers are build settings that no test server answers: the
// game treats them as offline, and only their refused connections are expected.
const PROMO_HOSTS = ['http://127.0.0.1:18080'];
// What the puzzle album must show: its title and its top board.
const ALBUM_PICTURES = ['memorycardachieve/image/c_achieve.png', 'public/ui/p_ui_board.png'];

const failures = [];
const errors = [];
let step = 0;
function check(ok, what) {
  console.log((ok ? 'ok    ' : 'FAIL  ') + what);
  if (!ok) failures.push(what);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function startServer() {
  const portFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tuppo-web-')), 'port');
  const server = spawn('python3', [serveScript, siteDir, '--port', '0', '--port-file', portFile],
                       { stdio: ['ignore', 'ignore', 'inherit'] });
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    (function poll() {
      if (fs.existsSync(portFile) && fs.readFileSync(portFile, 'utf8').trim()) {
        resolve({ server, port: parseInt(fs.readFileSync(portFile, 'utf8'), 10) });
      } else if (Date.now() - t0 > 10000) {
        reject(new Error('the test server did not start'));
      } else {
        setTimeout(poll, 50);
      }
    })();
  });
}

const { server, port } = await startServer();
const origin = `http://127.0.0.1:${port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tuppo-chromium-'));
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required',
              '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args, userDataDir: profile,
});
let page = await browser.newPage();

function watch(p) {
  p.on('console', (m) => {
    if (m.type() !== 'error') return;
    const where = (m.location() && m.location().url) || '';
    if (PROMO_HOSTS.some((h) => where.startsWith(h))) return;
    errors.push(m.text() + (where ? ' (' + where + ')' : ''));
  });
  p.on('pageerror', (e) => errors.push('page error: ' + e.message));
  p.on('error', (e) => { errors.push('the page crashed: ' + e.message); console.log('page crashed: ' + e.message); });
}
watch(page);
await page.setViewport({ width: W, height: H, deviceScaleFactor: DPR, hasTouch: true });

// A page that stops answering fails the walk instead of hanging it.
function withTimeout(promise, ms, what) {
  return Promise.race([promise, sleep(ms).then(() => { throw new Error(what + ': no answer in ' + ms + ' ms'); })]);
}
async function probe(query = 'state') {
  const text = await withTimeout(page.evaluate((q) => (window.Module && Module.calledRun && Module._tuppo_web_probe)
    ? Module.ccall('tuppo_web_probe', 'string', ['string'], [q]) : 'null', query), 15000, 'probe ' + query)
    .catch((e) => { console.log('      ' + e.message); return 'null'; });
  return JSON.parse(text);
}
async function waitFor(fn, timeoutMs, what) {
  const t0 = Date.now();
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() - t0 > timeoutMs) { if (what) check(false, what + ' (timed out)'); return null; }
    await sleep(50);
  }
}
async function reachPage(name, timeoutMs = 30000) {
  return waitFor(async () => { const s = await probe(); return s && s.page === name ? s : null; }, timeoutMs,
                 'reached ' + name);
}
// Design point (1920 x 1080, y up) -> CSS pixel of the page.
const css = (p) => ({ x: p[0] / 1920 * W, y: (1080 - p[1]) / 1080 * H });
async function tap(p) { const c = css(p); await page.touchscreen.tap(c.x, c.y); await sleep(120); }
async function tapQuery(query, what) {
  const p = await waitFor(() => probe(query), 10000, what + ' on screen');
  if (p) await tap(p);
  return !!p;
}
async function back() { await page.keyboard.press('Escape'); await sleep(200); }
// The screen against the picture files themselves: for each whole picture on the screen
// (the probe's list), points of the screenshot inside it are compared with the file's own
// pixels drawn into the same rectangle. A picture counts as drawn when most of its opaque
// points match (other pictures may lie over part of it). Every file named must be drawn.
async function picturesDrawn(what, files) {
  const list = await probe('pictures');
  const png = await page.screenshot({ encoding: 'base64' });
  const result = await page.evaluate(async (png, list, files, W, H) => {
    const load = (src) => new Promise((ok, fail) => { const i = new Image(); i.onload = () => ok(i); i.onerror = fail; i.src = src; });
    const screen = await load('data:image/png;base64,' + png);
    const sw = screen.naturalWidth, sh = screen.naturalHeight;
    const sc = document.createElement('canvas'); sc.width = sw; sc.height = sh;
    const sx = sc.getContext('2d', { willReadFrequently: true });
    sx.drawImage(screen, 0, 0);
    const shotPixels = sx.getImageData(0, 0, sw, sh).data;
    const out = {};
    for (const pic of list) {
      if (!files.includes(pic.file)) continue;
      let bytes;
      try { bytes = FS.readFile('/assets/' + pic.file); } catch (e) { out[pic.file] = { error: 'not in memory' }; continue; }
      const type = /\.jpe?g$/i.test(pic.file) ? 'image/jpeg' : 'image/png';
      const bitmap = await createImageBitmap(new Blob([bytes], { type }));
      // The sprite's rectangle in screenshot pixels (design y is up).
      const left = pic.at[0] / 1920 * sw, right = (pic.at[0] + pic.at[2]) / 1920 * sw;
      const top = (1080 - pic.at[1] - pic.at[3]) / 1080 * sh, bottom = (1080 - pic.at[1]) / 1080 * sh;
      const x0 = Math.max(0, Math.floor(left)), x1 = Math.min(sw, Math.ceil(right));
      const y0 = Math.max(0, Math.floor(top)), y1 = Math.min(sh, Math.ceil(bottom));
      if (x1 - x0 < 4 || y1 - y0 < 4) continue;
      const pc = document.createElement('canvas'); pc.width = sw; pc.height = sh;
      const px = pc.getContext('2d', { willReadFrequently: true });
      // The part of the picture the sprite shows, in the file's pixels (the texture may be scaled).
      const fx = bitmap.width / pic.size[0], fy = bitmap.height / pic.size[1];
      px.drawImage(bitmap, pic.part[0] * fx, pic.part[1] * fy, pic.part[2] * fx, pic.part[3] * fy,
                   left, top, right - left, bottom - top);
      const own = px.getImageData(0, 0, sw, sh).data;
      let opaque = 0, same = 0;
      for (let y = y0 + 1; y < y1 - 1; y += Math.max(1, Math.floor((y1 - y0) / 40))) {
        for (let x = x0 + 1; x < x1 - 1; x += Math.max(1, Math.floor((x1 - x0) / 40))) {
          const i = (y * sw + x) * 4;
          if (own[i + 3] < 250) continue;
          ++opaque;
          if (Math.abs(own[i] - shotPixels[i]) + Math.abs(own[i + 1] - shotPixels[i + 1]) +
              Math.abs(own[i + 2] - shotPixels[i + 2]) < 48) ++same;
        }
      }
      const score = opaque ? same / opaque : 0;
      if (!out[pic.file] || out[pic.file].score < score) out[pic.file] = { score, opaque };
    }
    return out;
  }, png, list || [], files, W, H);
  for (const file of files) {
    const r = result[file];
    check(!!r && r.score >= 0.6, `${what}: ${file} is drawn (` +
          (r ? (r.error || `${Math.round(r.score * 100)} % of ${r.opaque} points match the file`) : 'not on the screen') + ')');
  }
}
async function shot(name) {
  await sleep(250);
  const file = path.join(outDir, `web-${String(++step).padStart(2, '0')}-${name}.png`);
  await page.screenshot({ path: file });
  console.log('      shot ' + file);
}

// ---- the first open: home ----
const t0 = Date.now();
await page.goto(`${origin}/index.html?speed=8`);
let state = await reachPage('HomeLayer', 60000);
check(!!state, `home reached in ${Date.now() - t0} ms`);
check(state && state.coins === 100, 'a fresh player has 100 coins');
await shot('home');

// ---- HTTP through the page's fetch: the redirect rule, the size cap, the timeout ----
const http = async (url, cap = 1000, totalMs = 10000) => page.evaluate((u, c, t) =>
  Module.tuppoHttp.send(u, 'GET', [], null, 5000, t, c).then((r) => ({ ok: r.ok, status: r.status, size: r.body.length,
                                                                        error: r.error })), url, cap, totalMs);
let answer = await http(`${origin}/__test/redirect-same`);
check(answer.ok && answer.size === 16, 'a redirect to the same host is followed');
answer = await http(`${origin}/__test/redirect-host`);
check(!answer.ok && /redirect/.test(answer.error), 'a redirect to another host is refused: ' + answer.error);
answer = await http(`${origin}/__test/big`);
check(!answer.ok && /larger than 1000/.test(answer.error), 'a body over the cap is refused: ' + answer.error);
answer = await http(`${origin}/__test/slow`, 1000, 500);
check(!answer.ok && /timeout/.test(answer.error), 'a slow answer times out: ' + answer.error);
answer = await http('ftp://127.0.0.1/x');
check(!answer.ok, 'only http and https');

// ---- the drawing page: bought, then coloured ----
await tapQuery('home:7', 'the drawing button');
await waitFor(async () => ((await probe()).layers || []).includes('TostLayer'), 5000, 'the price dialog');
await shot('price');
await tapQuery('buy', 'the buy button');
state = await reachPage('ChooseDraw', 30000);
check(state && state.boughtDraw && state.coins === 0, 'the drawing page is bought for 100 coins');
await shot('chooser');
await tapQuery('chooser', 'the colouring item');
await reachPage('Draw', 30000);
await sleep(600);
await tapQuery('palette:2', 'a colour of the palette');
await sleep(600);
let paint = await probe('paint');
if (check(paint && paint.rows.length > 0, 'the colouring page has a picture to colour')) {
  const onSwatch = (x, y) => paint.palette.some((b) => x >= b[0] && x <= b[0] + b[2] && y >= b[1] && y <= b[1] + b[3]);
  for (let pass = 0; pass < 2 && !paint.reached; ++pass) {
    for (const y of paint.rows) {
      let fx = paint.left - 30 - paint.offset[0], fy = y - paint.offset[1];
      let sy = fy;
      while (onSwatch(fx, sy)) sy += 20;
      let c = css([fx, sy]);
      await page.touchscreen.touchStart(c.x, c.y);
      for (let x = paint.left - 30; x <= paint.right + 30; x += 20) {
        c = css([x - paint.offset[0], fy]);
        await page.touchscreen.touchMove(c.x, c.y);
      }
      await page.touchscreen.touchEnd();
      await sleep(20);
      paint = await probe('paint');
      if (!paint || paint.reached) break;
    }
  }
  check(paint && paint.reached, 'the picture is coloured to the end');
}
await sleep(800);
await shot('coloured');
await back();
await waitFor(async () => { const s = await probe(); return s.page === 'ChooseDraw' || s.page === 'HomeLayer'; },
              10000, 'Back leaves the colouring page');
// The camera item: the page's file picker, and the chosen picture on the photo page.
if ((await probe()).page === 'ChooseDraw') {
  const camera = await probe('chooser:1');
  if (check(!!camera, 'the chooser has a camera item')) {
    const [picker] = await Promise.all([withTimeout(page.waitForFileChooser(), 10000, 'the file picker'), tap(camera)])
      .catch((e) => { console.log('      ' + e.message); return [null]; });
    if (check(!!picker, 'the camera item opens the file picker')) {
      check(picker.isMultiple() === false, 'one picture at a time');
      await picker.accept([path.resolve(siteDir, 'icon-512.png')]);
      const photo = await waitFor(async () => { const p = await probe('paint'); return p && p.photo ? p : null; },
                                  15000, 'the chosen picture on the photo page');
      check(!!photo, 'the chosen picture is on the photo page');
      await sleep(800);
      await shot('photo');
      await back();
      await waitFor(async () => (await probe()).page !== 'Draw', 10000, 'Back leaves the photo page');
    }
  }
}
// The browser's own Back button is the Back key too.
await page.goBack().catch(() => {});
await reachPage('HomeLayer', 15000);

// ---- a level, played to its result ----
await tapQuery('home:20', 'the level 1 button');
await reachPage('FlyGameScene', 30000);
await sleep(1500);
await shot('level');
const levelStart = Date.now();
let shotPlay = false;
let lastLog = 0;
for (;;) {
  const s = await probe();
  if (!s) { await sleep(200); continue; }
  if ((s.layers || []).includes('WinLayer')) break;
  if (Date.now() - levelStart > 360000) { check(false, 'the level ends within 6 minutes'); break; }
  const lv = await probe('level');
  if (!lv) { await sleep(100); continue; }
  if (lv.card) { await tap(lv.card); continue; }
  if (Date.now() - lastLog > 10000) { lastLog = Date.now(); console.log('      level: ' + JSON.stringify(lv) + ' ' + s.layers.join(',')); }
  if (lv.state === 2 && lv.right) {
    const c = css(lv.right);
    await page.touchscreen.touchStart(c.x, c.y);
    await sleep(350);
    const again = await probe('level');
    if (again && again.right) { const d = css(again.right); await page.touchscreen.touchMove(d.x, d.y); }
    await sleep(350);
    await page.touchscreen.touchEnd();
    if (!shotPlay) { shotPlay = true; await shot('wave'); }
    continue;
  }
  await sleep(100);
}
await sleep(1500);
state = await probe();
check(state.stars[0] >= 1, `the level is won with ${state.stars[0]} star(s)`);
check(state.coins > 0, `the level earned ${state.coins} coins`);
await shot('result');
await tapQuery('win:1', 'the result\'s home button');
await reachPage('HomeLayer', 30000);
await shot('home-after-level');

// ---- the puzzle ----
await tapQuery('home:1', 'the puzzle button');
await reachPage('MemoryCard', 60000);
let pz = await waitFor(async () => { const p = await probe('puzzle'); return p && p.playable ? p : null; }, 30000,
                       'the puzzle can be played');
await sleep(800);  // the scatter
await shot('puzzle');
// Each piece and label is pulled by a finger, at most 20 design pixels a move, level with its place and onto it.
async function drag(from, points) {
  let at = from;
  let c = css(at);
  await page.touchscreen.touchStart(c.x, c.y);
  await sleep(30);
  for (const goal of points) {
    while (Math.hypot(goal[0] - at[0], goal[1] - at[1]) > 0.01) {
      let dx = goal[0] - at[0], dy = goal[1] - at[1];
      const len = Math.hypot(dx, dy);
      if (len > 20) { dx *= 20 / len; dy *= 20 / len; }
      at = [at[0] + dx, at[1] + dy];
      c = css(at);
      await page.touchscreen.touchMove(c.x, c.y);
      await sleep(8);
    }
    await sleep(120);
  }
}
// The scatter is random: a piece may lie wholly under another (nothing of it to take) or be
// knocked off its way, so the pieces not yet in place are dragged again, a few rounds at most.
// At its place the finger stays until the piece, pulled behind it, has snapped.
for (let round = 0; pz && round < 4; ++round) {
  const now = await probe('puzzle');
  if (!now || now.solved || !now.playable) break;
  if (round > 0) console.log(`      puzzle round ${round + 1}: ${now.pieces - now.snapped} piece(s) still out of place`);
  for (let i = 0; i < now.pieces; ++i) {
    const move = await probe('puzzle:' + i);
    if (!move || !move.playable) break;  // solved meanwhile
    if (move.inPlace) continue;
    if (!move.grab) { console.log(`      puzzle piece ${i}: nothing of it to take this round (covered)`); continue; }
    await drag(move.grab, [move.via, move.place]);
    await waitFor(async () => { const m = await probe('puzzle:' + i); return !m || m.inPlace || !m.playable; }, 1500,
                  null);
    await page.touchscreen.touchEnd();
    await sleep(60);
  }
}
pz = await waitFor(async () => { const p = await probe('puzzle'); return p && p.solved ? p : null; }, 10000,
                   'the puzzle is solved by dragging');
check(!!pz, 'the puzzle is solved by dragging its pieces');
await sleep(300);
await shot('puzzle-solved');
await back();
await waitFor(async () => (await probe()).page !== 'MemoryCard', 10000, 'Back leaves the puzzle');
if ((await probe()).page !== 'HomeLayer') await back();
await reachPage('HomeLayer', 15000);

// ---- the parents' page ----
await tapQuery('home:6', 'the parents\' button');
await reachPage('ToParents', 30000);
await sleep(800);
await shot('parents');
await back();
await reachPage('HomeLayer', 15000);

// ---- Back on the home screen: the exit question ----
await sleep(500);
await back();
await sleep(800);
state = await probe();
check(state.page === 'HomeLayer', 'Back on the home screen keeps the game open (' + state.layers.join(',') + ')');
await shot('exit-question');
if (state.layers.length > 1) { await back(); await sleep(500); }

// ---- hidden tab, then reload: progress survives ----
const before = await probe();
const other = await browser.newPage();
await other.bringToFront();
await sleep(1000);
await page.bringToFront();
await other.close();
await sleep(500);
const saved = await probe();
check(saved.storedCoins === before.coins, `hiding the tab stored the coins (${saved.storedCoins})`);
await page.reload();
state = await reachPage('HomeLayer', 60000);
check(state && state.coins === before.coins, `coins survive a reload (${state && state.coins} of ${before.coins})`);
check(state && state.stars[0] === before.stars[0], 'stars survive a reload');
check(state && state.boughtDraw, 'the bought drawing page survives a reload');
await shot('home-reloaded');

// ---- offline: the service worker serves everything ----
const cached = await waitFor(() => page.evaluate(async () => {
  if (!navigator.serviceWorker.controller) return false;
  // Every file of the index by its own address: a count of all entries would also count the
  // page's own files and pass while a few assets were still on their way.
  const index = await (await fetch('assets-index.json')).json();
  const files = Object.keys(index.files);
  const names = await caches.keys();
  let held = 0;
  for (const file of files) {
    const url = 'assets/' + file.split('/').map(encodeURIComponent).join('/');
    for (const name of names) {
      if (await (await caches.open(name)).match(url)) { held++; break; }
    }
  }
  return held === files.length ? held : false;
}), 120000, 'the service worker holds every asset');
check(!!cached, `offline copy: ${cached} files`);
server.kill();
await sleep(300);
await page.reload();
state = await reachPage('HomeLayer', 60000);
check(!!state, 'offline, the game starts again to the home screen');
await shot('home-offline');
// Offline, pages this tab has not shown yet: the puzzle (opened online before the reload,
// not in this tab) and its album, never opened online. Each must show its pictures: what
// is on the screen where a picture is drawn must be the picture itself.
await tapQuery('home:1', 'offline, the puzzle button');
state = await reachPage('MemoryCard', 30000);
check(!!state, 'offline, the puzzle opens');
await waitFor(async () => { const p = await probe('puzzle'); return p && p.playable ? p : null; }, 30000,
              'offline, the puzzle can be played');
await sleep(800);
await picturesDrawn('offline, the puzzle', ['memorycard/image/chengjiuBg.png', 'memorycard/image/c_bg.jpg']);
await shot('puzzle-offline');
await tapQuery('puzzle-medal', 'offline, the puzzle\'s medal');
state = await reachPage('Achieve', 30000);
check(!!state, 'offline, the puzzle album opens (never opened online)');
await sleep(1200);
await picturesDrawn('offline, the puzzle album', ALBUM_PICTURES);
await shot('album-offline');
const syncReads = await page.evaluate(() => Module.tuppoAssets.syncReads.slice());
check(syncReads.length === 0, 'no file was read before it was fetched' +
      (syncReads.length ? ': ' + syncReads.join(', ') : ''));

check(errors.length === 0, 'no error in the browser console' + (errors.length ? ':\n  ' + errors.join('\n  ') : ''));
await browser.close();
try { server.kill(); } catch (e) { /* gone already */ }
fs.rmSync(profile, { recursive: true, force: true });
console.log(failures.length ? `browser walk: ${failures.length} check(s) failed` : 'browser walk: all checks passed');
process.exit(failures.length ? 1 : 0);
