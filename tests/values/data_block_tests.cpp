/*
 * Tests a reader that walks a comma-separated data block, returning each item as text or as a
 * number of a given type. One shared read position, seen through data_reader().position, carries
 * over from call to call and across blocks; data_reset puts it back at the front. Each test builds
 * a DataBlock over text the fixture owns, reads from it, then checks the value, the position and
 * err_state().pending. A failed read leaves an error code pending, and reads do nothing until
 * clear_error zeroes it. The scanner data_scan_number is also tested on its own, through the
 * DigitRecord it fills.
 */
#include "values/data_block.h"
#include "values/game_data.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "tests/flags_fixture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// These type words go straight to data_read_number; the cases below show their ranges, e.g.
// int16_type turns &HFFFF into -1 but rejects 32768 with error 6, while uint16_type accepts 65535
// and rejects -1.
constexpr uint32_t single_type = 0x28C00020; // what the game passes
constexpr uint32_t double_type = 0x20000040;
constexpr uint32_t int16_type = 16;
constexpr uint32_t uint16_type = 0x10000010;
constexpr uint32_t int8_type = 8;
constexpr uint32_t uint8_type = 0x10000008;
constexpr uint32_t int64_type = 64;

// Copies exactly len bytes, so the comparison never depends on a terminator after the string's
// data.
std::string text(const RtString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->len));
}

// SetUp gives every test a fresh empty runtime string as the target of its string reads.
class DataBlockTest : public VirtualWorld {
  protected:
    void SetUp() override { target = rts_new(0, 0); }
    // The block keeps a pointer into its text: the text lives in the fixture.
    DataBlock block_of(const std::string& items) {
        // storage is replaced on each call, so only the most recent block's text stays valid; each
        // loop builds its block just before reading it.
        storage = items;
        return DataBlock{storage.data(), static_cast<int32_t>(storage.size())};
    }
    // Reads the next item as text into target, advancing the shared position, and returns a copy
    // of it.
    std::string read_text(const DataBlock& b) {
        data_read_string(b, target);
        return text(target);
    }
    // Zeroes both the pending code and the attention flag but leaves the position alone, so a test
    // can read on after an expected error.
    void clear_error() {
        err_state().pending = 0;
        process_flags().attention = 0;
    }
    std::string storage;
    RtString* target = nullptr;
};

// Position 6 after the first item fits a quoted word and its comma: 1 quote + 3 letters + 1 quote
// + 1 comma.
TEST_F(DataBlockTest, the_game_block_is_835_bytes_and_starts_with_pow) {
    const DataBlock& game = game_data_block();
    EXPECT_EQ(game.length, 835);
    EXPECT_EQ(game.text[game.length - 1], ',');
    EXPECT_EQ(read_text(game), "POW");
    EXPECT_EQ(data_reader().position, 6);
}

// All 73 reads share one position: 8 words, 20 dates, 15 number and phrase pairs, then 15 numbers,
// ending exactly at the block's 835 characters.
TEST_F(DataBlockTest, the_game_block_reads_as_its_four_tables_in_order) {
    const DataBlock& game = game_data_block();
    const char* words[] = {"POW", "BANG", "BLAM", "WHOP", "pow", "bang", "blam", "whop"};
    for (const char* w : words)
        EXPECT_EQ(read_text(game), w);
    const char* dates[] = {"March 29",     "April 12",     "April 26",   "May 10",
                           "May 24",       "June 7",       "June 21",    "July 5",
                           "July 19",      "August 2",     "August 16",  "August 31",
                           "September 13", "September 27", "October 11", "October 25",
                           "November 8",   "November 22",  "December 6", "December 20"};
    for (const char* d : dates)
        EXPECT_EQ(read_text(game), d);
    const float miles[] = {5,    200,  350,  450,  600,  750,  850, 1000,
                           1050, 1150, 1250, 1400, 1550, 1850, 2040};
    const char* phrases[] = {"on the high prairie.",
                             "Winnipeg, Manitoba.",
                             "following the Red River.",
                             "near Fort Garry.",
                             "following the Red Deer River.",
                             "within sight of Drumheller.",
                             "near Fort Edmonton.",
                             "close upon the Rocky Mountains.",
                             "in the barren world of Northern BC.",
                             "following the Northern Pass.",
                             "not too far from Fort St. Johns.",
                             "following the Liard River.",
                             "not far from Fort Teslin.",
                             "in the forests of the Yukon.",
                             "following the White Horse Rapids."};
    for (int i = 0; i < 15; ++i) {
        // Items read as single_type are compared as float, the precision that type keeps.
        EXPECT_EQ(static_cast<float>(data_read_number(game, single_type)), miles[i]);
        EXPECT_EQ(read_text(game), phrases[i]);
    }
    const float thresholds[] = {6, 11, 13, 15, 17, 22, 32, 35, 37, 42, 44, 54, 64, 69, 95};
    for (float t : thresholds)
        EXPECT_EQ(static_cast<float>(data_read_number(game, single_type)), t);
    EXPECT_EQ(data_reader().position, 835);
    EXPECT_EQ(err_state().pending, 0);

    // One more read is past the end; the restart reads it all again from the front.
    data_read_number(game, single_type);
    EXPECT_EQ(err_state().pending, 4);
    clear_error();
    // Only data_reset moves the position back to 0; clearing the error alone would leave it at
    // 835.
    data_reset();
    EXPECT_EQ(read_text(game), "POW");
}

