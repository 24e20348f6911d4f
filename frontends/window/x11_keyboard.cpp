// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's lock toggles and held modifiers: while the key watcher runs, as its XKB events
// told it (no round trip); before that, asked on a display connection of our own.
#include "frontends/window/x11.h"

#include "frontends/window/x11_key_watcher.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <mutex>

namespace {

std::mutex connection_lock;
Display* connection = nullptr;
bool connection_tried = false;

Display* keyboard_display() {
    if (!connection_tried) {
        connection_tried = true;
        connection = XOpenDisplay(nullptr);
    }
    return connection;
}

bool key_down_in(const char keys[32], unsigned code) {
    return code != 0 && code < 256 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Every key held now that is bound to Shift, Control or an Alt modifier in the server's
// modifier mapping: a layout may bind several keys to one modifier (Caps Lock as a second
// Ctrl), and a key symbol names only the first key that has it. The key's own symbol tells
// left from right.
void held_modifiers(Display* d, const char keys[32], KeyboardState& state) {
    XModifierKeymap* map = XGetModifierMapping(d);
    if (!map) return;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (!key_down_in(keys, code)) continue;
            const KeySym sym = XkbKeycodeToKeysym(d, code, 0, 0);
            const bool right = sym == XK_Shift_R || sym == XK_Control_R || sym == XK_Alt_R ||
                               sym == XK_Meta_R || sym == XK_ISO_Level3_Shift;
            if (modifier == ShiftMapIndex) {
                (right ? state.right_shift : state.left_shift) = true;
            } else if (modifier == ControlMapIndex) {
                (right ? state.right_ctrl : state.left_ctrl) = true;
            } else if (sym == XK_Alt_L || sym == XK_Meta_L) {
                state.left_alt = true;
            } else if (sym == XK_Alt_R || sym == XK_Meta_R || sym == XK_ISO_Level3_Shift) {
                state.right_alt = true;
            }
        }
    }
    XFreeModifiermap(map);
}

} // namespace

KeyboardState x11_keyboard_query() {
    KeyboardState state;
    std::lock_guard<std::mutex> hold(connection_lock);
    Display* d = keyboard_display();
    if (!d) return state;
    unsigned indicators = 0;
    if (XkbGetIndicatorState(d, XkbUseCoreKbd, &indicators) == Success) {
        state.caps_lock_on = indicators & 1;
        state.num_lock_on = indicators & 2;
    }
    state.scroll_lock_on = key_watch_scroll_presses() & 1;
    char keys[32];
    XQueryKeymap(d, keys);
    state.scroll_lock_held = key_down_in(keys, XKeysymToKeycode(d, XK_Scroll_Lock));
    held_modifiers(d, keys, state);
    return state;
}

KeyboardState x11_keyboard_state() {
    unsigned indicators = 0;
    bool shift = false, ctrl = false, alt = false;
    if (!key_watch_keyboard(indicators, shift, ctrl, alt)) return x11_keyboard_query();
    // The modifier state does not tell left from right: a held modifier is held on both sides,
    // so that a check for released modifiers lets go of none while either key is down.
    KeyboardState state;
    state.caps_lock_on = indicators & 1;
    state.num_lock_on = indicators & 2;
    // Not every server lights a Scroll Lock indicator (Xvfb's keymap never does): the toggle is
    // the parity of the presses the key watcher saw in the game window.
    state.scroll_lock_on = key_watch_scroll_presses() & 1;
    state.left_shift = state.right_shift = shift;
    state.left_ctrl = state.right_ctrl = ctrl;
    state.left_alt = state.right_alt = alt;
    return state;
}
