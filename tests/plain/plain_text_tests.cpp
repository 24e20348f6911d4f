// SPDX-License-Identifier: GPL-3.0-or-later
// The plain-text stream's rules: which rows a wait writes, how a line becomes keys, how refused
// keys are said.
#include "frontends/plain/plain_text.h"
#include "input/keys.h"
#include "tests/box_answer_cases.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// A screen of the given rows (padded to 20 columns, as cells are), the cursor at (row, col).
PlainScreen screen(std::initializer_list<const char*> rows, int cursor_row, int cursor_col) {
    PlainScreen s;
    for (const char* row : rows) {
        std::string cells(row);
        cells.resize(20, ' ');
        s.rows.push_back(cells);
    }
    s.cursor_row = cursor_row;
    s.cursor_col = cursor_col;
    return s;
}

// The same screen after n lines scrolled in rows top..bottom (from 1).
PlainScreen scrolled(PlainScreen s, uint32_t n, int top, int bottom) {
    s.scroll_lines += n;
    s.scroll_top = top;
    s.scroll_bottom = bottom;
    return s;
}

using Lines = std::vector<std::string>;

TEST(PlainUpdate,
     the_first_wait_writes_the_text_with_blank_runs_as_one_line_and_the_question_last) {
    const PlainScreen now = screen({"", "Title", "", "", "Text  ", "", "Ask? ", ""}, 6, 5);
    const PlainUpdate u = plain_update(PlainScreen{}, now);
    EXPECT_EQ(u.lines, (Lines{"Title", "", "Text", ""}));
    // Trailing spaces go, except those before the cursor: the answer is typed after them.
    EXPECT_EQ(u.question, "Ask? ");
    EXPECT_TRUE(u.question_new);
    EXPECT_EQ(plain_render(u, false), "Title\n\nText\n\nAsk? ");
}

TEST(PlainUpdate, only_changed_rows_are_written_and_the_question_always) {
    const PlainScreen before = screen({"Same", "Old", "Ask? 1", ""}, 3, 0);
    const PlainScreen now = screen({"Same", "New", "Ask? 1", ""}, 3, 0);
    const PlainUpdate u = plain_update(before, now);
    EXPECT_EQ(u.lines, (Lines{"New"}));
    // The cursor waits at the start of a blank row: the question is the text above it.
    EXPECT_EQ(u.question, "Ask? 1");
    EXPECT_FALSE(u.question_new);
}

TEST(PlainUpdate, text_that_only_scrolled_is_not_written_again_even_when_new_rows_repeat_it) {
    // The game said the same two lines again: a counted scroll tells them from the old ones.
    const PlainScreen before = screen({"A", "Eat? 2", "Not enough.", "Eat? 2", ""}, 4, 0);
    PlainScreen now = screen({"Not enough.", "Eat? 2", "Not enough.", "Eat? ", ""}, 3, 5);
    now = scrolled(now, 2, 1, 5);
    const PlainUpdate u = plain_update(scrolled(before, 0, 1, 5), now);
    EXPECT_EQ(u.lines, (Lines{"Not enough."}));
    EXPECT_EQ(u.question, "Eat? ");
}

TEST(PlainUpdate, rows_outside_the_scrolled_region_stay_and_are_not_written) {
    const PlainScreen before = screen({"one", "two", "three", "F1 Help"}, 2, 5);
    const PlainScreen now = scrolled(screen({"two", "three", "four", "F1 Help"}, 2, 4), 1, 1, 3);
    const PlainUpdate u = plain_update(scrolled(before, 0, 1, 3), now);
    EXPECT_TRUE(u.lines.empty());
    EXPECT_EQ(u.question, "four");
}

TEST(PlainUpdate, without_a_count_for_the_region_the_rows_show_how_far_the_screen_scrolled) {
    PlainScreen before = screen({"a1", "a2", "a3", "a4", "Ask? 5"}, 4, 6);
    PlainScreen now = screen({"a3", "a4", "Ask? 5", "b1", "Ask? "}, 4, 5);
    // The region that scrolled is not the one that scrolled before (an end prompt's row).
    before = scrolled(before, 0, 1, 5);
    now = scrolled(now, 2, 5, 5);
    now.scroll_regions = before.scroll_regions + 1;
    const PlainUpdate u = plain_update(before, now);
    EXPECT_EQ(u.lines, (Lines{"b1"}));
    EXPECT_EQ(u.question, "Ask? ");
}