TEST_F(DataBlockTest, text_items_keep_quoted_commas_and_bare_characters) {
    struct Case {
        const char* items;
        const char* first;
        int32_t pointer_after;
    } cases[] = {
        {"\"Winnipeg, Manitoba.\",350,", "Winnipeg, Manitoba.", 22},
        {"350,", "350", 4},
        {",x,", "", 1},                         // the empty item
        {"\"\",x,", "", 3},                     // an empty quoted item
        {" spaced out ,", " spaced out ", 13},  // spaces belong to a bare item
        {"ab\"c\",", "ab\"c\"", 6},             // a quote after other characters is collected
        {"\"unterminated", "unterminated", 13}, // the block's end ends the item
        {"last", "last", 4},
        {"\"a,b\"", "a,b", 5},
    };
    // data_reset comes before each case because the position is shared, not tied to the block.
    for (const Case& c : cases) {
        const DataBlock b = block_of(c.items);
        data_reset();
        EXPECT_EQ(read_text(b), c.first) << c.items;
        EXPECT_EQ(data_reader().position, c.pointer_after) << c.items;
        EXPECT_EQ(err_state().pending, 0) << c.items;
    }
}

TEST_F(DataBlockTest, a_character_after_the_closing_quote_is_out_of_data) {
    // Position 5 is the 'd' just after the closing quote, where the read stops.
    const DataBlock b = block_of("\"abc\"d,next,");
    rts_assign(target, rts_from_text("old"));
    data_read_string(b, target);
    EXPECT_EQ(err_state().pending, 4);
    // The failed read empties the target rather than leaving "old" in place.
    EXPECT_EQ(target->len, 0);
    EXPECT_EQ(data_reader().position, 5) << "on the character after the quote";
}

TEST_F(DataBlockTest, reading_after_the_last_item_is_out_of_data) {
    // The number and its comma take positions 0 and 1, so every later read sits at 2, past the
    // last item, and fails with 4 again.
    const DataBlock b = block_of("1,");
    EXPECT_EQ(data_read_number(b, single_type), 1);
    rts_assign(target, rts_from_text("old"));
    data_read_string(b, target);
    EXPECT_EQ(err_state().pending, 4);
    EXPECT_EQ(target->len, 0);
    EXPECT_EQ(data_reader().position, 2);
    clear_error();
    // A failed numeric read returns 0.
    EXPECT_EQ(data_read_number(b, single_type), 0);
    EXPECT_EQ(err_state().pending, 4);
    EXPECT_EQ(data_reader().position, 2);
}

TEST_F(DataBlockTest, reads_do_nothing_while_an_error_is_pending) {
    const DataBlock b = block_of("7,\"x\",");
    // With 5 pending, neither read moves the position or touches the target, and the code stays 5
    // instead of becoming 4.
    err_state().pending = 5;
    EXPECT_EQ(data_read_number(b, single_type), 0);
    rts_assign(target, rts_from_text("old"));
    data_read_string(b, target);
    EXPECT_EQ(text(target), "old");
    EXPECT_EQ(data_reader().position, 0);
    EXPECT_EQ(err_state().pending, 5);
}

