// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the emulated text screen back from a picture of the game window: every 8x16 cell is
// matched against the 8x16 font in the two colours it shows. For the end-to-end tests and probes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture as the X server gives it: 0x00RRGGBB per pixel, row by row from the top.
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const ScreenPicture&) const = default;
};

struct DecodedCell {
    uint8_t code = 32;       // code page 437
    uint32_t fg = 0, bg = 0; // 0x00RRGGBB; equal for a cell of one colour
    bool matched = false;    // the cell is a glyph of the font (a blank counts)
    bool cursor = false;     // matched once its cursor line (pixel row 14) was left out
};

struct DecodedScreen {
    int columns = 0, rows = 0;
    std::vector<DecodedCell> cells;

    // Row and column count from 1.
    const DecodedCell& at(int row, int column) const;
    // The row's characters (code page 437 bytes; '?' for a cell that is no glyph).
    std::string row_text(int row) const;
    // Every row, each followed by a line feed.
    std::string text() const;
    bool all_matched() const;
    // The row of the first cell showing the cursor, 0 when none.
    int cursor_row() const;
};

// Decodes a picture of columns x rows cells of 8x16 pixels from its top left corner.
DecodedScreen decode_screen(const ScreenPicture& picture, int columns = 80, int rows = 25);
