/*
 * Pins the behaviour of the 24-bit random generator used by the game. Each value is the state just
 * reached divided by 2^24. The argument picks what happens: zero repeats the last value, a
 * negative number reseeds from its float bit pattern, and NaN or a positive number advances.
 * rnd_seed builds a state from a seed and a form, a pending error blocks both operations, and
 * rnd_restart resets. Every test begins from the fixture's fresh generator, whose state is
 * 0x50000.
 */
#include "input/random_prompt.h"
#include "values/random.h"

#include "errors/errors.h"
#include "tests/flags_fixture.h"

#include <cmath>
#include <limits>

namespace {

class RandomTest : public VirtualWorld {
  protected:
};

// Turns a state into the value the generator reports. For example, 0xB49EC3 (11837123) / 16777216
// is about 0.70555, the first value in the fixed sequence.
float of_state(uint32_t state) {
    return static_cast<float>(state) / 16777216.0f;
}

TEST_F(RandomTest, the_sequence_from_the_initial_state_is_fixed) {
    EXPECT_EQ(rnd_generator().state, 0x50000u);
    const uint32_t states[] = {0xB49EC3, 0x888E7A, 0x945B55};
    const float values[] = {0.7055475115776062f, 0.5334240198135376f, 0.5795186161994934f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rnd_next(1, 1), values[i]);
        EXPECT_EQ(rnd_generator().state, states[i]);
    }
}

// Each value is the state the generator has just reached, as a fraction of 2^24.
TEST_F(RandomTest, each_value_is_the_new_state_over_2_to_the_24) {
    for (uint32_t start : {0x50000u, 0u, 0xFFFFFFu, 0x800000u}) {
        rnd_generator().state = start;
        for (int i = 0; i < 1000; ++i) {
            const float x = rnd_next(1, 1);
            ASSERT_EQ(x, of_state(rnd_generator().state)) << "from " << start << ", step " << i;
        }
    }
}

// Two zero-argument calls leave the state at the first step's 0xB49EC3. The next given = 0 call
// then advances to the second value of the fixed sequence.
TEST_F(RandomTest, argument_zero_repeats_the_last_value_and_no_argument_is_one) {
    const float first = rnd_next(1, 1);
    EXPECT_EQ(rnd_next(0, 1), first);
    EXPECT_EQ(rnd_next(0, 1), first);
    EXPECT_EQ(rnd_generator().state, 0xB49EC3u);
    EXPECT_EQ(rnd_next(0, 0), 0.5334240198135376f) << "given = 0 ignores x";
    EXPECT_EQ(rnd_next(std::numeric_limits<float>::quiet_NaN(), 1), 0.5795186161994934f)
        << "NaN counts as non-zero";
}

TEST_F(RandomTest, a_negative_argument_reseeds_from_its_bit_pattern) {
    // The start state makes no difference, because the negative argument replaces the state before
    // the single advance.
    for (uint32_t start : {0x50000u, 0u, 0xFFFFFFu, 0x123456u}) {
        rnd_generator().state = start;
        EXPECT_EQ(rnd_next(-1, 1), 0.2240070104598999f);
        EXPECT_EQ(rnd_generator().state, 0x395886u);
    }
    // -1.0f is 0xBF800000: 0x800000 + 0xBF = 0x8000BF before the advance.
    rnd_generator().state = 0x8000BF;
    rnd_next(1, 1);
    EXPECT_EQ(rnd_generator().state, 0x395886u);
}

TEST_F(RandomTest, seeding_takes_the_folded_high_word_of_the_seed) {
    struct Case {
        double seed;
        int form;
        uint32_t start;
        uint32_t state;
    } cases[] = {
        {1, 1, 0x50000, 0x3FF000},      {0, 1, 0x50000, 0x000000},
        {0, 1, 0x1234AB, 0x0000AB}, // form 1 keeps the current low byte
        {-32768, 1, 0x50000, 0xC0E000}, {12345, 1, 0x50000, 0x5C4800},
        {1, 3, 0x1234AB, 0x3FF000}, // form 3 takes the low byte of the restart value
    };
    for (const Case& c : cases) {
        rnd_generator().state = c.start;
        rnd_seed(c.seed, c.form);
        EXPECT_EQ(rnd_generator().state, c.state) << c.seed << " form " << c.form;
    }
    // With form 3, the low byte 0xAB of restart_value is joined to seed 1's 0x3FF000, giving
    // 0x3FF0AB.
    rnd_generator().restart_value = 0x5000AB;
    rnd_seed(1, 3);
    EXPECT_EQ(rnd_generator().state, 0x3FF0ABu);
}

TEST_F(RandomTest, values_after_seeding_follow_from_the_new_state) {
    rnd_seed(1, 1);
    EXPECT_EQ(rnd_next(1, 1), 0.7648736834526062f);
    EXPECT_EQ(rnd_generator().state, 0xC3CEC3u);
    // The restart puts the state back to 0x50000 before seed 0 is applied, so the next value
    // follows from state 0xC39EC3.
    rnd_restart();
    rnd_seed(0, 1);
    EXPECT_EQ(rnd_next(1, 1), of_state(0xC39EC3));
}

TEST_F(RandomTest, a_pending_error_stops_both_operations) {
    // Pending error 5: rnd_next returns 0.0 and rnd_seed leaves the fresh state 0x50000 untouched.
    err_state().pending = 5;
    EXPECT_EQ(rnd_next(1, 1), 0.0f);
    rnd_seed(1, 1);
    EXPECT_EQ(rnd_generator().state, 0x50000u);
}

TEST_F(RandomTest, restart_returns_state_and_restart_value_to_their_start) {
    rnd_next(1, 1);
    rnd_generator().restart_value = 7;
    rnd_restart();
    EXPECT_EQ(rnd_generator().state, 0x50000u);
    EXPECT_EQ(rnd_generator().restart_value, 0x50000u);
}

TEST_F(RandomTest, every_value_lies_in_the_unit_interval_and_the_period_is_full) {
    // The generator is full-period over 24 bits: every state comes back after 2^24 steps.
    rnd_generator().state = 0;
    for (uint32_t i = 0; i < (1u << 24); ++i) {
        const float x = rnd_next(1, 1);
        ASSERT_TRUE(x >= 0.0f && x < 1.0f);
        if (i + 1 < (1u << 24)) {
            ASSERT_NE(rnd_generator().state, 0u) << "short period at step " << i;
        }
    }
    EXPECT_EQ(rnd_generator().state, 0u);
}

} // namespace
