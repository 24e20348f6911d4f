// SPDX-License-Identifier: GPL-3.0-or-later
// The headless run's virtual world: a millisecond clock that every sleep moves on at once (and
// each sleep runs the host cycles that fell due meanwhile), a wall clock that moves only when
// the script says so, and boxes and keyboard answered by the front end. Ending the process and
// parking a thread are the host part's (HeadlessRun).
#pragma once

#include "base/platform_virtual.h"

#include <atomic>
#include <thread>

class HeadlessFrontEnd;
class HeadlessRun;

class HeadlessPlatform : public VirtualPlatform {
  public:
    HeadlessPlatform(HeadlessFrontEnd& front_end, HeadlessRun& host, int clock_seconds)
        : front_end_(front_end), host_(host), wall_seconds_(clock_seconds) {
        record_sleeps = false;
    }
    void sleep_ms(int ms) override;
    bool local_time(LocalTime& out) override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override;
    [[noreturn]] void exit_process(int code) override;
    [[noreturn]] void park_forever() override;

    // The script's @tick: the time of day moves on, wrapping at midnight.
    void advance_wall_clock(int seconds);

    // The program thread, once it runs. Writer: that thread, at its start.
    std::atomic<std::thread::id> program_thread{};
    bool on_program_thread() const { return std::this_thread::get_id() == program_thread.load(); }

  private:
    HeadlessFrontEnd& front_end_;
    HeadlessRun& host_;
    // Seconds since midnight. Writer: the script's delivery; reader: the game's time of day.
    std::atomic<int> wall_seconds_;
};
