// SPDX-License-Identifier: GPL-3.0-or-later
// Line input driven through the real key path: scripted presses go through key_down into the
// key queue whenever the routine sleeps, and the results are read back from the screen and the
// targets.
#include "input/line_input.h"

#include "base/flags.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "screen/display_watch.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "tests/bounded_wait.h"
#include "tests/flags_fixture.h"
#include "tests/input/stretched_waits.h"
#include "values/string_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The extended keys here have a zero low byte, unlike the plain characters that text() pushes, so
// each of them reaches run as one code and is pressed as one key.
constexpr uint32_t key_up_arrow = 0x4800, key_f1 = 0x3B00, key_left_arrow = 0x4B00;
constexpr uint32_t bs = 8, tab = 9, enter = 13;

// A key script: plain characters, or key codes (modifiers are pressed and released as given).
struct Script {
    // Codes in the order run presses them: each one is pressed and released in the same sleep, one
    // per sleep of the routine.
    std::vector<uint32_t> codes;
    // Each byte goes through unsigned char, so a character above 127 becomes a code from 128 to
    // 255 rather than a sign-extended value; returning *this lets a script chain text and key.
    Script& text(const std::string& s) {
        for (unsigned char c : s)
            codes.push_back(c);
        return *this;
    }
    Script& key(uint32_t code) {
        codes.push_back(code);
        return *this;
    }
};

// The fixture drives the real routine on vp, the virtual platform the world installs; vars is
// copied into the runtime's target list only when run starts.
class LineInput : public VirtualWorld {
  protected:
    // Called again for each case of a table: every case starts from a fresh runtime.
    void SetUp() override {
        // The reset clears the targets, the refused-key count and the line kind, as the reset test
        // checks, so each table row begins from nothing.
        runtime_reset();
        // Sleeps are logged only where a test asks for them; the bell test turns this on.
        vp.record_sleeps = false;
        // Clearing vars keeps a target of the last case from reaching the next run through
        // inp_vars().
        vars = InputVarList{};
    }

    // Feeds the script one key per sleep of the routine. A script that runs out before the
    // routine returns sets the stop flag, so a missing Enter ends the test instead of hanging it.
    void run(Script script, int count = 1, int finish_line = 1) {
        // next is the index of the next code to press; idle counts the sleeps after the script has
        // run out.
        size_t next = 0;
        int idle = 0;
        // The hook captures locals by reference, which is why it is removed before run returns. On
        // each sleep it calls the test's on_wait, then presses at most one key.
        vp.on_sleep = [&](int) {
            if (on_wait) on_wait();
            // A key waits while the queue still holds one, so the routine sees keys one at a time.
            // Once stop is set, no more keys are fed, which is how a stop raised in on_wait leaves
            // keys unpressed.
            if (process_flags().stop || !kbd_queue_empty()) return;
            if (next < script.codes.size()) {
                key_down(script.codes[next]);
                key_up(script.codes[next]);
                ++next;
            } else if (++idle > 100) {
                process_flags().stop = 1;
            }
        };
        // The routine reads its targets from the runtime's list, so vars must be copied in before
        // the read starts.
        inp_vars() = vars;
        // count is the number of targets, numbered from 1. A nonzero finish_line moves the cursor
        // to the next row when Enter ends the line; the tests pass 0 to keep it after the text.
        inp_read_line(count, finish_line);
        vp.on_sleep = nullptr;
        // This is false when a stop cut the line short before every scripted key was pressed.
        used_all_keys = next == script.codes.size();
    }

    // Prompt "? " then the line typed into one single-precision target.
    float type_single(const std::string& typed) {
        // -99 is never a result in the table, so a target the routine failed to write shows up at
        // once.
        float value = -99;
        vars[1] = {inp_type_single, &value};
        // Printed with 0, the prompt leaves the cursor on row 1 right after "? ", so typed text
        // follows it on the same row.
        txt_print(rts_from_text("? "), 0);
        run(Script().text(typed).key(enter));
        return value;
    }

