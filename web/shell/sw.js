// The offline copy: the page, the code and (in the background, once the game
// has started) every asset, in one cache named by the build. Requests are
// answered from the cache first; the network fills in what is missing.
'use strict';
var BUILD = '__BUILD__';
var CACHE = 'tuppo-' + BUILD;
var SHELL = ['./', 'index.html', 'tuppo-page.js', 'tuppo.js', 'tuppo.wasm', 'manifest.webmanifest',
             'assets-index.json', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(SHELL); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('tuppo-') === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }).then(fillAssets));
});

// Every asset of the index, a few at a time, so that the whole game plays offline.
var filling = null;
function fillAssets() {
  if (filling) return filling;
  filling = Promise.all([caches.open(CACHE), fetch('assets-index.json').then(function (r) { return r.json(); })])
    .then(function (both) {
      var cache = both[0];
      var files = Object.keys(both[1].files);
      var next = 0;
      function worker() {
        if (next >= files.length) return Promise.resolve();
        var url = 'assets/' + files[next++].split('/').map(encodeURIComponent).join('/');
        return cache.match(url).then(function (hit) {
          return hit || fetch(url).then(function (r) { if (r.ok) return cache.put(url, r); });
        }).catch(function () {}).then(worker);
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
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, { ignoreSearch: true }).then(function (hit) {
      if (hit) return hit;
      return fetch(request).then(function (response) {
        if (response.ok && response.type === 'basic') cache.put(request, response.clone());
        return response;
      });
    });
  }));
});
