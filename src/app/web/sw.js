// The offline worker: keeps every file of the game after the first visit, and answers from
// that copy, so that the game starts and plays without a network. The build writes the version
// (drawn from the files' contents) and the file list; a changed game is a new worker, whose
// install fetches the new files and whose activation drops the old copy.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'zhuxi-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('zhuxi-') && n !== CACHE)
        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  // The page's own address carries its options in the query; the file is the same.
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
