// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 side of the platform layer: the modal message box and the keyboard's lock and
// modifier state, each on a display connection of its own so that any thread may call them.
#pragma once

#include "base/platform.h"

#include <string>

// Shows a small modal dialog; BoxAnswer::failed when there is no X display.
BoxAnswer x11_message_box(const std::string& caption, const std::string& text, BoxButtons buttons);
// The current lock toggles and held modifiers; all false without a display. While the key
// watcher runs they come from its XKB events, with a held modifier reported on both sides;
// otherwise from x11_keyboard_query.
KeyboardState x11_keyboard_state();
// The same asked of the server (round trips), with left and right told apart.
KeyboardState x11_keyboard_query();

// Tells Xlib that several threads will use it, and installs the handler for a lost display;
// must come before any other Xlib call.
void x11_prepare_threads();
// A lost connection to the display (the server went away) prints one line and ends the
// process with code 1 at once, on whichever thread notices. Installed again after a library
// that may install its own.
void x11_handle_display_loss();

enum class DisplayCheck {
    answers, // the server named by DISPLAY answered
    none,    // no server could be reached (DISPLAY unset, nothing listening)
    silent,  // the connection was taken but the server did not answer within the time
};
DisplayCheck x11_display_available(int timeout_ms);
