// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows console front end: the text screen's cells written into a screen buffer of its
// own in the console the game plays in, keys read as the console's key events, message boxes
// drawn over the screen. Every end gives the console back its own buffer, modes and cursor.
//
// Threads: run() (the window thread) reads the keys and draws; present() copies the display
// snapshot, on the host thread at each compose step and on the program thread when it is about
// to wait for a key, and wakes run(); message_box hands its box to run() and waits for the
// answer; close() may come from any thread.
#pragma once

#include "input/keys.h"
#include "runtime/box_hand_off.h"
#include "runtime/front_end.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// For a program that opens no console of its own (a window program): the standard output and
// error that have nowhere to go are the console's it was started from, if any, so that --help,
// --version and a mistake on the command line are read there.
void win32_attach_parent_console();

class Win32ConsoleFrontEnd : public FrontEnd {
  public:
    bool open() override;
    FrontEndDraws draws() const override { return FrontEndDraws::cells; }
    void run() override;
    void present() override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override;
    void close() override;

  private:
    // What present() copies of the snapshot.
    struct Frame {
        int width = 0, height = 0;
        std::vector<TextCell> cells;
        int cursor_x = -1, cursor_y = -1, cursor_size = 0;
        bool blink_on = false;
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    bool take_console();
    void take_keys();
    void press(uint32_t code, KeyModifiers modifiers);
    void draw();

    void* input_ = nullptr;
    void* output_ = nullptr;
    // The buffer the game draws in, shown in place of the console's own while it plays.
    void* screen_ = nullptr;
    void* wake_ = nullptr;
    unsigned long input_mode_ = 0, output_mode_ = 0;
    // The console's cursor as it was.
    unsigned long cursor_size_ = 25;
    bool cursor_visible_ = true;

    std::mutex frame_lock_;
    Frame latest_;
    bool frame_new_ = false;
    DisplaySnapshot snapshot_;
    // What the console shows (run() alone).
    Frame shown_;
    // Everything to be drawn again (a box came or went, the console's size changed).
    std::atomic<bool> redraw_{true};

    BoxHandOff box_;

    std::atomic<bool> running_{false};
    std::atomic<bool> closed_{false};
    // Lock toggles as the last key event told them.
    std::atomic<unsigned> locks_{0};
};
