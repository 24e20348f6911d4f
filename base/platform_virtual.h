// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual world for tests and the headless runner: a clock that moves only when something
// sleeps, a settable time of day and keyboard, scripted message-box answers, and process exits
// and parked threads that throw instead of ending anything.
#pragma once

#include "base/platform.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct ProcessExit {
    int code;
};
struct ThreadParked {};

class VirtualPlatform : public Platform {
  public:
    int64_t clock_ms() override { return now_ms.load(std::memory_order_relaxed); }
    void sleep_ms(int ms) override;
    // Nothing moves the virtual world while its one reader waits: the wait is a sleep of one
    // millisecond, the finest step of the clock, so that a reader counting the time it waited
    // counts exactly as one that polls every millisecond.
    void wait_ms(int ms, WakeSignal& signal, bool (*ready)()) override;
    bool local_time(LocalTime& out) override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override;
    std::string program_path() override { return path; }
    bool change_directory(const std::string& dir) override;
    [[noreturn]] void exit_process(int code) override;
    [[noreturn]] void park_forever() override;

    struct Box {
        std::string caption, text;
        BoxButtons buttons;
    };

    std::atomic<int64_t> now_ms{0};
    // Every sleep is recorded while record_sleeps is set (tests check the pattern of a wait).
    bool record_sleeps = true;
    std::vector<int> sleeps;
    // Called after each sleep has advanced the clock (tests drive other state from it).
    std::function<void(int)> on_sleep;
    // Each sleep yields the processor, so that polls between threads make progress. A world
    // with one thread turns it off: on a busy machine every yield can cost a time slice.
    bool yield_on_sleep = true;
    LocalTime time_of_day{12, 0, 0};
    bool time_fails = false;
    BoxAnswer answer = BoxAnswer::yes;
    std::vector<Box> boxes;
    KeyboardState keys;
    std::string path = "/opt/risen/road-of-the-risen";
    std::string current_directory;

  private:
    std::mutex lock_;
};

// Installs a fresh VirtualPlatform for the lifetime of the guard (test fixtures).
class VirtualPlatformGuard {
  public:
    VirtualPlatformGuard() { platform_install(&vp); }
    ~VirtualPlatformGuard() { platform_install(nullptr); }
    VirtualPlatform vp;
};
