'use strict';
// The page around the game: saves kept in IndexedDB, audio unlocked by the first gesture, the
// rest of the content fetched while the title shows, full screen on the first tap, the page's
// notices (turn the phone, loading, game closed), and timings for the tests.
//
// Query options: ?args=--scene%20Mpark1 (the game's command line), ?input=URL (a file copied to
// /input.txt before the game starts, for --input).

var Module = (function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const notice = (id) => document.getElementById(id);
  const page = {
    canvas,
    arguments: (params.get('args') || '').split(' ').filter((word) => word.length > 0),
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    timings: { pageStart: performance.now() },
    frameWork: [],
    syncs: 0,
    syncErrors: 0,
    exitCode: null,
    restLoaded: false,
  };

  // --- Saves: /save lives in memory and is copied to IndexedDB when the store changes. ---
  let mounted = false;
  let syncing = false;
  let syncAgain = false;
  let syncQueued = false;

  function sync() {
    if (!mounted) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    const started = performance.now();
    FS.syncfs(false, (error) => {
      syncing = false;
      page.syncs++;
      page.lastSync = { started, done: performance.now() };
      if (error) {
        page.syncErrors++;
        console.error('saving to IndexedDB failed: ' + error);
      }
      if (syncAgain) {
        syncAgain = false;
        sync();
      }
    });
  }
  page.saveNow = sync;
  page.syncPending = () => syncing || syncQueued || syncAgain;
  // A frame's changes arrive together; one copy after the frame holds them all.
  page.storeChanged = () => {
    if (syncQueued) return;
    syncQueued = true;
    setTimeout(() => {
      syncQueued = false;
      sync();
    }, 0);
  };

  function mountSaves() {
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    addRunDependency('saves');
    FS.syncfs(true, (error) => {
      if (error) console.error('reading saves from IndexedDB failed: ' + error);
      mounted = true;
      page.timings.savesLoaded = performance.now();
      removeRunDependency('saves');
    });
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().then((granted) => { page.persisted = granted; });
    }
  }

  function fetchInput() {
    const url = params.get('input');
    if (!url) return;
    addRunDependency('input');
    fetch(url).then((response) => response.arrayBuffer()).then((bytes) => {
      FS.writeFile('/input.txt', new Uint8Array(bytes));
      removeRunDependency('input');
    });
  }
  page.preRun = [mountSaves, fetchInput];
  page.onRuntimeInitialized = () => { page.timings.runtimeReady = performance.now(); };

  // --- Audio: browsers start an AudioContext only in a gesture's handler. ---
  let gestured = false;
  function audioContexts() {
    if (typeof AL === 'undefined' || !AL.contexts) return [];
    return Object.values(AL.contexts).filter((c) => c && c.audioCtx).map((c) => c.audioCtx);
  }
  page.audioStates = () => audioContexts().map((c) => c.state);
  function resumeAudio() {
    for (const context of audioContexts()) {
      if (context.state !== 'running') context.resume();
    }
  }
  function suspendAudio() {
    for (const context of audioContexts()) {
      if (context.state === 'running') context.suspend();
    }
  }

  // --- The first gesture: audio, full screen and landscape where the browser allows. ---
  const standalone = matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
  // What the page asked of the screen and what the browser answered, for the tests: each is
  // null (not asked), 'asked', 'granted', or the browser's refusal.
  page.screenRequests = { fullScreen: null, landscape: null };
  const refusal = (error) => 'refused: ' + (error && error.name ? error.name : String(error));
  function askForTheScreen() {
    const asked = page.screenRequests;
    const root = document.documentElement;
    if (standalone || !root.requestFullscreen || document.fullscreenElement) return;
    asked.fullScreen = 'asked';
    root.requestFullscreen({ navigationUI: 'hide' }).then(() => {
      asked.fullScreen = 'granted';
      if (!screen.orientation || !screen.orientation.lock) {
        asked.landscape = 'refused: no orientation lock';
        return;
      }
      asked.landscape = 'asked';
      screen.orientation.lock('landscape').then(() => { asked.landscape = 'granted'; },
        (error) => { asked.landscape = refusal(error); });
    }, (error) => { asked.fullScreen = refusal(error); });
  }
  function onGesture() {
    resumeAudio();
    if (gestured) return;
    gestured = true;
    askForTheScreen();
  }
  // touchstart is no gesture for starting audio; its end is (as pointerup and click are).
  for (const type of ['touchend', 'pointerup', 'mouseup', 'click', 'keydown']) {
    window.addEventListener(type, onGesture, true);
  }

  // --- Taps before the rest of the content is in wait for it, with a notice. ---
  function holdInput(event) {
    if (page.restLoaded) return;
    event.stopImmediatePropagation();
    if (event.cancelable) event.preventDefault();
    if (event.type === 'touchend' || event.type === 'mouseup' || event.type === 'keydown') {
      notice('loading').classList.add('shown');
    }
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'mousedown', 'mousemove', 'mouseup',
    'keydown', 'keyup']) {
    window.addEventListener(type, holdInput, true);
  }
  function fetchRest() {
    page.timings.restRequested = performance.now();
    page.monitorRunDependencies = (left) => {
      if (left === 0 && !page.restLoaded) {
        page.restLoaded = true;
        page.timings.restLoaded = performance.now();
        notice('loading').classList.remove('shown');
      }
    };
    const script = document.createElement('script');
    script.src = 'rest.js';
    document.body.appendChild(script);
  }

  // --- Frames, the end of a run, a quit. ---
  // A run started elsewhere than the title (the tests' runs) needs everything before main().
  const startsOnTitle = page.arguments.length === 0;
  if (!startsOnTitle) fetchRest();
  page.frameDone = (workMs, first) => {
    if (first) {
      page.timings.firstFrame = performance.now();
      document.addEventListener('visibilitychange', onVisibility);
      if (startsOnTitle) fetchRest();
    }
    page.frameWork.push(workMs);
    if (page.frameWork.length > 36000) page.frameWork.splice(0, 18000);
  };
  page.runEnded = (code) => {
    page.exitCode = code;
    sync();
  };
  page.gameQuit = () => {
    sync();
    suspendAudio();
    notice('closed').classList.add('shown');
  };
  notice('closed').addEventListener('click', () => {
    notice('closed').classList.remove('shown');
    resumeAudio();
    Module._zhuxi_return_to_title();
  });

  // --- The page in the background: the game pauses, the sound stops, the saves are copied. ---
  // Listened to from the first frame on, after the game's window, so that the window has the
  // news when the game is asked to take it.
  function onVisibility() {
    if (document.visibilityState === 'hidden') {
      Module._zhuxi_page_hidden();
      suspendAudio();
      sync();
    } else if (gestured && !notice('closed').classList.contains('shown')) {
      resumeAudio();
    }
  }
  window.addEventListener('pagehide', sync);

  window.addEventListener('error', (event) => {
    const failed = notice('failed');
    failed.textContent = '遊戲出錯了：' + (event.message || event.error);
    failed.classList.add('shown');
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.error('offline worker not installed: ' + error);
    });
  }
  return page;
})();
