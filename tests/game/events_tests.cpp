/*
 * Tests the trek's random events. choose_event turns g.event_draw into an event number in
 * loop_index, and run_event plays the event stored there, printing its lines and changing the
 * stores on g. Tests pick an event with event(n) and steer the random draws with next_draws, whose
 * test must accept the coming draws. For the shooting events, the time passed with tick before the
 * word is typed becomes g.shot_delay. Screens are read through rows and shows, and run_to_ending
 * returns the Ending an event leads to. Fields carry over between steps of one test, so later
 * expectations build on earlier ones.
 */
#include "game_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class Events : public GameTest {
  protected:
    // These stores are the starting points for the worked amounts below: 500 miles, 50 food, 500
    // bullets, 50 clothing, 30 supplies, 90 cash and 150 oxen.
    Events() {
        g.shooting_rank = 1;
        g.mileage = 500;
        g.food = 50;
        g.ammunition = 500;
        g.clothing = 50;
        g.supplies = 30;
        g.cash = 90;
        g.oxen = 150;
        g.eating_level = 2;
    }
    void event(int n) { g.loop_index = static_cast<float>(n); }
    // The shooting test of the event takes this many seconds (rank 1: delay seconds - 2).
    void shot_with_delay(int delay) {
        // Two seconds are added to the delay because rank 1 takes delay seconds minus 2; type_word
        // then answers with the asked word.
        tick(delay + 2);
        type_word();
    }
};

TEST_F(Events, the_draw_picks_the_first_threshold_it_does_not_exceed) {
    struct Case {
        float draw;
        int event;
    };
    // A draw equal to a threshold stays with the lower event, and nextafter gives the smallest
    // float above it. So 6 is event 1 but the next float up is event 2, 95 is event 15, and
    // anything above 95, up to 99.99999, is event 16.
    const Case cases[] = {
        {0, 1},          {6, 1},   {std::nextafter(6.0f, 7.0f), 2},
        {11, 2},         {12, 3},  {69, 14},
        {69.5f, 15},     {95, 15}, {std::nextafter(95.0f, 96.0f), 16},
        {99.99999f, 16},
    };
    for (const Case& c : cases) {
        g.event_draw = c.draw;
        ASSERT_TRUE(run([&] { choose_event(g); }));
        EXPECT_EQ(g.loop_index, c.event) << c.draw;
    }
}

TEST_F(Events, the_simple_events_print_their_lines_and_cost_their_share) {
    struct Case {
        int event;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, {"Your wagon breaks down. It costs you time and supplies to fix it."}},
        {2, {"A lone Zombie attacks you. That slows you down for the rest of the trip."}},
        {3,
         {"A Zombie attacks your daughter and bites her arm. You must stop and",
          "give her medical attention with some of your medical supplies."}},
        {4, {"An ox wanders off and you have to spend time looking for it."}},
        {5, {"Your son gets lost and you spend half a day searching for him."}},
        {6,
         {"Nothing but contaminated and stagnant water near the trail.",
          "You lose time looking for a clean spring or creek."}},
        {9, {"You have a fire in your wagon. Food and supplies are damaged."}},
        {10, {"You lose your way in heavy fog. Time lost regaining the trail."}},
        {12, {"Your wagon gets swamped fording a river; you lose food and clothes."}},
        {14, {"You're caught in a fierce hailstorm; ammo and supplies are damaged."}},
        {16, {"Helpful Indians show you where to find more food."}},
    };
    for (const Case& c : cases) {
        txt_screen_init();
        event(c.event);
        ASSERT_TRUE(run([&] { run_event(g); }));
        EXPECT_EQ(rows(), c.lines) << c.event;
    }
}