// Values are compared as long double; halves rounded to an integer type go to the even neighbour,
// e.g. 2.5 gives 2 and 3.5 gives 4, and a D exponent works like E.
TEST_F(DataBlockTest, numeric_items_convert_to_their_values) {
    struct Case {
        const char* item;
        uint32_t type;
        long double value;
    } cases[] = {
        {"2040,", single_type, 2040},
        {"5,", single_type, 5},
        {",", single_type, 0}, // the empty item
        {"-", single_type, 0}, // a sign without digits
        {".", single_type, 0},
        {"0,", single_type, 0},
        {"-0.5,", single_type, -0.5},
        {"+12.25,", single_type, 12.25},
        {"0.05,", double_type, 0.05},
        {".5", double_type, 0.5},
        {"1E3,", single_type, 1000},
        {"1.5e-2,", double_type, 0.015},
        {"2D+2,", single_type, 200},
        {"007,", single_type, 7},
        {"100,", single_type, 100},
        {"1e0000000000000000002,", single_type, 100}, // leading exponent zeros do not count
        {"1E-400,", double_type, 0},                  // below 10^-324: zero
        {"1.7976931348623157E308,", double_type, 1.7976931348623157E308},
        {"17976931348623157999E289,", double_type, 1.7976931348623157E308}, // digits past 17 drop
        {"3.402823466E+38,", single_type, 3.402823466E+38},
        {"-3.402823466E+38,", single_type, -3.402823466E+38},
        {"&HFFFF,", single_type, 65535},
        {"&HFFFF,", int16_type, -1},
        {"&hff,", uint8_type, 255},
        {"&HFF,", int8_type, -1},
        {"&O17,", single_type, 15},
        {"&o777,", int16_type, 511},
        {"&,", single_type, 0},
        {"&", single_type, 0},
        {"&H,", single_type, 0},
        {"&HFFFFFFFFFFFFFFFF,", double_type, -1}, // 64 bits taken as signed
        {"&O1777777777777777777777,", double_type, -1},
        {"32767,", int16_type, 32767},
        {"-32768,", int16_type, -32768},
        {"65535,", uint16_type, 65535},
        {"2.5,", int16_type, 2}, // halves go to the even neighbour
        {"3.5,", int16_type, 4},
        {"-2.5,", int16_type, -2},
        {"-9223372036854775808,", int64_type, -9223372036854775808.0L},
    };
    for (const Case& c : cases) {
        const DataBlock b = block_of(c.item);
        data_reset();
        EXPECT_EQ(data_read_number(b, c.type), c.value) << c.item << " type " << c.type;
        EXPECT_EQ(err_state().pending, 0) << c.item;
        // The whole item is consumed, so the position equals the block's length whether or not a
        // comma follows.
        EXPECT_EQ(data_reader().position, b.length) << c.item;
        clear_error();
    }
}

// "skip," is 5 characters, so the bad item always starts at position 5.
TEST_F(DataBlockTest, bad_numeric_items_raise_their_error_and_put_the_pointer_back) {
    struct Case {
        const char* items; // "skip," then the bad item
        uint32_t type;
        ErrorCode error;
    } cases[] = {
        {"\"POW\",", single_type, 2}, // a quoted item read as a number
        {"12 ,", single_type, 2},     // spaces are not part of a number
        {"1-2,", single_type, 2},
        {"1.2.3,", single_type, 2},
        {"1E2E3,", single_type, 2},
        {"1E2.5,", single_type, 2},
        {"--1,", single_type, 2},
        {"x,", single_type, 2},
        {"&X12,", single_type, 2},
        {"&HFG,", single_type, 2},
        {"&O8,", single_type, 2},
        {"1E1234567890123456789,", double_type, 6}, // a 19th exponent digit
        {"1E309,", double_type, 6},
        {"1.7976931348623158E308,", double_type, 6},
        {"1.8E308,", double_type, 6},
        {"3.4028235E38,", single_type, 6},
        {"-3.4028235E38,", single_type, 6},
        {"&H10000000000000000,", double_type, 6},      // 17 hexadecimal digits
        {"&O2000000000000000000000,", double_type, 6}, // 22 octal digits, first above 1
        {"32768,", int16_type, 6},
        {"-32769,", int16_type, 6},
        {"-1,", uint16_type, 6},
        {"65536,", uint16_type, 6},
        {"&H10000,", int16_type, 6},
        {"1E19,", int64_type, 6},
        // Decimal items pass through double precision: 2^63 - 1 becomes 2^63.
        {"9223372036854775807,", int64_type, 6},
    };
    for (const Case& c : cases) {
        const DataBlock b = block_of(std::string("skip,") + c.items);
        data_reset();
        rts_assign(target, rts_from_text(""));
        data_read_string(b, target);
        ASSERT_EQ(data_reader().position, 5);
        // A bad number returns 0 and puts the position back at the item's start, so the same item
        // can be read again, e.g. as text.
        EXPECT_EQ(data_read_number(b, c.type), 0) << c.items;
        EXPECT_EQ(err_state().pending, c.error) << c.items;
        EXPECT_EQ(data_reader().position, 5) << c.items << ": back at the item's start";
        clear_error();
    }
}

