// The web build in headless Chromium on an emulated landscape touch phone (844x390 CSS px,
// pixel ratio 2), touched through CDP touch events, served from 127.0.0.1.
//
// usage: node browser_test.mjs SITE_DIR NATIVE_ZHUXI CHAPTER_ONE_INPUT OUT_DIR [CASE...]
// Page state is read through CDP Runtime.evaluate without a user gesture: puppeteer's own
// evaluate counts as one and would let the page start its audio by itself.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serveSite } from '../../tools/web/static_server.mjs';
import { launchChromium } from './chromium.mjs';

const [site, nativeGame, chapterOneInput, outDir, ...only] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });

function launch() {
  return launchChromium(['--autoplay-policy=document-user-activation-required']);
}

async function phone(browser) {
  const page = await browser.newPage();
  await page.emulate({
    userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36',
    viewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const read = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(expression + ': ' + r.exceptionDetails.text);
    return r.result.value;
  };
  const waitFor = async (expression, timeoutMs, what) => {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await read(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > until) throw new Error('timed out waiting for ' + what);
      await sleep(100);
    }
  };
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const tap = async (x, y) => {
    await touch('touchStart', [{ x, y, id: 1 }]);
    await sleep(80);
    await touch('touchEnd', []);
  };
  const scene = () => read('Module.UTF8ToString(Module._zhuxi_active_scene())');
  return { page, cdp, errors, read, waitFor, touch, tap, scene };
}

const MiB = 1024 * 1024;
// The wasm memory a drawn scene may grow to: the program and its stack, what the game holds, and
// the decode of one 3840x1080 picture (its inflated rows beside its pixels, 33 MiB) come to 46.
const kMostWasmMiB = 56;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const firstFrame = (p) => p.waitFor('Module.timings.firstFrame', 60000, 'the first frame');
const restLoaded = (p) => p.waitFor('Module.restLoaded', 60000, 'the rest of the content');
// The game area inside the canvas: 16:9, letterboxed in the 844x390 viewport.
const area = { x: (844 - 390 * 16 / 9) / 2, y: 0, w: 390 * 16 / 9, h: 390 };
const at = (fx, fy) => ({ x: area.x + fx * area.w, y: area.y + fy * area.h });
const PLAY = at(0.5, 0.88);  // 「點一下畫面開始」

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

async function startStory(p, base) {
  await p.page.goto(base);
  await firstFrame(p);
  await restLoaded(p);
  await tapPlay(p);
}

// Play answers once the title's opening has played; a player taps again until it does.
async function tapPlay(p) {
  for (let i = 0; i < 20 && await p.scene() === 'Title'; i++) {
    await sleep(1000);
    await p.tap(PLAY.x, PLAY.y);
  }
  await p.waitFor('Module.UTF8ToString(Module._zhuxi_active_scene()) !== "Title"', 5000, 'leaving the title');
}

// Drags the stick toward (dx, dy) CSS px for `ms`, in steps, as a thumb does; `whileHeld` runs
// halfway through.
async function holdStick(p, dx, dy, ms, whileHeld = async () => {}) {
  const s = at(0.86, 0.8);
  await p.touch('touchStart', [{ x: s.x, y: s.y, id: 1 }]);
  for (let i = 1; i <= 5; i++) {
    await p.touch('touchMove', [{ x: s.x + dx * i / 5, y: s.y + dy * i / 5, id: 1 }]);
    await sleep(30);
  }
  await sleep(ms / 2);
  await whileHeld();
  await sleep(ms / 2);
  await p.touch('touchEnd', []);
}

