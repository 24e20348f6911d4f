// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system as the runtime sees it without any front end: Linux clocks and sleeps,
// the local time, /proc/self/exe and signals. No message
// box can be shown (message_box_fallback) and no key is ever held; a front end puts its own in
// place (FrontEndPlatform).
#pragma once

#include "base/platform.h"

class PosixPlatform : public Platform {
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
