// Keeps the game's files for offline play. The build writes this build's version and file
// list below; a changed file changes the version, so the browser installs the new copy on the
// next visit and the old one is deleted.
"use strict";
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "vorla-" + VERSION;

self.addEventListener("install", (event) => {
  // "reload" skips the HTTP cache, so the copy is this version's files.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("vorla-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The game's own files come from the copy; everything else (the leaderboard, analytics)
// goes to the network and fails there when offline, as on a desktop.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let path = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  if (path === "") path = "./";
  if (path === null || !FILES.includes(path)) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
