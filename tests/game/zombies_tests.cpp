/*
 * Tests zombie_encounter: whether a band appears, whether it is hostile, what each tactic costs
 * and when the encounter ends the game. The Zombies fixture sets mileage 400, where the arrival
 * chance is one half. band() picks the coming random draws so a test can force the arrival, the
 * headline, the deception and one further outcome. Answers, the shooting word and clock ticks are
 * queued before run or run_to_ending, and the tests then check the screen and g.
 */
#include "game_fixture.h"

#include <string>
#include <vector>

namespace {

class Zombies : public GameTest {
  protected:
    Zombies() {
        g.shooting_rank = 1;
        g.mileage = 400; // the peak: a band comes when the draw is at most 0.5
        g.ammunition = 500;
        g.supplies = 30;
        g.oxen = 150;
    }
    // A band comes; its headline says hostile or not, and the deception draw turns it or not.
    // more, when given, constrains the draw after those three.
    void band(bool headline_hostile, bool deceived, float more_from = 0, float more_below = 1) {
        next_draws(4, [=](const std::vector<float>& d) {
            return d[0] <= 0.5f && (d[1] <= 0.2f) == headline_hostile &&
                   (d[2] < 0.2f) == deceived && d[3] >= more_from && d[3] < more_below;
        });
    }
    // Row 1 is blank, so the headline is on row 2. closing is the last row printed.
    std::string headline() { return row(2); }
    std::string closing() { return rows().back(); }
};

// A draw of exactly 0.5 still brings the band. A draw just above it brings nothing and leaves the
// ammunition alone.
TEST_F(Zombies, the_band_comes_when_ten_draws_are_not_above_the_chance) {
    // At 400 miles the chance is exactly 5 in 10.
    next_draws(1, [](const std::vector<float>& d) { return d[0] == 0.5f; });
    type("3");
    ASSERT_TRUE(run([&] { zombie_encounter(g); }));
    EXPECT_EQ(row(2).substr(0, 19), "ZOMBIES UP AHEAD!!!");

    txt_screen_init();
    next_draws(1, [](const std::vector<float>& d) { return d[0] > 0.5f && d[0] < 0.5001f; });
    const uint32_t state = rnd_generator().state;
    ASSERT_TRUE(run([&] { zombie_encounter(g); }));
    EXPECT_TRUE(rows().empty());
    // Only the one draw was made.
    EXPECT_EQ(rnd_generator().state, (state * 16598013u + 12820163u) & 0xFFFFFFu);
    EXPECT_EQ(g.ammunition, 500);
}

// 5 is refused with a reminder before 1 is taken. Running moves the mileage from 400 to 420, the
// oxen from 150 to 130 and the supplies from 30 to 23. It also leaves 120 - 150 = -30 bullets, and
// that out-of-ammo state brings the massacre.
TEST_F(Zombies, running_from_a_hostile_band_without_enough_bullets_is_the_massacre) {
    g.ammunition = 120;
    band(true, false);
    type("5"); // out of range
    type("1");
    EXPECT_EQ(run_to_ending([&] { zombie_encounter(g); }), Ending::massacre);
    const std::vector<std::string> expected = {
        "",
        "ZOMBIES UP AHEAD!!! They look hostile.",
        "You can (1) run, (2) attack, (3) ignore them, or (4) circle wagons.",
        "What do you want to do? 5",
        "Please enter 1, 2, 3, or 4.",
        "What do you want to do? 1",
        "Zombies were hungry. Better check for losses!",
        "",
        "Oh, my gosh!They're coming back and you're out of ammo! Your lives turn to",
        "ash as you and your family are massacred on the prairie.",
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(g.ammunition, -30);
    EXPECT_EQ(g.mileage, 420);
    EXPECT_EQ(g.supplies, 23);
    EXPECT_EQ(g.oxen, 130);
    EXPECT_EQ(g.loop_index, 1001);
}

TEST_F(Zombies, a_friendly_looking_band_may_deceive_and_an_ignored_one_may_leave) {
    // Headline not hostile, turned hostile; ignored, and the draw above 0.8 lets it go.
    band(false, true, 0.81f, 1);
    type("3");
    ASSERT_TRUE(run([&] { zombie_encounter(g); }));
    EXPECT_EQ(headline(), "ZOMBIES UP AHEAD!!! They don't look hostile.");
    EXPECT_EQ(closing(), "They did not attack. Whew!");
    EXPECT_EQ(g.ammunition, 500);
}

// A fourth draw below 0.8 makes the ignored band attack. It costs 150 bullets and 7 of supplies,
// and 100 - 150 = -50 ends the game.
TEST_F(Zombies, an_ignored_hostile_band_that_attacks_costs_bullets_and_supplies) {
    g.ammunition = 100;
    band(true, false, 0, 0.8f);
    type("3");
    EXPECT_EQ(run_to_ending([&] { zombie_encounter(g); }), Ending::massacre);
    EXPECT_EQ(g.ammunition, -50);
    EXPECT_EQ(g.supplies, 23);
}

// The delay is seconds - rank - 1, and the attack costs 40 × delay + 80 bullets. Rank 1 at 3 s
// gives delay 1 and costs 120. Rank 9 at 0 s gives delay -10 and a gain of 320. Delay 4 brings the
// slow line, and delay 5 brings the injury.
TEST_F(Zombies, attacking_costs_40_bullets_a_second_of_delay_and_80_more) {
    struct Case {
        float rank;
        int seconds;
        float ammunition;
        const char* verdict;
    };
    const Case cases[] = {
        {1, 3, 380, "Nice shooting - you drove them off."}, // delay 1: 120 bullets
        {0, 0, 460, "Nice shooting - you drove them off."}, // delay -1: 40
        {1, 0, 500, "Nice shooting - you drove them off."}, // delay -2: nothing
        {9, 0, 820, "Nice shooting - you drove them off."}, // delay -10: 320 more
        {1, 6, 260, "Kind of slow with your Colt .45."},    // delay 4
        {1, 7, 220, "Pretty slow on the draw, partner. They got a chunk outta you."}, // 5
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.ammunition = 500;
        g.injury_flag = 0;
        g.shooting_rank = c.rank;
        band(true, false);
        type("2");
        // The clock advances by the seconds taken before the word is typed.
        tick(c.seconds);
        type_word();
        ASSERT_TRUE(run([&] { zombie_encounter(g); }));
        EXPECT_EQ(g.ammunition, c.ammunition) << c.verdict;
        EXPECT_TRUE(shows(c.verdict)) << c.verdict;
        EXPECT_EQ(closing(), "Zombies were hungry. Better check for losses!");
    }
    // Only the last case, delay 5, sets injury_flag. Each case first reset the flag to 0.
    EXPECT_EQ(g.injury_flag, 1);
    EXPECT_TRUE(shows("You'll have to see the doc soon as you can."));
}

// For a hostile band 3.5 rounds to 4. Delay -2 then gives 500 - 30 × -2 - 80 = 480 bullets, and 25
// miles are lost.
TEST_F(Zombies, a_fractional_tactic_rounds_for_a_hostile_band_but_not_for_a_friendly_one) {
    // 3.5 rounds to 4: the wagons are circled, with a shooting test.
    band(true, false);
    type("3.5");
    type_word();
    ASSERT_TRUE(run([&] { zombie_encounter(g); }));
    EXPECT_EQ(g.ammunition, 500 - 30 * -2 - 80);
    EXPECT_EQ(g.mileage, 375);
    EXPECT_EQ(closing(), "Zombies were hungry. Better check for losses!");

    // Against a band that is not hostile, 3.5 is none of 1, 2, 3: minus 20 miles.
    txt_screen_init();
    band(false, false);
    type("3.5");
    ASSERT_TRUE(run([&] { zombie_encounter(g); }));
    // The mileage is not reset between the two runs, so the friendly band's 20 miles come off 375,
    // leaving 355.
    EXPECT_EQ(g.mileage, 355);
    EXPECT_EQ(closing(), "The Zombies ignored you, but check for possible losses.");
}

// Against a band that is not hostile, running gains 15 miles and loses 5 oxen. Attacking loses 5
// miles and 100 bullets, ignoring costs nothing, and circling loses 20 miles. Even at -50 bullets
// the step still returns normally.
TEST_F(Zombies, a_band_that_is_not_hostile_costs_by_tactic_and_never_ends_the_game) {
    struct Case {
        const char* tactic;
        float mileage, oxen, ammunition;
    };
    const Case cases[] = {
        {"1", 415, 145, 50},
        {"2", 395, 150, -50},
        {"3", 400, 150, 50},
        {"4", 380, 150, 50},
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.mileage = 400;
        g.oxen = 150;
        g.ammunition = 50;
        // Headline hostile, but deceived: not hostile after all.
        band(true, true);
        type(c.tactic);
        ASSERT_TRUE(run([&] { zombie_encounter(g); })) << c.tactic;
        EXPECT_EQ(headline(), "ZOMBIES UP AHEAD!!! They look hostile.");
        EXPECT_EQ(closing(), "The Zombies ignored you, but check for possible losses.");
        EXPECT_EQ(g.mileage, c.mileage) << c.tactic;
        EXPECT_EQ(g.oxen, c.oxen) << c.tactic;
        EXPECT_EQ(g.ammunition, c.ammunition) << c.tactic;
    }
}

} // namespace
