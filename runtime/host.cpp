// host_main (start-up in order), host_loop (the 16 ms cycle) and host_shutdown.
#include "runtime/host.h"

#include "base/flags.h"
#include "base/platform.h"
#include "base/program_thread.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "runtime/program.h"
#include "runtime/runtime.h"
#include "screen/compose.h"
#include "screen/frame_ring.h"
#include "screen/text_screen.h"
#include "sound/sound.h"
#include "values/rt_string.h"

#include <thread>

namespace {

void sync_lock(uint32_t code, bool os_on) {
    if (os_on == is_held(code)) return;
    if (os_on) {
        key_down(code);
    } else {
        key_up(code);
    }
    kbd_refresh_status();
}

} // namespace

void host_enter_program_folder() {
    std::string path = platform().program_path();
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos) return;
    path.resize(cut == 0 ? 1 : cut);
    platform().change_directory(path);
}

void host_seed_keyboard() {
    const KeyboardState os = platform().keyboard_state();
    if (os.scroll_lock_on) kbd_held_add(key_scroll_lock_on);
    const struct {
        bool down;
        uint32_t code;
    } keys[] = {
        {os.scroll_lock_held, key_scroll_lock}, {os.left_shift, key_left_shift},
        {os.right_shift, key_right_shift},      {os.left_ctrl, key_left_ctrl},
        {os.right_ctrl, key_right_ctrl},        {os.left_alt, key_left_alt},
        {os.right_alt, key_right_alt},          {os.caps_lock_on, key_caps_lock},
        {os.num_lock_on, key_num_lock},
    };
    for (const auto& k : keys) {
        if (k.down) key_down(k.code);
    }
    kbd_refresh_status();
}

void host_sync_lock_keys() {
    const KeyboardState os = platform().keyboard_state();
    if (os.scroll_lock_on != is_held(key_scroll_lock_on)) {
        if (os.scroll_lock_on) {
            kbd_held_add(key_scroll_lock_on);
        } else {
            kbd_held_remove(key_scroll_lock_on);
        }
        kbd_refresh_status();
    }
    sync_lock(key_caps_lock, os.caps_lock_on);
    sync_lock(key_num_lock, os.num_lock_on);
}

void program_thread_main(ProgramEntry program) {
    // The game divides only in floating point, where a zero divisor gives an infinity rather
    // than a fault; the runtime tests its own divisors and raises error 11 itself.
    platform().start_program_thread();
    program();
    // A program that simply ends stops like one that reached its END.
    end_flag.store(1, std::memory_order_relaxed);
    program_thread_stop();
}

void host_shutdown() {
    stop_flag.store(1, std::memory_order_relaxed);
    attention_flag.store(1, std::memory_order_relaxed);
    while (!(threads_finished.load(std::memory_order_relaxed) & 1)) {
        // The program thread waits in an error box: a termination ends without it.
        if ((exit_request.load(std::memory_order_relaxed) & exit_request_terminate) &&
            error_boxes_open.load(std::memory_order_relaxed) != 0)
            break;
        host_sleep(16);
    }
    snd_close();
    platform().exit_process(0);
    __builtin_unreachable();
}

namespace {
FrontEnd* front_end = nullptr;
}

void host_loop() {
    bool parity = false;
    for (;;) {
        if (exit_request.load(std::memory_order_relaxed)) break;
        host_sleep(15);
        host_sleep(1);
        if (end_flag.load(std::memory_order_relaxed)) break;
        snd_stream_service();
        parity = !parity;
        if (parity) {
            if (display_switch.load(std::memory_order_relaxed) != 0) compose_frame();
            if (front_end) front_end->present();
            frame_counter.fetch_add(1, std::memory_order_relaxed);
        } else {
            host_sync_lock_keys();
            if (front_end) front_end->release_stale_modifiers();
        }
    }
    host_shutdown();
}

void host_main(FrontEnd& chosen, AudioDevice& audio, ProgramEntry program) {
    static FrontEndPlatform system(chosen);
    system.start_process(front_end_request_termination);
    static Runtime runtime(system, audio);
    front_end = &chosen;
    if (!runtime.start(&chosen)) platform().exit_process(1);

    std::thread(program_thread_main, program).detach();
    workers_running.store(1, std::memory_order_relaxed);
    std::thread(host_loop).detach();

    chosen.run();
    // The player closed the window or terminal: the host thread ends the process.
    platform().park_forever();
    __builtin_unreachable();
}
