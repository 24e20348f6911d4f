// SPDX-License-Identifier: GPL-3.0-or-later
// What the terminal front end translates, apart from the terminal itself: code page 437 cells to
// Unicode characters, attribute bytes to the terminal's colours, and the bytes a terminal sends
// for its keys to key presses.
#pragma once

#include "base/platform.h"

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

// One key as the runtime's key path takes it: modifiers pressed, the key pressed and released,
// the modifiers released.
struct TerminalKey {
    uint32_t code = 0;
    bool shift = false, ctrl = false, alt = false;
    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

// Types a key into the runtime's key path (key_type), its modifiers around it.
void terminal_key_press(const TerminalKey& key);

// The answer a key gives in an open message box with these buttons (BoxAnswer::failed: the box
// stays open): the key itself decides, whatever modifiers came with it, by the rule every front
// end's box follows.
BoxAnswer terminal_box_answer(const TerminalKey& key, BoxButtons buttons);

// What the player asked of the terminal itself rather than of the game (Ctrl+Z, Ctrl+L).
enum class TerminalAction { none, redraw, suspend };

// How long an Escape byte waits for the rest of a sequence: ESCDELAY's milliseconds (the curses
// convention), 100 when it is unset or not a number.
int terminal_escape_delay(const char* escdelay);

// Turns the bytes read from a terminal into keys. An Escape byte that no sequence follows within
// the escape delay is the Escape key. Non-ASCII characters come in UTF-8, or in the locale's
// multibyte encoding when utf8 is false.
class TerminalKeyDecoder {
  public:
    // No key's sequence is longer; a longer one is garbage (a flood, a broken paste) and is
    // dropped up to its end, so that what waits for more bytes stays this small.
    static constexpr size_t longest_sequence = 64;

    explicit TerminalKeyDecoder(int escape_delay_ms = 100, bool utf8 = true)
        : escape_delay_ms_(escape_delay_ms), utf8_(utf8) {}
    // Takes bytes read at now_ms; appends the complete keys. Ctrl+Z outranks Ctrl+L in action.
    void feed(const char* bytes, size_t n, int64_t now_ms, std::vector<TerminalKey>& keys,
              TerminalAction& action);
    // With no bytes for a while: a lone Escape becomes the key once its delay has passed.
    void idle(int64_t now_ms, std::vector<TerminalKey>& keys);
    // How long until idle has something to decide (-1: nothing pending).
    int wait_ms(int64_t now_ms) const;
    // The bytes waiting for the rest of their sequence or character.
    size_t pending() const { return pending_.size(); }

  private:
    void decode(std::vector<TerminalKey>& keys, TerminalAction& action, bool timed_out);
    size_t decode_locale(const char* s, size_t n, TerminalKey& key, bool& incomplete);
    int escape_delay_ms_;
    bool utf8_;
    std::string pending_;
    int64_t pending_since_ = 0;
    // Dropping an overlong sequence up to its final byte (or a pause).
    bool skipping_ = false;
    int64_t last_feed_ms_ = 0;
};
