// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: fits the canvas, draws the pictures the game hands over, passes
// the keys on, and says when the game has ended. The game's threads need SharedArrayBuffer,
// which a browser gives only to a page served with two headers; where the host cannot send
// them, the service worker (sw.js) adds them and the page loads once more. The service worker
// also keeps the page's files, so that it plays with the server gone.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const note = document.getElementById('note');
  const context = canvas.getContext('2d');
  const params = new URLSearchParams(location.search);
  let running = false, ended = false;
  let image = null;

  // One sentence where the game cannot run, instead of loading for ever.
  function cannotRun(text) {
    note.textContent = text;
    window.risenCannotRun = text;
  }
  const framed = window.top !== window.self;
  // Once the service worker is active, the next load of the page goes through it and is
  // isolated. A page it already answered that is still not isolated never will be: an
  // embedding page that does not allow it, or a browser that does not isolate.
  function isolate() {
    const controlled = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.register('sw.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      const reloads = Number(sessionStorage.getItem('risen-reloads') || 0);
      if (!controlled && reloads < 2) {
        sessionStorage.setItem('risen-reloads', String(reloads + 1));
        location.reload();
      } else if (framed) {
        cannotRun('The page that shows the game in a frame must allow cross-origin isolation ' +
                  '(allow="cross-origin-isolated" on the frame, and the page itself served ' +
                  'with the two isolation headers).');
      } else {
        cannotRun('This browser did not isolate the page, which the game needs.');
      }
    }, function () {
      cannotRun('The game needs its page served with cross-origin isolation, or a browser ' +
                'with service workers.');
    });
  }
  if (location.protocol === 'file:') {
    cannotRun('The game cannot run from a file: serve its folder with ./play --browser or ' +
              'any web host, and open the address it gives.');
  } else if (window.crossOriginIsolated) {
    sessionStorage.removeItem('risen-reloads');
    // The worker keeps the files for offline play where the host sends the headers itself.
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');
  } else if ('serviceWorker' in navigator) {
    isolate();
  }
  // A document from before the worker isolated the page, given back by the browser's
  // back/forward cache (a reload or Back can restore it), loads again, once.
  addEventListener('pageshow', function (e) {
    if (!e.persisted || window.crossOriginIsolated || location.protocol === 'file:') return;
    if (sessionStorage.getItem('risen-restored')) return;
    sessionStorage.setItem('risen-restored', '1');
    location.reload();
  });
  if (window.crossOriginIsolated) sessionStorage.removeItem('risen-restored');

  // The largest whole number of the screen's own (device) pixels per game pixel that fits the
  // page: every pixel stays a sharp block of one size, at any device-pixel ratio (1.25 and 1.5
  // too), and the picture starts on a device pixel. A page smaller than the picture (a phone)
  // shows it smaller, smoothed, never cropped; the touch keys and the text view take their room
  // first.
  function fit() {
    // The layout viewport's size: a phone's visual one grows when the page is zoomed out.
    const page = document.documentElement;
    const room = window.risenRoom ? window.risenRoom() : {right: 0, bottom: 0};
    const width = page.clientWidth - room.right, height = page.clientHeight - 40 - room.bottom;
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.min(width / canvas.width, height / canvas.height);
    // Smaller than its own size (a phone), the picture is smoothed to fill what there is.
    const sharp = fits >= 1;
    const scale = sharp ? Math.floor(fits * ratio + 1e-9) / ratio : Math.max(0.1, fits);
    const onDevicePixel = function (x) { return Math.round(x * ratio) / ratio; };
    canvas.style.imageRendering = sharp ? '' : 'auto';
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
    canvas.style.left = onDevicePixel(Math.max(0, (width - canvas.width * scale) / 2)) + 'px';
    // Held upright, at the top: the on-screen keyboard opens below it.
    const upright = page.clientHeight > page.clientWidth;
    canvas.style.top = upright ? '0px'
        : onDevicePixel(Math.max(0, (height - canvas.height * scale) / 2)) + 'px';
  }
  window.risenFit = fit;
  addEventListener('resize', fit);
  // A new ratio (the browser's zoom, another screen) may come without a resize.
  (function watchRatio() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener(
        'change', function () { fit(); watchRatio(); }, {once: true});
  })();
  document.addEventListener('fullscreenchange', fit);
  fit();

  // The game says when it has a new picture; it is taken at the next display refresh, so that a
  // burst of pictures costs one copy.
  let drawPending = false;
  window.risenPictureReady = function () {
    if (!running) return;
    // A hidden page gets no display refreshes: the picture is taken all the same, so that
    // the game can give back the memory of the frames it composed meanwhile.
    if (document.hidden) {
      hiddenPicture = Module._browser_take_picture() || hiddenPicture;
      return;
    }
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  };
  let hiddenPicture = 0;
  document.addEventListener('visibilitychange', function () {
    // Hidden, the game composes no pictures at all.
    if (running) Module._browser_visibility(document.hidden ? 1 : 0);
    if (document.hidden || !hiddenPicture || !running) return;
    // The pictures taken meanwhile changed more than the last one's region.
    paint(hiddenPicture, true);
    hiddenPicture = 0;
  });
  function draw() {
    drawPending = false;
    if (running) paint(Module._browser_take_picture());
  }
  // The game's memory as bytes. When another thread grows it, the views made before (the
  // runtime's HEAPU8 among them) still end at the old size on this thread: a picture placed
  // past that would copy nothing. So the view is made again whenever the memory has grown.
  let heapView = null;
  function heap() {
    const buffer = Module.wasmMemory.buffer;
    if (!heapView || heapView.buffer !== buffer) heapView = new Uint8Array(buffer);
    return heapView;
  }
  // Copies the picture at 'at' in the game's memory to the canvas: only the region that changed
  // since the picture before, unless the whole is due.
  function paint(at, whole) {
    if (!at) return;
    const width = Module._browser_picture_width(), height = Module._browser_picture_height();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fit();
      whole = true;
    }
    if (!image || image.width !== width || image.height !== height) {
      image = context.createImageData(width, height);
      whole = true;
    }
    const bytes = heap();
    let x = 0, y = 0, w = width, h = height;
    if (!whole) {
      const changed = new Int32Array(bytes.buffer, Module._browser_picture_changed(), 4);
      x = changed[0], y = changed[1], w = changed[2], h = changed[3];
    }
    if (w > 0 && h > 0) {
      for (let row = y; row < y + h; ++row) {
        const from = (row * width + x) * 4;
        image.data.set(bytes.subarray(at + from, at + from + w * 4), from);
      }
      context.putImageData(image, 0, 0, x, y, w, h);
    }
    window.risenPictures = (window.risenPictures || 0) + 1;
    if (window.risenTextPicture) window.risenTextPicture();
    if (window.risenOnPicture) window.risenOnPicture();
  }

  function modifiers(e) {
    return (e.getModifierState('Shift') ? 1 : 0) | (e.getModifierState('Control') ? 2 : 0) |
           (e.getModifierState('Alt') ? 4 : 0) | (e.getModifierState('CapsLock') ? 8 : 0) |
           (e.getModifierState('NumLock') ? 16 : 0) | (e.getModifierState('ScrollLock') ? 32 : 0);
  }
  // Keys pressed while the game loads are kept and handed over before it starts, as typed
  // ahead.
  let ahead = [];
  function giveKey(code, keyName, down, mods) {
    return Module.ccall('browser_key', 'number', ['string', 'string', 'number', 'number'],
                        [code, keyName, down ? 1 : 0, mods]);
  }
  // The browser's own keys: full screen, and zoom (Ctrl with plus, minus or 0).
  function browsers(e) {
    return e.key === 'F11' ||
           ((e.ctrlKey || e.metaKey) && ['+', '-', '=', '_', '0'].includes(e.key));
  }
  function key(e, down) {
    if (ended || browsers(e)) return;
    // Enter and Space on one of the page's buttons press the button.
    if (e.target && e.target.tagName === 'BUTTON' && (e.key === 'Enter' || e.key === ' ')) return;
    if (!running) {
      ahead.push([e.code, e.key, down, modifiers(e)]);
      return;
    }
    const kept = giveKey(e.code, e.key, down, modifiers(e));
    // The browser's own uses of the game's keys would leave or scroll the page.
    if (kept || e.ctrlKey || e.altKey) e.preventDefault();
  }
  // The page's other ways to type (the text field's text, the touch keys): a key without
  // modifiers, as if pressed.
  window.risenTypeKey = function (code, keyName, down) {
    key({code: code, key: keyName, ctrlKey: false, altKey: false, metaKey: false,
         getModifierState: function () { return false; }, preventDefault: function () {}}, down);
  };
  // Break for every keyboard (most have no Pause key), and the browser's full screen with the
  // picture as sharp as ever (fit() follows the new size).
  const endGame = document.getElementById('end-game');
  endGame.addEventListener('click', function () {
    window.risenTypeKey('Pause', 'Cancel', true);
    window.risenTypeKey('Pause', 'Cancel', false);
    if (window.risenFocusKeys) window.risenFocusKeys();
  });
  const fullScreen = document.getElementById('full-screen');
  fullScreen.hidden = !document.fullscreenEnabled;
  fullScreen.addEventListener('click', function () {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(function () {});
    }
    if (window.risenFocusKeys) window.risenFocusKeys();
  });
  document.addEventListener('fullscreenchange', function () {
    fullScreen.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
    fullScreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });
  addEventListener('keydown', function (e) { key(e, true); });
  addEventListener('keyup', function (e) { key(e, false); });
  addEventListener('blur', function () { if (running) Module._browser_blur(); });
  // Leaving the page is the close request. The game's orderly end needs this thread (the audio
  // device's calls and the end itself run here), and nothing runs here once the page is gone:
  // the page waits for it, a second at most.
  addEventListener('pagehide', function () {
    if (!running) return;
    Module._browser_close();
    const until = performance.now() + 1000;
    try {
      while (running && performance.now() < until)
        Module._emscripten_main_thread_process_queued_calls();
    } catch (e) {
      // The end itself unwinds from the call that ran it.
      if (running) throw e;
    }
  });

  const args = params.get('sound') === '0' ? ['--no-sound'] : [];
  window.Module = {
    arguments: args,
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    onRuntimeInitialized: function () {
      running = true;
      ahead.forEach(function (k) { giveKey.apply(null, k); });
      ahead = [];
      note.textContent = '';
      if (document.hidden) Module._browser_visibility(1);
      canvas.focus();
      window.risenPictureReady();
    },
    onExit: function (code) {
      running = false;
      ended = true;
      endGame.hidden = true;
      window.risenExitCode = code;
      // Told to the server too (./play --browser's says so; a static host ignores it), which
      // hears it even when the page is being left.
      if (navigator.sendBeacon) navigator.sendBeacon('ended?code=' + code, '');
      note.innerHTML = '';
      note.append('The game has ended' + (code ? ' (exit code ' + code + ')' : '') + '. ');
      const again = document.createElement('button');
      again.textContent = 'Play again';
      again.onclick = function () { location.reload(); };
      note.append(again);
      if (window.risenEnded) window.risenEnded(again);
    },
  };
  // The tests read the screen as text.
  window.risenScreenText = function () {
    return Module.UTF8ToString(Module._browser_screen_text());
  };
  // And the open message box: its caption and lines, or '' when none is open.
  window.risenBoxText = function () {
    return Module.UTF8ToString(Module._browser_box_text());
  };
  if (!window.crossOriginIsolated && !('serviceWorker' in navigator))
    note.textContent = 'This page needs to be served with cross-origin isolation.';
})();
