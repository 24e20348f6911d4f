// SPDX-License-Identifier: GPL-3.0-or-later
// The message box's shared rules: the keys that answer it and the layout of its text.
#include "runtime/box_rules.h"
#include "tests/box_answer_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class BoxAnswers : public ::testing::TestWithParam<BoxAnswerCase> {};

TEST_P(BoxAnswers, key_gives_the_answer_of_the_table) {
    const BoxAnswerCase& c = GetParam();
    EXPECT_EQ(box_answer_for_key(c.key, c.buttons), c.answer);
}

INSTANTIATE_TEST_SUITE_P(EveryFrontEnd, BoxAnswers, ::testing::ValuesIn(box_answer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Break answers a box with the answer that ends the game; every other key as the table says,
// Ctrl or not.
TEST_P(BoxAnswers, a_press_gives_the_answer_of_the_table_with_or_without_ctrl) {
    const BoxAnswerCase& c = GetParam();
    EXPECT_EQ(box_answer_for_press(c.key, false, c.buttons), c.answer);
    EXPECT_EQ(box_answer_for_press(c.key, true, c.buttons), c.answer);
}

TEST(BoxBreak, ctrl_break_gives_the_answer_that_ends_the_game_in_either_box) {
    for (const BoxButtons buttons : {BoxButtons::ok, BoxButtons::yes_no}) {
        const BoxAnswer ending = buttons == BoxButtons::ok ? BoxAnswer::ok : BoxAnswer::no;
        EXPECT_EQ(box_ending_answer(buttons), ending);
        EXPECT_EQ(box_answer_for_press(key_break, false, buttons), ending);
        EXPECT_EQ(box_answer_for_press(key_pause, true, buttons), ending);
        EXPECT_EQ(box_answer_for_press(key_scroll_lock, true, buttons), ending);
        EXPECT_EQ(box_answer_for_press(key_pause, false, buttons), BoxAnswer::failed);
        EXPECT_EQ(box_answer_for_press(key_scroll_lock, false, buttons), BoxAnswer::failed);
    }
}

using Lines = std::vector<std::string>;

TEST(BoxText, keeps_line_breaks_and_breaks_long_lines_at_the_last_space_in_70_columns) {
    const std::string word69(69, 'a');
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {""}},
        {"one\ntwo", {"one", "two"}},
        {"ends with a break\n", {"ends with a break", ""}},
        {std::string(70, 'x'), {std::string(70, 'x')}},
        // the space that the break falls on goes; the next line starts with the next word
        {word69 + " bb cc", {word69, "bb cc"}},
        {"aa " + word69 + " b", {"aa", word69, "b"}},
        // a word longer than the box is cut hard at its width
        {std::string(75, 'x'), {std::string(70, 'x'), "xxxxx"}},
        {"short\n" + std::string(71, 'y') + "\nend", {"short", std::string(70, 'y'), "y", "end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box_text_lines(c.text), c.lines) << c.text;
}

TEST(BoxText, no_line_is_wider_than_the_box) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += std::string(static_cast<size_t>(i % 13 + 1), 'w') + " ";
    for (const std::string& line : box_text_lines(text))
        EXPECT_LE(line.size(), box_text_columns) << line;
}

} // namespace
