// SPDX-License-Identifier: GPL-3.0-or-later
// One character cell of a text page, as the page set keeps it and the display snapshot shows it.
#pragma once

#include "base/portable.h"

#include <cstdint>

// One character cell: code page 437 code, then the attribute (bits 0-3 foreground, 4-6
// background, 7 blink).
struct alignas(2) TextCell {
    uint8_t code = 32;
    uint8_t attr = 7;
    friend bool operator==(TextCell, TextCell) = default;
};
static_assert(sizeof(TextCell) == 2);

// Bit 7 of the attribute: the character blinks (shows only its background in the blink phase).
inline constexpr uint8_t text_attr_blink = 0x80;

inline bool text_cell_blinks(TextCell cell) {
    return (cell.attr & text_attr_blink) != 0;
}

// Whether the cell's character shows while the blink phase is blink_on (false: only its
// background), the one blink rule of every front end and the composer.
inline bool text_cell_shows_character(TextCell cell, bool blink_on) {
    return !(text_cell_blinks(cell) && blink_on);
}

inline constexpr TextCell blank_cell{32, 7};

// Cells are shared with the composer: every read and write of a cell goes through these.
inline TextCell cell_load(const TextCell& c) {
    return relaxed_load(c);
}
inline void cell_store(TextCell& c, TextCell v) {
    relaxed_store(c, v);
}
