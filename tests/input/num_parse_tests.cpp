/*
 * Tests num_parse, which reads the number at the start of a runtime string and ignores what
 * follows. Blanks and tabs between digits are skipped, one leading sign is taken, and E, e or d
 * starts an exponent. &H or &O starts a hexadecimal or octal literal, read as a 64-bit two's
 * complement value. Fractions and exponents are checked against strtold of a normalised text, and
 * overflowing literals against the pending error, which keeps the first error set.
 */
#include "input/num_parse.h"

#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "tests/flags_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

class NumParse : public VirtualWorld {
  protected:
    static long double parse(const std::string& text) {
        return num_parse(rts_from_bytes(text.data(), static_cast<int32_t>(text.size())));
    }
};

struct ParseCase {
    const char* text;
    long double value;
};

TEST_F(NumParse, reads_the_leading_number_and_ignores_the_rest) {
    // Parsing stops at the first character that cannot continue the number: "12-3" gives 12,
    // "1e4e5" gives 1 times 10^4, and "1e-" with no exponent digits gives 1; a second sign or a
    // leading E leaves no digits, so the result is 0.
    const ParseCase cases[] = {
        {"", 0},
        {"07", 7},
        {"1 2", 12},
        {"\t1\t2 3", 123},
        {"12abc", 12},
        {" -3", -3},
        {"+5", 5},
        {"--5", 0},
        {"-+5", 0},
        {"E5", 0},
        {".", 0},
        {"-.", 0},
        {"abc", 0},
        {"0", 0},
        {"000", 0},
        {"1e3", 1000},
        {"1E", 1},
        {"1e-", 1},
        {"2d2", 200},
        {"-.5e1", -5},
        {"1e0", 1},
        {"1.0", 1},
        {"100", 100},
        {"1e4e5", 10000},
        {"12-3", 12},
        {"9223372036854775807", 9223372036854775807.0L},
        {"-9223372036854775808", -9223372036854775808.0L},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.value);
    }
}

// Values with a fraction or an exponent go through the normalised text (12.5 -> 1.25E1), so
// they equal the C conversion of that text.
TEST_F(NumParse, fractions_and_exponents_equal_the_conversion_of_the_normalised_text) {
    const struct {
        const char* text;
        const char* normalised;
    } cases[] = {
        {"12.5", "1.25E1"},
        {"0.05", "5E-2"},
        {"1.2.3", "1.2E0"},
        {"00.000123e-2", "1.23E-6"},
        {"-0.1", "-1E-1"},
        {"3.4028235E38", "3.4028235E38"},
        {"12345678901234567890123", "1.2345678901234567890123E22"},
        {"1e-1000000000000000000000", "1E-100000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), std::strtold(c.normalised, nullptr));
    }
}

TEST_F(NumParse, hexadecimal_and_octal_literals) {
    // Leading zeros do not count toward the width: octal 1 followed by 21 sevens fills 1 + 63 = 64
    // bits and, like sixteen F digits, reads as -1; a sign before the & gives 0.
    const ParseCase cases[] = {
        {"&H", 0},
        {"&", 0},
        {"&1", 0},
        {"&H1", 1},
        {"&H1F", 31},
        {"&h1f", 31},
        {"&O17", 15},
        {"&o17", 15},
        {"&Q17", 0},
        {"&HG", 0},
        {"&H1FG7", 31},
        {" &H10", 16},
        {"-&H10", 0},
        {"&HFFFFFFFFFFFFFFFF", -1},
        {"&H0000000000000000001", 1},
        {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0L},
        {"&O1777777777777777777777", -1},
        {"&O00000000000000000000000017", 15},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.value);
        EXPECT_EQ(err_state().pending, 0);
    }
}

TEST_F(NumParse, overlong_literals_raise_overflow_and_give_zero) {
    // Each needs more than 64 bits; "&O2" followed by 21 zeros is 2 × 8^21 = 2^64, one more than
    // the all-ones octal literal above.
    for (const char* text :
         {"&H10000000000000000", "&O2000000000000000000000", "&O17777777777777777777777"}) {
        SCOPED_TRACE(text);
        // Cleared for each text because a pending error is kept, not replaced.
        err_state().pending = 0;
        EXPECT_EQ(parse(text), 0);
        EXPECT_EQ(err_state().pending, 6);
    }
}

TEST_F(NumParse, runs_while_an_error_is_pending_and_keeps_the_first_error) {
    err_state().pending = 5;
    EXPECT_EQ(parse("42"), 42);
    EXPECT_EQ(parse("&H10000000000000000"), 0);
    EXPECT_EQ(err_state().pending, 5);
}

TEST_F(NumParse, values_beyond_the_extended_range_give_what_the_conversion_gives) {
    EXPECT_TRUE(std::isinf(parse("1e4933")));
    EXPECT_EQ(parse("1e-4999"), 0);
    EXPECT_TRUE(std::isinf(parse("1e1000000000000000000000")));
}

TEST_F(NumParse, digits_beyond_the_store_still_count_for_the_magnitude) {
    // Three hundred digits give 1e299, so digits past those kept still shift the magnitude.
    std::string big = "1" + std::string(299, '0');
    EXPECT_EQ(parse(big), std::strtold("1e299", nullptr));
    std::string third = "0." + std::string(400, '3');
    EXPECT_NEAR(static_cast<double>(parse(third)), 1.0 / 3, 1e-18);
}

TEST_F(NumParse, does_not_release_its_argument) {
    RtString* text = rts_new(2, 0);
    text->data[0] = '4';
    text->data[1] = '2';
    EXPECT_EQ(num_parse(text), 42);
    EXPECT_EQ(text->len, 2);
    EXPECT_EQ(text->data[0], '4');
    rts_free(text);
}

} // namespace
