// The keyboard's lock toggles and held modifiers, read on a display connection of our own.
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

bool key_down_in(Display* d, const char keys[32], KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace

KeyboardState x11_keyboard_state() {
    KeyboardState state;
    std::lock_guard<std::mutex> hold(connection_lock);
    Display* d = keyboard_display();
    if (!d) return state;
    unsigned indicators = 0;
    if (XkbGetIndicatorState(d, XkbUseCoreKbd, &indicators) == Success) {
        state.caps_lock_on = indicators & 1;
        state.num_lock_on = indicators & 2;
    }
    // Not every server lights a Scroll Lock indicator (Xvfb's keymap never does): the toggle is
    // the parity of the presses the key watcher saw in the game window.
    state.scroll_lock_on = key_watch_scroll_presses() & 1;
    char keys[32];
    XQueryKeymap(d, keys);
    state.scroll_lock_held = key_down_in(d, keys, XK_Scroll_Lock);
    state.left_shift = key_down_in(d, keys, XK_Shift_L);
    state.right_shift = key_down_in(d, keys, XK_Shift_R);
    state.left_ctrl = key_down_in(d, keys, XK_Control_L);
    state.right_ctrl = key_down_in(d, keys, XK_Control_R);
    state.left_alt = key_down_in(d, keys, XK_Alt_L);
    state.right_alt = key_down_in(d, keys, XK_Alt_R) || key_down_in(d, keys, XK_ISO_Level3_Shift);
    return state;
}
