// SPDX-License-Identifier: GPL-3.0-or-later
// The code page's look-alikes for outputs that can show only ASCII, and code points back to
// codes.
#include "screen/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437Ascii, every_code_has_one_printable_ascii_look_alike_and_ascii_stays_itself) {
    for (int code = 0; code < 256; ++code) {
        const char c = cp437_ascii(static_cast<uint8_t>(code));
        EXPECT_TRUE(c >= 32 && c < 127) << code;
        if (code >= 32 && code < 127) {
            EXPECT_EQ(c, code);
        }
    }
    struct Case {
        uint8_t code;
        char shown;
    };
    // Box drawing keeps its shape: corners and joints +, lines - | =; shades and blocks grow
    // darker; letters lose their accents.
    for (const Case c :
         {Case{0, ' '},    Case{0xDA, '+'}, Case{0xBF, '+'}, Case{0xC0, '+'}, Case{0xD9, '+'},
          Case{0xC5, '+'}, Case{0xC4, '-'}, Case{0xB3, '|'}, Case{0xCD, '='}, Case{0xBA, '|'},
          Case{0xC9, '+'}, Case{0xBC, '+'}, Case{0xB0, ':'}, Case{0xB1, '%'}, Case{0xB2, '#'},
          Case{0xDB, '#'}, Case{0x82, 'e'}, Case{0x80, 'C'}, Case{0x9A, 'U'}, Case{0xA4, 'n'},
          Case{0xE1, 'B'}, Case{0x10, '>'}, Case{0x11, '<'}, Case{0x18, '^'}, Case{0x19, 'v'},
          Case{0xFE, '#'}, Case{0xFF, ' '}, Case{0x7F, '^'}, Case{0xF8, 'o'}})
        EXPECT_EQ(cp437_ascii(c.code), c.shown) << int(c.code);
}

TEST(Cp437CodePoints, each_glyph_leads_back_to_its_code_and_others_to_none) {
    for (int code = 1; code < 256; ++code) {
        if (code == 32) continue;
        EXPECT_EQ(cp437_from_code_point(cp437_code_point(static_cast<uint8_t>(code))), code);
    }
    EXPECT_EQ(cp437_from_code_point(' '), ' ');
    EXPECT_EQ(cp437_from_code_point(0x20AC), -1) << "the euro sign is not in the code page";
    EXPECT_EQ(cp437_from_code_point(0xA4), -1);
}

} // namespace
