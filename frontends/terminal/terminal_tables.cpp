/*
 * Maps cell codes through the code page 437 table, attribute bytes to curses colour numbers and
 * pairs, and keys to the shared key path and box rules.
 */
#include "frontends/terminal/terminal_tables.h"

#include "input/keys.h"
#include "runtime/box_rules.h"
#include "screen/cp437.h"

namespace {

// The PC's colour order (blue before red) in the terminal's (red before blue).
constexpr int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

} // namespace

wchar_t terminal_char(uint8_t code) {
    return static_cast<wchar_t>(cp437_code_point(code));
}

TerminalColour terminal_colour(uint8_t attr, int colours) {
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 7;
    TerminalColour c;
    if (colours >= 16) {
        // Bit 3 of fg adds eight for the bright half; e.g. attr 0x1E gives fg pc_to_ansi[6]+8 =
        // 11, bg pc_to_ansi[1] = 4, pair (11*8+4)^56 = 100.
        c.fg = pc_to_ansi[fg & 7] + (fg & 8);
        c.bg = pc_to_ansi[bg];
    } else if (colours >= 8) {
        c.fg = pc_to_ansi[fg & 7];
        c.bg = pc_to_ansi[bg];
        c.bold = (fg & 8) != 0;
    } else {
        c.reverse = bg != 0;
        return c;
    }
    c.pair = (c.fg * 8 + c.bg) ^ terminal_plain_pair_colours;
    return c;
}

void terminal_key_press(const TerminalKey& key) {
    key_type(key.code, {key.shift, key.ctrl, key.alt});
}

BoxAnswer terminal_box_answer(const TerminalKey& key, BoxButtons buttons) {
    return box_answer_for_press(key.code, key.ctrl, buttons);
}
