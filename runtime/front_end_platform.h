// SPDX-License-Identifier: GPL-3.0-or-later
// The platform a front end runs on: the operating system's (or any other) platform, with the
// front end's message boxes and keyboard state, and its close() on every exit.
#pragma once

#include "base/platform.h"
#include "runtime/front_end.h"

class FrontEndPlatform : public Platform {
  public:
    FrontEndPlatform(FrontEnd& front_end, Platform& base) : front_end_(front_end), base_(base) {}
    int64_t clock_ms() override { return base_.clock_ms(); }
    void sleep_ms(int ms) override { base_.sleep_ms(ms); }
    void wait_ms(int ms, WakeSignal& signal, bool (*ready)()) override {
        base_.wait_ms(ms, signal, ready);
    }
    bool local_time(LocalTime& out) override { return base_.local_time(out); }
    // A box the front end cannot show goes to standard error (message_box_fallback). After
    // any box every held key is let go (kbd_release_all): the box had the keys meanwhile.
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override { return front_end_.keyboard_state(); }
    std::string program_path() override { return base_.program_path(); }
    bool change_directory(const std::string& path) override { return base_.change_directory(path); }
    [[noreturn]] void exit_process(int code) override;
    void start_process(void (*request_close)()) override { base_.start_process(request_close); }
    [[noreturn]] void park_forever() override {
        base_.park_forever();
        __builtin_unreachable();
    }

  private:
    FrontEnd& front_end_;
    Platform& base_;
};
