/*
 * Tests the steps of a turn: the status report with its date, landmark, doctor, food warning and
 * mileage advance; the inventory line; the eating question; the fort; and the choice of action.
 * The Turn fixture starts every test at turn 1 with a fixed outfit, so expected cash, food and
 * mileage can be worked out from it. Tests that call a step more than once clear the screen with
 * txt_screen_init between calls. They also set again any field that the earlier call changed.
 */
#include "game_fixture.h"

#include <string>
#include <vector>

namespace {

// With 150 for oxen the mileage advance is known. 50 in cash covers one 10-dollar doctor's fee and
// leaves 40.
class Turn : public GameTest {
  protected:
    Turn() {
        g.turn = 1;
        g.oxen = 150;
        g.food = 50;
        g.ammunition = 500;
        g.clothing = 50;
        g.supplies = 20;
        g.cash = 50;
    }
    // Counts the rows equal to line in full, so a repeated prompt or message can be tallied
    // wherever its row falls.
    size_t count(const std::string& line) {
        size_t n = 0;
        for (const std::string& r : rows())
            n += r == line;
        return n;
    }
};

TEST_F(Turn, the_first_status_report_dates_places_and_advances_the_wagon) {
    // Row 1 is blank and the date and place follow. Mileage 0 is printed before the advance is
    // added.
    ASSERT_TRUE(run([&] { status_report(g); }));
    const std::vector<std::string> expected = {
        "",
        "Monday, March 29, 1847. You are on the high prairie.",
        "Total mileage to date is 0",
    };
    EXPECT_EQ(rows(), expected);
    // 200 + (150 - 110) / 2.5 plus up to 10 miles.
    EXPECT_GE(g.mileage, 216);
    EXPECT_LT(g.mileage, 226);
}

TEST_F(Turn, the_place_is_the_first_landmark_not_behind_the_wagon) {
    struct Case {
        float mileage;
        const char* phrase;
    };
    const Case cases[] = {
        {0, "on the high prairie."},
        {5, "on the high prairie."},
        {5.5f, "Winnipeg, Manitoba."},
        {1000, "close upon the Rocky Mountains."},
        {1000.5f, "in the barren world of Northern BC."},
        {1850, "in the forests of the Yukon."},
        {2039, "following the White Horse Rapids."},
    };
    for (const Case& c : cases) {
        // The screen is cleared for each case so the date line is always row 2. The mileage is set
        // again because each report advances it.
        txt_screen_init();
        g.mileage = c.mileage;
        ASSERT_TRUE(run([&] { status_report(g); }));
        EXPECT_EQ(row(2), std::string("Monday, March 29, 1847. You are ") + c.phrase) << c.mileage;
    }
}

// 5.9 is below 6 and puts the warning on row 3. At exactly 6, row 3 is the mileage line instead.
TEST_F(Turn, warns_of_low_food_below_6) {
    g.food = 5.9f;
    ASSERT_TRUE(run([&] { status_report(g); }));
    EXPECT_EQ(row(3), "You're low on food. Better buy some or go hunting soon.");
    txt_screen_init();
    g.food = 6;
    // The first report advanced the mileage, so it is put back to 0 to match the expected line.
    g.mileage = 0;
    ASSERT_TRUE(run([&] { status_report(g); }));
    EXPECT_EQ(row(3), "Total mileage to date is 0");
}

// Turn 3 is dated 28 days after turn 1. The fee takes all 10 dollars and clears the flag, and the
// doctor's line pushes the mileage down to row 4. The mileage prints as 260, not the 261 of a
// report without a doctor, and turn_start_mileage becomes 260.
TEST_F(Turn, the_doctor_takes_10_dollars_and_rounds_the_mileage_down) {
    g.turn = 3;
    g.cash = 10;
    g.injury_flag = 1;
    g.mileage = 260.5f;
    ASSERT_TRUE(run([&] { status_report(g); }));
    EXPECT_EQ(row(2), "Monday, April 26, 1847. You are following the Red River.");
    EXPECT_EQ(row(3), "Doctor charged $10 for his servicesto treat your injuries.");
    EXPECT_EQ(row(4), "Total mileage to date is 260");
    EXPECT_EQ(g.cash, 0);
    EXPECT_EQ(g.injury_flag, 0);
    EXPECT_EQ(g.turn_start_mileage, 260);
}

// With both flags the fee is charged once, 50 - 10 = 40, and the line names the illness rather
// than the injury.
TEST_F(Turn, both_flags_cost_10_dollars_once_and_name_the_illness) {
    g.illness_flag = 1;
    g.injury_flag = 1;
    ASSERT_TRUE(run([&] { status_report(g); }));
    EXPECT_EQ(row(3), "Doctor charged $10 for his servicesto treat your illness.");
    EXPECT_EQ(g.cash, 40);
    EXPECT_EQ(g.illness_flag, 0);
}

// 5 dollars is under the 10-dollar fee, so the step ends the game with want_of_doctor instead of
// returning.
TEST_F(Turn, a_doctor_that_cannot_be_paid_is_the_end) {
    g.cash = 5;
    g.illness_flag = 1;
    EXPECT_EQ(run_to_ending([&] { status_report(g); }), Ending::want_of_doctor);
}

// Without a doctor 260.5 prints as 261, and turn_start_mileage keeps its 100.
TEST_F(Turn, a_fractional_mileage_prints_rounded_half_up_and_keeps_its_fraction) {
    g.mileage = 260.5f;
    g.turn_start_mileage = 100;
    ASSERT_TRUE(run([&] { status_report(g); }));
    EXPECT_EQ(row(3), "Total mileage to date is 261");
    EXPECT_EQ(g.turn_start_mileage, 100);
    // The advance keeps the fraction: 260.5 + 216 + 10 * RND.
    EXPECT_GE(g.mileage, 476.5f);
}

// With the note flag, row 3 reads 950 whatever the mileage. The 1200 gets no advance, and the flag
// is cleared.
TEST_F(Turn, the_mileage_note_replaces_the_mileage_line_and_skips_the_advance) {
    g.mileage = 1200;
    g.mileage_note_flag = 1;
    ASSERT_TRUE(run([&] { status_report(g); }));
    EXPECT_EQ(row(3), "Total mileage to date is 950.");
    EXPECT_EQ(g.mileage, 1200);
    EXPECT_EQ(g.mileage_note_flag, 0);
}

// Goods are cut to whole numbers and any below 0 are raised to 0, and both results are written
// back to g. Cash keeps its fraction and prints as 33.33333. GameTest::zones builds the expected
// columned rows.
TEST_F(Turn, the_inventory_drops_fractions_and_debts_of_goods_for_good_but_not_of_cash) {
    g.cash = 100.0f / 3;
    g.food = 7.9f;
    g.ammunition = -3;
    g.clothing = 10.5f;
    g.supplies = -0.5f;
    ASSERT_TRUE(run([&] { print_inventory(g); }));
    EXPECT_EQ(row(1),
              GameTest::zones({"Cash", "Food", "Ammo", "Clothes", "Medicine, parts, etc."}));
    EXPECT_EQ(row(2), GameTest::zones({" 33.33333", " 7", " 0", " 10", " 0"}));
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(cursor_row(), 4);
    EXPECT_EQ(g.food, 7);
    EXPECT_EQ(g.ammunition, 0);
    EXPECT_EQ(g.clothing, 10);
    EXPECT_EQ(g.supplies, 0);
    EXPECT_EQ(g.cash, 100.0f / 3);
}

// A meal costs 4 plus 2.5 per level, so level 3 takes 11.5 and 20 leaves 8.5. Levels 2 and 3 are
// refused unless some food stays above 0. Level 1 is always taken, so 5 drops to -1.5.
TEST_F(Turn, eating_undoes_a_meal_that_leaves_nothing_unless_the_family_eats_poorly) {
    struct Case {
        float food;
        std::vector<std::string> answers;
        float food_after;
        int refusals;
    };
    // With 10, level 3 would leave -1.5 and is refused. Level 2 then costs 9 and leaves 1.
    const Case cases[] = {
        {20, {"3"}, 8.5f, 0},
        {9, {"2", "1"}, 2.5f, 1}, // moderately leaves 0, which is not above 0
        {5, {"1"}, -1.5f, 0},     // poorly may leave less than nothing
        {10, {"3", "2"}, 1, 1},
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.food = c.food;
        for (const std::string& a : c.answers)
            type(a);
        ASSERT_TRUE(run([&] { choose_eating(g); }));
        EXPECT_EQ(g.food, c.food_after) << c.food;
        EXPECT_EQ(count("You don't have enough to eat that well."), size_t(c.refusals)) << c.food;
    }
}

// 0 and 3.5 fall outside 1 to 3 and are asked again. 1.5 is kept with its fraction and costs 4 +
// 2.5 × 1.5 = 7.75.
TEST_F(Turn, eating_asks_again_for_an_answer_out_of_range) {
    type("0");
    type("3.5");
    type("1.5");
    ASSERT_TRUE(run([&] { choose_eating(g); }));
    EXPECT_EQ(count("Enter a 1, 2, or 3, please."), 2u);
    EXPECT_EQ(g.eating_level, 1.5f);
    EXPECT_EQ(g.food, 50 - 4 - 3.75f);
}

// Starvation is decided before the question is shown, so nothing reaches the screen.
TEST_F(Turn, food_below_5_at_the_eating_question_is_starvation) {
    g.food = 4.9f;
    EXPECT_EQ(run_to_ending([&] { choose_eating(g); }), Ending::starvation);
    EXPECT_TRUE(rows().empty());
}

// With no cash the fort skips the shopping list and prints only the two lines of talk.
TEST_F(Turn, a_fort_without_cash_offers_only_talk) {
    g.cash = 0;
    ASSERT_TRUE(run([&] { visit_fort(g); }));
    const std::vector<std::string> expected = {
        "You talk with the folks and try to sleep, the",
        "cries of the dead echo in the distance. May God save the souls of the dead.",
    };
    EXPECT_EQ(rows(), expected);
}

// Half a dollar is enough to open the list. Four answers of 0 give a bill of 0, and the cash stays
// at 0.5.
TEST_F(Turn, a_fort_with_half_a_dollar_takes_a_bill_of_0) {
    g.cash = 0.5f;
    for (int i = 0; i < 4; ++i)
        type("0");
    ASSERT_TRUE(run([&] { visit_fort(g); }));
    const std::vector<std::string> expected = {
        "What would you like to spend on each of the following;",
        "Food? 0",
        "Ammunition? 0",
        "Clothing? 0",
        "Medicine and supplies? 0",
        "The storekeeper tallies up your bill. It comes to $ 0",
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(g.cash, 0.5f);
}

// The first list totals 50 + 30 + 20 + 10 = 110, which is above 100, so none of it is kept and the
// list starts again. The second list totals -10 + 1 + 2 + 3 = -4, which raises cash to 104.
TEST_F(Turn, a_fort_bill_over_the_cash_starts_the_list_again_and_negative_answers_lower_it) {
    g.cash = 100;
    for (const char* a : {"50", "30", "20", "10", "-10", "1", "2", "3"})
        type(a);
    ASSERT_TRUE(run([&] { visit_fort(g); }));
    EXPECT_TRUE(shows("The storekeeper tallies up your bill. It comes to $ 110"));
    EXPECT_TRUE(shows("Uh, oh. That's more than you have. Better start over."));
    EXPECT_TRUE(shows("The storekeeper tallies up your bill. It comes to $-4"));
    EXPECT_EQ(count("What would you like to spend on each of the following;"), 2u);
    EXPECT_EQ(g.cash, 104);
    // Food, clothing and medicine are expected to gain 0.67 for each dollar, so -10 on food lowers
    // it by 6.7. The products are taken in long double and then rounded to float, so each expected
    // float is matched exactly.
    const float fort_food = static_cast<float>(-10 * static_cast<long double>(0.67));
    EXPECT_EQ(g.food, static_cast<float>(50 + static_cast<long double>(fort_food)));
    // The one dollar spent on ammunition adds 33 bullets.
    EXPECT_EQ(g.ammunition, 533);
    EXPECT_EQ(g.clothing, static_cast<float>(50 + 2 * static_cast<long double>(0.67)));
    EXPECT_EQ(g.supplies, static_cast<float>(20 + 3 * static_cast<long double>(0.67)));
}

// On an odd turn only the hunt and the trail are offered. 3 is refused, and 2 returns with nothing
// more printed.
TEST_F(Turn, an_odd_turn_offers_the_hunt_or_the_trail) {
    type("3");
    type("2");
    ASSERT_TRUE(run([&] { choose_action(g); }));
    const std::vector<std::string> expected = {
        "Would you like to (1) hunt or (2) continue on? 3",
        "Enter a 1 or 2 please.",
        "Would you like to (1) hunt or (2) continue on? 2",
    };
    EXPECT_EQ(rows(), expected);
}

// 39 bullets is too few to hunt. The refusal wraps at 80 columns and sets hunt_failed, and the
// question is not asked again.
TEST_F(Turn, an_odd_turn_does_not_ask_again_after_a_refused_hunt) {
    g.ammunition = 39;
    type("1");
    ASSERT_TRUE(run([&] { choose_action(g); }));
    EXPECT_EQ(g.hunt_failed, 1);
    EXPECT_EQ(row(2),
              "Tough luck. You don't have enough ammo to hunt, you begin to welcome the idea of");
    EXPECT_EQ(row(3), " death.");
    EXPECT_EQ(row(4), "");
    // A refused hunt costs no miles.
    EXPECT_EQ(g.mileage, 0);
}

// On an even turn the fort is offered too. 4 is refused, and 2.7 rounds to 3, which pushes on with
// nothing printed.
TEST_F(Turn, an_even_turn_offers_the_fort_and_a_rounded_3_does_nothing) {
    g.turn = 2;
    type("4");
    type("2.7");
    ASSERT_TRUE(run([&] { choose_action(g); }));
    const std::vector<std::string> expected = {
        "Want to (1) stop at next fort, (2) hunt, or (3) push on? 4",
        "Enter a 1, 2, or 3 please.",
        "Want to (1) stop at next fort, (2) hunt, or (3) push on? 2.7",
    };
    EXPECT_EQ(rows(), expected);
}

// With hunt_failed already 1, a fort visit returns to the question. The final prompt lands on row
// 9, after the talk, the refusal and the reminder.
TEST_F(Turn, after_a_refused_hunt_the_fort_brings_the_question_back) {
    g.turn = 2;
    g.cash = 0;
    g.ammunition = 0;
    g.hunt_failed = 1; // refused in an earlier turn
    type("1");         // the fort, which has only talk without cash
    type("1.5");       // rounds to 2: the hunt, refused again
    type("0.5");       // out of range
    type("3");
    ASSERT_TRUE(run([&] { choose_action(g); }));
    EXPECT_EQ(count("You talk with the folks and try to sleep, the"), 1u);
    EXPECT_EQ(count(" death."), 1u);
    EXPECT_EQ(count("Enter a 1, 2, or 3 please."), 1u);
    EXPECT_EQ(row(9), "Want to (1) stop at next fort, (2) hunt, or (3) push on? 3");
    EXPECT_EQ(g.hunt_failed, 1);
}

} // namespace