// 256 digits are accepted: about 7.78e255 times 1e-300 gives about 7.78e-45; a 257th digit raises
// 6 and leaves the position at 0.
TEST_F(DataBlockTest, too_many_digits_is_an_overflow) {
    const std::string digits256(256, '7'), digits257(257, '7');
    const DataBlock ok = block_of(digits256 + "E-300,");
    EXPECT_NEAR(static_cast<double>(data_read_number(ok, double_type)), 7.7777777777777777e-45,
                1e-58);
    EXPECT_EQ(err_state().pending, 0);
    data_reset();
    const DataBlock too_many = block_of(digits257 + ",");
    EXPECT_EQ(data_read_number(too_many, double_type), 0);
    EXPECT_EQ(err_state().pending, 6);
    EXPECT_EQ(data_reader().position, 0);
    clear_error();
    data_reset();
    // The limit counts written digits, so 257 hexadecimal zeros overflow even though their value
    // is 0.
    const DataBlock hex = block_of("&H" + std::string(257, '0') + ",");
    EXPECT_EQ(data_read_number(hex, double_type), 0);
    EXPECT_EQ(err_state().pending, 6);
}

// Only significant digits are kept, with leading zeros and zeros after the last nonzero fraction
// digit dropped, and the exponent is the leading digit's power of ten: 2040 gives 3, -0.0025 gives
// digits 25 and exponent -3, 12.5E-3 gives -2. A zero has no digits and is not negative.
// Hexadecimal and octal items keep their digits as written, with radix 1 for &H, 2 for &O and 0
// for decimal.
TEST_F(DataBlockTest, the_scan_records_significant_digits_and_the_exponent) {
    struct Case {
        const char* item;
        const char* digits;
        int64_t exponent;
        bool negative;
        uint8_t radix;
    } cases[] = {
        {"2040,", "2040", 3, false, 0},   {"5,", "5", 0, false, 0},
        {"-0.0025,", "25", -3, true, 0},  {"000.000,", "", 0, false, 0},
        {"-0,", "", 0, false, 0},         {"12.5E-3,", "125", -2, false, 0},
        {"&H00fF,", "00fF", 0, false, 1}, {"&O0017,", "0017", 0, false, 2},
    };
    for (const Case& c : cases) {
        const DataBlock b = block_of(c.item);
        int32_t pointer = 0;
        DigitRecord r;
        ASSERT_EQ(data_scan_number(b, pointer, r), data_scan_ok) << c.item;
        EXPECT_EQ(std::string(r.digits, r.digit_count), c.digits) << c.item;
        EXPECT_EQ(r.exponent, c.exponent) << c.item;
        EXPECT_EQ(r.negative, c.negative) << c.item;
        EXPECT_EQ(r.radix, c.radix) << c.item;
        EXPECT_EQ(pointer, b.length) << c.item;
    }
    // Starting at 3, past the two-character block, the scan finds no item.
    int32_t past = 3;
    DigitRecord r;
    EXPECT_EQ(data_scan_number(block_of("1,"), past, r), data_scan_no_item);
}

} // namespace
