// SPDX-License-Identifier: GPL-3.0-or-later
// Windows as the runtime sees it without any front end: the steady clock, sleeps at the
// timer's finest period, the local time, the program's path (UTF-8, cut at / like POSIX's) and
// the console's control events as the close request. No message box is shown here
// (message_box_fallback) and no key is held; a front end puts its own in place.
#pragma once

#include "base/platform.h"

class WindowsPlatform : public Platform {
  public:
    int64_t clock_ms() override;
    void sleep_ms(int ms) override;
    void wait_ms(int ms, WakeSignal& signal, bool (*ready)()) override;
    bool local_time(LocalTime& out) override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override { return {}; }
    std::string program_path() override;
    bool change_directory(const std::string& path) override;
    [[noreturn]] void exit_process(int code) override;
    [[noreturn]] void park_forever() override;
    void start_process(void (*request_close)()) override;
};
