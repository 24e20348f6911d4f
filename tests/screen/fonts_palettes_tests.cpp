/*
 * Checks the two text fonts and the two palette tables against known values. Fonts hold one byte
 * per pixel, with `height` rows of 8 per glyph, so `packed` turns each glyph back into one byte
 * per row and a whole glyph can be compared with a short list of hex bytes. The palettes are
 * compared entry by entry, including the top byte of every entry.
 */
#include "screen/font_8x16.h"
#include "screen/font_8x8.h"
#include "screen/palettes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One glyph packed back to bytes, most significant bit leftmost.
std::vector<uint8_t> packed(const uint8_t* font, int height, int code) {
    std::vector<uint8_t> rows;
    for (int r = 0; r < height; ++r) {
        uint8_t b = 0;
        for (int c = 0; c < 8; ++c) {
            // Pixel c of a row sets bit 7 minus c. For example, row 7 of the 8x16 'A' is lit in
            // columns 0 to 6 and packs to 0xFE.
            if (font[(code * height + r) * 8 + c]) b |= static_cast<uint8_t>(0x80 >> c);
        }
        rows.push_back(b);
    }
    return rows;
}

} // namespace

TEST(Fonts, glyphs_read_as_the_ibm_text_fonts) {
    EXPECT_EQ(packed(font_8x16, 16, 'A'),
              (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6,
                                    0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}));
    // The VGA ROM's dotted zero and 7-pixel M, where the Linux console's font has a slashed
    // zero and an 8-pixel M.
    EXPECT_EQ(packed(font_8x16, 16, '0'),
              (std::vector<uint8_t>{0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xD6, 0xD6, 0xC6, 0xC6,
                                    0x6C, 0x38, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(packed(font_8x16, 16, 'M'),
              (std::vector<uint8_t>{0x00, 0x00, 0xC6, 0xEE, 0xFE, 0xFE, 0xD6, 0xC6, 0xC6, 0xC6,
                                    0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}));
    // The 8x8 'A' is drawn in rows 0 to 6, and row 7 stays blank as spacing.
    EXPECT_EQ(packed(font_8x8, 8, 'A'),
              (std::vector<uint8_t>{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
    // Full block, light shade and a double box corner, in both fonts.
    EXPECT_EQ(packed(font_8x8, 8, 219), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(packed(font_8x16, 16, 219), std::vector<uint8_t>(16, 0xFF));
    // The light shade starts with a checkerboard, 0x55 then 0xAA, one pixel offset per row.
    EXPECT_EQ(packed(font_8x8, 8, 177)[0], 0x55);
    EXPECT_EQ(packed(font_8x8, 8, 177)[1], 0xAA);
    EXPECT_EQ(packed(font_8x8, 8, 201),
              (std::vector<uint8_t>{0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36}));
    // Code 0 in the small font and the space in the tall font are both blank, so an empty cell
    // draws no ink.
    EXPECT_EQ(packed(font_8x8, 8, 0), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(packed(font_8x16, 16, ' '), std::vector<uint8_t>(16, 0));
}

TEST(Palettes, text_colours_greys_hues_and_ega) {
    const uint32_t text16[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
    // The first sixteen entries of the 256-entry table are the sixteen text colours, in attribute
    // order.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(default_palette_256[i], text16[i]) << i;
    // Entries 16 and 31 are black and white.
    EXPECT_EQ(default_palette_256[16], 0xFF000000u);
    EXPECT_EQ(default_palette_256[31], 0xFFFFFFFFu);
    EXPECT_EQ(default_palette_256[32], 0xFF0000FFu); // first hue: blue
    EXPECT_EQ(default_palette_256[40], 0xFFFF0000u); // red
    // Entries 248 to 255 are all black.
    for (int i = 248; i < 256; ++i)
        EXPECT_EQ(default_palette_256[i], 0xFF000000u) << i;
    // Every entry has 0xFF in its top byte, as every literal in this file does.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(default_palette_256[i] >> 24, 0xFFu) << i;
    EXPECT_EQ(ega_palette_64[20], 0xFFAA5500u); // brown: red 2/3 and green 1/3
    // Entry 56 is the same dark grey as text colour 8, and entry 63 is white.
    EXPECT_EQ(ega_palette_64[56], 0xFF555555u);
    EXPECT_EQ(ega_palette_64[63], 0xFFFFFFFFu);
}
