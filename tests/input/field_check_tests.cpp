/*
 * Tests inp_check_field, which judges whether a field's text, typed so far or complete, fits a
 * numeric target type and gives its value, and inp_prefix_value, which reads &H and &O radix
 * prefixes. The helper check hands a std::string's bytes and length to the checker. expect_cases
 * and expect_ints run tables of texts through it, comparing the verdict and then the value: the
 * real for floating types, or the bits masked to the type's size for integers. The tables cover
 * partial texts that may still be typed, texts that never can be, digit-count and magnitude limits
 * per precision, exponent letters and radix prefixes.
 */
#include "input/field_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The length is passed explicitly, so the checker gets no terminator; an empty string is a field
// of length 0.
FieldCheck check(const std::string& text, uint32_t type) {
    return inp_check_field(reinterpret_cast<const uint8_t*>(text.data()),
                           static_cast<int32_t>(text.size()), type);
}

// The value is a long double so that single, double and extended cases share one table; float
// literals such as 0.5f widen to it exactly.
struct RealCase {
    const char* text;
    bool valid;
    long double value; // when valid
};

// The value is compared only when both expected and actual say valid, so a wrong verdict is
// reported once, by the validity check, and not again as a value mismatch.
void expect_cases(uint32_t type, std::initializer_list<RealCase> cases) {
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.text);
        const FieldCheck r = check(c.text, type);
        EXPECT_EQ(r.valid, c.valid);
        if (c.valid && r.valid) {
            EXPECT_EQ(r.real, c.value);
        }
    }
}

// Each of these can still grow into a number, so it is accepted with the value read so far: "",
// "-" and "." give 0, and "1e-" gives 1.
TEST(FieldCheck, single_precision_partial_texts_that_may_be_typed) {
    expect_cases(inp_type_single, {
                                      {"", true, 0},
                                      {"-", true, 0},
                                      {".", true, 0},
                                      {"-.", true, 0},
                                      {"0", true, 0},
                                      {"-0", true, 0},
                                      {"0.", true, 0},
                                      {"0.5", true, 0.5f},
                                      {"1e", true, 1},
                                      {"1e-", true, 1},
                                      {"1E+", true, 1},
                                      {"1E0", true, 1},
                                      {"12", true, 12},
                                      {"-12.5", true, -12.5f},
                                      {".5e1", true, 5},
                                      {"1.5E-3", true, 1.5E-3f},
                                  });
}

