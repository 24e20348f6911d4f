// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' keys as the runtime's codes: the virtual keys that are not characters, with the
// sides of the modifiers told apart, and the characters typed with and without Ctrl.
#include <gtest/gtest.h>

#include "frontends/win32/win32_keys.h"
#include "input/keys.h"

#include <windows.h>

namespace {

TEST(Win32Keys, virtual_keys_that_are_not_characters_have_their_runtime_codes) {
    struct Case {
        unsigned virtual_key, scan;
        bool extended;
        uint32_t code;
    };
    const Case cases[] = {
        {VK_F1, 0x3B, false, key_f1},
        {VK_F10, 0x44, false, key_f10},
        {VK_F11, 0x57, false, key_f11},
        {VK_F12, 0x58, false, key_f12},
        {VK_UP, 0x48, true, key_arrow_up},
        {VK_PRIOR, 0x49, true, key_page_up},
        // The keypad's with Num Lock off: the same keys, not extended.
        {VK_HOME, 0x47, false, key_home},
        {VK_DELETE, 0x53, false, key_delete},
        {VK_RETURN, 0x1C, false, key_enter},
        {VK_RETURN, 0x1C, true, key_enter},
        {VK_BACK, 0x0E, false, key_backspace},
        {VK_ESCAPE, 0x01, false, key_escape},
        {VK_SHIFT, 0x2A, false, key_left_shift},
        {VK_SHIFT, 0x36, false, key_right_shift},
        {VK_CONTROL, 0x1D, false, key_left_ctrl},
        {VK_CONTROL, 0x1D, true, key_right_ctrl},
        {VK_MENU, 0x38, false, key_left_alt},
        {VK_MENU, 0x38, true, key_right_alt},
        {VK_PAUSE, 0x45, false, key_pause},
        {VK_CANCEL, 0x46, true, key_break},
        // Characters and the lock keys are not named here.
        {'A', 0x1E, false, 0},
        {VK_SPACE, 0x39, false, 0},
        {VK_CAPITAL, 0x3A, false, 0},
        {VK_NUMLOCK, 0x45, true, 0},
        {VK_SCROLL, 0x46, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "virtual key " << c.virtual_key << " scan " << c.scan);
        EXPECT_EQ(win32_key_of_virtual_key(c.virtual_key, c.scan, c.extended), c.code);
    }
}

TEST(Win32Keys, characters_become_code_page_437_and_ctrl_characters_their_keys) {
    struct Case {
        wchar_t character;
        bool ctrl, shift;
        uint32_t code;
    };
    const Case cases[] = {
        {L'a', false, false, 'a'},
        {L'A', false, true, 'A'},
        {L'~', false, false, '~'},
        {1, true, false, 'a'},
        {1, true, true, 'A'},
        {26, true, false, 'z'},
        {10, true, false, key_enter},
        {28, true, false, '\\'},
        {27, true, false, key_escape},
        {0, true, true, ' '},
        {L'\u00e9', false, false, 130},
        {L'\u00a3', false, true, 156},
        // Not in code page 437: nothing to send.
        {L'\u20ac', false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << static_cast<unsigned>(c.character));
        EXPECT_EQ(win32_key_of_character(c.character, c.ctrl, c.shift), c.code);
    }
}

} // namespace
