// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal front end's translations: cells to characters, attributes to colours, a
// terminal's bytes to the keys that reach the key queue.
#include "frontends/terminal/terminal_tables.h"

#include "base/flags.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "screen/cp437.h"
#include "tests/box_answer_cases.h"
#include "tests/flags_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An ISO-8859-1 locale: the system's, or one compiled into the build tree for this test (found
// through LOCPATH).
const char* latin1_locale() {
    static const std::string name = [] {
        const std::string n = "en_US.ISO-8859-1";
        if (std::setlocale(LC_CTYPE, n.c_str()) != nullptr) {
            std::setlocale(LC_CTYPE, "C");
            return n;
        }
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr) return n;
        const std::string folder = std::string(here) + "/latin1-locales";
        const int status = std::system(("mkdir -p '" + folder + "' && localedef -i en_US -f " +
                                        "ISO-8859-1 '" + folder + "/" + n + "' >/dev/null 2>&1")
                                           .c_str());
        (void)status; // a locale that could not be made shows when it is set
        setenv("LOCPATH", folder.c_str(), 1);
        return n;
    }();
    return name.c_str();
}

TEST(TerminalChars, all_256_codes_show_as_one_distinct_printable_character) {
    std::set<wchar_t> seen;
    for (int code = 0; code < 256; ++code) {
        const wchar_t c = terminal_char(static_cast<uint8_t>(code));
        EXPECT_GE(c, L' ') << code;
        EXPECT_FALSE(c >= 0x7F && c < 0xA0) << "a control character for " << code;
        if (code != 0 && code != 32) {
            EXPECT_TRUE(seen.insert(c).second) << "twice: " << code;
        }
        // What the terminal shows can be typed back as the same code.
        if (code != 0) {
            const std::string glyph = cp437_glyph(static_cast<uint8_t>(code));
            size_t pos = 0;
            EXPECT_EQ(cp437_from_utf8(glyph, pos), code);
        }
    }
    struct Case {
        uint8_t code;
        wchar_t shown;
    };
    for (Case c : {Case{0, L' '}, Case{'A', L'A'}, Case{'~', L'~'}, Case{1, 0x263A},
                   Case{3, 0x2665}, Case{0x10, 0x25BA}, Case{0x18, 0x2191}, Case{0x7F, 0x2302},
                   Case{0x82, 0xE9}, Case{0x9B, 0xA2}, Case{0xB0, 0x2591}, Case{0xB2, 0x2593},
                   Case{0xC4, 0x2500}, Case{0xC9, 0x2554}, Case{0xDB, 0x2588}, Case{0xE1, 0xDF},
                   Case{0xFE, 0x25A0}, Case{0xFF, 0xA0}})
        EXPECT_EQ(terminal_char(c.code), c.shown) << int(c.code);
}

// The PC's colours by name, in the terminal's numbering.
constexpr int black = 0, red = 1, green = 2, brown = 3, blue = 4, magenta = 5, cyan = 6, grey = 7;
constexpr int pc_in_terminal[8] = {black, blue, green, cyan, red, magenta, brown, grey};

TEST(TerminalColours, every_foreground_and_background_on_16_8_and_2_colour_terminals) {
    for (int blink = 0; blink < 2; ++blink) {
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 8; ++bg) {
                const auto attr = static_cast<uint8_t>(blink * 128 + bg * 16 + fg);
                SCOPED_TRACE("attribute " + std::to_string(attr));

                const TerminalColour sixteen = terminal_colour(attr, 16);
                EXPECT_EQ(sixteen.fg, pc_in_terminal[fg & 7] + (fg & 8));
                EXPECT_EQ(sixteen.bg, pc_in_terminal[bg]);
                EXPECT_FALSE(sixteen.bold);
                EXPECT_FALSE(sixteen.reverse);
                EXPECT_EQ(sixteen.pair ^ terminal_plain_pair_colours, sixteen.fg * 8 + sixteen.bg);
                EXPECT_LT(sixteen.pair, 128);

                const TerminalColour eight = terminal_colour(attr, 8);
                EXPECT_EQ(eight.fg, pc_in_terminal[fg & 7]);
                EXPECT_EQ(eight.bg, pc_in_terminal[bg]);
                EXPECT_EQ(eight.bold, fg >= 8) << "the bright half is bold";
                EXPECT_FALSE(eight.reverse);
                EXPECT_EQ(eight.pair ^ terminal_plain_pair_colours, eight.fg * 8 + eight.bg);
                EXPECT_LT(eight.pair, 64);

                const TerminalColour mono = terminal_colour(attr, 2);
                EXPECT_EQ(mono.pair, 0);
                EXPECT_EQ(mono.reverse, bg != 0);
            }
        }
    }
    // Pairs are one per colour combination: 128 distinct on 16 colours.
    std::set<int> pairs;
    for (int a = 0; a < 128; ++a)
        pairs.insert(terminal_colour(static_cast<uint8_t>(a), 16).pair);
    EXPECT_EQ(pairs.size(), 128u);
}

