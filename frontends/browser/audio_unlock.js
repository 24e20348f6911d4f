// SPDX-License-Identifier: GPL-3.0-or-later
// How OpenAL's audio context meets the browser, as each context is made.
//
// Browsers let a page's audio start only after the player has done something. Emscripten's own
// rule resumes the audio context at the first key or click and leaves it running even while
// the OpenAL device has it paused (nothing to play), which keeps the browser's audio threads
// busy until a first tone has played out. Here the first key or click unlocks the context and,
// while the device is paused, suspends it again at once; the device resumes it for a tone.
//
// OpenAL hands its queued buffers to Web Audio from a timer on the page's main thread, 0.1 s
// ahead by default: a main thread held up longer than that (a busy machine) left a gap in a
// tone. The game keeps about a quarter of a second queued: all of it is handed over at once.
mergeInto(LibraryManager.library, {
  $autoResumeAudioContext__deps: ['$AL'],
  $autoResumeAudioContext: function(ctx) {
    AL.QUEUE_LOOKAHEAD = Math.max(AL.QUEUE_LOOKAHEAD, 0.3);
    var events = ['keydown', 'mousedown', 'touchstart'];
    function unlock() {
      events.forEach(function(name) { document.removeEventListener(name, unlock, true); });
      if (ctx.state !== 'suspended') return;
      ctx.resume();
      if (AL.paused) ctx.suspend();
    }
    events.forEach(function(name) { document.addEventListener(name, unlock, true); });
  },
});
