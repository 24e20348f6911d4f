#include "screen/number_text.h"
#include "tests/flags_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

class NumberText : public VirtualWorld {
  protected:
    ~NumberText() override { rts_release_temps(0); }
};

std::string text_of(RtString* s) {
    return std::string(reinterpret_cast<char*>(s->data), s->len);
}
std::string single(float v) {
    return text_of(num_to_text(v));
}
std::string twice(double v) {
    return text_of(num_to_text_double(v));
}

// What a shown number says: its sign, significant digits and the decimal exponent of its first
// digit, read back from the text alone.
struct Shown {
    bool negative = false;
    bool exponent_form = false;
    std::string digits; // significant digits, no leading or trailing zeros
    int exponent = 0;   // power of ten of the first significant digit
    double value = 0;   // the text read back
};

Shown read_shown(const std::string& text, char letter) {
    Shown s;
    EXPECT_TRUE(text[0] == ' ' || text[0] == '-') << text;
    s.negative = text[0] == '-';
    std::string body = text.substr(1);
    const size_t e = body.find(letter);
    int written_exp = 0;
    if (e != std::string::npos) {
        s.exponent_form = true;
        written_exp = std::atoi(body.c_str() + e + 1);
        body = body.substr(0, e);
    }
    EXPECT_NE(body.substr(0, 2), "0.") << "leading zero in " << text;
    const size_t point = body.find('.');
    if (point != std::string::npos) {
        EXPECT_NE(body.back(), '0') << "trailing zero in " << text;
    }
    std::string all;
    int int_digits = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '.') continue;
        EXPECT_TRUE(body[i] >= '0' && body[i] <= '9') << text;
        all += body[i];
        if (point == std::string::npos || i < point) ++int_digits;
    }
    const size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return s; // zero
    const size_t last = all.find_last_not_of('0');
    s.digits = all.substr(first, last - first + 1);
    s.exponent = int_digits - 1 - static_cast<int>(first) + written_exp;
    std::string c_text = text;
    if (s.exponent_form) c_text[c_text.find(letter)] = 'E';
    s.value = std::strtod(c_text.c_str(), nullptr);
    return s;
}

} // namespace

TEST_F(NumberText, single_precision_examples) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {1.0f, " 1"},
        {-1.0f, "-1"},
        {0.5f, " .5"},
        {-0.5f, "-.5"},
        {-0.25f, "-.25"},
        {123.456f, " 123.456"},
        {420.0f, " 420"},
        {1234567.0f, " 1234567"},
        {12345678.0f, " 1.234568E+07"},
        {10000000.0f, " 1E+07"},
        {0.0001f, " .0001"},
        {0.0000001f, " .0000001"},
        {0.00000015f, " 1.5E-07"},
        {0.00000001f, " 1E-08"},
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {14.999999f, " 15"},
        {9.9999996f, " 10"},
        {FLT_MAX, " 3.402823E+38"},
        {FLT_MIN, " 1.175494E-38"},
        {-FLT_MAX, "-3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        // A single never reaches a three-digit exponent: 1e99 and 1e-99 are beyond its range.
        {static_cast<float>(1e99), " INF"},
        {static_cast<float>(-1e99), "-INF"},
        {static_cast<float>(1e-99), " 0"},
        {100.0f, " 100"},
        {1e6f, " 1000000"},
        {0.1f, " .1"},
        {1.1f, " 1.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(single(c.value), c.text) << c.value;
}

TEST_F(NumberText, double_precision_examples) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, " 0"},
        {-0.0, " 0"},
        {1.0 / 3.0, " .3333333333333333"},
        {0.1 + 0.2, " .3"},
        {0.1 + 0.7, " .8"},
        {1e16, " 1D+16"},
        // Two exponent digits up to 99 either way, three beyond.
        {1e99, " 1D+99"},
        {-1e99, "-1D+99"},
        {1e-99, " 1D-99"},
        {1.5e-99, " 1.5D-99"},
        {1e100, " 1D+100"},
        {1e-100, " 1D-100"},
        {1.0 - std::ldexp(1.0, -53), " 1"},
        {0.9999999999999999, " 1"},
        {9.999999999999999e20, " 1D+21"},
        {-2.5, "-2.5"},
        {123456789012345.0, " 123456789012345"},
        {1234567890123456.0, " 1234567890123456"},
        {12345678901234567.0, " 1.234567890123457D+16"},
        {DBL_MAX, " 1.797693134862316D+308"},
        {1e-16, " .0000000000000001"},
        {0.5e-16, " 5D-17"},
        // Fixed form formats the value itself: a whole number of 16 digits keeps its 16th.
        {1090250530471899.0, " 1090250530471899"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(twice(c.value), c.text) << c.value;
}

