// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker. It adds the two cross-origin isolation headers to every response
// of this folder, for hosts that cannot send them (the game's threads need SharedArrayBuffer,
// which a browser gives only to an isolated page), and keeps the page's files for play without
// the server: fresh from the server while it answers, from the store when it does not. The
// build writes the version and the files in; a new build is a new worker with a store of its own.
'use strict';

const version = '@PAGE_VERSION@';
const files = '@PAGE_FILES@'.split(' ');
const store = 'risen-' + version;

self.addEventListener('install', function (event) {
  self.skipWaiting();
  event.waitUntil(caches.open(store).then(function (cache) {
    return cache.addAll(files.map(function (name) { return new Request(name, {cache: 'reload'}); }));
  }));
});
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('risen-') && name !== store;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

function isolated(response) {
  if (response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  // A portal's page may embed the game's (in a frame that allows isolation).
  headers.set('Cross-Origin-Resource-Policy', 'cross-origin');
  return new Response(response.body, {
    status: response.status, statusText: response.statusText, headers: headers });
}

// The name a file of this folder is kept under: the folder's own page is index.html, however
// it is asked for; null for anything the store does not keep.
function keptName(request) {
  const url = new URL(request.url);
  const name = url.pathname.endsWith('/') ? 'index.html' : url.pathname.split('/').pop();
  return files.includes(name) ? name : null;
}

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  const name = request.method === 'GET' && new URL(request.url).origin === location.origin
                   ? keptName(request) : null;
  if (!name) {
    event.respondWith(fetch(request).then(isolated));
    return;
  }
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(store).then(function (cache) { return cache.put(name, copy); }));
    }
    return isolated(response);
  }, function (failure) {
    // The server is gone: the file as the last answer left it.
    return caches.open(store).then(function (cache) { return cache.match(name); })
        .then(function (kept) {
          if (!kept) throw failure;
          return isolated(kept);
        });
  }));
});