TEST_F(Events, the_simple_events_change_the_fields_by_their_amounts) {
    event(2);
    ASSERT_TRUE(run([&] { run_event(g); }));
    // The events act on one record in turn. Event 2 takes 500 miles to 475 and 150 oxen to 140.
    // Event 9 takes 475 to 460, 50 food to 30 and 500 bullets to 100, and leaves supplies above 18
    // by a random amount. Event 12 leaves a random mileage between 420 and 440, 15 food and 40
    // clothing. Event 16 brings food from 15 to 22.
    EXPECT_EQ(g.mileage, 475);
    EXPECT_EQ(g.oxen, 140);
    event(9);
    ASSERT_TRUE(run([&] { run_event(g); }));
    EXPECT_EQ(g.mileage, 460);
    EXPECT_EQ(g.food, 30);
    EXPECT_EQ(g.ammunition, 100);
    EXPECT_GT(g.supplies, 18);
    event(12);
    ASSERT_TRUE(run([&] { run_event(g); }));
    EXPECT_LE(g.mileage, 440);
    EXPECT_GT(g.mileage, 420);
    EXPECT_EQ(g.food, 15);
    EXPECT_EQ(g.clothing, 40);
    event(16);
    ASSERT_TRUE(run([&] { run_event(g); }));
    EXPECT_EQ(g.food, 22);
}

TEST_F(Events, heavy_rains_up_to_950_miles_and_cold_beyond) {
    g.mileage = 950;
    event(7);
    ASSERT_TRUE(run([&] { run_event(g); }));
    const std::vector<std::string> rains = {
        "Heavy rains. Traveling is slow in the mud and you break your spare",
        "ox yoke using it to pry your wagon out of the mud. Worse yet, some",
        "of your ammo is damaged by the water.",
    };
    EXPECT_EQ(rows(), rains);
    // At exactly 950 miles it still rains: supplies 30 to 23, bullets 500 to 100, food 50 to 45.
    EXPECT_EQ(g.supplies, 23);
    EXPECT_EQ(g.ammunition, 100);
    EXPECT_EQ(g.food, 45);

    // At 951 miles with 12 dollars of clothing the family lacks clothing when the draw makes
    // 11 + 2 * RND exceed 12.
    txt_screen_init();
    g.mileage = 951;
    g.clothing = 12;
    // A first draw below 0.5 keeps 11 + 2 * RND at most 12 (0.4 gives 11.8), so 12 of clothing is
    // enough and cold_flag stays 0.
    next_draws(1, [](const std::vector<float>& d) { return d[0] < 0.5f; });
    ASSERT_TRUE(run([&] { run_event(g); }));
    EXPECT_EQ(rows(), std::vector<std::string>{
                          "Cold weather.Brrrrrrr!.You have enough clothing to keep warm."});
    EXPECT_EQ(g.cold_flag, 0);
}

