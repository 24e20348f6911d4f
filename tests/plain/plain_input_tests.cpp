// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input cut into lines: every kind of line end, lines longer than the game takes, the
// end of the stream in every place, and key sequences in a line a terminal collected.
#include "frontends/plain/plain_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Taken {
    std::string text;
    bool cut = false;
    bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& t, std::ostream* os) {
    *os << testing::PrintToString(t.text) << (t.cut ? " (cut)" : "");
}

// Every line of the stream given in reads of the given size, the end after them.
std::vector<Taken> lines_of(const std::string& stream, size_t read_size, bool end = true) {
    PlainLineReader reader;
    std::vector<Taken> lines;
    size_t given = 0;
    for (;;) {
        PlainLineReader::Line line;
        if (reader.take(line)) {
            lines.push_back({line.text, line.cut});
            continue;
        }
        if (reader.ended()) break;
        EXPECT_TRUE(reader.wants_bytes());
        if (given >= stream.size()) {
            if (!end) break;
            reader.end();
            continue;
        }
        const size_t n = std::min(read_size, stream.size() - given);
        reader.give(stream.data() + given, n);
        given += n;
    }
    return lines;
}

TEST(PlainLines, cr_lf_cr_nul_a_lone_cr_and_a_lone_lf_each_end_one_line) {
    struct Case {
        std::string stream;
        std::vector<Taken> lines;
    };
    const Case cases[] = {
        {"250\r\n70\r\n", {{"250"}, {"70"}}},
        {"250\r70\r", {{"250"}, {"70"}}},
        {"250\n70\n", {{"250"}, {"70"}}},
        {std::string("250\r\0"
                     "70\r\0",
                     8),
         {{"250"}, {"70"}}},
        // LF CR is two line ends, and so are two CRs; an empty line is a line.
        {"a\n\rb\n", {{"a"}, {""}, {"b"}}},
        {"a\r\rb\r\n\r\n", {{"a"}, {""}, {"b"}, {""}}},
        // The last line without its line end, and none at all.
        {"a\r\nb", {{"a"}, {"b"}}},
        {"", {}},
        {"\r\n", {{""}}},
    };
    for (const Case& c : cases) {
        // Whole, and a byte at a time (a CR at the end of one read, its LF in the next).
        for (size_t read_size : {size_t{4096}, size_t{1}, size_t{2}}) {
            SCOPED_TRACE(testing::PrintToString(c.stream) + " read " + std::to_string(read_size));
            EXPECT_EQ(lines_of(c.stream, read_size), c.lines);
        }
    }
}

TEST(PlainLines, a_line_longer_than_the_game_takes_is_cut_and_the_rest_dropped_to_its_end) {
    const std::string a255(255, 'a');
    EXPECT_EQ(lines_of(a255 + "\n", 4096), (std::vector<Taken>{{a255}}));
    EXPECT_EQ(lines_of(a255 + "b\nnext\n", 7), (std::vector<Taken>{{a255, true}, {"next"}}));
    EXPECT_EQ(lines_of(std::string(100000, 'x') + "\r\nnext", 4096),
              (std::vector<Taken>{{std::string(255, 'x'), true}, {"next"}}));
    // At the end of the stream, without a line end.
    EXPECT_EQ(lines_of(std::string(1000, 'x'), 4096),
              (std::vector<Taken>{{std::string(255, 'x'), true}}));
    // Characters, not bytes: 255 two-byte characters are whole, the 256th is cut.
    std::string e255;
    for (int i = 0; i < 255; ++i)
        e255 += "\xc3\xa9";
    EXPECT_EQ(lines_of(e255 + "\n", 3), (std::vector<Taken>{{e255}}));
    EXPECT_EQ(lines_of(e255 + "\xc3\xa9\n", 3), (std::vector<Taken>{{e255, true}}));
}

// What waits in the reader is one read and one line, however much comes without a line end.
TEST(PlainLines, a_stream_without_line_ends_keeps_what_waits_small) {
    PlainLineReader reader;
    const std::string block(4096, 'z');
    PlainLineReader::Line line;
    for (int i = 0; i < 4096; ++i) {
        ASSERT_TRUE(reader.wants_bytes());
        reader.give(block.data(), block.size());
        ASSERT_FALSE(reader.take(line));
    }
    reader.give("\n", 1);
    ASSERT_TRUE(reader.take(line));
    EXPECT_EQ(line.text, std::string(255, 'z'));
    EXPECT_TRUE(line.cut);
    EXPECT_LE(line.text.capacity(), 4096u);
}

TEST(PlainLines, key_sequences_in_a_line_from_a_terminal_are_written_as_key_names) {
    struct Case {
        const char* bytes;
        const char* line;
    };
    const Case cases[] = {
        {"\x1b[A", "[Up]"},
        {"ab\x1b[Dc", "ab[Left]c"},
        {"\x1bOP", "[F1]"},
        {"\x1b[15~", "[F5]"},
        {"\x1b[3~x", "[Del]x"},
        {"\x1b", "[Escape]"},
        {"\x1b\x1b[B", "[Escape][Down]"},
        // Not a key of ours: dropped whole; Alt and a character: the character.
        {"a\x1b[200~b", "ab"},
        {"\x1bx", "x"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"no keys", "no keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(plain_terminal_line(c.bytes), c.line);
    }
}

} // namespace