std::vector<TerminalKey> decode(const std::string& bytes, TerminalAction* action = nullptr) {
    TerminalKeyDecoder d;
    std::vector<TerminalKey> keys;
    TerminalAction a = TerminalAction::none;
    d.feed(bytes.data(), bytes.size(), 1000, keys, a);
    d.idle(1000 + 100, keys);
    if (action) *action = a;
    return keys;
}

TerminalKey plain(uint32_t code) {
    return TerminalKey{code};
}
TerminalKey ctrl(uint32_t code) {
    return TerminalKey{code, false, true, false};
}
TerminalKey alt(uint32_t code) {
    return TerminalKey{code, false, false, true};
}
TerminalKey shift(uint32_t code) {
    return TerminalKey{code, true, false, false};
}

TEST(TerminalKeys, bytes_and_escape_sequences_become_the_keys_of_the_key_table) {
    struct Case {
        const char* bytes;
        TerminalKey key;
    };
    const Case cases[] = {
        {"a", plain('a')},
        {"Z", plain('Z')},
        {"7", plain('7')},
        {"\r", plain(key_enter)},
        {"\n", plain(key_enter)},
        {"\x7f", plain(key_backspace)},
        {"\b", plain(key_backspace)},
        {"\t", plain(key_tab)},
        {"\x1b", plain(key_escape)},
        {"\x03", plain(key_break)},
        {"\x01", ctrl('a')},
        {"\x11", ctrl('q')},
        {"\x1c", ctrl('\\')},
        {"\x1f", ctrl('_')},
        {"\x1b[A", plain(key_arrow_up)},
        {"\x1b[B", plain(key_arrow_down)},
        {"\x1b[C", plain(key_arrow_right)},
        {"\x1b[D", plain(key_arrow_left)},
        {"\x1bOA", plain(key_arrow_up)},
        {"\x1b[H", plain(key_home)},
        {"\x1b[F", plain(key_end)},
        {"\x1bOH", plain(key_home)},
        {"\x1b[1~", plain(key_home)},
        {"\x1b[4~", plain(key_end)},
        {"\x1b[2~", plain(key_insert)},
        {"\x1b[3~", plain(key_delete)},
        {"\x1b[5~", plain(key_page_up)},
        {"\x1b[6~", plain(key_page_down)},
        {"\x1bOP", plain(key_f1)},
        {"\x1bOQ", plain(key_f2)},
        {"\x1bOR", plain(key_f3)},
        {"\x1bOS", plain(key_f4)},
        {"\x1b[11~", plain(key_f1)},
        {"\x1b[15~", plain(key_f5)},
        {"\x1b[17~", plain(key_f6)},
        {"\x1b[18~", plain(key_f7)},
        {"\x1b[19~", plain(key_f8)},
        {"\x1b[20~", plain(key_f9)},
        {"\x1b[21~", plain(key_f10)},
        {"\x1b[23~", plain(key_f11)},
        {"\x1b[24~", plain(key_f12)},
        {"\x1b[[A", plain(key_f1)},
        {"\x1b[[E", plain(key_f5)},
        {"\x1b[P", plain(key_pause)},
        {"\x1b[1;5A", ctrl(key_arrow_up)},
        {"\x1b[1;2D", shift(key_arrow_left)},
        {"\x1b[1;3C", alt(key_arrow_right)},
        {"\x1b[3;5~", ctrl(key_delete)},
        {"\x1b[1;5P", ctrl(key_f1)},
        {"\x1bx", alt('x')},
        {"\xc3\xa9", plain(0x82)},
        {"\xe2\x96\x91", plain(0xB0)},
        {"\xc2\xa3", plain(0x9C)},
        {"\x1b[Z", shift(key_tab)},
        // The application keypad.
        {"\x1bOM", plain(key_enter)},
        {"\x1bOp", plain('0')},
        {"\x1bOu", plain('5')},
        {"\x1bOy", plain('9')},
        {"\x1bOj", plain('*')},
        {"\x1bOk", plain('+')},
        {"\x1bOm", plain('-')},
        {"\x1bOn", plain('.')},
        {"\x1bOo", plain('/')},
        // rxvt: Shift, Ctrl and both with ESC [ n ~ keys; Shift+ and Ctrl+arrows.
        {"\x1b[3$", shift(key_delete)},
        {"\x1b[5^", ctrl(key_page_up)},
        {"\x1b[2@", TerminalKey{key_insert, true, true, false}},
        {"\x1b[a", shift(key_arrow_up)},
        {"\x1b[d", shift(key_arrow_left)},
        {"\x1bOb", ctrl(key_arrow_down)},
        {"\x1bOc", ctrl(key_arrow_right)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode(c.bytes), std::vector<TerminalKey>{c.key});
    }
}

