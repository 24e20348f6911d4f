// SPDX-License-Identifier: GPL-3.0-or-later
// Glyphs are found by their pixel pattern: a table from the 16 row bytes of each glyph of the
// 8x16 font to its code, preferring printable ASCII where glyphs look alike (0, 32 and 255 are
// all blank).
#include "tools/drive/screen_decoder.h"

#include "screen/font_8x16.h"

#include <array>
#include <map>
#include <set>

namespace {

using Pattern = std::array<uint8_t, 16>;
constexpr int cursor_line = 14;

const std::map<Pattern, uint8_t>& glyph_table() {
    static const std::map<Pattern, uint8_t> table = [] {
        std::map<Pattern, uint8_t> t;
        std::vector<int> order;
        for (int c = 32; c < 127; ++c)
            order.push_back(c);
        for (int c = 0; c < 256; ++c)
            if (c < 32 || c >= 127) order.push_back(c);
        for (int c : order) {
            Pattern p{};
            for (int r = 0; r < 16; ++r)
                for (int i = 0; i < 8; ++i)
                    if (font_8x16[(c * 16 + r) * 8 + i]) p[r] |= 0x80 >> i;
            t.emplace(p, static_cast<uint8_t>(c)); // the first (preferred) code keeps a shape
        }
        return t;
    }();
    return table;
}

// The glyph whose pattern equals p, leaving out row skip (-1: none); -1 when none does.
int find_glyph(const Pattern& p, int skip) {
    const auto& table = glyph_table();
    if (skip < 0) {
        const auto it = table.find(p);
        return it == table.end() ? -1 : it->second;
    }
    for (const auto& [shape, code] : table) {
        bool same = true;
        for (int r = 0; r < 16 && same; ++r)
            same = r == skip || shape[r] == p[r];
        if (same) return code;
    }
    return -1;
}

DecodedCell decode_cell(const ScreenPicture& pic, int x0, int y0) {
    DecodedCell cell;
    std::set<uint32_t> colours;
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < 8; ++i)
            colours.insert(pic.pixels[static_cast<size_t>(y0 + r) * pic.width + x0 + i] & 0xFFFFFF);
    if (colours.size() == 1) {
        cell.fg = cell.bg = *colours.begin();
        cell.matched = true;
        return cell;
    }
    if (colours.size() != 2) return cell;
    const uint32_t a = *colours.begin(), b = *colours.rbegin();
    const auto pixel = [&](int r, int i) {
        return pic.pixels[static_cast<size_t>(y0 + r) * pic.width + x0 + i] & 0xFFFFFF;
    };
    // Each colour as the ink, the whole cell first, then without the cursor line (drawn in the
    // ink, so that line must be ink all across). Printable ASCII wins where both colours fit
    // (a glyph and its inverse, such as the two half blocks).
    for (int skip : {-1, cursor_line}) {
        DecodedCell best;
        for (uint32_t ink : {a, b}) {
            Pattern p{};
            for (int r = 0; r < 16; ++r)
                for (int i = 0; i < 8; ++i)
                    if (pixel(r, i) == ink) p[r] |= 0x80 >> i;
            if (skip >= 0 && p[skip] != 0xFF) continue;
            const int code = find_glyph(p, skip);
            if (code < 0) continue;
            const bool printable = code >= 32 && code < 127;
            if (best.matched && !printable) continue;
            best.code = static_cast<uint8_t>(code);
            best.fg = ink;
            best.bg = ink == a ? b : a;
            best.matched = true;
            best.cursor = skip >= 0;
            if (printable) break;
        }
        if (best.matched) return best;
    }
    return cell;
}

} // namespace

const DecodedCell& DecodedScreen::at(int row, int column) const {
    return cells[static_cast<size_t>(row - 1) * columns + (column - 1)];
}

std::string DecodedScreen::row_text(int row) const {
    std::string s;
    for (int c = 1; c <= columns; ++c) {
        const DecodedCell& cell = at(row, c);
        s += cell.matched ? static_cast<char>(cell.code) : '?';
    }
    return s;
}

std::string DecodedScreen::text() const {
    std::string s;
    for (int r = 1; r <= rows; ++r)
        s += row_text(r) + "\n";
    return s;
}

bool DecodedScreen::all_matched() const {
    for (const DecodedCell& c : cells)
        if (!c.matched) return false;
    return true;
}

int DecodedScreen::cursor_row() const {
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            if (at(r, c).cursor) return r;
    return 0;
}

DecodedScreen decode_screen(const ScreenPicture& picture, int columns, int rows) {
    DecodedScreen screen;
    if (picture.width < columns * 8 || picture.height < rows * 16) return screen;
    screen.columns = columns;
    screen.rows = rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            screen.cells.push_back(decode_cell(picture, c * 8, r * 16));
    return screen;
}