TEST(PlainUpdate, a_cleared_and_redrawn_screen_is_written_whole_even_rows_that_came_back) {
    const PlainScreen before = screen({"Report", "Food 10", "", "Go? 1"}, 3, 0);
    PlainScreen now = screen({"Report", "Food 8", "", "Go? "}, 3, 4);
    now.clears = before.clears + 1;
    const PlainUpdate u = plain_update(before, now);
    EXPECT_EQ(u.lines, (Lines{"Report", "Food 8", ""}));
    EXPECT_EQ(u.question, "Go? ");
}

TEST(PlainUpdate, a_screen_of_another_size_is_written_whole) {
    const PlainScreen before = screen({"Same"}, 0, 4);
    const PlainScreen now = screen({"Same", "More"}, 1, 4);
    EXPECT_EQ(plain_update(before, now).lines, (Lines{"Same"}));
}

TEST(PlainText, code_page_437_as_utf8_or_in_ascii_alone) {
    const std::string codes = "\xC9\xCD\xBB \x82t\x82 \x01 \xAB";
    EXPECT_EQ(plain_text(codes, false), "╔═╗ été ☺ ½");
    EXPECT_EQ(plain_text(std::string(1, '\0'), false), " ");
    EXPECT_EQ(plain_text(codes, true), "+=+ ete o /");
}

struct KeysCase {
    const char* line;
    PlainWait wait;
    std::vector<uint32_t> keys;
};

TEST(PlainLineKeys, characters_names_and_the_enter_that_ends_a_line) {
    const uint32_t enter = key_enter;
    const KeysCase cases[] = {
        {"150", PlainWait::line, {'1', '5', '0', enter}},
        {"", PlainWait::line, {enter}},
        {"", PlainWait::key, {enter}},
        {"yes", PlainWait::key, {'y'}},
        {"[F1]", PlainWait::key, {key_f1}},
        {"[f12]x", PlainWait::line, {key_f12, 'x', enter}},
        {"[Up][Escape]", PlainWait::line, {key_arrow_up, key_escape, enter}},
        {"[Break]", PlainWait::key, {key_break}},
        // Not a name: the bracket is typed as itself.
        {"[Up", PlainWait::line, {'[', 'U', 'p', enter}},
        {"[Nothing]", PlainWait::key, {'['}},
        {"a]", PlainWait::line, {'a', ']', enter}},
        // UTF-8 typed as code page 437; a character the code page lacks as '?'.
        {"é½", PlainWait::line, {130, 171, enter}},
        {"€x", PlainWait::line, {'?', 'x', enter}},
        {"\xFF", PlainWait::key, {'?'}},
        // The next key would only end the pause, so none follows it.
        {"[Pause]", PlainWait::line, {key_pause}},
        {"1[Pause]2", PlainWait::line, {'1', key_pause, '2', enter}},
    };
    for (const KeysCase& c : cases)
        EXPECT_EQ(plain_line_keys(c.line, c.wait), c.keys) << c.line;
}

TEST(PlainRefusedNote, refused_keys_are_said_in_words) {
    EXPECT_EQ(plain_refused_note({}, false), "");
    EXPECT_EQ(plain_refused_note({'x'}, false), "(not accepted: x)");
    EXPECT_EQ(plain_refused_note({'x', ' ', 1, key_f1, key_escape}, false),
              "(not accepted: x, space, Ctrl+A, [F1], [Escape])");
    EXPECT_EQ(plain_refused_note({130}, false), "(not accepted: é)");
    EXPECT_EQ(plain_refused_note({130}, true), "(not accepted: e)");
}

TEST(PlainBox, written_in_the_boxs_lines_with_the_buttons_question_last) {
    EXPECT_EQ(plain_box_text("Unhandled Error #5", "Line:60\nIllegal function call\nContinue?",
                             BoxButtons::yes_no),
              "Unhandled Error #5\nLine:60\nIllegal function call\nContinue? (y/n) ");
    // A long line is broken as every front end's box breaks it.
    const std::string word = "abcdefghi ";
    std::string long_line;
    for (int i = 0; i < 8; ++i)
        long_line += word;
    long_line.pop_back();
    EXPECT_EQ(plain_box_text("Note", long_line, BoxButtons::ok),
              "Note\n" + long_line.substr(0, 69) + "\n" + long_line.substr(70) + " (Enter) ");
}

TEST(PlainBox, a_line_answers_a_box_as_its_key_does_in_every_front_end) {
    for (const BoxAnswerCase& c : box_answer_cases) {
        // The line a reader types for the key: its name, its character, or nothing for Enter.
        std::string line = plain_key_name(c.key);
        if (c.key == key_enter)
            line = "";
        else if (line.empty())
            line = std::string(1, static_cast<char>(c.key));
        EXPECT_EQ(plain_box_answer(line, c.buttons), c.answer) << c.name;
    }
}

} // namespace
