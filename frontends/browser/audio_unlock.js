// Browsers let a page's audio start only after the player has done something. Emscripten's own
// rule resumes the audio context at the first key or click and leaves it running even while
// the OpenAL device has it paused (nothing to play), which keeps the browser's audio threads
// busy until a first tone has played out. Here the first key or click unlocks the context and,
// while the device is paused, suspends it again at once; the device resumes it for a tone.
mergeInto(LibraryManager.library, {
  $autoResumeAudioContext__deps: ['$AL'],
  $autoResumeAudioContext: function(ctx) {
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
