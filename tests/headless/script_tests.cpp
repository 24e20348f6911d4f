/*
 * Tests the headless script reader and the code page helpers it rests on. script_parse turns each
 * text line into one ScriptEntry, typed codes with Enter, raw keys, a tick, a word or a close, and
 * reports the first bad line by number. script_type_text turns escapes and UTF-8 characters into
 * key codes. script_asked_word takes the wanted word from a screen row. cp437_glyph and
 * cp437_from_utf8 map between byte codes and the characters scripts and transcripts use.
 */
#include "frontends/headless/script.h"
#include "input/keys.h"
#include "screen/cp437.h"

#include <gtest/gtest.h>

namespace {

using Kind = ScriptEntry::Kind;
using Codes = std::vector<uint32_t>;

Script parse_ok(const std::string& text) {
    Script script;
    std::string error;
    EXPECT_TRUE(script_parse(text, script, error)) << error;
    return script;
}

TEST(ScriptParse, each_line_kind_becomes_its_entry) {
    const Script s = parse_ok("ab\n\n@keys xy\n@@go\n@tick 5\n@word\n@close\n@@\n@keys\n");
    ASSERT_EQ(s.entries.size(), 9u);
    // A plain line is its characters plus Enter (13). "@keys" sends its codes with no Enter, "@@"
    // starts a line that begins with a typed "@", and a bare "@keys" sends nothing. Entry line
    // numbers count from 1.
    EXPECT_EQ(s.entries[0].codes, (Codes{'a', 'b', 13}));
    EXPECT_EQ(s.entries[1].codes, (Codes{13}));
    EXPECT_EQ(s.entries[2].codes, (Codes{'x', 'y'}));
    EXPECT_EQ(s.entries[3].codes, (Codes{'@', 'g', 'o', 13}));
    EXPECT_EQ(s.entries[4].kind, Kind::tick);
    EXPECT_EQ(s.entries[4].seconds, 5);
    EXPECT_EQ(s.entries[5].kind, Kind::word);
    EXPECT_EQ(s.entries[6].kind, Kind::close);
    EXPECT_EQ(s.entries[7].codes, (Codes{'@', 13}));
    EXPECT_EQ(s.entries[8].kind, Kind::keys);
    EXPECT_TRUE(s.entries[8].codes.empty());
    for (size_t i = 0; i < s.entries.size(); ++i)
        EXPECT_EQ(s.entries[i].line, int(i) + 1);
}

TEST(ScriptParse, line_ends_and_the_last_line) {
    struct Case {
        const char* text;
        size_t entries;
    } cases[] = {
        {"", 0}, {"\n", 1}, {"a", 1}, {"a\n", 1}, {"a\r\nb\r\n", 2}, {"a\n\nb", 3}, {"\n\n", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_ok(c.text).entries.size(), c.entries) << '"' << c.text << '"';
    }
    // Only the "\r" of a line end goes; one inside a line is typed where it stands.
    EXPECT_EQ(parse_ok("a\r\n").entries[0].codes, (Codes{'a', 13}));
    EXPECT_EQ(parse_ok("a\rb\r\n").entries[0].codes, (Codes{'a', 13, 'b', 13}));
}

TEST(ScriptParse, at_keys_keeps_spaces_after_the_separator) {
    // Only the single space after "@keys" separates the word from the keys; a second space and a
    // trailing one are typed.
    EXPECT_EQ(parse_ok("@keys  x ").entries[0].codes, (Codes{' ', 'x', ' '}));
    // 86399 is the largest tick accepted; 86400 is refused below.
    EXPECT_EQ(parse_ok("@tick 0\n@tick 86399").entries[1].seconds, 86399);
}

TEST(ScriptParse, escapes_become_their_keys) {
    struct Case {
        const char* text;
        Codes codes;
    } cases[] = {
        {"\\b", {8}},
        {"\\t", {9}},
        {"\\e", {27}},
        {"\\\\", {'\\'}},
        {"\\x41\\x0d\\xfF\\x00", {0x41, 13, 255, 0}},
        {"\\[Up]\\[Down]\\[Left]\\[Right]", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"\\[Home]\\[End]\\[PgUp]\\[PgDn]", {0x4700, 0x4F00, 0x4900, 0x5100}},
        {"\\[Ins]\\[Del]", {0x5200, 0x5300}},
        {"\\[F1]\\[F10]\\[F11]\\[F12]", {0x3B00, 0x4400, 0x8500, 0x8600}},
        {"a\\[F5]b", {'a', 0x3F00, 'b'}},
        // the names plain-text play uses too
        {"\\[Escape]\\[Enter]\\[Tab]\\[Backspace]", {27, 13, 9, 8}},
        {"\\[Pause]\\[Break]", {key_pause, key_break}},
        {"é░☺⌂\u00A0", {130, 176, 1, 127, 255}},
    };
    for (const Case& c : cases) {
        Codes codes;
        std::string error;
        EXPECT_TRUE(script_type_text(c.text, codes, error)) << c.text << ": " << error;
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}

TEST(ScriptParse, malformed_lines_are_refused_with_their_line_number) {
    const char* bad[] = {
        "\\q",          "\\x4",  "\\xZZ",    "\\[Foo]",     "\\[Up",
        "\\[up]",       "abc\\", "\\[F13]",  "€",           "\xff",
        "\xc3",         "@tick", "@tick -1", "@tick 86400", "@tick 1.5",
        "@tick 00001x", "@foo",  "@word x",  "@closed",     "@close now",
    };
    for (const char* line : bad) {
        Script script;
        std::string error;
        EXPECT_FALSE(script_parse(std::string("ok\n\n") + line + "\n", script, error)) << line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << line << " -> " << error;
    }
}

TEST(ScriptAskedWord, takes_the_text_between_the_last_type_and_its_question_mark) {
    struct Case {
        const char* row;
        const char* word;
    } cases[] = {
        {"Type BANG? ", "BANG"}, {"Type POW? wrong  Type BLAM? BL", "BLAM"},
        {"  Type WHOP", "WHOP"}, {"How much do you want to spend? ", ""},
        {"type POW? ", ""},      {"Type ? ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script_asked_word(c.row), c.word) << c.row;
}

TEST(CodePage437, glyphs_and_typed_characters_agree) {
    EXPECT_STREQ(cp437_glyph(0), " ");
    EXPECT_STREQ(cp437_glyph('A'), "A");
    EXPECT_STREQ(cp437_glyph(1), "☺");
    EXPECT_STREQ(cp437_glyph(127), "⌂");
    EXPECT_STREQ(cp437_glyph(176), "░");
    EXPECT_STREQ(cp437_glyph(196), "─");
    EXPECT_STREQ(cp437_glyph(255), "\u00A0");
    // Every code outside ASCII reads back from its own glyph, so no two share one.
    for (int code = 1; code < 256; ++code) {
        const std::string glyph = cp437_glyph(static_cast<uint8_t>(code));
        size_t pos = 0;
        EXPECT_EQ(cp437_from_utf8(glyph, pos), code);
        // The read position must move past exactly the glyph's bytes, so no glyph is a prefix read
        // as a shorter one.
        EXPECT_EQ(pos, glyph.size());
    }
}

} // namespace
