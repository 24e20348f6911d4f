// SPDX-License-Identifier: GPL-3.0-or-later
// The plain-text front end: no screen at all, a stream. Each time the game waits for input it
// writes the rows that changed since its last wait, the question last and unterminated, and
// then takes one line from standard input as the answer. For screen readers, braille displays,
// serial lines and programs.
//
// Threads: the program thread's reads of the key queue come through the read hook (on_read),
// which tells a wait apart from a passing read, takes the screen at the wait and types the
// answer's keys one read at a time. run() (the window thread) does all the reading and writing
// of the streams. message_box hands its box to run() and waits for the answer.
#pragma once

#include "base/wake_pipe.h"
#include "frontends/plain/plain_input.h"
#include "frontends/plain/plain_text.h"
#include "runtime/box_hand_off.h"
#include "runtime/front_end.h"
#include "runtime/text_feed.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

class PlainFrontEnd : public FrontEnd {
  public:
    // ascii: ASCII look-alikes for the characters outside ASCII (braille displays, old
    // terminals).
    explicit PlainFrontEnd(bool ascii) : ascii_(ascii) { feed_.ascii = ascii; }
    bool open() override;
    FrontEndDraws draws() const override { return FrontEndDraws::cells; }
    void run() override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override { return {}; }
    void close() override;

    // The program thread, at every read of the key queue.
    void on_read();

  private:
    // What the hook and run() hand each other.
    enum class Phase {
        idle,    // the game plays on, or has the keys of its answer
        posted,  // a wait is posted: run() writes the screen and looks for a line
        reading, // run() waits for a line (or ends a pause)
    };
    // What a look at standard input found; box: a box came in from another thread meanwhile.
    enum class Got { line, nothing, end, box };

    void type_next_key(std::unique_lock<std::mutex>& hold);
    void answer_wait(std::unique_lock<std::mutex>& hold);
    void answer_pause(std::unique_lock<std::mutex>& hold);
    void answer_box(std::unique_lock<std::mutex>& hold);
    void input_ended(std::unique_lock<std::mutex>& hold);
    Got take_line(std::string& line, bool wait);
    Got take_answer(std::string& line, const std::string& question);
    void put(const std::string& text);
    void answered();

    const bool ascii_;
    // Whether the terminal echoes the answer with its line end (stdin and stdout a terminal).
    bool echoed_ = false;
    // Wakes run() from a wait for standard input: a box came, or the end.
    WakePipe wake_;

    // Standard input not yet taken as lines (run() alone); whether the line last taken was cut.
    PlainLineReader input_;
    bool line_cut_ = false;
    // Standard input is a terminal: its lines may hold the escape sequences of keys.
    bool from_terminal_ = false;

    std::mutex lock_;
    std::condition_variable changed_;
    Phase phase_ = Phase::idle;
    PlainWait wait_ = PlainWait::line;
    FeedScreen posted_;
    // What the reader has, and the program thread's reads (feed_read: the hook's own).
    TextFeed feed_;
    std::deque<uint32_t> keys_;
    bool pause_owed_ = false;
    bool input_closed_ = false;
    BoxHandOff box_;
    // The screen under the open box.
    FeedScreen box_screen_;
    std::atomic<bool> box_pending_{false};
    bool closing_ = false;

    // Writing: the last line written is not ended yet.
    std::mutex output_lock_;
    bool unterminated_ = false;

    std::atomic<bool> running_{false};
    std::atomic<bool> closed_{false};
};