    // Columns run from 1 to the page width. On a blank row find_last_not_of gives npos, and npos +
    // 1 wraps to 0, so the result is "".
    static std::string row_text(int row) {
        ScreenPage* p = txt_write_page();
        std::string s;
        for (int col = 1; col <= p->width; ++col)
            s += static_cast<char>(p->cell(row, col).code);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // A copy of every cell of the write page, compared whole to show that nothing was drawn or
    // that two screens match.
    static std::vector<TextCell> all_cells() {
        ScreenPage* p = txt_write_page();
        return std::vector<TextCell>(p->cells, p->cells + p->cell_count());
    }
    // Exactly len bytes are copied, so an escape byte or a trailing blank stays in the result.
    static std::string str(RtString* s) {
        return std::string(reinterpret_cast<const char*>(s->data), s->len);
    }

    InputVarList vars;
    // Runs at each sleep before any key is fed, so it sees the state the routine left while it
    // waits.
    std::function<void()> on_wait;
    // Set by run: true only if every scripted key was pressed.
    bool used_all_keys = false;
};

// Left alone, the line sleeps until a key comes instead of polling (its long waits are stretched
// here beyond the test's patience): each key typed on another thread ends the wait at once.
TEST_F(LineInput, a_line_left_alone_sleeps_until_the_next_key_ends_its_wait) {
    // real takes the place of vp for this test only. Its count of stretched waits tells this
    // thread that the reading thread has gone to sleep.
    StretchedWaits real(kbd_poll_ms + 1);
    platform_install(&real);
    // Polls for up to 20 seconds until n long waits have begun; false means the line never slept.
    const auto long_waits_begun = [&](size_t n) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (real.stretched() < n && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return real.stretched() >= n;
    };
    float value = 0;
    vars[1] = {inp_type_single, &value};
    inp_vars() = vars;
    txt_print(rts_from_text("? "), 0);
    {
        // The line blocks in a real wait, so it reads on its own thread while this thread types.
        BoundedThread reading([] { inp_read_line(1, 1); });
        size_t waits = 0;
        for (uint32_t code : {uint32_t{'4'}, uint32_t{'2'}, enter}) {
            // One more long wait is needed before each key. For example, before '2' the second
            // wait must have begun, which shows the line slept again after taking '4'.
            if (!long_waits_begun(++waits)) {
                // Stop and a wake together pull the reading thread out of its wait, so the join
                // below cannot hang.
                process_flags().stop = 1;
                kbd_wake_waits();
                ADD_FAILURE() << "the line never went to sleep before key " << waits;
                break;
            }
            key_down(code);
            key_up(code);
        }
        reading.join("the line's end");
    }
    // vp goes back before the checks so the rest of the fixture works on the virtual platform
    // again.
    platform_install(&vp);
    EXPECT_EQ(value, 42.0f);
    EXPECT_EQ(row_text(1), "? 42");
}

// A front end that draws cells hears of each echo before the routine waits for the next key, so
// that the echo does not wait for the composer's cadence.
TEST_F(LineInput, a_display_listener_hears_every_echo_before_the_routine_waits_again) {
    // static, so that the capture-free callbacks handed to display_watch can reach it.
    static std::vector<std::string> heard;
    heard.clear();
    // What the player sees: the display page's first row.
    static const auto shown = [] {
        // Reads the display page rather than the write page, through cell_load, because the
        // listener is about what the player sees.
        ScreenPage* p = txt_display_page();
        std::string s;
        for (int col = 1; col <= p->width; ++col)
            s += static_cast<char>(cell_load(p->cell(1, col)).code);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    };
    // Each notice records what the display shows at that moment.
    display_watch([] { heard.push_back(shown()); });
    float value = 0;
    vars[1] = {inp_type_single, &value};
    txt_print(rts_from_text("? "), 0);
    std::vector<std::string> shown_unheard;
    // If the row shown at a wait differs from the last one heard, an echo reached the screen
    // without its notice coming first.
    on_wait = [&] {
        if (heard.empty() || heard.back() != shown()) shown_unheard.push_back(shown());
    };
    // The backspace brings "? 1" back and '3' makes "? 13", so the three rows checked below cover
    // typing, erasing and retyping.
    run(Script().text("12").key(bs).text("3").key(enter));
    display_watch(nullptr);
    EXPECT_TRUE(shown_unheard.empty()) << testing::PrintToString(shown_unheard);
    // Each row is looked for anywhere in heard, because the listener may be called more often than
    // once per key.
    for (const char* line : {"? 1", "? 12", "? 13"})
        EXPECT_NE(std::find(heard.begin(), heard.end(), line), heard.end())
            << line << " in " << testing::PrintToString(heard);
}

struct TypedCase {
    const char* typed;
    const char* shown; // the line left on the screen after "? "
    float value;
};

TEST_F(LineInput, single_precision_keys_that_would_make_the_line_invalid_are_taken_back) {
    // Every row whose shown text is shorter than its typed text had keys refused. For example,
    // "1.e5" loses only the 'e' after "1." and shows "1.5"; "3.402824E38" loses its last '8', so
    // the value stops at 3402.824; "&HG" loses the 'G'.
    const TypedCase cases[] = {
        {"12x", "12", 12},
        {"-", "-", 0},
        {".", ".", 0},
        {"1e", "1e", 1},
        {"1e-", "1e-", 1},
        {"1E+", "1E+", 1},
        {"e5", "5", 5},
        {"1.e5", "1.5", 1.5f},
        {"01", "0", 0},
        {"1E05", "1E0", 1},
        {"+5", "5", 5},
        {" 5", "5", 5},
        {"5-", "5", 5},
        {"-1.25", "-1.25", -1.25f},
        {"12345.6789", "12345.678", 12345.678f},
        {"123456789012", "123456789012", 123456789012.0f},
        {"12345678.00", "12345678.0", 12345678},
        {"3.4028235E38", "3.4028235E38", 3.4028235E38f},
        {"3.402824E38", "3.402824E3", 3402.824f},
        {"4E38", "4E3", 4000},
        {"1.401298E-45", "1.401298E-45", 1.401298E-45f},
        {"1.401297E-45", "1.401297E-4", 1.401297E-4f},
        {"34028236E31", "34028236E3", 34028236E3f},
        {"1D5", "15", 15},
        {"&H1F", "&H1F", 31},
        {"&HG", "&H", 0},
        {"1,2", "12", 12},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        // The count is cumulative, so the change during this case is what gets checked.
        const uint32_t refused = inp_refused_keys();
        const float value = type_single(c.typed);
        EXPECT_EQ(row_text(1), std::string("? ") + c.shown);
        // Each key taken back is counted as refused, for front ends that say so.
        EXPECT_EQ(inp_refused_keys() - refused, std::strlen(c.typed) - std::strlen(c.shown));
        EXPECT_EQ(value, c.value);
        // The Enter was reached and taken, so no stop cut the case short.
        EXPECT_TRUE(used_all_keys);
        // Enter finished the line: the cursor waits at the start of the next row.
        EXPECT_EQ(txt_write_page()->cursor_row, 2);
        EXPECT_EQ(txt_write_page()->cursor_col, 1);
    }
}

// The next game in the same process starts with no targets and no refused keys of the last.
TEST_F(LineInput, a_runtime_reset_leaves_no_target_and_no_refused_key_behind) {
    // The 'x' is refused, so the count is above zero and target 1 is set before the reset.
    type_single("1x");
    ASSERT_GT(inp_refused_keys(), 0u);
    ASSERT_NE(inp_vars()[1].target, nullptr);
    runtime_reset();
    EXPECT_EQ(inp_refused_keys(), 0u);
    EXPECT_EQ(inp_vars()[1].target, nullptr);
    EXPECT_EQ(inp_vars()[1].type_code, 0u);
    EXPECT_EQ(inp_line_kind(), LineKind::none);
}

// A double target keeps 'D' as an exponent letter, whereas a single target refuses it and "1D5"
// shows "15".
TEST_F(LineInput, exponent_letter_d_is_typed_into_a_double_precision_target) {
    double value = -1;
    vars[1] = {inp_type_double, &value};
    run(Script().text("1D5").key(enter));
    EXPECT_EQ(row_text(1), "1D5");
    EXPECT_EQ(value, 1e5);
}

// "32768" loses its last '8', which would pass 32767; "&HFFFF" is taken as the 16-bit pattern for
// -1; "&H10000" loses its fifth digit; the '.' of "1.5" is refused.
TEST_F(LineInput, signed_16_bit_target_bounds_and_radix_prefixes) {
    const struct {
        const char* typed;
        const char* shown;
        int16_t value;
    } cases[] = {
        {"-32768", "-32768", -32768}, {"32767", "32767", 32767},   {"32768", "3276", 3276},
        {"&HFFFF", "&HFFFF", -1},     {"&H10000", "&H1000", 4096}, {"1.5", "15", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        int16_t value = 99;
        vars[1] = {inp_type_int16, &value};
        run(Script().text(c.typed).key(enter));
        EXPECT_EQ(row_text(1), c.shown);
        EXPECT_EQ(value, c.value);
    }
}

// A comma with no target after it is refused, as "ab,c" with one target and the second comma of
// "x,y,z" show. A key after a closing quote is refused too, as in "\"ab\"x".
TEST_F(LineInput, string_fields_with_quotes_and_commas) {
    const struct {
        const char* typed;
        int targets;
        const char* shown;
        const char* first;
        const char* second;
    } cases[] = {
        {"\"Winnipeg, Manitoba", 1, "\"Winnipeg, Manitoba", "Winnipeg, Manitoba", ""},
        {"\"Winnipeg, Manitoba\"", 1, "\"Winnipeg, Manitoba\"", "Winnipeg, Manitoba", ""},
        {"\"ab\"x", 1, "\"ab\"", "ab", ""},
        {"ab,c", 1, "abc", "abc", ""},
        {"a\"b\"", 1, "a\"b\"", "a\"b\"", ""},
        {" pad ", 1, " pad", " pad ", ""}, // the row is read without trailing blanks
        {"\"a,b\",c", 2, "\"a,b\",c", "a,b", "c"},
        {"x,\"y", 2, "x,\"y", "x", "y"},
        {"x,y,z", 2, "x,yz", "x", "yz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        RtString* first = rts_new(0, 0);
        RtString* second = rts_new(0, 0);
        vars[1] = {inp_type_string, first};
        vars[2] = {inp_type_string, second};
        // c.targets limits the fields, so with 1 the second string stays empty.
        run(Script().text(c.typed).key(enter), c.targets);
        EXPECT_EQ(row_text(1), c.shown);
        EXPECT_EQ(str(first), c.first);
        EXPECT_EQ(str(second), c.second);
    }
}

TEST_F(LineInput, whole_line_mode_keeps_commas_and_quotes) {
    RtString* line = rts_new(0, 0);
    // With the whole-line flag, one string takes the line as typed, commas and quotes included.
    vars[1] = {inp_type_string | inp_type_whole_line, line};
    run(Script().text("\"a\",b, c").key(enter));
    EXPECT_EQ(str(line), "\"a\",b, c");
}

TEST_F(LineInput, numeric_and_string_fields_on_one_line) {
    float number = -1;
    RtString* name = rts_new(0, 0);
    vars[1] = {inp_type_single, &number};
    vars[2] = {inp_type_string, name};
    run(Script().text("2.5,Fort Garry").key(enter), 2);
    EXPECT_EQ(number, 2.5f);
    EXPECT_EQ(str(name), "Fort Garry");
}

// First the 4-byte target's old "wxyz" is replaced and the field padded with blanks to 4; then a
// 3-byte target refuses the 'd' and shows only "abc".
TEST_F(LineInput, a_fixed_length_string_target_refuses_a_longer_field_and_is_padded) {
    RtString* fixed = rts_new(4, 0);
    std::memcpy(fixed->data, "wxyz", 4);
    fixed->is_fixed = 1;
    vars[1] = {inp_type_string, fixed};
    run(Script().text("ab").key(enter));
    EXPECT_EQ(str(fixed), "ab  ");
    SetUp();
    fixed = rts_new(3, 0);
    fixed->is_fixed = 1;
    vars[1] = {inp_type_string, fixed};
    run(Script().text("abcd").key(enter));
    EXPECT_EQ(row_text(1), "abc");
    EXPECT_EQ(str(fixed), "abc");
}

TEST_F(LineInput, tab_inserts_spaces_to_the_next_multiple_of_8_where_spaces_are_valid) {
    RtString* s = rts_new(0, 0);
    vars[1] = {inp_type_string, s};
    // At position 0 the first tab adds 8 blanks. After 'x' the length is 9, so the second tab adds
    // 7 blanks to reach 16.
    run(Script().key(tab).text("x").key(tab).text("y").key(enter));
    EXPECT_EQ(str(s), std::string(8, ' ') + "x" + std::string(7, ' ') + "y");

    SetUp();
    float value = -1;
    vars[1] = {inp_type_single, &value};
    // Blanks are not valid in a number, so the tab adds nothing and the row shows only "7".
    run(Script().key(tab).text("7").key(enter));
    EXPECT_EQ(row_text(1), "7");
    EXPECT_EQ(value, 7);
}

TEST_F(LineInput, backspace_removes_the_last_character_and_does_nothing_on_an_empty_line) {
    txt_print(rts_from_text("? "), 0);
    const std::vector<TextCell> before = all_cells();
    float value = -1;
    vars[1] = {inp_type_single, &value};
    // With finish_line 0 the cursor stays after "? 12", at column 5. The two leading backspaces on
    // an empty line change nothing.
    run(Script().key(bs).key(bs).text("123").key(bs).key(enter), 1, 0);
    EXPECT_EQ(row_text(1), "? 12");
    EXPECT_EQ(value, 12);
    EXPECT_EQ(txt_write_page()->cursor_col, 5);

    SetUp();
    txt_print(rts_from_text("? "), 0);
    vars[1] = {inp_type_single, &value};
    // '9' and its backspace cancel out, and the extra backspace on the empty line does nothing, so
    // every cell matches the snapshot and the target ends at 0.
    run(Script().key(bs).text("9").key(bs).key(bs).key(enter), 1, 0);
    EXPECT_EQ(all_cells(), before);
    EXPECT_EQ(value, 0);
}

// The line is redrawn from the snapshot taken at entry, so a line that scrolled the screen
// while it was typed comes out exactly as if the shorter line had been typed.
TEST_F(LineInput, a_line_that_scrolled_the_screen_is_redrawn_the_same_way_after_backspace) {
    // 60 characters typed after a prompt on row 24 run past the bottom row, so the screen scrolls
    // once, as the check on row 1 shows.
    const std::string typed(60, 'q');
    auto prepare = [&] {
        SetUp();
        for (int row = 1; row <= 24; ++row)
            txt_print(rts_from_text(("row " + std::to_string(row)).c_str()), row < 24);
        txt_print(rts_from_text(" prompt that ends near the edge? "), 0);
    };
    prepare();
    RtString* s = rts_new(0, 0);
    vars[1] = {inp_type_string, s};
    // After a backspace removes the extra 'r', the screen and cursor must match those of the
    // second run, which types the shorter line straight away.
    run(Script().text(typed + "r").key(bs).key(enter), 1, 0);
    const std::vector<TextCell> edited = all_cells();
    const int16_t col = txt_write_page()->cursor_col, row = txt_write_page()->cursor_row;
    EXPECT_EQ(row_text(1), "row 2"); // scrolled once
    EXPECT_EQ(str(s), typed);

    prepare();
    s = rts_new(0, 0);
    vars[1] = {inp_type_string, s};
    run(Script().text(typed).key(enter), 1, 0);
    EXPECT_EQ(all_cells(), edited);
    EXPECT_EQ(txt_write_page()->cursor_col, col);
    EXPECT_EQ(txt_write_page()->cursor_row, row);
}

TEST_F(LineInput, keys_past_255_characters_are_ignored_and_not_echoed) {
    RtString* s = rts_new(0, 0);
    vars[1] = {inp_type_string, s};
    // "bcd" comes after the 255th character, so it is neither stored nor echoed.
    run(Script().text(std::string(255, 'a') + "bcd").key(enter), 1, 0);
    EXPECT_EQ(str(s), std::string(255, 'a'));
    // The echo of 255 characters ends on row 4 with 15 of them, and the cursor waits after the
    // last one, at column 16.
    EXPECT_EQ(row_text(4), std::string(15, 'a'));
    EXPECT_EQ(txt_write_page()->cursor_row, 4);
    EXPECT_EQ(txt_write_page()->cursor_col, 16);
}

TEST_F(LineInput, enter_on_an_empty_line_clears_the_targets_and_ends_the_line) {
    float number = 7;
    RtString* name = rts_new(3, 0);
    std::memcpy(name->data, "old", 3);
    vars[1] = {inp_type_single, &number};
    vars[2] = {inp_type_string, name};
    txt_print(rts_from_text("Name? "), 0);
    // Enter alone sets the number to 0 and empties the string, and with finish_line the cursor
    // moves to the next row.
    run(Script().key(enter), 2);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(name->len, 0);
    EXPECT_EQ(txt_write_page()->cursor_row, 2);
    EXPECT_EQ(txt_write_page()->cursor_col, 1);
}

TEST_F(LineInput, without_finish_line_the_cursor_stays_after_the_typed_text) {
    float number = 0;
    vars[1] = {inp_type_single, &number};
    // The low byte of 0x100 is zero, so the line does not finish and the cursor stays after "42".
    run(Script().text("42").key(enter), 1, 0x100); // only the low byte counts
    EXPECT_EQ(txt_write_page()->cursor_row, 1);
    EXPECT_EQ(txt_write_page()->cursor_col, 3);
}

TEST_F(LineInput, arrows_function_keys_and_cursor_control_codes_do_nothing) {
    float number = 0;
    vars[1] = {inp_type_single, &number};
    // None of these keys reach the line, so '1' and '2' end up next to each other.
    run(Script()
            .text("1")
            .key(key_up_arrow)
            .key(key_f1)
            .key(key_left_arrow)
            .key(10)
            .key(11)
            .key(12)
            .key(28)
            .key(31)
            .text("2")
            .key(enter));
    EXPECT_EQ(row_text(1), "12");
    EXPECT_EQ(number, 12);
}

TEST_F(LineInput, bell_sounds_without_joining_the_line_and_escape_is_typed) {
    RtString* s = rts_new(0, 0);
    vars[1] = {inp_type_string, s};
    // The bell's wait is seen only in the sleep log, so recording is turned on.
    vp.record_sleeps = true;
    run(Script().text("a").key(7).key(27).key(enter));
    // Code 7 joins neither the string nor the screen; 27 is stored and shown in cell 2.
    EXPECT_EQ(str(s), "a\x1b");
    EXPECT_EQ(txt_write_page()->cell(1, 2).code, 27);
    EXPECT_NE(std::find(vp.sleeps.begin(), vp.sleeps.end(), 250), vp.sleeps.end());
}

TEST_F(LineInput, backspace_over_a_comma_clears_the_removed_fields_target) {
    float a = -1, b = -1;
    vars[1] = {inp_type_single, &a};
    vars[2] = {inp_type_single, &b};
    // The two backspaces remove "2" and then the comma, so the second field is gone and its target
    // goes back to 0.
    run(Script().text("1,2").key(bs).key(bs).key(enter), 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(LineInput, targets_follow_the_line_while_it_is_typed) {
    float value = -1;
    std::vector<float> seen;
    vars[1] = {inp_type_single, &value};
    // The value is recorded only when it changes. The first 0 shows that the target was cleared on
    // entry, because its starting -1 is never seen.
    on_wait = [&] {
        if (seen.empty() || seen.back() != value) seen.push_back(value);
    };
    run(Script().text("12").key(bs).text("5").key(enter));
    EXPECT_EQ(seen, (std::vector<float>{0, 1, 12, 1, 15}));
}

TEST_F(LineInput, cursor_shows_while_typing_and_source_page_and_cursor_are_restored) {
    ScreenPage* page = txt_write_page();
    const int32_t write = txt_write_page_handle();
    // The source page is moved away from the write page, so the line must switch it while reading
    // and put it back afterwards.
    txt_set_source_page(3);
    const int32_t source = txt_source_page_handle();
    int visible_while_waiting = -1;
    int32_t source_while_waiting = 0;
    on_wait = [&] {
        visible_while_waiting = page->cursor_visible;
        source_while_waiting = txt_source_page_handle();
    };
    float value = 0;
    vars[1] = {inp_type_single, &value};
    run(Script().text("1").key(bs).key(enter));
    EXPECT_EQ(visible_while_waiting, 1);
    EXPECT_EQ(source_while_waiting, write);
    EXPECT_EQ(page->cursor_visible, 0);
    EXPECT_EQ(txt_source_page_handle(), source);
    EXPECT_EQ(txt_write_page_handle(), write);
}

TEST_F(LineInput, temporaries_do_not_grow_while_waiting) {
    float value = 0;
    vars[1] = {inp_type_single, &value};
    const uint32_t level = rts_temp_level();
    uint32_t highest = 0;
    // The highest temporary level seen at any wait must stay where it was before the line began.
    on_wait = [&] { highest = std::max(highest, rts_temp_level()); };
    // Many empty polls: the script runs out and the stop flag ends the wait.
    run(Script().text("1"));
    EXPECT_EQ(highest, level);
}

// Each line input gives back every string it made: the store's live count is the same before
// and after, whatever was typed (the store is the runtime's own pool, so a string nothing frees
// is seen only by counting).
TEST_F(LineInput, leaves_as_many_strings_alive_as_it_found) {
    struct Case {
        const char* name;
        Script keys;
        bool text_target;
    };
    const Case cases[] = {
        {"a number", Script().text("250").key(enter), false},
        {"an empty line", Script().key(enter), false},
        {"refused keys and backspace", Script().text("2x5").key(bs).key(bs).text("7").key(enter),
         false},
        {"text with a comma", Script().text("\"a,b\",c").key(enter), true},
        {"a long line", Script().text(std::string(300, 'w')).key(enter), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        float number = 0;
        RtString* text = rts_new(0, 0);
        if (c.text_target)
            vars[1] = {inp_type_string, text};
        else
            vars[1] = {inp_type_single, &number};
        // Temporaries are released to this level after the run, so any change in the live count
        // comes from strings kept outside the temporaries.
        const uint32_t level = rts_temp_level();
        const uint64_t before = rts_live_count(rts_store());
        run(c.keys);
        rts_release_temps(level);
        EXPECT_TRUE(used_all_keys);
        EXPECT_EQ(rts_live_count(rts_store()), before);
    }
}

TEST_F(LineInput, stop_flag_ends_the_wait_at_once_without_restoring) {
    // The display is off at the start; the checks below find it on after the stop and the cursor
    // still visible.
    process_flags().display_switch = 0;
    float value = 0;
    vars[1] = {inp_type_single, &value};
    bool reading = false;
    on_wait = [&] {
        reading = inp_line_kind() != LineKind::none;
        // The stop is raised at the wait after '3' took effect, and run checks stop before
        // pressing a key, so '4' is never pressed.
        if (value == 3) process_flags().stop = 1;
    };
    EXPECT_EQ(inp_line_kind(), LineKind::none);
    run(Script().text("3").text("4"));
    // Reading while it waits, and no longer once it returned, even cut short.
    EXPECT_TRUE(reading);
    EXPECT_EQ(inp_line_kind(), LineKind::none);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(process_flags().display_switch, 1);
    EXPECT_EQ(txt_write_page()->cursor_visible, 1);
    EXPECT_FALSE(used_all_keys);
}

TEST_F(LineInput, a_line_of_numbers_or_of_text_is_told_while_it_waits) {
    float number = 0;
    RtString* name = rts_new(0, 0);
    struct Case {
        const char* name;
        // The targets are numbered from 1 in vars. They point at the shared number and name, and
        // only Enter is typed, so the targets are just cleared.
        std::vector<InputVar> targets;
        LineKind kind;
    };
    const Case cases[] = {
        {"one number", {{inp_type_single, &number}}, LineKind::numbers},
        {"two numbers",
         {{inp_type_single, &number}, {inp_type_single, &number}},
         LineKind::numbers},
        {"a word", {{inp_type_string, name}}, LineKind::text},
        {"a number and a word",
         {{inp_type_single, &number}, {inp_type_string, name}},
         LineKind::text},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.targets.size(); ++i)
            vars[static_cast<int>(i) + 1] = c.targets[i];
        LineKind seen = LineKind::none;
        // Taken at the wait, while the line is still reading; after the return the kind must be
        // none again.
        on_wait = [&] { seen = inp_line_kind(); };
        run(Script().key(enter), static_cast<int>(c.targets.size()));
        EXPECT_EQ(seen, c.kind) << c.name;
        EXPECT_EQ(inp_line_kind(), LineKind::none) << c.name;
    }
}

TEST_F(LineInput, a_switched_off_display_is_waited_for_once_at_the_end) {
    process_flags().display_switch = 0;
    float value = 0;
    vars[1] = {inp_type_single, &value};
    int acknowledged = 0;
    on_wait = [&] {
        // The host thread's part: compose one frame and answer with 0.
        if (process_flags().display_switch == -1) {
            process_flags().display_switch = 0;
            ++acknowledged;
        }
    };
    run(Script().text("5").key(enter));
    // Exactly one request came, at the end of the line, and not one for each key.
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(process_flags().display_switch, 0);
}

TEST_F(LineInput, nothing_happens_while_an_error_is_pending) {
    // While an error is pending, the line neither writes its target nor draws anything.
    err_state().pending = 5;
    float value = 8;
    vars[1] = {inp_type_single, &value};
    const std::vector<TextCell> before = all_cells();
    run(Script().text("1").key(enter));
    EXPECT_EQ(value, 8);
    EXPECT_EQ(all_cells(), before);
    // Cleared so the pending error does not outlast this test.
    err_state().pending = 0;
}

TEST_F(LineInput, an_untouched_target_is_neither_cleared_nor_stored) {
    float value = 8;
    // An untouched target keeps its 8 on entry and after Enter. The typed line is still checked as
    // a number, so the 'x' is refused.
    vars[1] = {inp_type_single | inp_type_untouched, &value};
    run(Script().text("1x").key(enter));
    EXPECT_EQ(row_text(1), "1");
    EXPECT_EQ(value, 8);
}

} // namespace