TEST(TerminalKeys, what_is_not_a_key_of_ours_is_dropped_whole_and_the_rest_still_counts) {
    // A character outside the code page, an unknown sequence, a malformed byte.
    EXPECT_EQ(decode("\xe2\x82\xac"
                     "a"),
              std::vector<TerminalKey>{plain('a')});
    EXPECT_EQ(decode("\x1b[99~b"), std::vector<TerminalKey>{plain('b')});
    EXPECT_EQ(decode("\x1b[200~"), std::vector<TerminalKey>{});
    EXPECT_EQ(decode("\xff"
                     "c"),
              std::vector<TerminalKey>{plain('c')});
    EXPECT_EQ(decode("\xc3"
                     "d"),
              std::vector<TerminalKey>{plain('d')});
    // Several keys in one read.
    EXPECT_EQ(decode("ab\x1b[Ac\r"),
              (std::vector<TerminalKey>{plain('a'), plain('b'), plain(key_arrow_up), plain('c'),
                                        plain(key_enter)}));
    // Mouse reports are read whole, whatever their bytes look like, and type nothing.
    EXPECT_EQ(decode("\x1b[M !!e"), std::vector<TerminalKey>{plain('e')});
    EXPECT_EQ(decode("\x1b[M`\x7f[f"), std::vector<TerminalKey>{plain('f')});
    EXPECT_EQ(decode("\x1b[<0;12;5Mg\x1b[<64;200;100mh"),
              (std::vector<TerminalKey>{plain('g'), plain('h')}));
    // Ctrl+Z and Ctrl+L are for the terminal, not the game; the stop outranks the redraw.
    struct ActionCase {
        const char* bytes;
        TerminalAction action;
    };
    for (const ActionCase c :
         {ActionCase{"\x1a", TerminalAction::suspend}, ActionCase{"\x0c", TerminalAction::redraw},
          ActionCase{"\x0c\x1a\x0c", TerminalAction::suspend}}) {
        TerminalAction action = TerminalAction::none;
        EXPECT_EQ(decode(c.bytes, &action), std::vector<TerminalKey>{});
        EXPECT_EQ(action, c.action);
    }
}

