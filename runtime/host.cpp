// SPDX-License-Identifier: GPL-3.0-or-later
// host_main (start-up in order), the host cycle and host_shutdown.
#include "runtime/host.h"

#include "base/flags.h"
#include "base/platform.h"
#include "base/precision.h"
#include "base/program_thread.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "runtime/front_end_platform.h"
#include "runtime/runtime.h"
#include "screen/compose.h"
#include "screen/display_watch.h"
#include "sound/sound.h"

#include <thread>

void host_enter_program_folder() {
    std::string path = platform().program_path();
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos) return;
    path.resize(cut == 0 ? 1 : cut);
    platform().change_directory(path);
}

void program_thread_main(ProgramEntry program) {
    // The game's expressions want a 64-bit mantissa, whatever the thread started with.
    set_extended_precision();
    program();
    // A program that simply ends stops like one that reached its END.
    process_flags().end.store(1, std::memory_order_relaxed);
    program_thread_stop();
}

void host_shutdown() {
    process_flags().stop.store(1, std::memory_order_relaxed);
    process_flags().attention.store(1, std::memory_order_relaxed);
    kbd_wake_waits();
    while (!(process_flags().threads_finished.load(std::memory_order_relaxed) & 1)) {
        // The program thread waits in an error box: a termination ends without it.
        if ((process_flags().exit_request.load(std::memory_order_relaxed) &
             exit_request_terminate) &&
            err_state().boxes_open.load(std::memory_order_relaxed) != 0)
            break;
        host_sleep(16);
    }
    snd_close();
    platform().exit_process(exit_ok);
    __builtin_unreachable();
}

namespace {
FrontEnd* front_end = nullptr;
}

bool HostCycle::step() {
    if (process_flags().exit_request.load(std::memory_order_relaxed)) return false;
    if (process_flags().end.load(std::memory_order_relaxed)) return false;
    snd_stream_service();
    compose_turn_ = !compose_turn_;
    if (compose_turn_) {
        if (process_flags().display_switch.load(std::memory_order_relaxed) !=
            display_compose_never) {
            if (front_end_ && front_end_->draws() == FrontEndDraws::cells) {
                compose_without_pixels();
            } else {
                compose_frame();
            }
        }
        if (front_end_) front_end_->present();
        process_flags().frame_counter.fetch_add(1, std::memory_order_relaxed);
    } else {
        host_sync_lock_keys();
        if (front_end_) front_end_->release_stale_modifiers();
    }
    return true;
}

void HostCycle::compose_now() {
    if (front_end_ && front_end_->draws() == FrontEndDraws::cells) return;
    if (process_flags().display_switch.load(std::memory_order_relaxed) == display_compose_never)
        return;
    compose_frame();
    if (front_end_) front_end_->present();
}

int HostCycle::idle_cycles() const {
    if (!process_flags().player_wait.load(std::memory_order_relaxed)) return 0;
    if (!snd_stream_quiet()) return 0;
    // A frame counted f shows the blink phase of bit 3 of f: the compose turns before the next
    // count that is a multiple of 8 change nothing, and compose turns are every second cycle.
    const uint32_t counted = process_flags().frame_counter.load(std::memory_order_relaxed);
    const int same_phase = static_cast<int>((8 - counted % 8) % 8);
    return 2 * same_phase + (compose_turn_ ? 1 : 0);
}

void host_loop() {
    HostCycle cycle(front_end);
    // Every 16 ms a cycle: the sound is fed about 60 times a second and a frame composed
    // about 30 times, so that a blink phase of 8 frames lasts about a quarter second. Cycles
    // with nothing to do are slept through and run when the host wakes, each counted as if it
    // had come on time.
    int64_t next = clock_ms() + host_cycle_ms;
    uint32_t settled = display_settled_count();
    for (;;) {
        const int64_t wake_at = next + static_cast<int64_t>(host_cycle_ms) * cycle.idle_cycles();
        const int64_t now = clock_ms();
        if (now < wake_at) display_host_wait(static_cast<int>(wake_at - now));
        // A close request or the program's end is taken at once, not at the next cycle.
        const bool ending = process_flags().exit_request.load(std::memory_order_relaxed) ||
                            process_flags().end.load(std::memory_order_relaxed);
        bool going_on = true;
        while (going_on && (ending || clock_ms() >= next)) {
            going_on = cycle.step();
            next += host_cycle_ms;
        }
        if (!going_on) break;
        // What the program settled shows now, not at the next compose turn.
        const uint32_t now_settled = display_settled_count();
        if (now_settled != settled) {
            settled = now_settled;
            cycle.compose_now();
        }
    }
    host_shutdown();
}

void host_main(FrontEnd& chosen, AudioDevice& audio, ProgramEntry program) {
    static FrontEndPlatform system(chosen, platform());
    system.start_process(front_end_request_termination);
    static Runtime runtime(system, audio);
    front_end = &chosen;
    if (!runtime.start(&chosen)) platform().exit_process(exit_cannot_open);

    std::thread(program_thread_main, program).detach();
    process_flags().workers_running.store(1, std::memory_order_relaxed);
    std::thread(host_loop).detach();

    chosen.run();
    // The player closed the window or terminal: the host thread ends the process.
    platform().park_forever();
    __builtin_unreachable();
}
