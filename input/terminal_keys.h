// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a terminal sends for its keys, turned into key presses: the escape sequences of the
// common terminals, line ends, control characters and the locale's characters. Knows no terminal
// library: the terminal front end and plain text read from a terminal both decode with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One key as the runtime's key path takes it: modifiers pressed, the key pressed and released,
// the modifiers released.
struct TerminalKey {
    uint32_t code = 0;
    bool shift = false, ctrl = false, alt = false;
    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

// What the player asked of the terminal itself rather than of the game (Ctrl+Z, Ctrl+L).
enum class TerminalAction { none, redraw, suspend };

// How long an Escape byte waits for the rest of a sequence: ESCDELAY's milliseconds (the curses
// convention), 100 when it is unset or not a number.
int terminal_escape_delay(const char* escdelay);

// Turns the bytes read from a terminal into keys. An Escape byte that no sequence follows within
// the escape delay is the Escape key. A line end is one Enter, whichever the terminal sends: CR,
// LF, CR LF or CR NUL (LF CR is two). Non-ASCII characters come in UTF-8, or in the locale's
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
    // The last byte was a CR: a LF or NUL right after it is the same line end.
    bool after_cr_ = false;
    int64_t last_feed_ms_ = 0;
};
