// SPDX-License-Identifier: GPL-3.0-or-later
// The page's DOM keys as the runtime's keys.
#include "frontends/browser/browser_keys.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "tests/box_answer_cases.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

struct KeyCase {
    const char* code;
    const char* key;
    uint32_t expected;
};

TEST(BrowserKeys, DomKeysBecomeRuntimeCodes) {
    const KeyCase cases[] = {
        {"KeyA", "a", 'a'},
        {"KeyA", "A", 'A'},
        {"Digit1", "!", '!'},
        {"Space", " ", ' '},
        {"Enter", "Enter", key_enter},
        {"NumpadEnter", "Enter", key_enter},
        {"Backspace", "Backspace", key_backspace},
        {"Tab", "Tab", key_tab},
        {"Escape", "Escape", key_escape},
        {"ArrowLeft", "ArrowLeft", key_arrow_left},
        {"Delete", "Delete", key_delete},
        {"F1", "F1", key_f1},
        {"F10", "F10", key_f10},
        {"F11", "F11", key_f11},
        {"F12", "F12", key_f12},
        {"Pause", "Pause", key_pause},
        {"Pause", "Cancel", key_break},
        {"ShiftRight", "Shift", key_right_shift},
        {"ControlLeft", "Control", key_left_ctrl},
        {"AltRight", "Alt", key_right_alt},
        {"CapsLock", "CapsLock", key_caps_lock},
        {"ScrollLock", "ScrollLock", key_scroll_lock},
        // The keypad without Num Lock names its keys by what they do.
        {"Numpad8", "ArrowUp", key_arrow_up},
        {"Numpad7", "Home", key_home},
        {"Numpad7", "7", '7'},
        // A character of the code page, and ones it lacks or that are no character at all.
        {"Backquote", "\xC3\xA9", 130},
        {"KeyE", "\xE2\x82\xAC", 0},
        {"Quote", "Dead", 0},
        {"", "Unidentified", 0},
        {"", "", 0},
        {"MetaLeft", "Meta", 0},
        // Old browsers' key names, where the code says nothing.
        {"", "Up", key_arrow_up},
        {"", "Down", key_arrow_down},
        {"", "Left", key_arrow_left},
        {"", "Right", key_arrow_right},
        {"", "Esc", key_escape},
        {"", "Del", key_delete},
        {"", "Shift", key_left_shift},
        {"", "Control", key_left_ctrl},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(browser_key_code(c.code, c.key), c.expected) << c.code << " / " << c.key;
}

// Ctrl+Break as browsers send it: Ctrl+Pause named Cancel (Windows) or still Pause (Linux),
// and Ctrl+Scroll Lock; without Ctrl the keys are themselves.
TEST(BrowserKeys, CtrlPauseAndCtrlScrollLockAreBreakInEveryForm) {
    const struct {
        const char* code;
        const char* key;
        bool ctrl;
        uint32_t expected;
    } cases[] = {
        {"Pause", "Pause", true, key_break},
        {"Pause", "Cancel", true, key_break},
        {"Pause", "Cancel", false, key_break},
        {"ScrollLock", "ScrollLock", true, key_break},
        {"Pause", "Pause", false, key_pause},
        {"ScrollLock", "ScrollLock", false, key_scroll_lock},
        {"KeyC", "c", true, 'c'},
        {"NumLock", "NumLock", true, key_num_lock},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browser_key_code(c.code, c.key, c.ctrl), c.expected)
            << c.code << " / " << c.key << (c.ctrl ? " with Ctrl" : "");
}

// Each kept key has a browser action: going back, focus, scrolling, F-key uses, and Firefox's
// quick find (' and /). F11, the browser's full screen, is left to it.
TEST(BrowserKeys, KeysWhoseBrowserActionWouldLeaveTheGameAreKept) {
    for (uint32_t code :
         {key_backspace,  key_tab,        key_escape,      key_enter,  key_arrow_up,
          key_arrow_down, key_arrow_left, key_arrow_right, key_home,   key_end,
          key_page_up,    key_page_down,  key_insert,      key_delete, uint32_t{' '},
          uint32_t{'\''}, uint32_t{'/'},  key_f1,          key_f2,     key_f3,
          key_f4,         key_f5,         key_f6,          key_f7,     key_f8,
          key_f9,         key_f10,        key_f12})
        EXPECT_TRUE(browser_key_kept_from_page(code)) << code;
    for (uint32_t code :
         {uint32_t{'a'}, uint32_t{'7'}, uint32_t{'"'}, uint32_t{'.'}, uint32_t{'?'}, key_left_shift,
          key_left_ctrl, key_caps_lock, key_num_lock, key_pause, key_break, key_f11})
        EXPECT_FALSE(browser_key_kept_from_page(code)) << code;
}

TEST(BrowserKeys, LockStatesComeFromTheModifierBits) {
    const KeyboardState s = browser_keyboard_state(browser_caps_lock | browser_scroll_lock);
    EXPECT_TRUE(s.caps_lock_on);
    EXPECT_FALSE(s.num_lock_on);
    EXPECT_TRUE(s.scroll_lock_on);
}

// The box table's keys as the page sends them: the page's key path ends in the shared rule.
TEST(BrowserKeys, BoxesAnswerTheKeysOfEveryFrontEnd) {
    for (const BoxAnswerCase& c : box_answer_cases) {
        std::string code, key;
        if (c.key == key_enter) {
            code = key = "Enter";
        } else if (c.key == key_escape) {
            code = key = "Escape";
        } else if (c.key == ' ') {
            code = "Space", key = " ";
        } else {
            ASSERT_TRUE(c.key < 128 && std::isalpha(static_cast<int>(c.key))) << c.name;
            key = std::string(1, static_cast<char>(c.key));
            code = "Key" + std::string(1, static_cast<char>(std::toupper(static_cast<int>(c.key))));
        }
        EXPECT_EQ(box_answer_for_key(browser_key_code(code, key), c.buttons), c.answer) << c.name;
    }
}

} // namespace
