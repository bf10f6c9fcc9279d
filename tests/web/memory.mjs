// The web build's memory over a long replay, drawn as a player's page draws it: an input
// recording (tests/zhuxi-record --screen 1688x780 makes one of the bot's whole story on the
// emulated phone's 1688x780 canvas) replayed in a window at a fixed 1/60 s a frame, in headless
// Chromium on an 844x390 phone at pixel ratio 2, as fast as it draws. Sampled every --every
// seconds: the wasm memory (it only grows: its high-water mark is what the tab keeps), the
// heap the game's allocator has in use, the JS heap, the renderer's and GPU process's resident
// memory as the system counts it, and now and then the browser's own measure of the page
// (performance.measureUserAgentSpecificMemory, the page being cross-origin isolated for it).
// Prints each scene visit's peaks; with --native, the native game replays the same input
// headless on the same screen and the two stores must be the same.
//
// usage: node memory.mjs SITE_DIR --input FILE [--frames N] [--native ZHUXI] [--every S]
//        [--scene NAME] [--tsv FILE] [--limit-mib M]
// --limit-mib fails the run when the wasm memory grows past M MiB.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serveSite } from '../../tools/web/static_server.mjs';
import { launchChromium } from './chromium.mjs';

const argv = process.argv.slice(2);
const site = argv[0];
const option = (name, fallback) => {
  const i = argv.indexOf('--' + name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const input = option('input', '');
if (!site || !input) {
  console.error('usage: node memory.mjs SITE_DIR --input FILE [--frames N] [--native ZHUXI] [--every S] [--tsv FILE] [--limit-mib M]');
  process.exit(2);
}
const times = fs.readFileSync(input, 'utf8').split('\n').map((l) => parseFloat(l)).filter((t) => Number.isFinite(t));
const frames = Number(option('frames', Math.ceil((times[times.length - 1] || 0) * 60) + 600));
const every = Number(option('every', 1));
const tsv = option('tsv', '');
const limitMib = Number(option('limit-mib', 0));
const native = option('native', '');
// Where the replay starts (the recording's scene: the title unless it was made elsewhere).
const scene = option('scene', 'Title');
// The emulated phone's canvas in device pixels: the size the recording must have been made at.
const PHONE = { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };
const MiB = 1024 * 1024;

// Chromium's processes by type, from the system's figures: resident and private memory.
function processes(rootPid) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch { /* gone meanwhile */ }
  }
  const found = [];
  const walk = (pid) => {
    found.push(pid);
    for (const child of children.get(pid) || []) walk(child);
  };
  walk(rootPid);
  const byType = {};
  for (const pid of found) {
    try {
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const type = (cmdline.match(/--type=([a-z-]+)/) || [, 'browser'])[1];
      if (type === 'zygote') continue;
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const kib = (field) => Number((rollup.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm')) || [, 0])[1]);
      const entry = byType[type] || (byType[type] = { rss: 0, private: 0, largestRss: 0 });
      const rss = kib('Rss') * 1024;
      entry.rss += rss;
      entry.private += (kib('Private_Clean') + kib('Private_Dirty')) * 1024;
      entry.largestRss = Math.max(entry.largestRss, rss);
    } catch { /* gone meanwhile */ }
  }
  return byType;
}

let nativeStore = null;
if (native) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'zhuxi-native-'));
  const dump = path.join(data, 'store.json');
  const run = spawnSync(native, ['--headless', '--screen', `${PHONE.width * 2}x${PHONE.height * 2}`, '--scene', scene, '--input', input,
    '--frames', String(frames), '--data-dir', data, '--dump-store', dump], { encoding: 'utf8' });
  if (run.status !== 0) {
    console.error('the native replay failed: ' + run.stderr);
    process.exit(1);
  }
  nativeStore = fs.readFileSync(dump, 'utf8');
  fs.rmSync(data, { recursive: true, force: true });
}

const server = await serveSite(site, {
  extra: { '/replay.input': input },
  headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' },
});
const { browser, close } = await launchChromium([
  '--autoplay-policy=no-user-gesture-required', '--disable-frame-rate-limit', '--disable-gpu-vsync',
  '--enable-blink-features=ForceEagerMeasureMemory', '--enable-precise-memory-info']);
const page = await browser.newPage();
await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
const cdp = await page.createCDPSession();
const errors = [];
page.on('pageerror', (e) => errors.push(String(e)));
// The game's log comes as console errors; only its error lines are faults.
page.on('console', (m) => { if (m.text().includes('error:')) errors.push(m.text()); });
const read = async (expression, awaitPromise = false) => {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false, awaitPromise });
  if (r.exceptionDetails) throw new Error(expression + ': ' + r.exceptionDetails.text);
  return r.result.value;
};
// The game's frames, counted as the page hears of them.
await page.evaluateOnNewDocument(() => {
  window.replayFrames = 0;
  const hook = setInterval(() => {
    if (!window.Module || !Module.frameDone) return;
    clearInterval(hook);
    const done = Module.frameDone;
    Module.frameDone = (work, first) => {
      window.replayFrames++;
      done(work, first);
    };
  }, 1);
});
const args = `--scene ${scene} --fixed-step --input /input.txt --frames ${frames} --dump-store /tmp/store.json`;
await page.goto(`http://127.0.0.1:${server.address().port}/?input=/replay.input&args=${encodeURIComponent(args)}`);

