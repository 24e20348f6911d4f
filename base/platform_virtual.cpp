/*
 * The clock moves only through sleep_ms, which also records the sleep, runs the test's on_sleep
 * hook and may yield; exit_process and park_forever throw, so the thread's entry can catch them.
 * lock_ guards sleeps, boxes and keys, which test threads read.
 */
#include "base/platform_virtual.h"

#include <thread>

void VirtualPlatform::sleep_ms(int ms) {
    // A negative sleep leaves the clock where it is.
    now_ms.fetch_add(ms < 0 ? 0 : ms, std::memory_order_relaxed);
    if (record_sleeps) {
        std::lock_guard<std::mutex> hold(lock_);
        sleeps.push_back(ms);
    }
    if (on_sleep) on_sleep(ms);
    if (yield_on_sleep) std::this_thread::yield();
}

void VirtualPlatform::wait_ms(int ms, WakeSignal&, bool (*ready)()) {
    // A zero limit or a state that is already ready returns without moving the clock.
    if (ms > 0 && !ready()) sleep_ms(1);
}

bool VirtualPlatform::local_time(LocalTime& out) {
    if (time_fails) return false;
    out = time_of_day;
    return true;
}

BoxAnswer VirtualPlatform::message_box(const std::string& caption, const std::string& text,
                                       BoxButtons buttons) {
    std::lock_guard<std::mutex> hold(lock_);
    boxes.push_back({caption, text, buttons});
    // An OK-only box always answers ok; a yes/no box gets the scripted answer.
    return buttons == BoxButtons::ok ? BoxAnswer::ok : answer;
}

KeyboardState VirtualPlatform::keyboard_state() {
    std::lock_guard<std::mutex> hold(lock_);
    return keys;
}

bool VirtualPlatform::change_directory(const std::string& dir) {
    current_directory = dir;
    return true;
}

void VirtualPlatform::exit_process(int code) {
    throw ProcessExit{code};
}

void VirtualPlatform::park_forever() {
    throw ThreadParked{};
}
