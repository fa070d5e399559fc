// The offline copy: the page and the code in a cache named by the build, every
// asset (fetched in the background once the game has started) in a cache named
// by the asset folder, so that a new build of the code keeps the assets and so
// that storing hundreds of assets never queues the page's own files behind
// them. Requests are answered from the cache first; the network fills in what
// is missing.
'use strict';
var BUILD = '__BUILD__';
var CACHE = 'tuppo-' + BUILD;
var ASSET_CACHE = 'tuppo-assets-__ASSETS__';
var SHELL = ['./', 'index.html', 'tuppo-page.js', 'tuppo.js', 'tuppo.wasm', 'manifest.webmanifest',
             'assets-index.json', 'assets-boot.bin', 'icon-192.png', 'icon-512.png'];

// One handle per cache for the worker's life; opening one per request adds up over hundreds of files.
var opened = {};
function cache(name) {
  name = name || CACHE;
  if (!opened[name]) opened[name] = caches.open(name).catch(function (e) { delete opened[name]; throw e; });
  return opened[name];
}
function cacheFor(url) {
  return url.indexOf(new URL('assets/', self.registration.scope).href) === 0 ? ASSET_CACHE : CACHE;
}

self.addEventListener('install', function (event) {
  event.waitUntil(cache().then(function (c) { return c.addAll(SHELL); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('tuppo-') === 0 && k !== CACHE && k !== ASSET_CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }).then(fillAssets));
});

// A file asked for by the page and by the background fill at once is fetched
// once: the second asker waits for the first one's copy in the cache.
var inFlight = {};
function fetchAndKeep(url) {
  if (!inFlight[url]) {
    inFlight[url] = fetch(url).then(function (response) {
      if (!response.ok || response.type !== 'basic') return response;
      return cache(cacheFor(url)).then(function (c) { return c.put(url, response.clone()); })
        .then(function () { return response; }, function () { return response; });
    }).then(function (response) { delete inFlight[url]; return response; },
            function (e) { delete inFlight[url]; throw e; });
    return inFlight[url];
  }
  return inFlight[url].then(function () {
    return cache(cacheFor(url)).then(function (c) { return c.match(url); }).then(function (hit) { return hit || fetch(url); });
  });
}

// Every asset of the index, a few at a time, so that the whole game plays offline.
var filling = null;
function fillAssets() {
  if (filling) return filling;
  filling = Promise.all([cache(ASSET_CACHE), fetch('assets-index.json').then(function (r) { return r.json(); })])
    .then(function (both) {
      var c = both[0];
      var base = self.registration.scope;
      var files = Object.keys(both[1].files);
      var next = 0;
      function worker() {
        if (next >= files.length) return Promise.resolve();
        var url = new URL('assets/' + files[next++].split('/').map(encodeURIComponent).join('/'), base).href;
        return c.match(url).then(function (hit) { return hit || fetchAndKeep(url); })
          .catch(function () {}).then(worker);
      }
      return Promise.all([worker(), worker(), worker(), worker()]);
    }).catch(function () { filling = null; });
  return filling;
}

self.addEventListener('message', function (event) {
  if (event.data === 'fill') event.waitUntil(fillAssets());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // Assets are asked for by their plain address: an exact match is a quick lookup, while a
  // match that ignores the query scans the whole cache (hundreds of entries). Only the page
  // itself comes with a query ("?speed=..." in tests).
  var plain = !url.search;
  event.respondWith(cache(cacheFor(request.url)).then(function (c) {
    return c.match(request, plain ? undefined : { ignoreSearch: true }).then(function (hit) {
      if (hit) return hit;
      if (plain) return fetchAndKeep(request.url);
      return fetch(request).then(function (response) {
        if (response.ok && response.type === 'basic') c.put(request, response.clone());
        return response;
      });
    });
  }));
});
