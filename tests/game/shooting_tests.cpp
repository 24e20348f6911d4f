/*
 * Drives shooting_test and go_hunting through the typist and the virtual clock. Each test first
 * sets the generator so that the word asked for, and the draw that decides a hit, are known. It
 * then types the answers and checks the delay, which is the seconds taken less the rank and 1,
 * along with the food, ammunition and mileage that follow.
 */
#include "game_fixture.h"

#include <string>
#include <vector>

namespace {

class Shooting : public GameTest {
  protected:
    Shooting() {
        g.shooting_rank = 1;
        g.food = 50;
        g.ammunition = 100;
        g.mileage = 500;
    }
    // The word of the next test is POW (word_index 1), and the draw after it is `then`.
    void word_pow_then(float at_least, float below) {
        // The second draw's range is half-open: at_least may be drawn, below may not.
        next_draws(2, [=](const std::vector<float>& d) {
            return d[0] < 0.25f && d[1] >= at_least && d[1] < below;
        });
    }
};

TEST_F(Shooting, either_case_of_the_word_is_right_and_nothing_else_is) {
    word_pow_then(0, 1);
    g.shooting_rank = 2.5f;
    // Only an exact POW or pow is accepted. A different case mix, a leading space and a trailing
    // mark are each refused and asked again.
    type("Pow");
    type(" POW");
    type("POW!");
    type("pow");
    ASSERT_TRUE(run([&] { shooting_test(g); }));
    const std::vector<std::string> expected = {
        "Type POW? Pow",
        "Nope. Try again. Type POW?  POW",
        "Nope. Try again. Type POW? POW!",
        "Nope. Try again. Type POW? pow",
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(g.word_index, 1);
    // Finished within the same second: -rank - 1, fractions kept.
    EXPECT_EQ(g.shot_delay, -3.5f);
}

TEST_F(Shooting, the_delay_is_the_seconds_within_the_hour_less_the_rank_and_1) {
    struct Case {
        int minute, second; // at the start, in hour 12
        int typing_seconds;
        float rank;
        float start, delay;
    };
    const Case cases[] = {
        {0, 0, 3, 1, 0, 1},
        {0, 0, 3, 5, 0, -3},
        {10, 0, 0, 2.5f, 600, -3.5f},
        {30, 59, 2, 1, 1859, 0},
        // Across the full hour the clock is not corrected: 0:03 - 59:58 is -3595.
        {59, 58, 5, 1, 3598, -3597},
    };
    for (const Case& c : cases) {
        clock(12, c.minute, c.second);
        g.shooting_rank = c.rank;
        tick(c.typing_seconds);
        type_word();
        ASSERT_TRUE(run([&] { shooting_test(g); }));
        EXPECT_EQ(g.shot_start, c.start) << c.minute << ":" << c.second;
        EXPECT_EQ(g.shot_delay, c.delay) << c.minute << ":" << c.second;
    }
}

TEST_F(Shooting, retries_count_against_the_player) {
    word_pow_then(0, 1);
    clock(9, 5, 0);
    tick(2);
    type("BANG");
    tick(3);
    type("POW");
    ASSERT_TRUE(run([&] { shooting_test(g); }));
    // Both waits count, 2 + 3 = 5 seconds, so the delay is 5 - 1 - 1 = 3.
    EXPECT_EQ(g.shot_end - g.shot_start, 5);
    EXPECT_EQ(g.shot_delay, 3);
}

TEST_F(Shooting, a_hunt_with_40_bullets_goes_and_costs_45_miles) {
    g.ammunition = 40;
    type_word();
    ASSERT_TRUE(run([&] { go_hunting(g); }));
    // Mileage goes from 500 to 455, a cost of 45.
    EXPECT_EQ(g.mileage, 455);
    EXPECT_EQ(g.hunt_failed, 0);
}

TEST_F(Shooting, a_quick_shot_brings_a_big_one) {
    // With rank 1 and no seconds passed, the delay is 0 - 1 - 1 = -2.
    type_word(); // within the second: shot_delay -2
    ASSERT_TRUE(run([&] { go_hunting(g); }));
    EXPECT_EQ(row(2), "Right between the eyes.you got a big one!");
    EXPECT_EQ(row(3), "Full bellies tonight!");
    EXPECT_GE(g.food, 76);
    EXPECT_LT(g.food, 79);
    EXPECT_LE(g.ammunition, 90);
    EXPECT_GT(g.ammunition, 86);
}

TEST_F(Shooting, a_slow_shot_hits_only_when_the_draw_beats_13_times_the_delay) {
    // shot_delay 7: 91 percent of hunts miss.
    struct Case {
        float draw_from, draw_below;
        const char* line;
        float food, ammunition;
    };
    const Case cases[] = {
        {0.91f, 1, "Nice shot.right on target.good eatin' tonight!", 60, 69},
        {0, 0.91f, "You missed completely.and your dinner got away.", 50, 100},
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.food = 50;
        g.ammunition = 100;
        word_pow_then(c.draw_from, c.draw_below);
        // Nine seconds with rank 1 gives 9 - 1 - 1 = 7, and 13 * 7 = 91, so only a draw of 0.91 or
        // more hits.
        tick(9);
        type("POW");
        ASSERT_TRUE(run([&] { go_hunting(g); }));
        EXPECT_EQ(g.shot_delay, 7);
        EXPECT_EQ(row(2), c.line);
        EXPECT_EQ(g.food, c.food);
        EXPECT_EQ(g.ammunition, c.ammunition);
    }
}

TEST_F(Shooting, with_a_delay_of_12_every_hunt_misses) {
    next_draws(2, [](const std::vector<float>& d) { return d[0] < 0.25f && d[1] > 0.999f; });
    // Fourteen seconds gives a delay of 12, and 13 * 12 = 156 is beyond any draw, so even 0.999
    // misses.
    tick(14);
    type("POW");
    ASSERT_TRUE(run([&] { go_hunting(g); }));
    EXPECT_EQ(g.shot_delay, 12);
    EXPECT_EQ(row(2), "You missed completely.and your dinner got away.");
}

} // namespace