TEST_F(Events, a_cold_spell_without_clothing_makes_the_family_ill_from_then_on) {
    g.mileage = 951;
    g.clothing = 12;
    g.eating_level = 3; // mild illness when 80 > 100 * RND
    // A first draw above 0.5 makes 11 + 2 * RND exceed 12 (0.6 gives 12.2), and a second draw
    // below 0.8 gives the mild illness, which takes supplies from 30 to 29.
    next_draws(2, [](const std::vector<float>& d) { return d[0] > 0.5f && d[1] < 0.8f; });
    event(7);
    ASSERT_TRUE(run([&] { run_event(g); }));
    const std::vector<std::string> expected = {
        "Cold weather.Brrrrrrr!.You don't have enough clothing to keep warm.",
        "Mild illness. Your own medicine will cure it.",
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(g.cold_flag, 1);
    EXPECT_EQ(g.supplies, 29);

    // The next cold spell, with clothing enough, still makes them ill.
    txt_screen_init();
    g.mileage = 951;
    g.clothing = 50;
    // Only the illness draw is constrained; 50 of clothing exceeds any 11 + 2 * RND, yet
    // cold_flag, still 1, brings the illness.
    next_draws(2, [](const std::vector<float>& d) { return d[1] < 0.8f; });
    ASSERT_TRUE(run([&] { run_event(g); }));
    const std::vector<std::string> again = {
        "Cold weather.Brrrrrrr!.You have enough clothing to keep warm.",
        "Mild illness. Your own medicine will cure it.",
    };
    EXPECT_EQ(rows(), again);
}

TEST_F(Events, zombies_attacking_spend_20_bullets_a_second_and_may_take_a_third_of_the_cash) {
    struct Case {
        float cash, ammunition;
        int delay;
        float cash_after, ammunition_after;
        bool bitten;
    };
    // Bullets fall by 20 a second of delay: 50 - 3 * 20 = -10, 30 - 20 = 10 and 100 - 60 = 40.
    // When they reach 0 or less, cash is divided by 3 before the bite.
    const Case cases[] = {
        {100, 50, 3, 100.0f / 3, -10, true}, // out of bullets: cash / 3, then the bite
        {90, 30, 1, 90, 10, false},          // quick draw
        {90, 100, 3, 90, 40, true},          // bullets left but slow: the bite alone
        {90, 0, -5, 90, 100, false},         // -5 adds 100 bullets
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.cash = c.cash;
        g.ammunition = c.ammunition;
        g.oxen = 150;
        g.supplies = 30;
        g.injury_flag = 0;
        // The -5 case uses rank 4 and a word typed at once, and its expected shot_delay is -5.
        g.shooting_rank = c.delay == -5 ? 4 : 1;
        if (c.delay == -5)
            type_word();
        else
            shot_with_delay(c.delay);
        event(8);
        ASSERT_TRUE(run([&] { run_event(g); }));
        EXPECT_EQ(g.shot_delay, c.delay);
        EXPECT_EQ(g.cash, c.cash_after) << c.cash;
        EXPECT_EQ(g.ammunition, c.ammunition_after) << c.cash;
        EXPECT_EQ(g.injury_flag, c.bitten ? 1 : 0) << c.cash;
        EXPECT_EQ(g.oxen, c.bitten ? 140 : 150);
        EXPECT_EQ(shows("You get bit on the leg - and they feast upon one of your oxen."),
                  c.bitten);
        EXPECT_EQ(shows("You try to drive them off but you run out of bullets."),
                  c.ammunition_after <= 0);
        // In these cases the quick-draw message shows exactly when there is no bite.
        EXPECT_EQ(shows("That was the quickest draw outside of Dodge City."), !c.bitten);
    }
}

TEST_F(Events, a_third_of_the_cash_may_leave_a_fraction) {
    g.cash = 100;
    g.ammunition = 0;
    shot_with_delay(3);
    event(8);
    ASSERT_TRUE(run([&] { run_event(g); }));
    // 100 / 3 in float is 33.333332, so the fraction stays in the cash.
    EXPECT_EQ(g.cash, 33.333332f);
    EXPECT_TRUE(shows("They manage to destroy a portion of your cash."));
    EXPECT_TRUE(shows("Better have a doc look at your leg.and soon!"));
    // The event's pause leaves loop_index at 1001, not 8, which is why every later step sets its
    // event again.
    EXPECT_EQ(g.loop_index, 1001);
}

TEST_F(Events, the_snake_bite_kills_only_without_supplies_left) {
    g.supplies = 2;
    event(11);
    ASSERT_TRUE(run([&] { run_event(g); }));
    const std::vector<std::string> survived = {
        "You come upon a rattlesnake and before you are able to get your gun",
        "out, it bites you.",
        "Fortunately, you acted quickly, sucked out the poison, and",
        "treated the wound. It is painful, but you'll survive.",
    };
    EXPECT_EQ(rows(), survived);
    EXPECT_EQ(g.supplies, 0);
    EXPECT_EQ(g.ammunition, 490);

    txt_screen_init();
    g.supplies = 1;
    // With 2 supplies the bite leaves 0 and the family lives; with 1, the event leads to
    // Ending::family_goes_on.
    EXPECT_EQ(run_to_ending([&] { run_event(g); }), Ending::family_goes_on);
    EXPECT_EQ(rows().back(), "You have no medical supplies left, and you die of poison.");
}

TEST_F(Events, the_wolves_test_the_shot_whatever_the_bullets) {
    // 40 bullets and a delay of 3: 60 bullets, 6 of clothing and 12 of food.
    g.ammunition = 40;
    shot_with_delay(3);
    event(13);
    ASSERT_TRUE(run([&] { run_event(g); }));
    EXPECT_EQ(rows().back(), "Kind of slow on the draw. The wolves got at your food and clothes.");
    EXPECT_EQ(g.ammunition, -20);
    EXPECT_EQ(g.clothing, 44);
    EXPECT_EQ(g.food, 38);

    txt_screen_init();
    g.ammunition = 100;
    // With a delay of 2 the wolves leave the 100 bullets untouched and only the good-shot line
    // prints.
    shot_with_delay(2);
    event(13); // the pause of the last one left the loop index at 1001
    ASSERT_TRUE(run([&] { run_event(g); }));
    EXPECT_EQ(rows().back(), "Nice shooting, pardner.They didn't get much.");
    EXPECT_EQ(g.ammunition, 100);

    txt_screen_init();
    // With 39 bullets the word is still asked and echoed, and then the event ends in
    // Ending::wilderness with the injury flag set.
    g.ammunition = 39;
    type_word();
    event(13);
    EXPECT_EQ(run_to_ending([&] { run_event(g); }), Ending::wilderness);
    const std::vector<std::string> expected = {
        "You're sound asleep and you hear a noise.get up to investigate.",
        "It's wild animals! They attack you!",
        "Type " + asked_word() + "? " + asked_word(),
        "You're almost out of ammo; can't reach more.",
        "The wolves come at you biting and clawing.",
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(g.injury_flag, 1);
}

TEST_F(Events, illness_by_diet_draws_twice_and_may_bring_the_helpful_indians) {
    struct Case {
        float eating_level;
        float first, second; // the two draws, when the event reaches them
        bool ill;
    };
    const Case cases[] = {
        {3, 0.9f, 0.3f, false}, // well: ill only when the second draw is above 0.5
        {3, 0.1f, 0.7f, true},
        {2, 0.3f, 0.0f, true}, // moderately: ill when the first draw is above 0.25
        {2, 0.2f, 0.9f, false},
        {1.5f, 0.9f, 0.9f, false}, // a fraction matches no level
    };
    for (const Case& c : cases) {
        txt_screen_init();
        g.food = 50;
        g.eating_level = c.eating_level;
        const float first = c.first, second = c.second;
        // The draws are matched to the case values within 0.01, since a generated draw never
        // equals them exactly.
        next_draws(2, [=](const std::vector<float>& d) {
            return std::fabs(d[0] - first) < 0.01f && std::fabs(d[1] - second) < 0.01f;
        });
        event(15);
        ASSERT_TRUE(run([&] { run_event(g); }));
        EXPECT_EQ(shows("Helpful Indians show you where to find more food."), !c.ill)
            << c.eating_level << " " << c.first << " " << c.second;
        // Without illness the Indians bring food from 50 to 57, the same 7 that event 16 adds.
        EXPECT_EQ(g.food, c.ill ? 50 : 57);
    }
}

TEST_F(Events, eating_poorly_makes_illness_by_diet_certain) {
    g.eating_level = 1;
    // At eating level 1 illness follows even from a draw below 0.1, the draw least likely to give
    // it at the other levels.
    next_draws(1, [](const std::vector<float>& d) { return d[0] < 0.1f; });
    event(15);
    ASSERT_TRUE(run([&] { run_event(g); }));
    EXPECT_EQ(rows(), std::vector<std::string>{"Mild illness. Your own medicine will cure it."});
}

} // namespace
