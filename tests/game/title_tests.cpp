/*
 * Tests the title screen, the seed that its key wait builds, the outfit purchase, the
 * shooting-rank question and the introduction, each driven through the GameTest fixture. Keys and
 * typed answers are queued before run() calls the game function, and the test then reads the
 * captured screens, the rows, the cursor and the game state g. The seed is checked twice: once
 * through the fixture's counted empty reads, and once through a platform whose waits take their
 * whole time limit. A miscounted seed and a busy-waiting loop each fail one of these checks.
 */
#include "game_fixture.h"

#include "game/game_print.h"

#include <string>
#include <vector>

namespace {

using Title = GameTest;

// One snapshot of 23 rows is taken while the title waits. Rows 9, 12 and 22 are centred by leading
// spaces, 30, 27 and 20. The queued key means no read comes back empty, so the seed keeps its
// starting value.
TEST_F(Title, shows_its_lines_then_waits_for_a_key_that_seeds_the_numbers) {
    press("x");
    ASSERT_TRUE(run([&] { title_screen(g); }));
    ASSERT_EQ(seen.size(), 1u);
    const std::vector<std::string>& title = seen[0];
    ASSERT_EQ(title.size(), 23u);
    EXPECT_EQ(title[9], std::string(30, ' ') + "Road of the Risen 1837");
    EXPECT_EQ(title[12], std::string(27, ' ') + "A Yukon survival tale");
    EXPECT_EQ(title[22], std::string(20, ' ') + "Press any key when you're ready to go");
    // A key already waiting ends the wait at once.
    EXPECT_EQ(g.seed_counter, -32768);
    // The generator's state is compared to a fixed value, so a change in how the title seeds the
    // generator shows up here.
    EXPECT_EQ(rnd_generator().state, 0xC0E000u);
    // The screen is cleared for the introduction.
    EXPECT_TRUE(rows().empty());
    // No rows left and the cursor on row 1 show that the clear also moved the cursor to the top.
    EXPECT_EQ(cursor_row(), 1);
}

// Each empty read adds one to -32768, and a sum above 32767 drops by 65535. For example, 200000
// reads give -32768 + 200000 = 167232, and taking 65535 off three times leaves -29373.
TEST_F(Title, the_seed_counts_the_empty_reads_and_stays_in_its_range) {
    struct Case {
        int empty_reads;
        float seed;
    };
    // 65535 reads reach exactly 32767, the top of the range. One more read gives 32768, which
    // wraps to -32767.
    const Case cases[] = {
        {1, -32767},      {5, -32763}, {65535, 32767}, {65536, -32767}, // 32768 wraps by 65535
        {200000, -29373},
    };
    for (const Case& c : cases) {
        empty_reads(c.empty_reads);
        press("x");
        ASSERT_TRUE(run([&] { title_screen(g); }));
        EXPECT_EQ(g.seed_counter, c.seed) << c.empty_reads;
        // program_reset clears the state between cases, so each case counts its reads from the
        // starting seed of -32768.
        program_reset();
    }
}

// A world whose key waits last their whole time limit, as a real wait without a key does.
class LongWaitPlatform : public VirtualPlatform {
  public:
    // Every call counts as one wake-up. When no key is ready, the virtual clock jumps the whole
    // time asked for, so long waits can be checked against the one-read-per-millisecond count.
    void wait_ms(int ms, WakeSignal&, bool (*ready)()) override {
        ++waits;
        if (!ready()) now_ms += ms;
    }
    int waits = 0;
};

// A player's wait at the title must not keep a processor busy, and the seed must still count
// one empty read per millisecond waited, whatever the waits' length.
TEST_F(Title, the_key_wait_sleeps_long_and_counts_a_read_per_millisecond_of_it) {
    LongWaitPlatform world;
    // With record_sleeps set, each sleep is listed in world.sleeps, and those sleeps add to the
    // wake-ups counted below.
    world.record_sleeps = true;
    platform_install(&world);
    empty_reads(40);
    press("x");
    const bool ran = run([&] { title_screen(g); });
    // The fixture's own platform vp is put back before any ASSERT. A failed assertion leaves the
    // test at once, and world would then be destroyed while still installed.
    platform_install(&vp);
    ASSERT_TRUE(ran);
    const int64_t waited_ms = world.now_ms;
    ASSERT_GT(waited_ms, 1000) << "the title never waited";
    // One empty read is counted per millisecond waited, so a wait of 2000 ms would leave -32768 +
    // 2000 = -30768.
    EXPECT_EQ(g.seed_counter, static_cast<float>(-32768 + waited_ms));
    // Wake-ups are every wait_ms call plus every sleep longer than zero. At most 50 per second are
    // allowed, which is about 100 over 2000 ms.
    int wakeups = world.waits;
    for (int ms : world.sleeps)
        wakeups += ms > 0;
    EXPECT_LE(wakeups * 1000 / waited_ms, 50) << wakeups << " wake-ups in " << waited_ms << " ms";
}

// What the outfit questions answer, given the typed answers in order.
struct Outfit {
    std::vector<std::string> answers;
    std::vector<std::string> lines; // expected among the screen's rows
    // Ammunition counts bullets at 50 per dollar spent, so 2 dollars give 100. Cash is what is
    // left of a 350 budget.
    float oxen, food, ammunition, clothing, supplies, cash;
};

// Runs one buy_outfit for each Outfit in the list below.
class BuyOutfit : public GameTest, public ::testing::WithParamInterface<Outfit> {};

TEST_P(BuyOutfit, refuses_what_is_out_of_bounds_and_keeps_the_rest) {
    const Outfit& o = GetParam();
    for (const std::string& a : o.answers)
        type(a);
    // All answers are queued before the run. A refused answer uses one up, and the same question
    // takes the next answer.
    ASSERT_TRUE(run([&] { buy_outfit(g); }));
    for (const std::string& line : o.lines)
        EXPECT_TRUE(shows(line)) << line;
    EXPECT_EQ(g.oxen, o.oxen);
    EXPECT_EQ(g.food, o.food);
    EXPECT_EQ(g.ammunition, o.ammunition);
    EXPECT_EQ(g.clothing, o.clothing);
    EXPECT_EQ(g.supplies, o.supplies);
    EXPECT_EQ(g.cash, o.cash);
}

// Cash in each case is 350 less what was accepted. The first case leaves 350 - 100 - 14 - 2 - 25 -
// 5 = 204. Any oxen price above 150 is charged as 150, so 151 leaves 350 - 150 - 20 - 20 - 30 - 10
// = 120.
INSTANTIATE_TEST_SUITE_P(
    Outfits, BuyOutfit,
    ::testing::Values(
        // Every lower bound, just below and at it; fractions are dropped before the tests.
        Outfit{{"99.9", "100.9", "13", "14", "1", "2", "24", "25", "4.9", "5"},
               {"How much do you want to pay for a team of oxen? 99.9",
                "No one in town has a team that cheap.",
                "That won't even get you to the Yukon - better spend a bit more.",
                "Better take a bit just for protection. No telling what lurks in the darkness",
                "Your family is going to be mighty cold in the mountains.",
                "Better spend a bit more.", "That's not at all wise.", "You now have $ 204 left."},
               100,
               14,
               100,
               25,
               5,
               204},
        // Enter alone answers 0, which the oxen question refuses.
        Outfit{{"", "150", "50", "50", "50", "50"},
               {"How much do you want to pay for a team of oxen?",
                "No one in town has a team that cheap.", "You now have $ 0 left."},
               150,
               50,
               2500,
               50,
               50,
               0},
        // The honest dealer takes 150 and gives the change.
        Outfit{{"151", "20", "20", "30", "10"},
               {"You choose an honest dealer who tells you that $ 151 is too much for",
                "a team of oxen. He charges you $150 and gives you $ 1 change.",
                "You now have $ 120 left."},
               150,
               20,
               1000,
               30,
               10,
               120},
        Outfit{{"200", "20", "20", "30", "10"},
               {"You choose an honest dealer who tells you that $ 200 is too much for",
                "a team of oxen. He charges you $150 and gives you $ 50 change."},
               150,
               20,
               1000,
               30,
               10,
               120},
        // A sum over the budget must be lowered at the question that broke it.
        Outfit{{"150", "151", "100", "71", "70", "26", "25", "6", "5"},
               {"You won't have any for ammo and clothes.",
                "That won't leave any money for clothes.", "That leaves nothing for medicine.",
                "You don't have that much money.", "You now have $ 0 left."},
               150,
               100,
               3500,
               25,
               5,
               0}));

// Ranks from 1 up to but not including 6 are taken, fractions and all, so 5.5 is kept as it is.
// 0.5, 6 and 7 each bring the reminder and the question again.
TEST_F(Title, the_rank_takes_1_to_below_6_fractions_included) {
    type("0.5");
    type("6");
    type("7");
    type("5.5");
    ASSERT_TRUE(run([&] { ask_shooting_rank(g); }));
    EXPECT_EQ(g.shooting_rank, 5.5f);
    const std::vector<std::string> expected = {
        "",
        "Please rank your shooting (typing) ability as follows :",
        " (1) Soldier (2) Sheriff (3) Deputy",
        " (4) Farmer (5) Choir Boy",
        "How do you rank yourself? 0.5",
        "Please enter 1, 2, 3, 4, or 5.",
        "How do you rank yourself? 6",
        "Please enter 1, 2, 3, 4, or 5.",
        "How do you rank yourself? 7",
        "Please enter 1, 2, 3, 4, or 5.",
        "How do you rank yourself? 5.5",
    };
    EXPECT_EQ(rows(), expected);

    // A second call writes below the same screen. 1, the lowest rank, is accepted at once.
    type("1");
    ASSERT_TRUE(run([&] { ask_shooting_rank(g); }));
    EXPECT_EQ(g.shooting_rank, 1);
}

// Each full line must take exactly one row of the 80-column screen, with no extra wrap row after
// it.
TEST_F(Title, the_introduction_keeps_its_full_lines_to_one_row_each) {
    ASSERT_TRUE(run([&] { show_introduction(g); }));
    const std::vector<std::string> r = rows();
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[0], std::string(22, ' ') + "Road of the Risen... 1837");
    EXPECT_EQ(r[1], "");
    EXPECT_EQ(r[2],
              "No one knew just how this plague had come to existence. No one knew for sure.");
    // 80 characters end exactly at the right edge and take one row.
    EXPECT_EQ(r[5],
              "safe anymore and now you must escape to where the dead don't roam. You have $420");
    EXPECT_EQ(r[13], "For those who were once your friends are no longer who they seem to be...");
    EXPECT_EQ(r[14], "");
    EXPECT_EQ(r[15],
              "Now remember you only have $420 and a belt of ammo costs a dollar $1 = 50 shots.");
    EXPECT_EQ(r[16], "So make sure you think before you spend...");
    // The cursor ends two rows below row 17, the last row of text.
    EXPECT_EQ(cursor_row(), 19);
}

} // namespace
