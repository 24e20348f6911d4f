#include "game_fixture.h"

#include <string>
#include <vector>

namespace {

class Mountains : public GameTest {
  protected:
    Mountains() {
        g.mileage = 1500; // rugged country when 10 * RND is at most 3
        g.food = 50;
        g.ammunition = 500;
        g.clothing = 50;
        g.supplies = 30;
        g.eating_level = 2;
    }
};

TEST_F(Mountains, begin_past_975_miles) {
    g.mileage = 975;
    const uint32_t state = rnd_generator().state;
    ASSERT_TRUE(run([&] { cross_mountains(g); }));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(rnd_generator().state, state);
    EXPECT_EQ(g.south_pass_flag, 0);

    g.mileage = 975.5f;
    ASSERT_TRUE(run([&] { cross_mountains(g); }));
    EXPECT_FALSE(rows().empty());
    EXPECT_EQ(g.south_pass_flag, 1);
}

TEST_F(Mountains, the_first_mountain_turn_decides_the_south_pass_even_without_rugged_country) {
    // No rugged country, no snow at the South Pass, no blizzard at the second pass.
    next_draws(3, [](const std::vector<float>& d) {
        return d[0] > 0.31f && d[1] >= 0.8f && d[2] >= 0.7f;
    });
    ASSERT_TRUE(run([&] { cross_mountains(g); }));
    EXPECT_EQ(rows(),
              std::vector<std::string>{"You made it safely through the South Pass....no snow!"});
    EXPECT_EQ(g.south_pass_flag, 1);
    EXPECT_EQ(g.second_pass_flag, 1);
    EXPECT_EQ(g.mileage, 1500);
    // The second pass never asks for the mileage note.
    EXPECT_EQ(g.mileage_note_flag, 0);
}

TEST_F(Mountains, snow_at_the_south_pass_is_a_blizzard_and_the_second_pass_waits_a_turn) {
    // Draws: rugged country, the South Pass, the blizzard's miles and its clothing test; in the
    // next turn rugged country and the second pass.
    next_draws(6, [](const std::vector<float>& d) {
        return d[0] > 0.31f && d[1] < 0.8f && d[3] < 0.5f && d[4] > 0.4f && d[5] < 0.7f;
    });
    g.clothing = 19; // ill when 18 + 2 * RND exceeds 19
    ASSERT_TRUE(run([&] { cross_mountains(g); }));
    EXPECT_EQ(rows(), std::vector<std::string>{
                          "The blizzard in the Rockies pass. Going is slow; supplies are lost."});
    EXPECT_EQ(g.second_pass_flag, 0);
    EXPECT_EQ(g.food, 38);
    EXPECT_EQ(g.ammunition, 300);
    EXPECT_EQ(g.supplies, 25);
    EXPECT_LE(g.mileage, 1470);
    EXPECT_GT(g.mileage, 1430);

    // The next mountain turn: the second pass, with its own 70 percent blizzard.
    txt_screen_init();
    g.clothing = 50;
    ASSERT_TRUE(run([&] { cross_mountains(g); }));
    EXPECT_EQ(rows(), std::vector<std::string>{
                          "The blizzard in the Rockies pass. Going is slow; supplies are lost."});
    EXPECT_EQ(g.second_pass_flag, 1);
}

TEST_F(Mountains, a_blizzard_without_clothing_enough_makes_the_family_ill) {
    g.south_pass_flag = 1;
    g.second_pass_flag = 1;
    g.eating_level = 3;
    // No rugged country, the second-pass blizzard, its miles, 18 + 2 * RND above 19, a mild
    // illness.
    next_draws(5, [](const std::vector<float>& d) {
        return d[0] > 0.31f && d[1] < 0.7f && d[3] > 0.5f && d[4] < 0.8f;
    });
    g.clothing = 19;
    ASSERT_TRUE(run([&] { cross_mountains(g); }));
    const std::vector<std::string> expected = {
        "The blizzard in the Rockies pass. Going is slow; supplies are lost.",
        "Mild illness. Your own medicine will cure it.",
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(g.supplies, 24);
    // fall_ill was entered by a jump: its return ends cross_mountains with nothing pushed.
    EXPECT_EQ(gosub_stack().depth, 0u);
}

TEST_F(Mountains, rugged_country_loses_the_way_caves_in_or_goes_slowly) {
    struct Case {
        float second, third; // the draws after the rugged-country one
        const char* line;
        float ammunition, supplies;
        float miles_from, miles_to; // mileage lost
    };
    const Case cases[] = {
        {0.05f, 0, "You get lost and lose valuable time trying to find the trail.", 500, 30, 60,
         60},
        {0.5f, 0.05f, "Trail cave in damages your wagon. You lose time and supplies.", 300, 27, 20,
         50},
        {0.5f, 0.5f, "The going is really slow; oxen are very tired.", 500, 30, 45, 95},
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.mileage = 1500;
        g.ammunition = 500;
        g.supplies = 30;
        g.south_pass_flag = 1;
        g.second_pass_flag = 1;
        const float second = c.second, third = c.third;
        // Then no blizzard at the second pass: a draw of at least 0.7 somewhere after.
        next_draws(5, [=](const std::vector<float>& d) {
            if (d[0] > 0.3f || (d[1] <= 0.1f) != (second <= 0.1f)) return false;
            if (second <= 0.1f) return d[2] >= 0.7f;
            if ((d[2] <= 0.11f) != (third <= 0.11f)) return false;
            return d[4] >= 0.7f;
        });
        ASSERT_TRUE(run([&] { cross_mountains(g); }));
        EXPECT_EQ(rows(), (std::vector<std::string>{"You're in rugged mountain country.", c.line}));
        EXPECT_EQ(g.ammunition, c.ammunition) << c.line;
        EXPECT_EQ(g.supplies, c.supplies) << c.line;
        EXPECT_GE(1500 - g.mileage, c.miles_from) << c.line;
        EXPECT_LE(1500 - g.mileage, c.miles_to) << c.line;
    }
}

TEST_F(Mountains, illness_is_mild_general_or_serious_and_running_out_of_medicine_ends_the_game) {
    struct Case {
        float supplies;
        float first, second; // eating poorly: mild below 0.1, general below 0.6
        const char* line;
        float supplies_after;
        bool dies;
    };
    const Case cases[] = {
        {5, 0.05f, 0, "Mild illness. Your own medicine will cure it.", 4, false},
        {5, 0.5f, 0.5f, "The whole family is sick. Your medicine should probably work okay.", 5,
         false},
        {5, 0.5f, 0.7f, "soon. For now, your medicine will work.", 0, true},
        {6, 0.5f, 0.7f, "soon. For now, your medicine will work.", 1, false},
        {0, 0.5f, 0.5f, "The whole family is sick. Your medicine should probably work okay.", 0,
         true},
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.supplies = c.supplies;
        g.illness_flag = 0;
        g.eating_level = 1;
        const float first = c.first, second = c.second;
        next_draws(2, [=](const std::vector<float>& d) {
            return (d[0] < 0.1f) == (first < 0.1f) &&
                   (first < 0.1f || (d[1] < 0.6f) == (second < 0.6f));
        });
        if (c.dies) {
            EXPECT_EQ(run_to_ending([&] { fall_ill(g); }), Ending::want_of_medicine);
            EXPECT_EQ(rows().back(), " .if only you had enough.");
        } else {
            ASSERT_TRUE(run([&] { fall_ill(g); }));
            EXPECT_EQ(rows().back(), c.line);
        }
        EXPECT_TRUE(shows(c.line)) << c.line;
        EXPECT_EQ(g.supplies, c.supplies_after) << c.line;
        EXPECT_EQ(g.illness_flag, std::string(c.line).rfind("soon.", 0) == 0 ? 1 : 0) << c.line;
    }
}

TEST_F(Mountains, the_odds_of_a_general_illness_rise_with_the_eating_level) {
    // h = 100 - 40 / 4^(level - 1): 60, 90 and 97.5; the draw of 0.974 is general only when
    // eating well.
    struct Case {
        float eating_level;
        bool general;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        txt_screen_init();
        g.supplies = 30;
        g.eating_level = c.eating_level;
        next_draws(2, [](const std::vector<float>& d) {
            return d[0] > 0.9f && d[1] > 0.9739f && d[1] < 0.9749f;
        });
        ASSERT_TRUE(run([&] { fall_ill(g); }));
        EXPECT_EQ(shows("The whole family is sick. Your medicine should probably work okay."),
                  c.general)
            << c.eating_level;
    }
}

} // namespace
