// What the terminal front end translates, apart from the terminal itself: code page 437 cells to
// Unicode characters, attribute bytes to the terminal's colours, and the bytes a terminal sends
// for its keys to key presses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The Unicode character a cell code shows as (code 0 as a space).
wchar_t terminal_char(uint8_t code);

// How an attribute byte is drawn on a terminal with the given number of colours.
struct TerminalColour {
    // Curses colour numbers (0-15 with 16 colours, 0-7 with fewer); -1 on a monochrome terminal.
    int fg = -1, bg = -1;
    // The colour pair: fg * 8 + bg (pair 0 stands for black on black); 0 when monochrome.
    int pair = 0;
    // The bright half on an 8-colour terminal.
    bool bold = false;
    // A monochrome terminal's stand-in for a background that is not black.
    bool reverse = false;
};
TerminalColour terminal_colour(uint8_t attr, int colours);

// One key as the runtime's key path takes it: modifiers pressed, the key pressed and released,
// the modifiers released.
struct TerminalKey {
    uint32_t code = 0;
    bool shift = false, ctrl = false, alt = false;
    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

// Hands a key to the runtime's key path (key_down / key_up), its modifiers around it.
void terminal_key_press(const TerminalKey& key);

// What the player asked of the terminal itself rather than of the game.
enum class TerminalAction { none, suspend };

// Turns the bytes read from a terminal into keys. An Escape byte that no sequence follows within
// escape_delay_ms is the Escape key.
class TerminalKeyDecoder {
  public:
    static constexpr int escape_delay_ms = 25;
    // Takes bytes read at now_ms; appends the complete keys.
    void feed(const char* bytes, size_t n, int64_t now_ms, std::vector<TerminalKey>& keys,
              TerminalAction& action);
    // With no bytes for a while: a lone Escape becomes the key once its delay has passed.
    void idle(int64_t now_ms, std::vector<TerminalKey>& keys);
    // How long until idle has something to decide (-1: nothing pending).
    int wait_ms(int64_t now_ms) const;

  private:
    void decode(std::vector<TerminalKey>& keys, TerminalAction& action, bool timed_out);
    std::string pending_;
    int64_t pending_since_ = 0;
};
