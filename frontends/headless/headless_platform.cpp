// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/headless/headless_platform.h"

#include "frontends/headless/headless_front_end.h"
#include "frontends/headless/headless_host.h"

void HeadlessPlatform::sleep_ms(int ms) {
    // A negative sleep moves the clock by 0. on_sleep then runs, on the program thread, the host
    // cycles that fell due.
    now_ms.fetch_add(ms < 0 ? 0 : ms, std::memory_order_relaxed);
    host_.on_sleep();
}

bool HeadlessPlatform::local_time(LocalTime& out) {
    const int seconds = wall_seconds_.load(std::memory_order_relaxed);
    // Example: 45296 seconds gives 12:34:56.
    out = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    return true;
}

void HeadlessPlatform::advance_wall_clock(int seconds) {
    // Example: 86000 + 600 = 86600, which modulo 86400 gives 200 seconds, so 00:03:20.
    wall_seconds_ = (wall_seconds_ + seconds) % 86400;
}

BoxAnswer HeadlessPlatform::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    return front_end_.message_box(caption, text, buttons);
}

KeyboardState HeadlessPlatform::keyboard_state() {
    return front_end_.keyboard_state();
}

void HeadlessPlatform::exit_process(int code) {
    host_.exit_process(code);
}

void HeadlessPlatform::park_forever() {
    host_.park_forever();
}
