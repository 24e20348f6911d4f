// SPDX-License-Identifier: GPL-3.0-or-later
// What the terminal front end translates, apart from the terminal itself: code page 437 cells to
// Unicode characters, attribute bytes to the terminal's colours, keys to the key path and to boxes
// (the bytes themselves are decoded in input/terminal_keys.h).
#pragma once

#include "base/platform.h"
#include "input/terminal_keys.h"

#include <cstdint>
#include <string>
#include <vector>

// The Unicode character a cell code shows as (code 0 as a space).
wchar_t terminal_char(uint8_t code);

// How an attribute byte is drawn on a terminal with the given number of colours.
struct TerminalColour {
    // Curses colour numbers (0-15 with 16 colours, 0-7 with fewer); -1 on a monochrome terminal.
    int fg = -1, bg = -1;
    // The colour pair: fg * 8 + bg, but with light grey on black and black on black swapped, so
    // that pair 0 is the game's ordinary text; 0 when monochrome.
    int pair = 0;
    // The bright half on an 8-colour terminal.
    bool bold = false;
    // A monochrome terminal's stand-in for a background that is not black.
    bool reverse = false;
};
TerminalColour terminal_colour(uint8_t attr, int colours);
// fg * 8 + bg of pair 0 (light grey on black); a pair's colours are its number XOR this.
constexpr int terminal_plain_pair_colours = 7 * 8 + 0;

// Types a key into the runtime's key path (key_type), its modifiers around it.
void terminal_key_press(const TerminalKey& key);

// The answer a key gives in an open message box with these buttons (BoxAnswer::failed: the box
// stays open), by the rule every front end's box follows: the key itself decides, Ctrl only
// whether it is Break (Ctrl+C is Break already).
BoxAnswer terminal_box_answer(const TerminalKey& key, BoxButtons buttons);
