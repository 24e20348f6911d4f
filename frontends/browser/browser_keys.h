// SPDX-License-Identifier: GPL-3.0-or-later
// The page's keys: a DOM KeyboardEvent's code and key become the runtime's key code. Plain
// C++, so that the tables are tested natively.
#pragma once

#include "base/platform.h"

#include <cstdint>
#include <string_view>

// The runtime's code for a key: the keys that name no character (Enter, arrows, F-keys,
// modifiers, locks) from KeyboardEvent.code, or its key name where the code is not one of
// them (the keypad without Num Lock); a printable character from KeyboardEvent.key (UTF-8) in
// code page 437; with ctrl, Pause and Scroll Lock are Break (key_is_break). 0 for a key the game
// has no use for.
uint32_t browser_key_code(std::string_view code, std::string_view key, bool ctrl = false);

// Keys whose browser action (going back, moving focus, scrolling, help, the browser's own F-key
// uses) would take the player away from the game. Not F11, the browser's full screen.
bool browser_key_kept_from_page(uint32_t code);

// KeyboardEvent.getModifierState bits as the page sends them with every key.
enum BrowserModifier : unsigned {
    browser_shift = 1,
    browser_ctrl = 2,
    browser_alt = 4,
    browser_caps_lock = 8,
    browser_num_lock = 16,
    browser_scroll_lock = 32,
};
KeyboardState browser_keyboard_state(unsigned modifiers);
