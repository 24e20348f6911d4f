// The game in words beside the picture: the core's text feed (what the plain-text stream
// writes: new lines at each wait, the question last, the player's own typing not read back)
// fills a live region a screen reader reads politely and, shown, a text view of large
// reflowing text for phones held upright and low vision. The text field is labelled with the
// question, an error box is an alert dialog with its buttons, and the end is announced.
'use strict';

(function () {
  const feed = document.getElementById('feed');
  const field = document.getElementById('keys');
  const box = document.getElementById('box');
  const boxCaption = document.getElementById('box-caption');
  const boxText = document.getElementById('box-text');
  const boxButtons = document.getElementById('box-buttons');
  const toggle = document.getElementById('text-toggle');
  const echo = document.getElementById('echo');
  // Everything the feed said, for the tests (equal to what --plain writes for the same game).
  window.risenFeedText = '';

  // Each line a paragraph of its own, so that only new text is read; a question left open
  // (its line not ended) is ended in place by what follows it.
  function say(text) {
    if (!text) return;
    window.risenFeedText += text;
    const lines = text.split('\n');
    const last = feed.lastElementChild;
    lines.forEach(function (line, i) {
      const rest = i === lines.length - 1;
      if (i === 0 && last && last.dataset.open === '1') {
        if (line) last.textContent += line;
        if (!rest) last.dataset.open = '0';
        return;
      }
      if (rest && line === '') return;
      const p = document.createElement('p');
      p.textContent = line;
      p.dataset.open = rest ? '1' : '0';
      feed.append(p);
    });
    while (feed.childElementCount > 400) feed.firstElementChild.remove();
    feed.scrollTop = feed.scrollHeight;
  }

  let boxOpen = false;
  function showBox(text) {
    const lines = text.split('\n');
    boxCaption.textContent = lines[0];
    boxText.textContent = lines.slice(1).join('\n');
    const yesNo = Module._browser_box_buttons() === 2;
    boxButtons.innerHTML = '';
    (yesNo ? [['Yes', 'y'], ['No', 'n']] : [['OK', 'enter']]).forEach(function (b) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = b[0];
      button.dataset.key = b[1];
      boxButtons.append(button);
    });
    box.hidden = false;
    // Over the picture's own box, in the middle of the picture.
    const picture = document.getElementById('screen').getBoundingClientRect();
    box.style.top = Math.max(0, (picture.top + picture.bottom - box.offsetHeight) / 2) + 'px';
    boxOpen = true;
    document.body.classList.add('box-open');
    boxButtons.firstElementChild.focus();
  }
  function hideBox() {
    box.hidden = true;
    boxOpen = false;
    document.body.classList.remove('box-open');
    if (window.risenFocusKeys) risenFocusKeys();
  }
  boxButtons.addEventListener('click', function (e) {
    const button = e.target.closest('button[data-key]');
    if (!button) return;
    const k = {y: ['KeyY', 'y'], n: ['KeyN', 'n'], enter: ['Enter', 'Enter']}[button.dataset.key];
    window.risenTypeKey(k[0], k[1], true);
    window.risenTypeKey(k[0], k[1], false);
  });

  // The game has new text (it tells at its waits, boxes and end).
  window.risenFeedReady = function () {
    say(Module.UTF8ToString(Module._browser_feed_take()));
    const question = Module.UTF8ToString(Module._browser_question()).trim();
    field.setAttribute('aria-label', question || 'The game\u2019s keys');
    if (window.risenKeyboardFor) risenKeyboardFor(Module._browser_waits_for());
    updateEcho();
    const open = window.risenBoxText ? risenBoxText() : '';
    if (open && !boxOpen) showBox(open);
    else if (!open && boxOpen) hideBox();
  };

  // The end: the note (a status region) says it; the focus goes on to play again.
  window.risenEnded = function (again) {
    if (boxOpen) hideBox();
    document.getElementById('end-game').hidden = true;
    field.setAttribute('aria-label', 'The game has ended');
    if (again) again.focus();
  };

  // The text view: the feed shown large, the question last, the answer being typed in the
  // field under it (the cursor's row past the question, read at each new picture).
  let textView = false;
  function updateEcho() {
    if (!textView || !window.Module || !Module._browser_cursor_row) return;
    const row = Module.UTF8ToString(Module._browser_cursor_row());
    const last = feed.lastElementChild;
    const question = last && last.dataset.open === '1' ? last.textContent.trimEnd() : null;
    echo.textContent = question !== null && row.startsWith(question)
        ? row.slice(question.length).trim() : '';
  }
  window.risenTextPicture = updateEcho;
  function setTextView(on) {
    textView = on;
    document.body.classList.toggle('text-view', on);
    toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    toggle.textContent = on ? 'Picture' : 'Text view';
    if (window.risenFit) risenFit();
    updateEcho();
    feed.scrollTop = feed.scrollHeight;
    if (window.risenFocusKeys) risenFocusKeys();
  }
  toggle.addEventListener('click', function () {
    setTextView(!document.body.classList.contains('text-view'));
  });
  toggle.addEventListener('pointerdown', function (e) { e.preventDefault(); });
  window.risenTextView = setTextView;
  // Upright on a phone the picture is small: the text view is offered at once.
  if (new URLSearchParams(location.search).get('view') === 'text') setTextView(true);
})();
