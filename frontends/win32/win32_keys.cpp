// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/win32/win32_keys.h"

#include "input/keys.h"
#include "screen/cp437.h"

#include <windows.h>

// A plain switch with no lookup table: the generic codes (VK_SHIFT, VK_CONTROL, VK_MENU) and the
// side-specific ones both land on the same runtime keys, so a caller may pass either kind.
uint32_t win32_key_of_virtual_key(unsigned virtual_key, unsigned scan, bool extended) {
    // The left and right Shift have one virtual-key code; the PC's scan codes tell them apart.
    constexpr unsigned right_shift_scan = 0x36;
    switch (virtual_key) {
    case VK_F1: return key_f1;
    case VK_F2: return key_f2;
    case VK_F3: return key_f3;
    case VK_F4: return key_f4;
    case VK_F5: return key_f5;
    case VK_F6: return key_f6;
    case VK_F7: return key_f7;
    case VK_F8: return key_f8;
    case VK_F9: return key_f9;
    case VK_F10: return key_f10;
    case VK_F11: return key_f11;
    case VK_F12: return key_f12;
    // The keypad's keys with Num Lock off come as these too.
    case VK_LEFT: return key_arrow_left;
    case VK_UP: return key_arrow_up;
    case VK_RIGHT: return key_arrow_right;
    case VK_DOWN: return key_arrow_down;
    case VK_PRIOR: return key_page_up;
    case VK_NEXT: return key_page_down;
    case VK_HOME: return key_home;
    case VK_END: return key_end;
    case VK_INSERT: return key_insert;
    case VK_DELETE: return key_delete;
    case VK_BACK: return key_backspace;
    case VK_TAB: return key_tab;
    case VK_RETURN: return key_enter;
    case VK_ESCAPE: return key_escape;
    // Only the low byte of scan is compared, so a scan that carries the extended bit above it
    // still matches: 0x136 & 0xFF gives 0x36.
    case VK_SHIFT: return (scan & 0xFF) == right_shift_scan ? key_right_shift : key_left_shift;
    case VK_LSHIFT: return key_left_shift;
    case VK_RSHIFT: return key_right_shift;
    // Left or right Ctrl rests on the extended flag alone, not on the scan code; Alt below works
    // the same way.
    case VK_CONTROL: return extended ? key_right_ctrl : key_left_ctrl;
    case VK_LCONTROL: return key_left_ctrl;
    case VK_RCONTROL: return key_right_ctrl;
    case VK_MENU: return extended ? key_right_alt : key_left_alt;
    case VK_LMENU: return key_left_alt;
    case VK_RMENU: return key_right_alt;
    case VK_PAUSE: return key_pause;
    // Ctrl+Pause and Ctrl+Scroll Lock: the system's name for Ctrl+Break.
    case VK_CANCEL: return key_break;
    // A 0 here is the caller's cue to fall back to the typed character, as the window's
    // key_pressed does.
    default: return 0;
    }
}

// The lock keys give false here.
bool win32_is_modifier(unsigned virtual_key) {
    switch (virtual_key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return true;
    default: return false;
    }
}

uint32_t win32_key_of_character(wchar_t character, bool ctrl, bool shift) {
    const uint32_t c = static_cast<uint32_t>(character);
    // A control character typed without Ctrl passes through as it is: 9 stays 9.
    if (c < 32) return ctrl ? key_of_ctrl_character(c, shift) : c;
    // Codes 32 to 127 are the same in code page 437, so they pass through unchanged.
    if (c < 128) return c;
    // Any result of 0 or below becomes 0, and the window's caller then drops the key.
    const int code = cp437_from_code_point(c);
    return code > 0 ? static_cast<uint32_t>(code) : 0;
}