const columns = ['wall', 'frame', 'scene', 'wasm', 'top', 'heap', 'jsUsed', 'jsTotal', 'backing', 'renderer', 'rendererPrivate', 'gpu', 'allChromium', 'page'];
// Written as it goes, so that a run stopped early still tells.
if (tsv) fs.writeFileSync(tsv, columns.join('\t') + '\n');
const samples = [];
const started = Date.now();
let pageMeasure = null;
let measuring = false;
let lastMeasure = -Infinity;
let overLimit = null;
for (;;) {
  const state = await read(`({
    ended: Module.exitCode !== null, exitCode: Module.exitCode, frames: window.replayFrames,
    scene: Module._zhuxi_active_scene ? Module.UTF8ToString(Module._zhuxi_active_scene()) : '',
    wasm: Module.HEAP8 ? Module.HEAP8.buffer.byteLength : 0,
    heap: Module._zhuxi_heap_in_use ? Module._zhuxi_heap_in_use() >>> 0 : -1,
    top: Module._zhuxi_heap_top ? Module._zhuxi_heap_top() >>> 0 : -1,
    isolated: crossOriginIsolated })`).catch(() => null);
  if (state) {
    const heap = await cdp.send('Runtime.getHeapUsage');
    const chromium = processes(browser.process().pid);
    const wall = (Date.now() - started) / 1000;
    if (state.isolated && !measuring && wall - lastMeasure >= 10) {
      measuring = true;
      lastMeasure = wall;
      read('performance.measureUserAgentSpecificMemory().then((m) => m.bytes)', true)
        .then((bytes) => { pageMeasure = bytes; }, () => {})
        .finally(() => { measuring = false; });
    }
    const sample = {
      wall: +wall.toFixed(1), frame: state.frames, scene: state.scene, wasm: state.wasm, heap: state.heap, top: state.top,
      jsUsed: heap.usedSize, jsTotal: heap.totalSize, backing: heap.backingStorageSize ?? -1,
      renderer: chromium.renderer?.largestRss ?? 0, rendererPrivate: chromium.renderer?.private ?? 0,
      gpu: chromium['gpu-process']?.rss ?? 0, allChromium: Object.values(chromium).reduce((a, e) => a + e.rss, 0),
      page: pageMeasure ?? -1,
    };
    pageMeasure = null;
    samples.push(sample);
    if (tsv) fs.appendFileSync(tsv, columns.map((c) => sample[c]).join('\t') + '\n');
    if (samples.length % Math.max(1, Math.round(60 / every)) === 0) {
      console.error(`${sample.wall} s: frame ${sample.frame}, ${sample.scene}, wasm ${sample.wasm / MiB} MiB`);
    }
    if (limitMib && !overLimit && state.wasm > limitMib * MiB) overLimit = sample;
    if (state.ended) break;
  }
  if (Date.now() - started > 4 * 3600 * 1000) throw new Error('the replay did not end in four hours');
  await new Promise((r) => setTimeout(r, every * 1000));
}
const exitCode = await read('Module.exitCode');
const webStore = await read('new TextDecoder().decode(FS.readFile("/tmp/store.json"))').catch(() => null);
await close();
server.close();

const mib = (bytes) => (bytes < 0 ? '-' : (bytes / MiB).toFixed(1));
// Each visit of a scene: where it started in game time and its peaks (MiB).
const visits = [];
for (const s of samples) {
  const last = visits[visits.length - 1];
  if (!last || last.scene !== s.scene) visits.push({ scene: s.scene, from: s.frame / 60, peaks: {} });
  const v = visits[visits.length - 1];
  for (const c of columns.slice(3)) v.peaks[c] = Math.max(v.peaks[c] ?? -1, s[c]);
}
const shown = ['wasm', 'top', 'heap', 'jsUsed', 'backing', 'renderer', 'gpu', 'allChromium', 'page'];
console.log(['game s', 'scene', ...shown].join('\t'));
for (const v of visits) console.log([v.from.toFixed(0), v.scene, ...shown.map((c) => mib(v.peaks[c]))].join('\t'));
const peak = Object.fromEntries(shown.map((c) => [c, +mib(Math.max(...samples.map((s) => s[c])))]));
console.log(JSON.stringify({ frames, played: samples[samples.length - 1].frame, wallSeconds: samples[samples.length - 1].wall, exitCode, peakMiB: peak }));

let failed = false;
const fail = (message) => {
  console.log('FAIL ' + message);
  failed = true;
};
if (exitCode !== 0) fail('the replay ended with ' + exitCode);
if (errors.length) fail('errors on the page: ' + errors.join('; '));
if (overLimit) fail(`the wasm memory grew past ${limitMib} MiB at frame ${overLimit.frame} in ${overLimit.scene}`);
if (nativeStore !== null && webStore !== nativeStore) fail('the web replay\'s store differs from the native replay\'s');
if (nativeStore !== null && !failed) console.log('the web replay ended with the native replay\'s store');
process.exit(failed ? 1 : 0);
