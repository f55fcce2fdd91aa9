// The page's service worker: the app starts without the network once it has been opened.
// Its cache is named after a hash of the build's files, so each build has a cache of its own:
//   - the first visit caches the files as they pass on their way to the page (nothing is downloaded twice);
//   - a later build installs beside the running one and fetches its files into its own cache, then takes
//     over at once and deletes the caches of the builds before it. A running app has all its files already
//     and runs on as it was; the page says a new version is ready, and the next start runs it;
//   - every response carries the build it came from, so a page whose load straddled a take-over sees that
//     its files differ and starts again before the app runs.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const PREFIX = 'soundboard-';
const CACHE = PREFIX + VERSION;
const scope = new URL(self.registration.scope);
const cachedPaths = new Set(FILES.map((f) => new URL(f, scope).pathname));
const index = new URL('index.html', scope).pathname;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const older = (await caches.keys()).filter((k) => k.startsWith(PREFIX) && k !== CACHE);
    const cache = await caches.open(CACHE);
    if (older.length === 0) {
      // The first install: the page is loading the app's files right now and they are cached as they pass;
      // only the page and its manifest came before the worker, and they are small.
      await cache.addAll([index, new URL('manifest.webmanifest', scope).pathname].map((f) => new Request(f, { cache: 'force-cache' })));
    } else {
      // An update: this build must be whole before it takes over.
      await cache.addAll(FILES.map((f) => new Request(new URL(f, scope), { cache: 'no-cache' })));
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin) return;
  // The page under any query string (the query is for the app) is the one cached page.
  const path = request.mode === 'navigate' && (url.pathname === scope.pathname || url.pathname === index)
    ? index : url.pathname;
  if (!cachedPaths.has(path)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(path);
    if (hit) return tagged(hit);
    const response = await fetch(request);
    // Cached while the page reads the same bytes: the page's progress follows them as they arrive.
    if (response.ok && response.status === 200) event.waitUntil(cache.put(path, response.clone()));
    return tagged(response);
  })());
});

// The response with the build it belongs to (X-Soundboard-Build), for the page's check that its files agree.
function tagged(response) {
  const headers = new Headers(response.headers);
  headers.set('X-Soundboard-Build', VERSION);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}
