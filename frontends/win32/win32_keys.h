// SPDX-License-Identifier: GPL-3.0-or-later
// What the window and the console share of Windows' keys: a key the system names by its
// virtual-key code and scan code, or a character it typed, as the runtime's key code.
#pragma once

#include <cstdint>

// The runtime's code of a key that is not typed as a character (the function keys, the cursor
// block, Enter, Tab, Backspace, Escape, the modifiers, Pause and Break), by its virtual-key code
// and scan code, extended saying whether the system flagged it as an extended key (the right
// Ctrl and Alt). 0 for every other key: a character key, or a lock key (the host keeps the lock
// toggles in step with keyboard_state).
uint32_t win32_key_of_virtual_key(unsigned virtual_key, unsigned scan, bool extended);

// Whether the virtual-key code is Shift, Ctrl or Alt (either side).
bool win32_is_modifier(unsigned virtual_key);

// The runtime's code of a character the system typed (one UTF-16 unit): a control character
// typed with Ctrl is the key key_of_ctrl_character names, a character above ASCII its code page
// 437 code. 0 when code page 437 has no such character.
uint32_t win32_key_of_character(wchar_t character, bool ctrl, bool shift);
