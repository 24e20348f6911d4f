// SPDX-License-Identifier: GPL-3.0-or-later
// The text feed's rules: which rows a wait writes, how refused keys and boxes are said, and a
// reader's stream over waits, answers, a box and the end.
#include "input/keys.h"
#include "runtime/text_feed.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// A screen of the given rows (padded to 20 columns, as cells are), the cursor at (row, col).
FeedScreen screen(std::initializer_list<const char*> rows, int cursor_row, int cursor_col) {
    FeedScreen s;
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
FeedScreen scrolled(FeedScreen s, uint32_t n, int top, int bottom) {
    s.scroll_lines += n;
    s.scroll_top = top;
    s.scroll_bottom = bottom;
    return s;
}

using Lines = std::vector<std::string>;

TEST(FeedUpdate, the_first_wait_writes_the_text_with_blank_runs_as_one_line_and_the_question_last) {
    const FeedScreen now = screen({"", "Title", "", "", "Text  ", "", "Ask? ", ""}, 6, 5);
    const FeedUpdate u = feed_update(FeedScreen{}, now);
    EXPECT_EQ(u.lines, (Lines{"Title", "", "Text", ""}));
    // Trailing spaces go, except those before the cursor: the answer is typed after them.
    EXPECT_EQ(u.question, "Ask? ");
    EXPECT_TRUE(u.question_new);
    EXPECT_EQ(feed_render(u, false), "Title\n\nText\n\nAsk? ");
}

TEST(FeedUpdate, only_changed_rows_are_written_and_the_question_always) {
    const FeedScreen before = screen({"Same", "Old", "Ask? 1", ""}, 3, 0);
    const FeedScreen now = screen({"Same", "New", "Ask? 1", ""}, 3, 0);
    const FeedUpdate u = feed_update(before, now);
    EXPECT_EQ(u.lines, (Lines{"New"}));
    // The cursor waits at the start of a blank row: the question is the text above it.
    EXPECT_EQ(u.question, "Ask? 1");
    EXPECT_FALSE(u.question_new);
}

TEST(FeedUpdate, text_that_only_scrolled_is_not_written_again_even_when_new_rows_repeat_it) {
    // The game said the same two lines again: a counted scroll tells them from the old ones.
    const FeedScreen before = screen({"A", "Eat? 2", "Not enough.", "Eat? 2", ""}, 4, 0);
    FeedScreen now = screen({"Not enough.", "Eat? 2", "Not enough.", "Eat? ", ""}, 3, 5);
    now = scrolled(now, 2, 1, 5);
    const FeedUpdate u = feed_update(scrolled(before, 0, 1, 5), now);
    EXPECT_EQ(u.lines, (Lines{"Not enough."}));
    EXPECT_EQ(u.question, "Eat? ");
}

TEST(FeedUpdate, rows_outside_the_scrolled_region_stay_and_are_not_written) {
    const FeedScreen before = screen({"one", "two", "three", "F1 Help"}, 2, 5);
    const FeedScreen now = scrolled(screen({"two", "three", "four", "F1 Help"}, 2, 4), 1, 1, 3);
    const FeedUpdate u = feed_update(scrolled(before, 0, 1, 3), now);
    EXPECT_TRUE(u.lines.empty());
    EXPECT_EQ(u.question, "four");
}

TEST(FeedUpdate, without_a_count_for_the_region_the_rows_show_how_far_the_screen_scrolled) {
    FeedScreen before = screen({"a1", "a2", "a3", "a4", "Ask? 5"}, 4, 6);
    FeedScreen now = screen({"a3", "a4", "Ask? 5", "b1", "Ask? "}, 4, 5);
    // The region that scrolled is not the one that scrolled before (an end prompt's row).
    before = scrolled(before, 0, 1, 5);
    now = scrolled(now, 2, 5, 5);
    now.scroll_regions = before.scroll_regions + 1;
    const FeedUpdate u = feed_update(before, now);
    EXPECT_EQ(u.lines, (Lines{"b1"}));
    EXPECT_EQ(u.question, "Ask? ");
}

TEST(FeedUpdate, a_cleared_and_redrawn_screen_is_written_whole_even_rows_that_came_back) {
    const FeedScreen before = screen({"Report", "Food 10", "", "Go? 1"}, 3, 0);
    FeedScreen now = screen({"Report", "Food 8", "", "Go? "}, 3, 4);
    now.clears = before.clears + 1;
    const FeedUpdate u = feed_update(before, now);
    EXPECT_EQ(u.lines, (Lines{"Report", "Food 8", ""}));
    EXPECT_EQ(u.question, "Go? ");
}

TEST(FeedUpdate, a_screen_of_another_size_is_written_whole) {
    const FeedScreen before = screen({"Same"}, 0, 4);
    const FeedScreen now = screen({"Same", "More"}, 1, 4);
    EXPECT_EQ(feed_update(before, now).lines, (Lines{"Same"}));
}

TEST(FeedText, code_page_437_as_utf8_or_in_ascii_alone) {
    const std::string codes = "\xC9\xCD\xBB \x82t\x82 \x01 \xAB";
    EXPECT_EQ(feed_text(codes, false), "╔═╗ été ☺ ½");
    EXPECT_EQ(feed_text(std::string(1, '\0'), false), " ");
    EXPECT_EQ(feed_text(codes, true), "+=+ ete o /");
}

TEST(FeedRefusedNote, refused_keys_are_said_in_words) {
    EXPECT_EQ(feed_refused_note({}, false), "");
    EXPECT_EQ(feed_refused_note({'x'}, false), "(not accepted: x)");
    EXPECT_EQ(feed_refused_note({'x', ' ', 1, key_f1, key_escape}, false),
              "(not accepted: x, space, Ctrl+A, [F1], [Escape])");
    EXPECT_EQ(feed_refused_note({130}, false), "(not accepted: é)");
    EXPECT_EQ(feed_refused_note({130}, true), "(not accepted: e)");
}

TEST(FeedBox, written_in_the_boxs_lines_with_the_buttons_question_last) {
    EXPECT_EQ(feed_box_text("Unhandled Error #5", "Line:60\nIllegal function call\nContinue?",
                            BoxButtons::yes_no),
              "Unhandled Error #5\nLine:60\nIllegal function call\nContinue? (y/n) ");
    // A long line is broken as every front end's box breaks it.
    const std::string word = "abcdefghi ";
    std::string long_line;
    for (int i = 0; i < 8; ++i)
        long_line += word;
    long_line.pop_back();
    EXPECT_EQ(feed_box_text("Note", long_line, BoxButtons::ok),
              "Note\n" + long_line.substr(0, 69) + "\n" + long_line.substr(70) + " (Enter) ");
}

TEST(TextFeed, a_wait_is_an_empty_queue_read_twice_or_the_first_read) {
    struct Case {
        const char* name;
        std::vector<bool> empty_reads;
        std::vector<bool> waits;
    };
    const Case cases[] = {
        {"the first read", {true}, {true}},
        {"a loop that drains the queue",
         {true, false, true, false, true},
         {true, false, false, false, false}},
        {"a wait after a key", {true, false, true, true, true}, {true, false, false, true, true}},
    };
    for (const Case& c : cases) {
        TextFeed feed;
        std::vector<bool> waits;
        for (bool empty : c.empty_reads)
            waits.push_back(feed_read(feed, empty));
        EXPECT_EQ(waits, c.waits) << c.name;
    }
}

TEST(TextFeed, the_answer_is_not_read_back_and_a_box_and_the_end_come_after_it) {
    TextFeed feed;
    EXPECT_EQ(feed_wait(feed, screen({"Title", "Oxen? ", "", "", ""}, 1, 6)), "Title\nOxen? ");
    // The player typed 3 and Enter; the reader has the row with the answer.
    feed_answer_taken(feed, screen({"Title", "Oxen? 3", "", "", ""}, 1, 7));
    const FeedScreen food = screen({"Title", "Oxen? 3", "Food? ", "", ""}, 2, 6);
    EXPECT_EQ(feed_wait(feed, food), "Food? ");
    // The same wait again: the question is asked again, nothing else.
    EXPECT_EQ(feed_wait(feed, food), "Food? ");
    // A box: the rows the reader lacks, the question only when it is news, then the box.
    EXPECT_EQ(feed_box(feed, screen({"Title", "Oxen? 3", "Food? ", "Bad", ""}, 2, 6), "Note",
                       "Out of food", BoxButtons::ok),
              "Bad\nNote\nOut of food (Enter) ");
    const FeedScreen end = screen({"Title", "Oxen? 3", "Food? ", "Bad", "The end"}, 4, 7);
    EXPECT_EQ(feed_end(feed, end), "The end\n");
    EXPECT_EQ(feed_end(feed, end), "");
}

TEST(TextFeed, the_refused_keys_are_said_before_the_rows_of_the_wait) {
    TextFeed feed;
    feed.refused = {'x', key_f1};
    EXPECT_EQ(feed_wait(feed, screen({"Oxen? "}, 0, 6)), "(not accepted: x, [F1])\nOxen? ");
    EXPECT_EQ(feed_wait(feed, screen({"Oxen? "}, 0, 6)), "Oxen? ");
    EXPECT_EQ(feed_question(screen({"Title", "", "Oxen? "}, 2, 6), false), "Oxen? ");
}

} // namespace
