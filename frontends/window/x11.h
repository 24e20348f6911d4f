// The X11 side of the platform layer: the modal message box and the keyboard's lock and
// modifier state, each on a display connection of its own so that any thread may call them.
#pragma once

#include "base/platform.h"

#include <string>

// Shows a small modal dialog; BoxAnswer::failed when there is no X display.
BoxAnswer x11_message_box(const std::string& caption, const std::string& text, BoxButtons buttons);
// The current lock toggles and held modifiers; all false without a display.
KeyboardState x11_keyboard_state();

// Tells Xlib that several threads will use it; must come before any other Xlib call.
void x11_prepare_threads();
// Whether the X server named by DISPLAY answers.
bool x11_display_available();
