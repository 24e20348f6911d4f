// SPDX-License-Identifier: GPL-3.0-or-later
// The message box: drawn over the screen by run(), answered by the keys run() reads, while the
// program's thread waits in message_box().
#include "frontends/terminal/terminal_front_end.h"

#include "base/platform.h"
#include "input/keys.h"

#include <curses.h>

#include "runtime/box_rules.h"

#include <algorithm>

// Whether an open box took the key.
bool TerminalFrontEnd::answer_box(const TerminalKey& key) {
    BoxHandOff::Box box;
    if (!box_.showing(&box)) return false;
    // Ctrl+C (Break) ends the game, even from a box that holds the program.
    box_.answer(terminal_box_answer(key, box.buttons));
    return true;
}

// The box over the middle of the screen: caption in the frame, the text, then the buttons.
void TerminalFrontEnd::draw_box(const BoxHandOff::Box& box) {
    const std::vector<std::string> lines = box_text_lines(box.text);
    const std::string buttons =
        box.buttons == BoxButtons::ok ? "[ OK ]" : "[ Yes (Y) ]   [ No (N) ]";
    size_t inner = std::max(buttons.size(), box.caption.size() + 2);
    for (const std::string& l : lines)
        inner = std::max(inner, l.size());
    inner = std::min<size_t>(inner, 74);
    const int width = static_cast<int>(inner) + 4;
    const int height = static_cast<int>(lines.size()) + 5;
    const int left = std::max(0, (needed_columns - width) / 2);
    const int top = std::max(0, (std::min(LINES, screen_rows) - height) / 2);
    // White on blue, the bright frame in the game's colours.
    const TerminalColour body = terminal_colour(0x1F, colours_);
    attr_t a = colours_ > 0 ? COLOR_PAIR(body.pair) : A_REVERSE;
    if (body.bold) a |= A_BOLD;
    attrset(a);
    for (int y = top; y < top + height; ++y)
        mvhline(y, left, ' ', width);
    // The frame in the characters themselves, not the terminal's line-drawing set, which some
    // terminal types map to bytes of a code page the locale does not have; ASCII elsewhere.
    const auto piece = [&](wchar_t wide, char ascii) {
        const wchar_t text[2] = {utf8_ ? wide : static_cast<wchar_t>(ascii), 0};
        cchar_t c;
        setcchar(&c, text, a & ~A_COLOR, static_cast<short>(colours_ > 0 ? body.pair : 0), nullptr);
        return c;
    };
    if (!utf8_) ascii_shown_.store(true, std::memory_order_relaxed);
    const cchar_t across = piece(L'\u2500', '-'), down = piece(L'\u2502', '|');
    mvhline_set(top, left + 1, &across, width - 2);
    mvhline_set(top + height - 1, left + 1, &across, width - 2);
    mvvline_set(top + 1, left, &down, height - 2);
    mvvline_set(top + 1, left + width - 1, &down, height - 2);
    const cchar_t corners[4] = {piece(L'\u250C', '+'), piece(L'\u2510', '+'), piece(L'\u2514', '+'),
                                piece(L'\u2518', '+')};
    mvadd_wch(top, left, &corners[0]);
    mvadd_wch(top, left + width - 1, &corners[1]);
    mvadd_wch(top + height - 1, left, &corners[2]);
    mvadd_wch(top + height - 1, left + width - 1, &corners[3]);
    // Built by appending: GCC 12 at -O3 mistakes the concatenation of a temporary for an
    // overlapping copy (-Wrestrict).
    std::string caption = " ";
    caption.append(box.caption, 0, inner - 2);
    caption += ' ';
    mvaddstr(top, left + (width - static_cast<int>(caption.size())) / 2, caption.c_str());
    for (size_t i = 0; i < lines.size(); ++i)
        mvaddnstr(top + 2 + static_cast<int>(i), left + 2, lines[i].c_str(),
                  static_cast<int>(inner));
    mvaddstr(top + height - 2, left + (width - static_cast<int>(buttons.size())) / 2,
             buttons.c_str());
    attrset(A_NORMAL);
}

BoxAnswer TerminalFrontEnd::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    if (!running_.load() || closed_.load()) return BoxAnswer::failed;
    const BoxAnswer answer = box_.ask({caption, text, buttons}, [this] { wake(); });
    // The screen under the box comes back.
    {
        std::lock_guard<std::mutex> frame(frame_lock_);
        frame_new_ = true;
    }
    wake();
    return answer;
}
