// The page's service worker: it keeps one build's files and serves them without the network, so
// the game starts offline and a return visit fetches nothing but this file's check.
//
// The cache is named by a hash of every file it keeps (written in by tools/web/finish.py): a new
// build installs a cache of its own, whole, and the old one is dropped once the new one is ready.
// A page already open keeps what it loaded (it fetches no more of the build after its start), so
// the new build reaches the player on the next visit, never in the middle of a run.
//
// Only the build's own files are answered here. Everything else goes to the network untouched
// and is never kept: the clock's endpoint (a kept reply would hand the trusted clock a stale
// Date), the remote settings, and whatever the game sends to a server.
const BUILD = /*TL_BUILD*/;
const KEPT = /*TL_KEPT*/;
const CACHE = "tumbolunex-" + BUILD;
const PREFIX = "tumbolunex-";

const scope = new URL(self.registration.scope);
const keptPaths = new Set(KEPT.map(function (name) { return new URL(name, scope).pathname; }));
const pagePath = new URL("./", scope).pathname;

// The page as the browser already has it: the copy that the open page was loaded from (at its own
// address, which may carry options), taken from the browser's cache without the network, if it
// names this build's files; otherwise (none open, or a page of another build) asked for afresh.
function pageCopy() {
  const hashed = KEPT.filter(function (name) { return /\.[0-9a-f]{12}\.[a-z]+$/.test(name); });
  const afresh = function () { return fetch(new Request(new URL("./", scope), {cache: "no-cache"})); };
  return self.clients.matchAll({type: "window", includeUncontrolled: true})
    .then(function (open) {
      const page = open.map(function (c) { return new URL(c.url); }).find(function (u) {
        return u.origin === scope.origin && (u.pathname === pagePath || u.pathname === pagePath + "index.html");
      });
      if (!page) return afresh();
      return fetch(new Request(page.href, {cache: "force-cache"})).then(function (r) {
        if (!r.ok) return afresh();
        return r.clone().text().then(function (text) {
          const same = hashed.every(function (name) { return text.indexOf(name) >= 0; });
          return same ? r : afresh();
        });
      });
    })
    .then(function (r) {
      if (!r.ok) throw new Error("the page answered " + r.status);
      return r;
    });
}

self.addEventListener("install", function (event) {
  event.waitUntil(
    caches.open(CACHE)
      // The hashed files were just fetched by the page with a year's caching, so these come from
      // the browser's own cache rather than the network, and so does the page.
      .then(function (cache) {
        const files = cache.addAll(KEPT.filter(function (name) { return name !== "./"; }).map(function (name) {
          return new Request(new URL(name, scope), {cache: "default"});
        }));
        const page = pageCopy().then(function (r) { return cache.put(new URL("./", scope).href, r); });
        return Promise.all([files, page]);
      })
      .then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(
    caches.keys()
      .then(function (names) {
        return Promise.all(names.filter(function (n) { return n.startsWith(PREFIX) && n !== CACHE; })
          .map(function (n) { return caches.delete(n); }));
      })
      .then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (event) {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return;
  // The page itself, whatever options its address carries (?seed=, ?trace=...).
  const isPage = request.mode === "navigate" && (url.pathname === pagePath || url.pathname === pagePath + "index.html");
  if (!isPage && !keptPaths.has(url.pathname)) return;
  if (!isPage && url.search) return; // only the build's own addresses, exactly
  event.respondWith(
    caches.open(CACHE)
      .then(function (cache) { return cache.match(isPage ? new URL("./", scope).href : request, {ignoreSearch: isPage}); })
      .then(function (kept) { return kept || fetch(request); }));
});
