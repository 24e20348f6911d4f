/*
 * Tests the game's endings: the trek length from count_trek_days, the screens finish_game prints
 * for each Ending, the end prompt of program_end, the restart after a yes, and ask_yes_no. Each
 * test queues typed lines and key presses first, then drives the code through run,
 * run_to_program_end or run_to_ending. It then reads the screen back through rows, row, shows and
 * at_play_again, and inspects the game record g. The stores set in the Endings constructor are the
 * ones the expected inventory rows print, so a change to them changes those rows.
 */
#include "game_fixture.h"

#include "base/flags.h"
#include "runtime/program.h"
#include "values/data_block.h"

#include <string>
#include <vector>

namespace {

class Endings : public GameTest {
  protected:
    // Turn 5 gives the "2 months and 9 days" of the starvation screen, and cash, food, ammunition,
    // clothing and supplies give its " 12", " 3", " 200", " 40" and " 10" columns.
    Endings() {
        g.turn = 5;
        g.mileage = 1000;
        g.food = 3;
        g.ammunition = 200;
        g.clothing = 40;
        g.supplies = 10;
        g.cash = 12;
        g.eating_level = 2;
    }
    // The screen when the play-again question took its first key.
    const std::vector<std::string>& at_play_again() { return seen.at(0); }
};

TEST_F(Endings, the_length_of_the_trek_in_months_of_30_and_a_half_days) {
    struct Case {
        float turn, fraction;
        float days, months, odd_days;
    };
    // Every case fits 14 days a turn with the fraction added and rounded down: 9.5 turns give 133
    // days, 133 / 30.5 gives 4 months, and 133 - 122 leaves 11 days. At turn 10 plus 2040/2100,
    // 153.6 becomes 153 days, which is 5 months with 0.5 left over, shown as 0.
    const Case cases[] = {
        {5, 0, 70, 2, 9},    // 70 - 61
        {21, 0, 294, 9, 19}, // 294 - 274.5 = 19.5, rounded down
        {10, 2040.0f / 2100, 153, 5, 0},
        {2, 0, 28, 0, 28},
        {9, 0.5f, 133, 4, 11},
    };
    for (const Case& c : cases) {
        g.turn = c.turn;
        g.last_turn_fraction = c.fraction;
        count_trek_days(g);
        EXPECT_EQ(g.total_days, c.days) << c.turn;
        EXPECT_EQ(g.months, c.months) << c.turn;
        EXPECT_EQ(g.odd_days, c.odd_days) << c.turn;
    }
}

TEST_F(Endings, starving_leads_into_the_epilogue_and_a_no_ends_the_program) {
    // The typed "no" answers the play-again question, and the pressed x answers the "Press any key
    // to continue" prompt that follows it.
    type("no");
    press("x"); // the end prompt's key
    ASSERT_TRUE(run_to_program_end([&] { finish_game(g, Ending::starvation); }));
    const std::vector<std::string> expected = {
        "You run out of food and starve to death.",
        "",
        "Some travelers find the bodies of you and your",
        "family the following spring. They give you a decent",
        "burial and notify your next of kin.",
        "",
        "At the time of your unfortunate demise, you had been on the trail",
        "for 2 months and 9 days and had covered 1070  miles.",
        " You had a few supplies left :",
        zones({"Cash", "Food", "Ammo", "Clothes", "Medicine, parts, etc."}),
        zones({" 12", " 3", " 200", " 40", " 10"}),
        "",
        "",
        "",
        "Would you like to play again?",
    };
    // The whole screen is compared, blank rows included, so any change in spacing or wording of
    // the ending text shows up here.
    EXPECT_EQ(at_play_again(), expected);
    // The program ends on a cleared screen with the function-key row and the prompt.
    EXPECT_EQ(row(1), "");
    // Row 25 holds the prompt, and the key bar counts as shown only after the program has ended
    // and cleared the screen.
    EXPECT_EQ(row(25), "Press any key to continue");
    EXPECT_EQ(screen_pages().keybar_shown, 1);
}

// The end prompt waits without keeping a processor busy: few wake-ups for the time it waits.
TEST_F(Endings, the_end_prompt_waits_without_a_busy_loop) {
    vp.record_sleeps = true;
    empty_reads(50);
    press("x");
    const int64_t before = vp.now_ms;
    // before is taken after the key is queued, so waited_ms covers only the virtual time that
    // program_end spends waiting.
    ASSERT_TRUE(run_to_program_end([&] { program_end(); }));
    // The stopping thread's own 16 ms waits come after the key; a virtual clock stands for a
    // wait that a key would end with a step of 1 ms, which the rest of its poll follows.
    int wakeups = 0;
    for (int ms : vp.sleeps)
        wakeups += ms != 0 && ms != 16 && ms != 1;
    const int64_t waited_ms = vp.now_ms - before;
    ASSERT_GT(wakeups, 0) << "the prompt never slept";
    // The rate is wake-ups per second of virtual time and must stay at 100 or fewer: 30 wake-ups
    // over 600 ms, for example, is 50 a second.
    EXPECT_LE(wakeups * 1000 / waited_ms, 100) << wakeups << " wake-ups in " << waited_ms << " ms";
    EXPECT_EQ(row(25), "Press any key to continue");
}

TEST_F(Endings, want_of_a_doctor_leaves_no_cash_and_dies_of_pneumonia) {
    // Negative cash is printed as " 0" in the cash column of the inventory, checked at row 13.
    g.cash = -5;
    type("n");
    press("x");
    ASSERT_TRUE(run_to_program_end([&] { finish_game(g, Ending::want_of_doctor); }));
    const std::vector<std::string> head = {
        "You need a doctor badly, but can't find one.",
        "",
        "The wilderness is unforgiving and you die of pneumonia.",
        "Your family tries to push on, but finds the going too rough without you.",
        "",
    };
    EXPECT_EQ(std::vector<std::string>(at_play_again().begin(), at_play_again().begin() + 5), head);
    // Row 13 is the row of amounts for this ending; the other columns keep the constructor's
    // stores.
    EXPECT_EQ(at_play_again()[13], zones({" 0", " 3", " 200", " 40", " 10"}));
}

TEST_F(Endings, the_wilderness_names_the_injuries_when_there_are_some) {
    // With injuries flagged, the wilderness ending names them as the cause of death instead of
    // pneumonia.
    g.injury_flag = 1;
    type("n");
    press("x");
    ASSERT_TRUE(run_to_program_end([&] { finish_game(g, Ending::want_of_medicine); }));
    EXPECT_EQ(at_play_again()[0], "You have run out of all medical supplies.");
    EXPECT_EQ(at_play_again()[2], "The wilderness is unforgiving and you die of your injuries.");
}

TEST_F(Endings, worn_out_oxen_after_the_twentieth_turn) {
    // Turn 21 is the 294-day case of the trek-length table, which is printed as 9 months and 19
    // days.
    g.turn = 21;
    type("n");
    press("x");
    ASSERT_TRUE(run_to_program_end([&] { finish_game(g, Ending::exhausted_oxen); }));
    const std::vector<std::string>& s = at_play_again();
    EXPECT_EQ(s[0], "Your oxen are worn out and can't go another step. You try pushing");
    EXPECT_EQ(s[1], "ahead on foot, but it is snowing heavily and everyone is exhausted.");
    EXPECT_EQ(s[2], "");
    EXPECT_EQ(s[3], "You stumble and can't get up....");
    EXPECT_EQ(s[10], "for 9 months and 19 days and had covered 1070  miles.");
}

TEST_F(Endings, the_arrival_reports_the_fraction_of_the_last_turn_and_gives_back_its_food) {
    g.turn = 10;
    g.mileage = 2100;
    g.food = 20;
    type("n");
    press("x");
    ASSERT_TRUE(run_to_program_end([&] { finish_game(g, Ending::arrival); }));
    // The fraction is compared exactly with a float quotient, so any change in how it is computed
    // must give the same float.
    EXPECT_EQ(g.last_turn_fraction, 2040.0f / 2100);
    // (1 - 2040 / 2100) * (5 * 2 + 8) comes back: about half a dollar, dropped by the inventory.
    const std::vector<std::string> expected = {
        "You finally arrived at the Yukon boarder after 2000 plus long miles.",
        "You're exhausted and haggard, but you made it! A real surviver.",
        "You've been on the trail for 5 months and 0 days.",
        "You have few supplies remaining :",
        zones({"Cash", "Food", "Ammo", "Clothes", "Medicine, parts, etc."}),
        zones({" 12", " 20", " 200", " 40", " 10"}),
        "",
        "",
        "God only knows what happened to those who stayed behind",
        "but though you give a moment to remember them, you must move forward.",
        "",
        "Would you like to play again?",
    };
    EXPECT_EQ(at_play_again(), expected);
    EXPECT_EQ(g.fanfare_base, 220);
}

TEST_F(Endings, the_food_credit_of_the_arrival_uses_the_unrounded_fraction) {
    g.turn = 10;
    g.mileage = 2100;
    g.turn_start_mileage = 1900;
    g.food = 20.5f;
    g.eating_level = 3;
    type("n");
    press("x");
    ASSERT_TRUE(run_to_program_end([&] { finish_game(g, Ending::arrival); }));
    // 140 / 200 of the last turn was needed: 0.3 * 23 = 6.9 dollars come back.
    EXPECT_EQ(g.last_turn_fraction, 0.7f);
    // With 140 of the 200 miles of the last turn needed, the fraction is 0.7; the food credit is
    // worked from it before any rounding.
    EXPECT_EQ(g.food, 27);
    // 149 days is 10.7 turns of 14 days, 149.8, rounded down, as in the trek-length table.
    EXPECT_EQ(g.total_days, 149);
}

TEST_F(Endings, yes_restarts_everything_but_the_screen) {
    g.south_pass_flag = 1;
    // A pushed return and a nonzero generator state make the restart's reset of the GOSUB stack
    // and the random generator visible.
    gosub_push(440);
    rnd_generator().state = 12345;
    type("yes");
    // run, not run_to_program_end, is used because a yes goes back into the game; the end flag
    // stays 0.
    ASSERT_TRUE(run([&] { finish_game(g, Ending::massacre); }));
    EXPECT_TRUE(shows("Okay, good luck!"));
    EXPECT_EQ(g.south_pass_flag, 0);
    EXPECT_EQ(g.turn, 0);
    EXPECT_EQ(g.loop_index, 0);
    EXPECT_EQ(g.shot_words[1]->len, 0);
    EXPECT_EQ(gosub_stack().depth, 0u);
    EXPECT_EQ(data_reader().position, 0);
    EXPECT_EQ(rnd_generator().state, 0x50000u);
    EXPECT_EQ(process_flags().end, 0);
}

TEST_F(Endings, a_yes_or_no_is_read_from_the_first_character_alone) {
    struct Case {
        std::vector<std::string> answers;
        float answer_no;
        std::vector<std::string> complaints;
    };
    // Only the first character decides: "Yonder" counts as yes. In " y" the first character is a
    // space, so that answer is rejected and echoed inside the complaint, which is why the
    // complaint has two spaces.
    const Case cases[] = {
        {{"yes"}, 0, {}},
        {{"Yonder"}, 0, {}},
        {{"N"}, 1, {}},
        {{"nope"}, 1, {}},
        {{" y", "y"}, 0, {"Don't understand your answer of  y."}},
        {{"", "maybe", "n"},
         1,
         {"Don't understand your answer of .", "Don't understand your answer of maybe."}},
    };
    for (const Case& c : cases) {
        // The screen is reset on each pass so complaints from earlier cases are not counted.
        txt_screen_init();
        // The first answer is assigned to g.answer as if already typed, and only the retries are
        // queued as typed lines.
        for (size_t i = 1; i < c.answers.size(); ++i)
            type(c.answers[i]);
        rts_assign(g.answer, rts_from_bytes(c.answers[0].data(), int32_t(c.answers[0].size())));
        ASSERT_TRUE(run([&] { ask_yes_no(g); }));
        EXPECT_EQ(g.answer_no, c.answer_no) << c.answers[0];
        std::vector<std::string> complaints;
        for (const std::string& r : rows())
            if (r.rfind("Don't", 0) == 0) complaints.push_back(r);
        EXPECT_EQ(complaints, c.complaints) << c.answers[0];
        if (!c.complaints.empty()) {
            // The retry prompt must show with the last answer echoed after it.
            EXPECT_TRUE(
                shows("Please enter Y for 'yes' or N for 'no.' Which is it? " + c.answers.back()));
        }
    }
}

} // namespace
