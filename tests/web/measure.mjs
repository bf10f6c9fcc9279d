// Figures of the web build on the emulated phone: time to the first frame with the CPU slowed and
// the link narrowed as asked, and the game's own work per frame in a scene (the wasm's time in
// a frame's step: logic and the GL calls as they return, not what the GPU process does after)
// beside the browser's frame interval.
// usage: node measure.mjs SITE_DIR [--cpu N] [--mbps M --latency MS] [--scene NAME --seconds S]
//        [--tap-every S --tap-at FX,FY] [--from S] [--screenshot FILE] [--shots-at S,S...]
//        [--profile FILE] [--count-gl] [--cpu-time]
import fs from 'node:fs';
import { serveSite } from '../../tools/web/static_server.mjs';
import { launchChromium } from './chromium.mjs';

const argv = process.argv.slice(2);
const site = argv[0];
const option = (name, fallback) => {
  const i = argv.indexOf('--' + name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const cpu = Number(option('cpu', 1));
const mbps = Number(option('mbps', 0));
const latency = Number(option('latency', 0));
const scene = option('scene', '');
const seconds = Number(option('seconds', 0));
const shot = option('screenshot', '');
// Taps every so many seconds at one place of the game area (fractions, from its top left): they
// move narration on, and in the battle the avatar follows them. Screenshots at the given seconds.
const tapEvery = Number(option('tap-every', 0));
const tapAt = option('tap-at', '0.5,0.85').split(',').map(Number);
// Only frames from this many seconds into the measured time count (the battle's second wave).
const from = Number(option('from', 0));
// A CPU profile of the measured seconds (Chrome's .cpuprofile), and the functions that took
// the most time in it.
const profileTo = option('profile', '');
const shotsAt = option('shots-at', '').split(',').filter((t) => t).map(Number);
// WebGL calls counted by name, per counted frame: figures the machine's load does not move (the
// counting slows the calls, so the times of such a run are not the game's).
const countGl = argv.includes('--count-gl');
// The main thread's CPU time in each run of the game's frame (a trace's thread time): on a loaded
// machine the wall-clock work also holds the time the thread waited for a core.
const cpuTime = argv.includes('--cpu-time');

const server = await serveSite(site);
const { browser, close } = await launchChromium();
const page = await browser.newPage();
await page.emulate({ viewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true }, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
const cdp = await page.createCDPSession();
await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
if (mbps) {
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency, downloadThroughput: mbps * 1e6 / 8, uploadThroughput: mbps * 1e6 / 8 });
}
const read = async (e) => (await cdp.send('Runtime.evaluate', { expression: e, returnByValue: true, userGesture: false })).result.value;
if (countGl) {
  await page.evaluateOnNewDocument(() => {
    window.glCalls = {};
    const proto = WebGLRenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const f = Object.getOwnPropertyDescriptor(proto, name).value;
      if (typeof f !== 'function' || name === 'constructor') continue;
      proto[name] = function (...args) {
        window.glCalls[name] = (window.glCalls[name] || 0) + 1;
        return f.apply(this, args);
      };
    }
  });
}
const url = `http://127.0.0.1:${server.address().port}/` + (scene ? '?args=' + encodeURIComponent('--scene ' + scene) : '');
await page.goto(url);
for (let i = 0; i < 1200 && !(await read('Module.timings && Module.timings.firstFrame')); i++) await new Promise((r) => setTimeout(r, 100));
const t = await read('Module.timings');
console.log(JSON.stringify({ cpu, mbps, latency, scene, timings: Object.fromEntries(Object.entries(t).map(([k, v]) => [k, Math.round(v)])) }));
if (seconds) {
  // The browser's frame interval beside the game's work: the work leaves out what the GPU
  // process does after the calls return.
  await read(`window.frames = { work: [], gaps: [], gl: {} }; (() => {
    const from = performance.now() + ${from * 1000};
    const done = Module.frameDone;
    Module.frameDone = (work, first) => {
      done(work, first);
      const counted = performance.now() >= from;
      if (counted) frames.work.push(work);
      if (window.glCalls) {
        if (counted) for (const [name, n] of Object.entries(glCalls)) frames.gl[name] = (frames.gl[name] || 0) + n;
        glCalls = {};
      }
    };
    let last = 0;
    const tick = (t) => {
      if (last && t >= from) frames.gaps.push(t - last);
      last = t;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  })()`);
  if (profileTo) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const started = Date.now();
  const area = { x: (844 - 390 * 16 / 9) / 2, w: 390 * 16 / 9, h: 390 };
  const x = area.x + tapAt[0] * area.w, y = tapAt[1] * area.h;
  let nextTap = 0, nextShot = 0, tracing = false;
  while (Date.now() - started < seconds * 1000) {
    const t = (Date.now() - started) / 1000;
    if (cpuTime && !tracing && t >= from) {
      tracing = true;
      await page.tracing.start({ categories: ['devtools.timeline'] });
    }
    if (tapEvery && t >= nextTap) {
      nextTap = t + tapEvery;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
      await new Promise((r) => setTimeout(r, 80));
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    if (nextShot < shotsAt.length && t >= shotsAt[nextShot]) {
      await page.screenshot({ path: `${shot || 'measure'}-${shotsAt[nextShot++]}s.png` });
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  if (profileTo) {
    const { profile } = await cdp.send('Profiler.stop');
    fs.writeFileSync(profileTo, JSON.stringify(profile));
    const nodes = new Map(profile.nodes.map((n) => [n.id, n.callFrame.functionName || '(anonymous)']));
    const self = new Map();
    profile.samples.forEach((id, i) => {
      self.set(nodes.get(id), (self.get(nodes.get(id)) || 0) + (profile.timeDeltas[i] || 0) / 1000);
    });
    for (const [name, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 15)) {
      console.log(`${ms.toFixed(1).padStart(9)} ms  ${name.slice(0, 120)}`);
    }
  }
  let frameCpuMs;
  if (tracing) {
    const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
    frameCpuMs = trace.traceEvents
      .filter((e) => e.name === 'FunctionCall' && e.ph === 'X' && e.args?.data?.functionName === 'Browser_mainLoop_runner')
      .map((e) => (e.tdur || 0) / 1000);
  }
  const figures = (list) => {
    const sorted = list.slice().sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const mean = sorted.reduce((a, b) => a + b, 0) / sorted.length;
    return { n: sorted.length, mean: +mean.toFixed(2), p50: +at(0.5).toFixed(2), p95: +at(0.95).toFixed(2), max: +sorted[sorted.length - 1].toFixed(2) };
  };
  if (countGl) {
    const frames = (await read('frames.work')).length;
    const perFrame = Object.entries(await read('frames.gl')).map(([name, n]) => [name, +(n / frames).toFixed(2)]);
    console.log(JSON.stringify({ glCallsPerFrame: Object.fromEntries(perFrame.sort((a, b) => b[1] - a[1])) }));
  }
  if (frameCpuMs) console.log(JSON.stringify({ frameCpuMs: figures(frameCpuMs) }));
  console.log(JSON.stringify({ workMs: figures(await read('frames.work')), frameIntervalMs: figures(await read('frames.gaps')),
    sceneAtTheEnd: await read('Module.UTF8ToString(Module._zhuxi_active_scene())') }));
}
if (shot && !shotsAt.length) await page.screenshot({ path: shot });
await close();
server.close();