// Refused outright for single, among them: a leading zero before another digit ("01", "00"), a
// point right before the exponent ("1.e5"), an exponent with a leading zero ("1E05"), a plus sign,
// spaces, a second point, a comma, and the letter D.
TEST(FieldCheck, single_precision_texts_that_cannot_be_typed) {
    for (const char* text : {"12x", "e5", "E",   "-e",   "1.e5",  ".e5",   "0.e5", "0.0e5", "01",
                             "-01", "00", "0e",  "1E05", "1E-05", "1E+-5", "1Ex",  "+5",    " 5",
                             "5 ",  "--", "1..", "1.2.", "1,",    "1D5",   "1d"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(check(text, inp_type_single).valid);
    }
}

// Eight significant digits pass and nine fail, as 12345.678 against 12345.6789; zeros after a
// point count, so "12345678.0" passes but "12345678.00" fails; the leading fraction zeros of
// .00000012345678 do not count.
TEST(FieldCheck, single_precision_digit_count_limits) {
    expect_cases(inp_type_single, {
                                      {"12345.678", true, 12345.678f},
                                      {"12345.6789", false, 0},
                                      {"123456789012", true, 123456789012.0f},
                                      {"12345678.0", true, 12345678.0f},
                                      {"12345678.00", false, 0},
                                      {"12345678.5", false, 0},
                                      {"1234567.8", true, 1234567.8f},
                                      {".00000012345678", true, .00000012345678f},
                                      {".000000123456789", false, 0},
                                  });
}

// 3.4028235E38 and 1.401298E-45 are the largest and smallest magnitudes accepted here; a text just
// beyond either, as 3.402824E38 or 1.401297E-45, is refused.
TEST(FieldCheck, single_precision_magnitude_limits) {
    expect_cases(inp_type_single, {
                                      {"3.4028235E38", true, 3.4028235E38f},
                                      {"3.402823E38", true, 3.402823E38f},
                                      {"3.402824E38", false, 0},
                                      {"4E38", false, 0},
                                      {"1E39", false, 0},
                                      {"-3.4028235E38", true, -3.4028235E38f},
                                      {"1.401298E-45", true, 1.401298E-45f},
                                      {"1.401297E-45", false, 0},
                                      {"1E-46", false, 0},
                                      {"1.5E-45", true, 1.5E-45f},
                                  });
}

// With 43 zeros after the point, "14" still gives 1.4E-44; a 44th zero is refused even with no
// digit after it, while 43 zeros alone are a valid partial text.
TEST(FieldCheck, single_precision_allows_at_most_43_leading_fraction_zeros) {
    const FieldCheck small = check("." + std::string(43, '0') + "14", inp_type_single);
    EXPECT_TRUE(small.valid);
    EXPECT_EQ(small.real, 1.4E-44f);
    EXPECT_FALSE(check("." + std::string(44, '0') + "14", inp_type_single).valid);
    EXPECT_FALSE(check("." + std::string(44, '0'), inp_type_single).valid);
    EXPECT_TRUE(check("." + std::string(43, '0'), inp_type_single).valid);
}

// The leading digits match the limit, so the digit comparison lets these pass; the
// conversion overflows and the field is refused so that no infinity reaches the program.
TEST(FieldCheck, floating_fields_whose_conversion_overflows_are_refused) {
    // 34028236E31 is 3.4028236E38, just past the float maximum 3.4028235E38, which 34028235E31
    // spells and which passes.
    EXPECT_FALSE(check("34028236E31", inp_type_single).valid);
    EXPECT_FALSE(check("340282357E30", inp_type_single).valid);
    EXPECT_TRUE(check("34028235E31", inp_type_single).valid);
    // 17976931348623159E292 is 1.7976931348623159E308, past the largest double; for extended,
    // 1E400 overflows and is refused while 1E-400 converts to a finite value and passes.
    EXPECT_FALSE(check("17976931348623159E292", inp_type_double).valid);
    EXPECT_FALSE(check("1E400", inp_type_extended).valid);
    EXPECT_TRUE(check("1E-400", inp_type_extended).valid);
}

// D works as the exponent letter in either case, but only for double and extended targets.
TEST(FieldCheck, exponent_letter_d_only_for_double_and_extended) {
    EXPECT_FALSE(check("1D5", inp_type_single).valid);
    const FieldCheck d = check("1D5", inp_type_double);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.real, 1e5);
    const FieldCheck x = check("2.5d-1", inp_type_extended);
    EXPECT_TRUE(x.valid);
    EXPECT_EQ(x.real, 0.25);
}

TEST(FieldCheck, double_precision_limits) {
    expect_cases(inp_type_double, {
                                      {"1.797693134862315E308", true, 1.797693134862315E308},
                                      {"1.7976931348623157E308", false, 0},
                                      {"1.7976932E308", false, 0},
                                      {"1E310", false, 0},
                                      {"1234567890123456", true, 1234567890123456.0},
                                      {"12345678.12345678", true, 12345678.12345678},
                                      {"12345678.123456789", false, 0},
                                      {"4.940656E-324", true, 4.940656E-324},
                                      {"4.940655E-324", false, 0},
                                      {"0.1", true, 0.1},
                                  });
}

// The syntax rules still hold for extended (no leading zero, no point before the exponent), while
// a 21-digit integer and 1E300 are accepted.
TEST(FieldCheck, extended_precision_has_the_syntax_but_no_magnitude_check) {
    expect_cases(inp_type_extended, {
                                        {"123456789012345678901", true, 123456789012345678901.0},
                                        {"0.1", true, 0.1},
                                        {"1E300", true, 1E300},
                                        {"01", false, 0},
                                        {"1.e5", false, 0},
                                    });
}

// A lone "&" or "&H" is a valid partial text worth 0; the prefix letter and hex digits may be
// either case; the largest 64-bit hex value passes (its float is 2^64 after rounding) and a
// 17-digit hex text is refused.
TEST(FieldCheck, radix_prefixes_in_floating_fields) {
    expect_cases(inp_type_single, {
                                      {"&", true, 0},
                                      {"&H", true, 0},
                                      {"&H1F", true, 31},
                                      {"&h1f", true, 31},
                                      {"&O17", true, 15},
                                      {"&HG", false, 0},
                                      {"&O8", false, 0},
                                      {"&X", false, 0},
                                      {"&HFFFFFFFFFFFFFFFF", true, 18446744073709551615.0f},
                                      {"&H10000000000000000", false, 0},
                                  });
}

// The value is stored signed and compared after masking, so -1 stands for every all-ones pattern.
struct IntCase {
    const char* text;
    bool valid;
    int64_t value;
};

