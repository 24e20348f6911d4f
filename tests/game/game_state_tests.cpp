/*
 * Checks the game state against the data block and the runtime. It covers tables loaded at
 * startup, a restart that clears and reloads them, errors reported by statement number, and how
 * routine calls and jumps into endings leave the return stack. The fixture has already read the
 * tables before each test.
 */
#include "game_fixture.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "values/game_data.h"

#include <string>

namespace {

// Copies exactly len bytes of the runtime string, so the result does not depend on a terminator.
std::string text(RtString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), s->len);
}

using GameState_ = GameTest;

TEST_F(GameState_, the_tables_come_from_the_data_block_which_is_read_to_its_end) {
    EXPECT_EQ(text(g.shot_words[1]), "POW");
    EXPECT_EQ(text(g.shot_words[4]), "WHOP");
    EXPECT_EQ(text(g.shot_words[5]), "pow");
    EXPECT_EQ(text(g.shot_words[8]), "whop");
    EXPECT_EQ(text(g.trail_dates[1]), "March 29");
    EXPECT_EQ(text(g.trail_dates[12]), "August 31");
    EXPECT_EQ(text(g.trail_dates[20]), "December 20");
    EXPECT_EQ(g.landmark_miles[2], 200);
    EXPECT_EQ(text(g.landmark_phrases[2]), "Winnipeg, Manitoba.");
    EXPECT_EQ(g.landmark_miles[15], 2040);
    EXPECT_EQ(text(g.landmark_phrases[15]), "following the White Horse Rapids.");
    const float thresholds[] = {6, 11, 13, 15, 17, 22, 32, 35, 37, 42, 44, 54, 64, 69, 95};
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(g.event_thresholds[i], thresholds[i - 1]) << i;
    // Reading stops exactly at the end of the block, with no error left pending, so no table reads
    // short or past its data.
    EXPECT_EQ(data_reader().position, game_data_block().length);
    EXPECT_EQ(err_state().pending, 0);
    EXPECT_EQ(g.loop_index, 16);
}

TEST_F(GameState_, a_restart_clears_every_field_and_table_and_the_tables_load_again) {
    g.cash = 12.5f;
    g.south_pass_flag = 1;
    g.loop_index = 1001;
    rts_assign(g.answer, rts_from_text("yes"));
    gosub_push(440);
    gosub_push(1230);

    // program_reset empties the strings and tables, clears the return stack and rewinds the data
    // reader to 0. That is why the tables can be read again below without running out of data.
    program_reset();

    EXPECT_EQ(g.cash, 0);
    EXPECT_EQ(g.south_pass_flag, 0);
    EXPECT_EQ(g.loop_index, 0);
    EXPECT_EQ(g.answer->len, 0);
    EXPECT_EQ(g.shot_words[1]->len, 0);
    EXPECT_EQ(g.landmark_miles[15], 0);
    EXPECT_EQ(gosub_stack().depth, 0u);
    EXPECT_EQ(data_reader().position, 0);

    read_words_and_dates(g);
    read_landmarks(g);
    read_event_thresholds(g);
    EXPECT_EQ(err_state().pending, 0);
    EXPECT_EQ(text(g.shot_words[1]), "POW");
    EXPECT_EQ(g.event_thresholds[15], 95);
}

TEST_F(GameState_, an_error_is_reported_with_the_statement_number_of_its_line) {
    // Answers yes to the error box, so the report does not hold the test.
    vp.answer = BoxAnswer::yes;
    // The error is only raised here and left pending. It is reported once the program runs its
    // next statement.
    err_raise(error_illegal_function_call);
    // The inventory's first line carries label 3350, statement 337.
    run([&] { print_inventory(g); });
    EXPECT_EQ(err_state().statement, 337u);
    ASSERT_EQ(vp.boxes.size(), 1u);
    EXPECT_NE(vp.boxes[0].text.find("337"), std::string::npos) << vp.boxes[0].text;
    EXPECT_EQ(err_state().pending, 0);
}

TEST_F(GameState_, a_routine_call_leaves_the_return_stack_as_it_found_it) {
    run([&] { gosub(3740, pause_briefly); });
    EXPECT_EQ(gosub_stack().depth, 0u);
    // The test expects pause_briefly to leave loop_index at 1001.
    EXPECT_EQ(g.loop_index, 1001);
}

TEST_F(GameState_, a_jump_out_of_a_routine_leaves_its_return_point_on_the_stack) {
    g.food = 4;
    // With only 4 food, choose_eating jumps to the starvation ending instead of returning.
    EXPECT_EQ(run_to_ending([&] { gosub(430, choose_eating); }), Ending::starvation);
    ASSERT_EQ(gosub_stack().depth, 1u);
    EXPECT_EQ(gosub_stack().entries[0], statement_of(430));
}

} // namespace
