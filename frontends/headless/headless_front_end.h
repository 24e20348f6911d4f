// SPDX-License-Identifier: GPL-3.0-or-later
// The headless run's front end: keys from the script, fed through the real key path just when
// the program reads the key queue, and a transcript of what the screen shows at each typed line,
// of every box, and of the end. Everything but the transcript's writes runs on the program
// thread (or before it starts).
#pragma once

#include "frontends/headless/runner.h"
#include "frontends/headless/script.h"
#include "runtime/front_end.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class HeadlessPlatform;

class HeadlessFrontEnd : public FrontEnd {
  public:
    HeadlessFrontEnd(const Script& script, const HeadlessOptions& options, FILE* out,
                     HeadlessPlatform& platform)
        : script_(script), options_(options), out_(out), platform_(platform) {}

    bool open() override { return true; }
    FrontEndDraws draws() const override { return FrontEndDraws::cells; }
    // Keys come at the program's reads of the key queue, so there is no loop to run.
    void run() override {}
    // The box goes to the transcript and is answered as the options say, or by a Break that
    // the script types next.
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    // The lock keys are as the script's keys left them; no modifier is ever held.
    KeyboardState keyboard_state() override;

    // Hooks the key queue's reads; with no title polls, queues the first key before the program
    // starts.
    void start();
    // Lets go of the key queue's reads (the program thread has ended).
    void stop();
    // Called by every read of the key queue, on the program thread.
    void on_read();
    // The final screen and the exit line, then the flush: the code, or 2 (said on standard
    // error) when any part of the transcript could not be written.
    int finish(int code);

  private:
    void deliver();
    void deliver_before_start();
    void request_close();
    bool script_has_more() const;
    bool take_script_break();

    void write(const std::string& text);
    void show_screen();
    std::string cursor_row_codes() const;

    const Script& script_;
    const HeadlessOptions options_;
    FILE* out_;
    HeadlessPlatform& platform_;

    // Key delivery: touched only on the program thread (and before it starts).
    size_t entry_ = 0;
    size_t key_ = 0;
    std::vector<uint32_t> word_codes_;
    bool first_delivered_ = false;
    int empty_reads_ = 0;
    bool previous_read_empty_ = false;
    bool screen_owed_ = false;
    bool closing_ = false;
    bool started_ = false;
    int screens_ = 0;

    std::mutex output_lock_;
    // The first failed write's errno (a closed pipe, a full disk); 0 while all is well.
    int write_error_ = 0;
};
