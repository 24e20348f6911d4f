/*
 * Checks the runtime's substring and equality functions on three kinds of argument: a variable
 * built with rts_new and rts_assign, a literal from rts_from_text, and a fresh temporary as
 * fresh() makes it. One table of cases drives two tests: one checks the resulting text, the other
 * checks that a variable argument keeps its bytes. Further tests trace where results live: a fresh
 * argument is cut in place, while a literal gives a new temporary. Temporaries are dropped with
 * rts_release_temps(1) after each case, so the next case starts from level 1.
 */
#include "values/string_functions.h"
#include "values/string_store.h"

#include "tests/flags_fixture.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// Copies exactly len bytes, so embedded NUL bytes survive into the std::string comparison.
std::string text(const RtString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->len));
}

// Starts from an empty string made with rts_new(0, 0), where fresh() passes 1, and assigns the
// literal to it, as a named variable holds its value.
RtString* variable(const char* value) {
    RtString* v = rts_new(0, 0);
    return rts_assign(v, rts_from_text(value));
}

// A fresh computed temporary (disposable), as a concatenation leaves it.
RtString* fresh(const char* value) {
    const int32_t n = static_cast<int32_t>(std::strlen(value));
    // The flag 1 gives a disposable temporary whose bytes are filled in directly, without the
    // terminator that strlen stopped at.
    RtString* t = rts_new(n, 1);
    std::memcpy(t->data, value, static_cast<size_t>(n));
    return t;
}

class StringFunctionsTest : public VirtualWorld {
  protected:
};

struct Substring {
    const char* source;
    char function; // L, R, M (with a length) or m (without)
    int32_t a, b;
    const char* result;
};

// 'M' passes a length with flag 1. Any other letter passes length 0 with flag 0, which the 'm'
// cases show to mean "to the end": "abc" from 2 gives "bc".
RtString* apply(const Substring& c, RtString* s) {
    switch (c.function) {
    case 'L': return rts_left(s, c.a);
    case 'R': return rts_right(s, c.a);
    case 'M': return rts_mid(s, c.a, c.b, 1);
    default: return rts_mid(s, c.a, 0, 0);
    }
}

// Positions count from 1, and the requested span is clipped to the string. For example, "abc" with
// M -1,3 covers positions -1..1 and keeps only position 1, giving "a". A zero or negative count
// gives "".
const Substring substring_cases[] = {
    {"Yes", 'L', 1, 0, "Y"},
    {"Yes", 'L', 5, 0, "Yes"},
    {"Yes", 'L', -2, 0, ""},
    {"", 'L', 1, 0, ""},
    {"14:05:09", 'R', 2, 0, "09"},
    {"14:05:09", 'R', 0, 0, ""},
    {"14:05:09", 'R', 99, 0, "14:05:09"},
    {"14:05:09", 'R', -1, 0, ""},
    {"14:05:09", 'M', 4, 2, "05"},
    {"abc", 'M', 0, 2, "a"},
    {"abc", 'M', -1, 3, "a"},
    {"abc", 'M', -5, 3, ""},
    {"abc", 'M', 3, 5, "c"},
    {"abc", 'M', 4, 1, ""},
    {"abc", 'M', 2, 0, ""},
    {"abc", 'M', 2, -3, ""},
    {"abc", 'm', 4, 0, ""},
    {"abc", 'm', 5, 0, ""},
    {"abc", 'm', 2, 0, "bc"},
    {"abc", 'm', 0, 0, "abc"},
    {"abc", 'm', INT_MIN, 0, "abc"},
    // start + length beyond 32 bits: clamped to the end, never past it.
    {"abcdef", 'M', 3, INT_MAX, "cdef"},
    {"abcdef", 'M', INT_MAX, INT_MAX, ""},
    {"abcdef", 'M', INT_MIN, INT_MAX, ""},
    {"abcdef", 'M', 1, INT_MAX, "abcdef"},
};

