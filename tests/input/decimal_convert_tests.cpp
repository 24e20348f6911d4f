// SPDX-License-Identifier: GPL-3.0-or-later
// The decimal conversion: rounding at each format's edges, the text forms strtod
// takes, and, where the C library converts exactly (glibc), agreement with it bit for bit.
#include "input/decimal_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#ifdef __GLIBC__
#include <locale.h>
#endif

namespace {

template <class T> bool same_bits(T a, T b) {
    // The x87 extended format's six padding bytes are left out.
    const size_t n = std::numeric_limits<T>::digits == 64 ? 10 : sizeof(T);
    return std::memcmp(&a, &b, n) == 0;
}

TEST(DecimalConvert, rounds_to_nearest_with_ties_to_even_at_each_formats_edges) {
    struct Case {
        const char* text;
        float single;
        double twice;
    };
    const Case cases[] = {
        {"0.1", 0.1f, 0.1},
        {"16777217", 16777216.0f, 16777217.0},             // a tie: to the even 2^24
        {"16777219", 16777220.0f, 16777219.0},             // a tie: to the even neighbour above
        {"16777217.000001", 16777218.0f, 16777217.000001}, // just past the tie
        {"9007199254740993", 9007199254740992.0f, 9007199254740992.0},
        {"3.4028235E38", 3.4028235e38f, 3.4028235e38},
        {"3.40282357E38", std::numeric_limits<float>::infinity(), 3.40282357e38},
        {"1.401298E-45", 0x1p-149f, 1.401298e-45}, // the smallest subnormal
        {"7.1E-46", 0x1p-149f, 7.1e-46},           // above half of it: up
        {"7E-46", 0.0f, 7e-46},                    // below half: zero
        {"4.9406564584124654E-324", 0.0f, 0x1p-1074},
        {"2.4703282292062327E-324", 0.0f, 0.0}, // just below half the smallest double
        {"1.7976931348623159E308", std::numeric_limits<float>::infinity(),
         std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(same_bits(decimal_to_single(c.text), c.single)) << decimal_to_single(c.text);
        EXPECT_TRUE(same_bits(decimal_to_double(c.text), c.twice)) << decimal_to_double(c.text);
    }
    if (std::numeric_limits<long double>::digits == 64) {
        // Just below and just above 1 + 2^-64, half a last place past 1.
        EXPECT_EQ(decimal_to_extended("1.0000000000000000000542101086242752217"), 1.0L);
        EXPECT_EQ(decimal_to_extended("1.0000000000000000000542101086242752218"), 1.0L + 0x1p-63L);
        EXPECT_EQ(decimal_to_extended("0.1"), 1.0L / 10);
    }
}

TEST(DecimalConvert, reads_the_text_as_strtod_does) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"", 0.0},
        {"-", 0.0},
        {".", 0.0},
        {"-0", -0.0},
        {"  +3.25E2x", 325},
        {"5.", 5},
        {".5", 0.5},
        {"1e", 1},
        {"1E+", 1},
        {"1E-", 1},
        {"2e1.5", 20},
        {"1..5", 1},
        {"00012.500", 12.5},
        {"-1.5E-3", -0.0015},
        {"1e99999999999999999", INFINITY},
        {"1e-99999999999999999", 0.0},
        {"0e99999999999", 0.0},
        {"000000000000000000000000000000000000000001E-40", 1e-40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(same_bits(decimal_to_double(c.text), c.value)) << decimal_to_double(c.text);
    }
}

#ifdef __GLIBC__
// glibc's conversions round exactly: random texts of every length and magnitude, including
// those past each format's range, convert to the same bits. 20000 texts in four runs of their
// own, each a fair share of a sanitizer build's time limit on a busy machine.
class DecimalConvertAgainstLibrary : public ::testing::TestWithParam<int> {};

TEST_P(DecimalConvertAgainstLibrary, agrees_with_an_exact_c_library_bit_for_bit) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::mt19937_64 rng(1837 + GetParam());
    int differing = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string s;
        if (rng() % 2) s += '-';
        const int digits = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 40 : 20));
        const int point = static_cast<int>(rng() % (digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == point) s += '.';
            s += static_cast<char>('0' + rng() % 10);
        }
        if (rng() % 3) {
            const int ranges[] = {40, 330, 5000};
            const int range = ranges[rng() % 3];
            s += 'E' + std::to_string(static_cast<long>(rng() % (2 * range)) - range);
        }
        const char* t = s.c_str();
        const bool same = same_bits(decimal_to_single(t), strtof_l(t, nullptr, c)) &&
                          same_bits(decimal_to_double(t), strtod_l(t, nullptr, c)) &&
                          same_bits(decimal_to_extended(t), strtold_l(t, nullptr, c));
        if (!same && ++differing <= 5) ADD_FAILURE() << t;
    }
    freelocale(c);
    EXPECT_EQ(differing, 0);
}
INSTANTIATE_TEST_SUITE_P(FourRuns, DecimalConvertAgainstLibrary, ::testing::Range(0, 4));
#endif

} // namespace