void expect_ints(uint32_t type, std::initializer_list<IntCase> cases) {
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        const FieldCheck r = check(c.text, type);
        EXPECT_EQ(r.valid, c.valid);
        if (c.valid && r.valid) {
            // The size sits in the type's low bits; at 64 the shift would equal the width, so the
            // full mask is spelled out. For size 16 the mask is 0xFFFF, and -1 becomes 0xFFFF on
            // both sides.
            const int size = type & inp_type_size_mask;
            const uint64_t mask = size == 64 ? UINT64_MAX : (uint64_t{1} << size) - 1;
            EXPECT_EQ(r.bits & mask, static_cast<uint64_t>(c.value) & mask);
        }
    }
}

// Decimal texts must lie in -32768..32767, but hex and octal cover the whole 16-bit pattern, read
// as two's complement: &HFFFF is -1 and &H10000 is refused. A leading zero after the prefix, as in
// "&H0FFFF", is refused too.
TEST(FieldCheck, signed_16_bit_bounds_and_prefixes) {
    expect_ints(inp_type_int16, {
                                    {"", true, 0},
                                    {"-", true, 0},
                                    {"0", true, 0},
                                    {"-32768", true, -32768},
                                    {"32767", true, 32767},
                                    {"32768", false, 0},
                                    {"-32769", false, 0},
                                    {"01", false, 0},
                                    {"+1", false, 0},
                                    {"1.5", false, 0},
                                    {"&HFFFF", true, -1},
                                    {"&H10000", false, 0},
                                    {"&H0FFFF", false, 0},
                                    {"&O177777", true, -1},
                                    {"&O200000", false, 0},
                                    {"&", true, 0},
                                    {"&Z", false, 0},
                                });
}

// A lone "-" is refused for uint16 though int16 accepts it, because no unsigned value can start
// with a sign.
TEST(FieldCheck, unsigned_and_other_small_integer_sizes) {
    expect_ints(inp_type_uint8, {{"255", true, 255}, {"256", false, 0}, {"-1", false, 0}});
    expect_ints(inp_type_int8, {{"-128", true, -128}, {"127", true, 127}, {"128", false, 0}});
    expect_ints(inp_type_int8, {{"&HFF", true, -1}, {"&O377", true, -1}, {"&O0377", false, 0}});
    expect_ints(
        inp_type_int32,
        {{"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"&HFFFFFFFF", true, -1}});
    expect_ints(inp_type_uint32, {{"4294967295", true, 4294967295}, {"4294967296", false, 0}});
    expect_ints(inp_type_uint16, {{"65535", true, 65535}, {"-", false, 0}});
}

// "10000000000000000000" has as many digits as INT64_MAX yet exceeds it, and
// "99999999999999999999" exceeds UINT64_MAX, so both are refused.
TEST(FieldCheck, sixty_four_bit_integers_compare_the_digit_string) {
    expect_ints(inp_type_int64, {
                                    {"9223372036854775807", true, INT64_MAX},
                                    {"9223372036854775808", false, 0},
                                    {"-9223372036854775808", true, INT64_MIN},
                                    {"-9223372036854775809", false, 0},
                                    {"10000000000000000000", false, 0},
                                    {"-", true, 0},
                                    {"01", false, 0},
                                });
    expect_ints(inp_type_uint64, {
                                     {"18446744073709551615", true, -1},
                                     {"18446744073709551616", false, 0},
                                     {"99999999999999999999", false, 0},
                                     {"-1", false, 0},
                                     {"&HFFFFFFFFFFFFFFFF", true, -1},
                                 });
}

// The kind is 1 for hex (also the empty text and a lone "&"), 2 for octal and 0 otherwise,
// overflow included. Twenty-two octal digits led by 1 fill exactly 64 bits (1 + 21 × 3), so a lead
// of 2 overflows.
TEST(FieldCheck, prefix_value_of_partial_and_complete_texts) {
    const struct {
        const char* text;
        int kind;
        uint64_t value;
    } cases[] = {
        {"", 1, 0},
        {"&", 1, 0},
        {"&H", 1, 0},
        {"&hff", 1, 255},
        {"&O", 2, 0},
        {"&o777", 2, 511},
        {"12", 0, 0},
        {"&G", 0, 0},
        {"&H1G", 0, 0},
        {"&H12345678901234567", 0, 0},
        {"&O1777777777777777777777", 2, UINT64_MAX},
        {"&O2777777777777777777777", 0, 0},
        {"&O08", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // v starts at 99, so a nonzero kind that left v unset fails the value check; for kind 0
        // the value is not checked.
        uint64_t v = 99;
        EXPECT_EQ(inp_prefix_value(reinterpret_cast<const uint8_t*>(c.text),
                                   static_cast<int32_t>(std::strlen(c.text)), v),
                  c.kind);
        if (c.kind != 0) {
            EXPECT_EQ(v, c.value);
        }
    }
}

} // namespace
