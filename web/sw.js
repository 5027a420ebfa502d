// Keeps the game's files for offline play. The build writes this build's version and file
// list below; a changed file changes the version, so the browser installs the new copy when
// the page checks for it, and the old one is deleted.
"use strict";
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "vorla-" + VERSION;

// --- installing and switching versions -------------------------------------------------
// "no-cache" asks the server whether the browser's copy is current: on a first visit the
// page has just downloaded every file, so each answer is a 304 and nothing comes twice,
// and after a deploy the changed files come in full.
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "no-cache" }))))
    .then(() => self.skipWaiting()));
});

// The running page keeps the build it loaded until it reloads at a moment that loses
// nothing (the page decides); it can ask which version took over.
self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("vorla-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("message", (event) => {
  if (event.data === "version" && event.ports[0]) event.ports[0].postMessage(VERSION);
});
// --- end of installing and switching versions ------------------------------------------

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
