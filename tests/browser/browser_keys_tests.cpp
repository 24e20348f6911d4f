// The page's DOM keys as the runtime's keys.
#include "frontends/browser/browser_keys.h"
#include "input/keys.h"

#include <gtest/gtest.h>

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
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(browser_key_code(c.code, c.key), c.expected) << c.code << " / " << c.key;
}

TEST(BrowserKeys, KeysWhoseBrowserActionWouldLeaveTheGameAreKept) {
    for (uint32_t code : {key_backspace, key_tab, key_f1, key_f5, key_f10, key_f11, key_f12,
                          key_arrow_up, key_page_down, key_home, uint32_t{' '}})
        EXPECT_TRUE(browser_key_kept_from_page(code)) << code;
    for (uint32_t code : {uint32_t{'a'}, uint32_t{'7'}, key_left_shift, key_caps_lock})
        EXPECT_FALSE(browser_key_kept_from_page(code)) << code;
}

TEST(BrowserKeys, LockStatesComeFromTheModifierBits) {
    const KeyboardState s = browser_keyboard_state(browser_caps_lock | browser_scroll_lock);
    EXPECT_TRUE(s.caps_lock_on);
    EXPECT_FALSE(s.num_lock_on);
    EXPECT_TRUE(s.scroll_lock_on);
}

TEST(BrowserBox, KeysAnswerAsInEveryFrontEnd) {
    const struct {
        uint32_t key;
        BoxAnswer ok, yes_no;
    } cases[] = {
        {key_enter, BoxAnswer::ok, BoxAnswer::yes},
        {'y', BoxAnswer::failed, BoxAnswer::yes},
        {'Y', BoxAnswer::failed, BoxAnswer::yes},
        {'n', BoxAnswer::failed, BoxAnswer::no},
        {'o', BoxAnswer::ok, BoxAnswer::failed},
        {key_escape, BoxAnswer::ok, BoxAnswer::failed},
        {' ', BoxAnswer::ok, BoxAnswer::failed},
        {'x', BoxAnswer::failed, BoxAnswer::failed},
        {key_left_shift, BoxAnswer::failed, BoxAnswer::failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browser_box_answer(c.key, BoxButtons::ok), c.ok) << c.key;
        EXPECT_EQ(browser_box_answer(c.key, BoxButtons::yes_no), c.yes_no) << c.key;
    }
}

TEST(BrowserBox, TextWrapsAtSeventyColumnsAndKeepsItsLineBreaks) {
    const std::string word9 = "abcdefgh ";
    std::string long_line;
    for (int i = 0; i < 9; ++i)
        long_line += word9; // 81 columns with the last space
    const auto lines = browser_box_lines("Line:12\n" + long_line + "\nContinue?");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Line:12");
    // The eighth word would end at column 71: the break falls at the space before it.
    EXPECT_EQ(lines[1], long_line.substr(0, 62));
    EXPECT_EQ(lines[2], "abcdefgh abcdefgh ");
    EXPECT_EQ(lines[3], "Continue?");

    const auto cut = browser_box_lines(std::string(75, 'w'));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 70u);
    EXPECT_EQ(cut[1].size(), 5u);
    EXPECT_EQ(browser_box_lines(""), std::vector<std::string>{""});
}

} // namespace