const cases = {
  async firstFrame(base, browser) {
    const p = await phone(browser);
    // What the page does before its first frame that a slow phone would wait for.
    await p.page.evaluateOnNewDocument(() => {
      const before = () => !(window.Module && Module.timings && Module.timings.firstFrame);
      const early = window.beforeFirstFrame = { extensions: [], shaderQuestions: 0, audioContexts: 0 };
      const watch = (object, name, seen) => {
        const call = object[name];
        object[name] = function (...args) {
          if (before()) seen(...args);
          return call.apply(this, args);
        };
      };
      watch(WebGLRenderingContext.prototype, 'getExtension', (name) => early.extensions.push(name));
      watch(WebGLRenderingContext.prototype, 'getShaderParameter', () => early.shaderQuestions++);
      // A new player's store file is made after the first frame, with the title's first changes.
      const waitForPage = setInterval(() => {
        if (!window.Module || !Module.frameDone) return;
        clearInterval(waitForPage);
        const frameDone = Module.frameDone;
        Module.frameDone = (work, first) => {
          if (first) early.storeAtFirstFrame = FS.analyzePath('/save/progress.db').exists;
          frameDone(work, first);
        };
      }, 1);
      const Context = window.AudioContext;
      window.AudioContext = class extends Context {
        constructor(...args) {
          super(...args);
          if (before()) early.audioContexts++;
        }
      };
    });
    await p.page.goto(base);
    const t = await firstFrame(p);
    expect(await p.scene() === 'Title', 'the game starts on the title');
    const early = await p.read('window.beforeFirstFrame');
    expect(early.extensions.length === 0, 'WebGL extensions enabled before the first frame: ' + early.extensions);
    expect(early.shaderQuestions === 0, `the page waited on ${early.shaderQuestions} shader compiles before the first frame`);
    expect(early.audioContexts === 0, 'an audio context was made before the first frame');
    expect(early.storeAtFirstFrame === false, 'the store file was made before the first frame: ' + early.storeAtFirstFrame);
    await p.page.screenshot({ path: path.join(outDir, 'web-title.png') });
    await restLoaded(p);
    expect(p.errors.length === 0, 'errors on the page: ' + p.errors.join('; '));
    // Served as a host with precompressed files serves it: what came over the network (not
    // from the offline worker's copy, which holds the files as they are) came compressed.
    const fetched = await p.read(`Object.fromEntries(performance.getEntriesByType('resource')
      .filter((e) => e.workerStart === 0 && /[.](wasm|js|data)$/.test(e.name))
      .map((e) => [e.name.split('/').pop(), [e.encodedBodySize, e.decodedBodySize]]))`);
    expect(fetched['zhuxi.wasm'], 'zhuxi.wasm did not come from the server: ' + JSON.stringify(fetched));
    // The page starts these two downloads early; the scripts that need them must take those,
    // not download them a second time.
    const downloads = await p.read(`performance.getEntriesByType('resource').map((e) => e.name.split('/').pop())`);
    for (const name of ['title.data', 'zhuxi.wasm']) {
      const times = downloads.filter((d) => d === name).length;
      expect(times === 1, `${name} was downloaded ${times} times`);
    }
    for (const [name, [sent, size]] of Object.entries(fetched)) {
      expect(sent < size, `${name} came uncompressed (${sent} of ${size} bytes)`);
    }
    return `first frame at ${Math.round(t)} ms, zhuxi.wasm ${fetched['zhuxi.wasm'][0]} bytes sent`;
  },

  async titleTapReachesStory1(base, browser) {
    const p = await phone(browser);
    await startStory(p, base);
    const scene = await p.scene();
    expect(scene === 'Story1', 'the title led to ' + scene);
    await sleep(1500);
    await p.page.screenshot({ path: path.join(outDir, 'web-story1.png') });
    expect(p.errors.length === 0, 'errors on the page: ' + p.errors.join('; '));
  },

  async audioRunsAfterTheFirstTap(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base);
    await firstFrame(p);
    await restLoaded(p);
    // The context is made in the frame after the first, which a loaded machine may not have run yet.
    await p.waitFor('Module.audioStates().length > 0', 10000, 'the game to make its audio context');
    const before = await p.read('Module.audioStates()');
    expect(before.every((s) => s !== 'running'), 'audio ran before any gesture: ' + before);
    await p.tap(20, 20);
    await p.waitFor('Module.audioStates().every((s) => s === "running")', 5000, 'audio after the tap');
    // The game's master stage sits between the mix and the speakers and bounds every sample.
    const master = await p.read(`Object.values(AL.contexts).map((c) => c.master instanceof WaveShaperNode
        ? Math.max(...c.master.curve.map(Math.abs)) : -1)`);
    expect(master.length > 0 && master.every((peak) => peak > 0.85 && peak < 0.8913),
           'the mix does not end in the soft clip under -1 dBFS: ' + master);
    // And the music comes out of it: the loudest sample over 1.5 s, listened to after the shaper.
    const heard = await p.read(`new Promise((done) => {
        const c = Object.values(AL.contexts)[0];
        const listener = c.audioCtx.createAnalyser();
        c.master.connect(listener);
        const samples = new Float32Array(listener.fftSize);
        let peak = 0;
        const look = setInterval(() => {
          listener.getFloatTimeDomainData(samples);
          for (const s of samples) peak = Math.max(peak, Math.abs(s));
        }, 50);
        setTimeout(() => { clearInterval(look); c.master.disconnect(listener); done(peak); }, 1500);
      })`);
    expect(heard > 0.01 && heard < 0.8913, 'after the shaper the loudest sample is ' + heard);
    // The title's music is played by the worklet, off the main thread: it reports a level, and
    // stops rendering while the page is hidden (the context suspended), then goes on.
    const level = await p.read('Module.musicLevel ? Module.musicLevel() : null');
    expect(level && level.rms > 0.005 && level.rendered > 0, 'the music worklet is silent: ' + JSON.stringify(level));
    const other = await browser.newPage();
    await other.bringToFront();
    await p.waitFor('document.visibilityState === "hidden" && Module.audioStates().every((s) => s !== "running")', 5000, 'the page hidden');
    const hidden = await p.read('Module.musicLevel().rendered');
    await sleep(600);
    expect(await p.read('Module.musicLevel().rendered') === hidden, 'the music went on while the page was hidden');
    await p.page.bringToFront();
    await p.waitFor(`Module.musicLevel().rendered > ${hidden} + 9600 && Module.musicLevel().rms > 0.005`, 5000, 'the music after the page came back');
    await other.close();
    return 'loudest sample after the shaper ' + heard.toFixed(3) + ', music RMS ' + level.rms.toFixed(4);
  },

  async stickWalksToTheNextMap(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base + '?args=--scene%20Mpark1');
    await firstFrame(p);
    await restLoaded(p);
    await sleep(1500);
    for (let i = 0; i < 12 && await p.scene() === 'Mpark1'; i++) {
      // The map may open with a narration; taps on its box move it on.
      for (let t = 0; t < 3; t++) {
        await p.tap(at(0.5, 0.85).x, at(0.5, 0.85).y);
        await sleep(400);
      }
      // The last picture taken on the map is of the walk that leaves it: the stick in use.
      await holdStick(p, 60, 0, 1500, async () => {
        if (await p.scene() === 'Mpark1') await p.page.screenshot({ path: path.join(outDir, 'web-stick.png') });
      });
    }
    const scene = await p.scene();
    expect(scene !== 'Mpark1', 'walking right for 18 s did not leave Mpark1');
  },

  async firstTapAsksForFullScreenAndLandscape(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base);
    await firstFrame(p);
    await restLoaded(p);
    const before = await p.read('JSON.stringify(Module.screenRequests)');
    expect(before === '{"fullScreen":null,"landscape":null}', 'asked before any tap: ' + before);
    await p.tap(20, 20);
    const answer = await p.waitFor(`(({ fullScreen, landscape }) => fullScreen !== 'asked' && landscape !== 'asked'
      && (fullScreen !== 'granted' || landscape !== null) && JSON.stringify({ fullScreen, landscape }))(Module.screenRequests)`,
    5000, 'the answers to the screen requests');
    const { fullScreen, landscape } = JSON.parse(answer);
    expect(fullScreen === 'granted', 'full screen: ' + fullScreen);
    expect(await p.read('document.fullscreenElement === document.documentElement'), 'the page is not in full screen');
    // Headless Chromium has no orientation lock; a phone's browser grants it in full screen.
    expect(landscape === 'granted' || landscape.startsWith('refused: '), 'landscape: ' + landscape);
    return `full screen ${fullScreen}, landscape ${landscape}`;
  },

  async quitShowsTheClosedScreenAndATapReturnsToTheTitle(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base);
    await firstFrame(p);
    await restLoaded(p);
    const closed = 'document.getElementById("closed")';
    const synced = await p.read('Module.syncs');
    await p.page.keyboard.press('Escape');
    await p.waitFor(`getComputedStyle(${closed}).display !== "none"`, 5000, 'the closed screen');
    expect(await p.read(`${closed}.textContent`) === '遊戲已結束，點一下回到標題', 'the closed screen says something else');
    await p.waitFor(`Module.syncs > ${synced} && !Module.syncPending()`, 5000, 'the saves copied at the quit');
    expect((await p.read('Module.audioStates()')).every((s) => s !== 'running'), 'the sound went on after the quit');
    const frames = await p.read('Module.frameWork.length');
    await sleep(500);
    expect(await p.read('Module.frameWork.length') === frames, 'the game went on behind the closed screen');
    await p.page.screenshot({ path: path.join(outDir, 'web-closed.png') });
    await p.tap(422, 195);
    await p.waitFor(`getComputedStyle(${closed}).display === "none" && Module.frameWork.length > ${frames + 10}`, 5000, 'the game again');
    expect(await p.scene() === 'Title', 'the tap led to ' + await p.scene() + ', not the title');
    expect((await p.read('Module.audioStates()')).every((s) => s === 'running'), 'the sound did not come back');
    await tapPlay(p);  // and the title answers taps as before
  },

  async aSecondFingerNeitherSteersNorTaps(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base + '?args=--scene%20Mpark1');
    await firstFrame(p);
    await restLoaded(p);
    const pointer = async () => {
      const [x, y, held, presses] = (await p.read('Module.UTF8ToString(Module._zhuxi_pointer())')).split(' ').map(Number);
      return { x, y, held, presses };
    };
    const frame = () => sleep(200);
    const first = at(0.86, 0.8), second = at(0.3, 0.4);
    await p.touch('touchStart', [{ ...first, id: 1 }]);
    await frame();
    const owner = await pointer();
    expect(owner.held === 1 && owner.presses === 1, 'the first finger did not press: ' + JSON.stringify(owner));
    // The second finger lands, drags and lifts while the first stays down.
    await p.touch('touchStart', [{ ...first, id: 1 }, { ...second, id: 2 }]);
    await frame();
    for (let i = 1; i <= 4; i++) {
      await p.touch('touchMove', [{ ...first, id: 1 }, { x: second.x + 40 * i, y: second.y + 10 * i, id: 2 }]);
      await sleep(40);
    }
    await p.touch('touchMove', [{ ...first, id: 1 }]);
    await frame();
    const after = await pointer();
    expect(JSON.stringify(after) === JSON.stringify(owner), `the second finger moved or pressed the pointer: ${JSON.stringify(owner)} -> ${JSON.stringify(after)}`);
    // The first finger still steers, and lifting it releases the pointer.
    await p.touch('touchMove', [{ x: first.x - 50, y: first.y, id: 1 }]);
    await frame();
    const moved = await pointer();
    expect(moved.x < owner.x && moved.held === 1, 'the first finger no longer steers: ' + JSON.stringify(moved));
    await p.touch('touchEnd', []);
    await frame();
    expect((await pointer()).held === 0, 'the pointer stayed down after the finger lifted');
  },

  async storeSurvivesAReload(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base + '?args=--scene%20Mpark1');
    await firstFrame(p);
    await p.waitFor('Module.syncs > 0 && !Module.syncPending()', 10000, 'the store saved');
    await p.page.goto(base);
    await firstFrame(p);
    await restLoaded(p);
    await tapPlay(p);
    const scene = await p.scene();
    expect(scene === 'Mpark1', 'after the reload the title went to ' + scene + ', not the saved Mpark1');
  },

  async hiddenPagePausesAndSaves(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base + '?args=--scene%20Mpark1');
    await firstFrame(p);
    await p.waitFor('Module.syncs > 0 && !Module.syncPending()', 10000, 'the first save');
    const synced = await p.read('Module.syncs');
    const other = await browser.newPage();
    await other.bringToFront();
    await p.waitFor('document.visibilityState === "hidden"', 5000, 'the page hidden');
    expect(await p.read('Module._zhuxi_suspended()') === 1, 'the game went on while hidden');
    await p.waitFor(`Module.syncs > ${synced} && !Module.syncPending()`, 5000, 'a save as the page hid');
    await p.page.bringToFront();
    await p.waitFor('document.visibilityState === "visible" && Module._zhuxi_suspended() === 0', 5000, 'the game going on');
    expect(await p.scene() === 'Mpark1', 'the game left its scene');
  },

  async startsOffline(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base);
    await firstFrame(p);
    await p.waitFor('navigator.serviceWorker.ready.then((r) => !!r.active)', 60000, 'the offline worker');
    await p.waitFor('caches.keys().then((k) => Promise.all(k.map((n) => caches.open(n).then((c) => c.keys())))).then((l) => l.flat().length >= 10)', 60000, 'the cached files');
    await p.page.setOfflineMode(true);
    await p.page.reload();
    await firstFrame(p);
    await restLoaded(p);
    expect(await p.scene() === 'Title', 'offline, the game did not start on the title');
  },

  // The wasm memory never shrinks: a tab keeps all it ever grew to. The street's 3840x1080
  // pictures are the story's largest (16 MiB each decoded); drawn, they go up one at a time.
  async theLargestPicturesKeepTheWasmMemorySmall(base, browser) {
    const p = await phone(browser);
    await p.page.goto(base + '?args=' + encodeURIComponent('--scene Street3 --fixed-step --frames 120'));
    await p.waitFor('Module.exitCode !== null', 120000, 'the end of the run');
    expect(await p.read('Module.exitCode') === 0, 'the run failed');
    const wasm = await p.read('Module.HEAP8.buffer.byteLength') / MiB;
    expect(wasm <= kMostWasmMiB, `the wasm memory grew to ${wasm} MiB`);
    // The game's log comes as console errors too; its error lines are the faults.
    const faults = p.errors.filter((e) => e.includes('error:'));
    expect(faults.length === 0, 'errors on the page: ' + faults.join('; '));
    return `wasm memory ${wasm} MiB`;
  },

  async chapterOneReplaysToTheNativeStore(base, browser, server) {
    const text = fs.readFileSync(chapterOneInput, 'utf8');
    const times = text.split('\n').map((l) => parseFloat(l)).filter((t) => Number.isFinite(t));
    const frames = Math.ceil(times[times.length - 1] * 60) + 600;
    const native = path.join(outDir, 'native-store.json');
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'zhuxi-native-'));
    const run = spawnSync(nativeGame, ['--headless', '--input', chapterOneInput, '--frames', String(frames),
      '--data-dir', data, '--dump-store', native], { encoding: 'utf8' });
    fs.rmSync(data, { recursive: true, force: true });
    expect(run.status === 0, 'the native replay failed: ' + run.stderr);
    const p = await phone(browser);
    const args = `--headless --input /input.txt --frames ${frames} --dump-store /tmp/store.json`;
    await p.page.goto(`${base}?input=/chapter_one.input&args=${encodeURIComponent(args)}`);
    await p.waitFor('Module.exitCode !== null', 600000, 'the end of the replay');
    expect(await p.read('Module.exitCode') === 0, 'the web replay failed');
    const web = await p.read('new TextDecoder().decode(FS.readFile("/tmp/store.json"))');
    fs.writeFileSync(path.join(outDir, 'web-store.json'), web);
    const expected = fs.readFileSync(native, 'utf8');
    expect(JSON.parse(expected).Map, 'the native replay saved no map');
    expect(web === expected, 'the stores differ (see ' + outDir + ')');
    const wasm = await p.read('Module.HEAP8.buffer.byteLength') / MiB;
    expect(wasm <= kMostWasmMiB, `after chapter one the wasm memory is ${wasm} MiB`);
    return `${frames} frames, ${Object.keys(JSON.parse(web)).length} keys, wasm memory ${wasm} MiB`;
  },
};

const server = await serveSite(site, { extra: { '/chapter_one.input': chapterOneInput } });
const base = `http://127.0.0.1:${server.address().port}/`;
let failed = 0;
for (const [name, run] of Object.entries(cases)) {
  if (only.length && !only.includes(name)) continue;
  const { browser, close } = await launch();
  const started = Date.now();
  try {
    const note = await run(base, browser, server);
    console.log(`ok   ${name} (${Date.now() - started} ms)${note ? ': ' + note : ''}`);
  } catch (error) {
    failed++;
    console.log(`FAIL ${name}: ${error.message}`);
  } finally {
    await close();
  }
}
server.close();
process.exit(failed ? 1 : 0);