// Telnet and MUD clients and serial terminals end a line with CR LF or CR NUL: one Enter, also
// when the read ends between the two; LF CR is two line ends, and so are two CRs.
TEST(TerminalKeys, every_kind_of_line_end_is_one_enter) {
    const TerminalKey enter = plain(key_enter);
    struct Case {
        std::vector<std::string> reads;
        std::vector<TerminalKey> keys;
    };
    const Case cases[] = {
        {{"250\r\n"}, {plain('2'), plain('5'), plain('0'), enter}},
        {{"a\r", "\nb"}, {plain('a'), enter, plain('b')}},
        {{std::string("a\r\0b", 4)}, {plain('a'), enter, plain('b')}},
        {{"a\r", std::string("\0", 1)}, {plain('a'), enter}},
        {{"a\rb"}, {plain('a'), enter, plain('b')}},
        {{"a\nb"}, {plain('a'), enter, plain('b')}},
        {{"\n\r"}, {enter, enter}},
        {{"\r\r\n"}, {enter, enter}},
        {{"\r\n\r\n"}, {enter, enter}},
        {{"\r", "\r"}, {enter, enter}},
        // A NUL typed alone is still Ctrl+Space.
        {{std::string("\0", 1)}, {ctrl(' ')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reads));
        TerminalKeyDecoder d;
        std::vector<TerminalKey> keys;
        TerminalAction a = TerminalAction::none;
        int64_t now = 1000;
        for (const std::string& r : c.reads)
            d.feed(r.data(), r.size(), now += 5, keys, a);
        d.idle(now + 100, keys);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(TerminalKeys, the_escape_delay_is_escdelay_or_100_ms) {
    struct Case {
        const char* value;
        int ms;
    };
    for (const Case c : {Case{nullptr, 100}, Case{"", 100}, Case{"25", 25}, Case{"0", 0},
                         Case{"300", 300}, Case{"fast", 100}, Case{"-5", 100}, Case{"12ms", 100}})
        EXPECT_EQ(terminal_escape_delay(c.value), c.ms) << (c.value ? c.value : "unset");
    // An arrow key whose bytes come 80 ms apart (a slow link) stays one key under the default.
    TerminalKeyDecoder d;
    std::vector<TerminalKey> keys;
    TerminalAction action = TerminalAction::none;
    d.feed("\x1b", 1, 1000, keys, action);
    d.idle(1080, keys);
    d.feed("[D", 2, 1080, keys, action);
    EXPECT_EQ(keys, std::vector<TerminalKey>{plain(key_arrow_left)});
}

// A flood of parameter bytes that never ends its sequence (a broken paste, an attacker): what
// waits for more stays bounded, so every byte costs the same; the keys after it still count.
TEST(TerminalKeys, an_endless_sequence_is_dropped_as_garbage_and_what_waits_stays_small) {
    TerminalKeyDecoder d;
    std::vector<TerminalKey> keys;
    TerminalAction action = TerminalAction::none;
    d.feed("\x1b[", 2, 0, keys, action);
    const std::string digits(256, '7');
    size_t fed = 2, most_pending = 0;
    while (fed < 1024 * 1024) {
        d.feed(digits.data(), digits.size(), 0, keys, action);
        fed += digits.size();
        most_pending = std::max(most_pending, d.pending());
    }
    EXPECT_LE(most_pending, TerminalKeyDecoder::longest_sequence);
    EXPECT_TRUE(keys.empty());
    // The garbage ends at its final byte; what follows is typed.
    d.feed("~a\x1b[A", 5, 0, keys, action);
    EXPECT_EQ(keys, (std::vector<TerminalKey>{plain('a'), plain(key_arrow_up)}));
    EXPECT_EQ(d.pending(), 0u);
    // Garbage that never ends ends with a pause: the next key typed is a key.
    keys.clear();
    d.feed("\x1b[", 2, 1000, keys, action);
    for (int i = 0; i < 10; ++i)
        d.feed(digits.data(), digits.size(), 1000, keys, action);
    d.feed("5", 1, 3000, keys, action);
    EXPECT_EQ(keys, std::vector<TerminalKey>{plain('5')});
    // The longest real sequences still decode.
    keys.clear();
    const std::string mouse = "\x1b[<65;1000;1000M";
    d.feed(mouse.data(), mouse.size(), 0, keys, action);
    d.feed("b", 1, 0, keys, action);
    EXPECT_EQ(keys, std::vector<TerminalKey>{plain('b')});
}

// In a locale that is not UTF-8, typed characters come in its own encoding.
TEST(TerminalKeys, a_latin1_locale_types_its_characters_as_the_code_page_has_them) {
    const char* saved = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = saved ? saved : "C";
    if (std::setlocale(LC_CTYPE, latin1_locale()) == nullptr)
        GTEST_SKIP() << "no ISO-8859-1 locale could be made here";
    TerminalKeyDecoder d(100, false);
    std::vector<TerminalKey> keys;
    TerminalAction action = TerminalAction::none;
    // é, £, Ñ; ¤ is not in the code page and is dropped.
    d.feed("\xe9\xa3\xa4\xd1", 4, 0, keys, action);
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(keys, (std::vector<TerminalKey>{plain(0x82), plain(0x9C), plain(0xA5)}));
}

TEST(TerminalKeys, escape_waits_for_its_sequence_but_not_longer_than_the_delay) {
    TerminalKeyDecoder d(25);
    std::vector<TerminalKey> keys;
    TerminalAction action = TerminalAction::none;
    d.feed("\x1b", 1, 1000, keys, action);
    EXPECT_TRUE(keys.empty()) << "Escape may start a sequence";
    EXPECT_EQ(d.wait_ms(1010), 15);
    d.idle(1010, keys);
    EXPECT_TRUE(keys.empty());
    // The sequence arrives in pieces, within the delay.
    d.feed("[", 1, 1020, keys, action);
    d.feed("1;5", 3, 1030, keys, action);
    EXPECT_TRUE(keys.empty());
    d.feed("B", 1, 1040, keys, action);
    EXPECT_EQ(keys, std::vector<TerminalKey>{ctrl(key_arrow_down)});
    EXPECT_EQ(d.wait_ms(1040), -1);

    // A lone Escape: the key once the delay has passed; two Escapes: two keys.
    keys.clear();
    d.feed("\x1b", 1, 2000, keys, action);
    d.idle(2024, keys);
    EXPECT_TRUE(keys.empty());
    d.idle(2025, keys);
    EXPECT_EQ(keys, std::vector<TerminalKey>{plain(key_escape)});
    keys.clear();
    d.feed("\x1b\x1b", 2, 3000, keys, action);
    d.idle(3025, keys);
    EXPECT_EQ(keys, (std::vector<TerminalKey>{plain(key_escape), plain(key_escape)}));
    // A UTF-8 character split between reads.
    keys.clear();
    d.feed("\xe2\x96", 2, 4000, keys, action);
    EXPECT_TRUE(keys.empty());
    d.feed("\x92", 1, 4001, keys, action);
    EXPECT_EQ(keys, std::vector<TerminalKey>{plain(0xB1)});
}

// The bytes a terminal sends for each key of the table every front end's box follows, decoded
// and put to an open box as the terminal does. Enter comes as a carriage return, a line feed or
// the keypad's Enter; a lone Escape only once its delay has passed.
TEST(TerminalBox, answers_the_keys_of_every_front_ends_box) {
    for (const BoxAnswerCase& c : box_answer_cases) {
        std::vector<std::string> sent = {std::string(1, static_cast<char>(c.key))};
        if (c.key == key_enter) sent = {"\r", "\n", "\x1bOM"};
        for (const std::string& bytes : sent) {
            SCOPED_TRACE(c.name + (" sent as " + testing::PrintToString(bytes)));
            const std::vector<TerminalKey> keys = decode(bytes);
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(terminal_box_answer(keys[0], c.buttons), c.answer);
        }
    }
}

// Through the real key path: what the game reads with INKEY$ for what the terminal sent.
class TerminalKeyPath : public VirtualWorld {
  protected:
    void SetUp() override { vp.record_sleeps = false; }
    static std::string inkey() {
        RtString* s = kbd_inkey();
        return std::string(reinterpret_cast<const char*>(s->data), s->len);
    }
};

TEST_F(TerminalKeyPath, typed_bytes_reach_the_game_as_the_window_keys_would) {
    struct Case {
        const char* bytes;
        std::string read;
    };
    const Case cases[] = {
        {"a", "a"},
        {"A", "A"},
        {"\r", "\r"},
        {"\x7f", "\b"},
        {"\t", "\t"},
        {"\x01", "\x01"},
        {"\x1a", ""}, // Ctrl+Z suspends and queues nothing
        {"\x1b[A", std::string("\0H", 2)},
        {"\x1b[1;5A", std::string("\0\x8D", 2)},
        {"\x1b[6~", std::string("\0Q", 2)},
        {"\x1bOP", std::string("\0;", 2)},
        {"\x1b[24~", std::string("\0\x86", 2)},
        {"\x1bx", std::string("\0-", 2)},
        {"\xc3\xa9", "\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        for (const TerminalKey& k : decode(c.bytes))
            terminal_key_press(k);
        EXPECT_EQ(inkey(), c.read);
        EXPECT_EQ(inkey(), "") << "one key, queued once";
        EXPECT_FALSE(is_held(key_left_ctrl) || is_held(key_left_alt) || is_held(key_left_shift))
            << "modifiers are let go";
    }
    EXPECT_EQ(process_flags().end.load(), 0);
}

TEST_F(TerminalKeyPath, ctrl_c_ends_the_game_like_ctrl_break_and_escape_is_a_key) {
    for (const TerminalKey& k : decode("\x1b"))
        terminal_key_press(k);
    EXPECT_EQ(inkey(), "\x1b");
    for (const TerminalKey& k : decode("\x03"))
        terminal_key_press(k);
    EXPECT_NE(process_flags().end.load(), 0);
    EXPECT_EQ(inkey(), "") << "nothing queued for Ctrl+C";
}

} // namespace
