// SPDX-License-Identifier: GPL-3.0-or-later
// The game's END: a "Press any key to continue" prompt on the bottom row, then the end.
#include "base/flags.h"
#include "base/platform.h"
#include "input/keys.h"
#include "runtime/program.h"
#include "screen/display_watch.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "values/rt_string.h"

namespace {

// Reads one key; the temporary is released at once so the waits do not grow the TempList.
bool key_waiting() {
    const uint32_t level = rts_temp_level();
    const bool got = kbd_inkey()->len != 0;
    rts_release_temps(level);
    return got;
}

} // namespace

void program_end() {
    const uint32_t level = rts_temp_level();
    txt_set_write_page(txt_display_page_handle());
    const int bottom = txt_write_page()->height;
    txt_view_print(bottom, bottom, 1);
    txt_print(rts_empty(), 1);
    txt_print(rts_from_text("Press any key to continue"), 0);
    rts_release_temps(level);

    // A key pressed before the prompt appeared must not answer it.
    while (key_waiting())
        host_sleep(0);
    process_flags().display_switch.store(display_compose_always, std::memory_order_relaxed);
    display_settled();
    // Read as line input reads: a key ends the wait at once, and the wait sleeps meanwhile.
    for (int empty_polls = 0;; ++empty_polls) {
        kbd_wait_poll(empty_polls);
        if (process_flags().stop.load(std::memory_order_relaxed)) program_thread_stop();
        if (key_waiting()) break;
    }
    process_flags().end.store(1, std::memory_order_relaxed);
    program_thread_stop();
}