TEST_F(StringFunctionsTest, substrings_clamp_their_counts_and_positions) {
    for (const Substring& c : substring_cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.function + " " + std::to_string(c.a) + " " +
                     std::to_string(c.b));
        // Each argument kind must give the same text; the results stay as temporaries until the
        // release below.
        EXPECT_EQ(text(apply(c, variable(c.source))), c.result) << "from a variable";
        EXPECT_EQ(text(apply(c, rts_from_text(c.source))), c.result) << "from a literal";
        EXPECT_EQ(text(apply(c, fresh(c.source))), c.result) << "from a fresh result";
        rts_release_temps(1);
    }
}

TEST_F(StringFunctionsTest, a_substring_of_a_variable_leaves_the_variable_unchanged) {
    for (const Substring& c : substring_cases) {
        RtString* v = variable(c.source);
        uint8_t* bytes = v->data;
        RtString* r = apply(c, v);
        EXPECT_EQ(text(v), c.source);
        EXPECT_EQ(v->data, bytes);
        // Equal length means the whole string was asked for, and then no copy is made.
        if (std::strlen(c.result) == std::strlen(c.source)) {
            EXPECT_EQ(r, v) << "the whole argument is the result itself";
        } else {
            EXPECT_NE(r, v);
            EXPECT_EQ(r->is_temp, 1);
        }
        rts_release_temps(1);
        rts_free(v);
    }
}

TEST_F(StringFunctionsTest, a_substring_of_a_fresh_result_cuts_it_in_place) {
    RtString* t = fresh("14:05:09");
    uint8_t* bytes = t->data;
    EXPECT_EQ(rts_right(t, 2), t);
    // rts_right advances data past the first 8 - 2 = 6 bytes instead of copying them.
    EXPECT_EQ(t->data, bytes + 6);
    EXPECT_EQ(text(t), "09");

    RtString* u = fresh("14:05:09");
    EXPECT_EQ(rts_mid(u, 4, 2, 1), u);
    EXPECT_EQ(text(u), "05");
    RtString* w = fresh("Yes");
    EXPECT_EQ(rts_left(w, 1), w);
    EXPECT_EQ(text(w), "Y");
    // Only the three fresh() strings were placed on the heap.
    EXPECT_EQ(rts_store().heap_list.count, 3u) << "nothing new was placed for the cuts";
}

TEST_F(StringFunctionsTest, a_substring_of_a_literal_releases_the_literal) {
    RtString* lit = rts_from_text("Winnipeg");
    const uint32_t level = rts_temp_level();
    RtString* r = rts_left(lit, 3);
    EXPECT_NE(r, lit);
    EXPECT_EQ(text(r), "Win");
    // The slot at level - 1 is marked empty, and the cut result records level as its temp_index.
    EXPECT_EQ(rts_store().temp_list.entries[level - 1], rts_empty_mark);
    EXPECT_EQ(r->temp_index, level);
}

TEST_F(StringFunctionsTest, equality_compares_length_then_bytes) {
    struct Case {
        const char* a;
        int32_t a_len;
        const char* b;
        int32_t b_len;
        // The result is -1 for true and 0 for false. A length difference alone decides, as the
        // trailing-space rows show, and the rows with \0 show that bytes after a NUL still count.
        int32_t equal;
    } cases[] = {
        {"Y", 1, "y", 1, 0},        {"", 0, "", 0, -1},        {"POW", 3, "POW", 3, -1},
        {"POW", 3, "POW ", 4, 0},   {"POW ", 4, "POW", 3, 0},  {"a\0b", 3, "a\0c", 3, 0},
        {"a\0b", 3, "a\0b", 3, -1}, {"\xff", 1, "\x01", 1, 0},
    };
    for (const auto& c : cases) {
        RtString* a = rts_from_bytes(c.a, c.a_len);
        RtString* b = variable("");
        rts_assign(b, rts_from_bytes(c.b, c.b_len));
        EXPECT_EQ(rts_equal(a, b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(rts_not_equal(a, b), c.equal == -1 ? 0 : -1) << c.a << " / " << c.b;
        // Comparing in both directions does not release a, which stays at temp index 1 until the
        // release below.
        EXPECT_EQ(a->temp_index, 1u) << "arguments are not released";
        rts_release_temps(1);
    }
    EXPECT_EQ(rts_equal(rts_empty(), rts_from_text("")), -1);
}

} // namespace
