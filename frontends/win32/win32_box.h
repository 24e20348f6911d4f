// SPDX-License-Identifier: GPL-3.0-or-later
// The window's message box: the system's own (MessageBoxW), laid out and answered by the rules
// every front end's box follows.
#pragma once

#include "base/platform.h"

#include <string>

struct HWND__;

// A modal box owned by owner (nullptr: none), on the calling thread. BoxAnswer::failed when
// the system could not show one.
BoxAnswer win32_message_box(HWND__* owner, const std::string& caption, const std::string& text,
                            BoxButtons buttons);

// The key code a key press means to a box (Enter, Escape, Space, the letters, Break, and Pause
// and Scroll Lock, which are Break with Ctrl), by its virtual-key code; 0 for the others.
uint32_t win32_box_key(unsigned virtual_key);
