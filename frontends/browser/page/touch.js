// Keys from any keyboard: a text field that holds the focus (over the picture, where a tap
// lands, so that a phone opens its on-screen keyboard) takes every key. Physical keys reach the
// game as key events, as before (game.js); text that comes without them, as a soft keyboard or
// an input method sends it, becomes the same keys here. The field never keeps what is typed:
// the game shows it. A row of touch keys gives a phone the keys it lacks.
'use strict';

(function () {
  const field = document.getElementById('keys');
  const canvas = document.getElementById('screen');
  const touchKeys = document.getElementById('touch-keys');

  // One key pressed and let go, as a physical key would be.
  function press(code, keyName) {
    window.risenTypeKey(code, keyName, true);
    window.risenTypeKey(code, keyName, false);
  }
  function typeText(text) {
    for (const ch of text) {
      if (ch === '\n' || ch === '\r') press('Enter', 'Enter');
      else press('', ch);
    }
  }

  // A key event the game already had (game.js hears it on the window) brings its own text
  // after it; an unidentified one (a soft keyboard's key 229) does not reach the game.
  let physical = false;
  field.addEventListener('keydown', function (e) {
    physical = !(e.key === 'Unidentified' || e.keyCode === 229 || e.isComposing);
  });
  field.addEventListener('keyup', function () { physical = false; });

  const typing = {
    insertText: function (e) { typeText(e.data || ''); },
    insertReplacementText: function (e) { typeText(e.data || ''); },
    insertLineBreak: function () { press('Enter', 'Enter'); },
    insertParagraph: function () { press('Enter', 'Enter'); },
    deleteContentBackward: function () { press('Backspace', 'Backspace'); },
  };
  field.addEventListener('beforeinput', function (e) {
    // Composed text cannot be held back; it is typed when the composition ends.
    if (e.inputType === 'insertCompositionText') return;
    e.preventDefault();
    if (physical) {
      physical = false;
      return;
    }
    const type = typing[e.inputType];
    if (type) type(e);
  });
  field.addEventListener('compositionend', function (e) {
    typeText(e.data || '');
    field.value = '';
  });
  // Whatever got in regardless (a browser without beforeinput) is typed and taken out.
  field.addEventListener('input', function (e) {
    if (e.isComposing || !field.value) return;
    if (!physical) typeText(field.value);
    field.value = '';
  });

  // The field holds the focus: a tap on the picture, and any focus the page gives the canvas.
  function focusField() {
    if (document.activeElement !== field) field.focus({preventScroll: true});
  }
  canvas.addEventListener('focus', focusField);
  canvas.addEventListener('pointerdown', focusField);
  canvas.addEventListener('click', focusField);
  window.risenFocusKeys = focusField;

  // The right keyboard for the question: the number pad for a number, letters for a word.
  window.risenKeyboardFor = function (waits) {
    const mode = waits === 1 ? 'decimal' : 'text';
    if (field.inputMode !== mode) field.inputMode = mode;
    const hint = waits === 0 ? 'go' : 'done';
    if (field.enterKeyHint !== hint) field.enterKeyHint = hint;
  };

  // The touch keys, shown where there is a touch screen.
  const keysOf = {
    enter: ['Enter', 'Enter'], backspace: ['Backspace', 'Backspace'], escape: ['Escape', 'Escape'],
    pause: ['Pause', 'Pause'], y: ['KeyY', 'y'], n: ['KeyN', 'n'],
  };
  touchKeys.addEventListener('click', function (e) {
    const button = e.target.closest('button[data-key]');
    if (!button) return;
    const k = keysOf[button.dataset.key];
    press(k[0], k[1]);
    focusField();
  });
  // Pressed without taking the focus from the field, so the on-screen keyboard stays open.
  [touchKeys, document.getElementById('end-game')].forEach(function (keys) {
    keys.addEventListener('pointerdown', function (e) { e.preventDefault(); });
  });
  const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  document.body.classList.toggle('touch', touch);
  touchKeys.hidden = !touch;
  // The room the touch keys take from the picture: a row below it held upright, a column
  // beside it held sideways.
  window.risenRoom = function () {
    if (touchKeys.hidden) return {right: 0, bottom: 0};
    const page = document.documentElement;
    return page.clientWidth > page.clientHeight ? {right: touchKeys.offsetWidth, bottom: 0}
                                    : {right: 0, bottom: touchKeys.offsetHeight};
  };
  if (window.risenFit) window.risenFit();
  // Keys typed while the game loads are kept (game.js), so the field takes them from the start.
  focusField();
})();