TEST_F(NumberText, infinities_and_nan_have_a_text) {
    EXPECT_EQ(single(std::numeric_limits<float>::infinity()), " INF");
    EXPECT_EQ(single(-std::numeric_limits<float>::infinity()), "-INF");
    EXPECT_EQ(twice(std::numeric_limits<double>::quiet_NaN()), " NAN");
}

TEST_F(NumberText, integers_show_a_sign_place_and_their_digits) {
    EXPECT_EQ(text_of(num_to_text_i64(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(text_of(num_to_text_i64(INT64_MAX)), " 9223372036854775807");
    EXPECT_EQ(text_of(num_to_text_i32(0)), " 0");
    EXPECT_EQ(text_of(num_to_text_i32(-7)), "-7");
    EXPECT_EQ(text_of(num_to_text_i16(-32768)), "-32768");
    EXPECT_EQ(text_of(num_to_text_i8(127)), " 127");
    EXPECT_EQ(text_of(num_to_text_u64(UINT64_MAX)), " 18446744073709551615");
    EXPECT_EQ(text_of(num_to_text_u32(4294967295u)), " 4294967295");
    EXPECT_EQ(text_of(num_to_text_u16(65535)), " 65535");
    EXPECT_EQ(text_of(num_to_text_u8(0)), " 0");
}

TEST_F(NumberText, results_are_temporaries_of_the_statement) {
    const uint32_t level = rts_temp_level();
    RtString* s = num_to_text(1.5f);
    EXPECT_EQ(s->is_temp, 1);
    EXPECT_GT(rts_temp_level(), level);
    rts_release_temps(level);
    EXPECT_EQ(rts_temp_level(), level);
}

// ---- properties over many values ----

namespace {

// Floats of every class: random bit patterns (normal and subnormal), powers of ten, and values
// just below a rounding boundary at the 7th digit.
std::vector<float> sample_floats() {
    std::mt19937 gen(1837);
    std::vector<float> out;
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        uint32_t b = bits(gen);
        if ((b & 0x7F800000u) == 0x7F800000u) continue; // infinity or NaN
        if (i % 4 == 0) b &= 0x807FFFFFu;               // subnormal
        float f;
        std::memcpy(&f, &b, 4);
        out.push_back(f);
    }
    for (int e = -45; e <= 38; ++e) {
        const float p = std::strtof(("1e" + std::to_string(e)).c_str(), nullptr);
        out.insert(out.end(), {p, -p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)});
    }
    std::uniform_int_distribution<int> mantissa(1000000, 9999999), exponent(-44, 30);
    for (int i = 0; i < 5000; ++i) {
        // d.dddddd5 x 10^e rounds up at the 7th digit; the nearest float lies either side.
        const std::string t = std::to_string(mantissa(gen)) + "5e" + std::to_string(exponent(gen));
        out.push_back(std::strtof(t.c_str(), nullptr));
        out.push_back(std::strtof(("9999999" + t.substr(7)).c_str(), nullptr));
    }
    return out;
}

std::vector<double> sample_doubles() {
    std::mt19937_64 gen(1837);
    std::vector<double> out;
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        uint64_t b = bits(gen);
        if ((b & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) continue;
        if (i % 4 == 0) b &= 0x800FFFFFFFFFFFFFull;
        if (i % 4 == 1)
            b = (b & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(1023 + (i % 120) - 60) << 52);
        double d;
        std::memcpy(&d, &b, 8);
        out.push_back(d);
    }
    for (int e = -320; e <= 308; ++e) {
        const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        out.insert(out.end(), {p, -p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)});
    }
    std::uniform_int_distribution<int> exponent(-300, 290);
    std::uniform_int_distribution<uint64_t> mantissa(100000000000000ull, 999999999999999ull);
    for (int i = 0; i < 5000; ++i) {
        const std::string e = "e" + std::to_string(exponent(gen));
        const std::string m = std::to_string(mantissa(gen));
        out.push_back(std::strtod((m + "95" + e).c_str(), nullptr)); // 16th digit 9
        out.push_back(std::strtod((m + "5" + e).c_str(), nullptr));
        out.push_back(std::strtod(("999999999999999" + std::string("95") + e).c_str(), nullptr));
    }
    return out;
}

// What every shown number must be, whatever its form: the sign of the value, no more digits
// than the precision holds, no trailing zero after a point, an exponent form with one non-zero
// digit before its point, and a text that reads back to the value within half a unit of the
// last digit the precision vouches for.
void expect_sound_text(const std::string& text, double v, char letter, int max_digits,
                       int sure_digits) {
    const Shown s = read_shown(text, letter);
    if (v == 0) {
        ASSERT_EQ(text, " 0");
        return;
    }
    ASSERT_EQ(s.negative, v < 0) << text;
    ASSERT_FALSE(s.digits.empty()) << text << " for " << v;
    ASSERT_LE(static_cast<int>(s.digits.size()), max_digits) << text;
    if (s.exponent_form) {
        const std::string mantissa = text.substr(1, text.find(letter) - 1);
        ASSERT_TRUE(mantissa[0] >= '1' && mantissa[0] <= '9') << text;
        ASSERT_TRUE(mantissa.size() == 1 || mantissa[1] == '.') << text;
        ASSERT_NE(mantissa.back(), '0') << text;
        ASSERT_NE(mantissa.back(), '.') << text;
    }
    // A text with every digit the precision has must have all of them right.
    const int vouched = static_cast<int>(s.digits.size()) == max_digits ? max_digits : sure_digits;
    // Read back in extended precision: the gap to a double must not drown in its own rounding.
    std::string c_text = text;
    if (s.exponent_form) c_text[c_text.find(letter)] = 'E';
    const long double back = std::strtold(c_text.c_str(), nullptr);
    const long double half_unit = 0.5L * std::pow(10.0L, s.exponent - (vouched - 1));
    const long double slack = 4 * LDBL_EPSILON * std::fabs(static_cast<long double>(v));
    ASSERT_LE(std::fabs(back - static_cast<long double>(v)), half_unit + slack)
        << text << " for " << std::setprecision(17) << v;
}

} // namespace

TEST_F(NumberText, every_single_shows_a_sound_text_of_at_most_7_digits) {
    for (float v : sample_floats()) {
        const uint32_t level = rts_temp_level();
        const std::string text = single(v);
        rts_release_temps(level);
        expect_sound_text(text, v, 'E', 7, 7);
    }
}

// A double shows 16 digits, or 15 when the 16th would be uncertain; either way 15 are right.
TEST_F(NumberText, every_double_shows_a_sound_text_of_at_most_16_digits) {
    for (double v : sample_doubles()) {
        const uint32_t level = rts_temp_level();
        const std::string text = twice(v);
        rts_release_temps(level);
        expect_sound_text(text, v, 'D', 16, 15);
    }
}
