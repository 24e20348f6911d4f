// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal front end: the text screen drawn with ncursesw in the terminal the game was
// started from, keys read from it, message boxes drawn over the screen.
//
// Threads: only the window thread (run) touches ncurses. present() takes the display page, on the
// host thread at each compose step and on the program thread when it is about to wait for a key,
// and wakes run() when something visible changed; message_box hands its box to run() and waits
// for the answer; close() may come from any thread and gives the terminal back with
// async-signal-safe calls only, without waiting for a terminal that does not read.
#pragma once

#include "frontends/terminal/terminal_tables.h"
#include "runtime/box_hand_off.h"
#include "runtime/front_end.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// What present() copies from the display page.
struct TerminalFrame {
    int width = 0, height = 0;
    std::vector<TextCell> cells;
    // -1 when the cursor is hidden.
    int cursor_x = -1, cursor_y = -1;
    // Whether blinking cells show; false always when no cell blinks.
    bool blink_hidden = false;
    friend bool operator==(const TerminalFrame&, const TerminalFrame&) = default;
};

class TerminalFrontEnd : public FrontEnd {
  public:
    bool open() override;
    void run() override;
    FrontEndDraws draws() const override { return FrontEndDraws::cells; }
    void present() override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override { return {}; }
    void close() override;

  private:
    // The game's screen, and the smallest terminal it plays in (one row short: see
    // first_row_shown).
    static constexpr int screen_rows = 25;
    static constexpr int needed_columns = 80, needed_rows = 24;
    // Keys typed while the terminal is too small wait, at most this many, until it is not.
    static constexpr size_t most_keys_held = 4096;

    void wake();
    void take_input();
    void press(const TerminalKey& key);
    void press_held_keys();
    bool answer_box(const TerminalKey& key);
    void suspend();
    void resume();
    void take_back();
    void start_colours();
    void follow_resize();
    void draw();
    bool take_frame();
    bool too_small() const;
    int first_row_shown(int rows) const;
    void draw_too_small();
    void draw_cells(int rows, int columns);
    void place_cursor(int rows, int columns);
    void draw_box(const BoxHandOff::Box& box);
    void hang_up();

    int colours_ = 0;
    // False in a locale whose characters are not UTF-8: cells drawn as ASCII look-alikes.
    bool utf8_ = true;
    // A look-alike was drawn: said at the end (by close(), on whichever thread).
    std::atomic<bool> ascii_shown_{false};
    TerminalKeyDecoder decoder_;
    bool input_open_ = true;

    // The newest frame from present(), and whether run() has drawn it.
    std::mutex frame_lock_;
    TerminalFrame latest_;
    DisplaySnapshot snapshot_;
    bool frame_new_ = false;
    // What is on the terminal (run() alone).
    TerminalFrame shown_;
    // The frame run() draws next.
    TerminalFrame pending_;
    bool redraw_all_ = true;
    // The frame's row shown on the terminal's first row.
    int top_ = 0;
    std::vector<TerminalKey> held_keys_;

    BoxHandOff box_;
    // Whether the terminal shows a box now (run() alone).
    bool box_shown_ = false;

    // Held while run() is inside ncurses, so that close() from another thread waits for it
    // (a little: not for a terminal that does not read).
    std::recursive_mutex curses_lock_;
    std::atomic<bool> running_{false};
    std::atomic<bool> closed_{false};
};
