#include "runtime/runtime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/flags.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "input/line_input.h"
#include "runtime/host.h"
#include "runtime/program.h"
#include "screen/compose.h"
#include "screen/text_screen.h"
#include "sound/sound.h"
#include "values/data_block.h"
#include "values/random.h"
#include "values/rt_string.h"

void runtime_reset() {
    process_flags_reset();
    err_reset();
    rts_store_init();
    txt_screen_init();
    kbd_reset();
    inp_reset();
    rnd_restart();
    data_reset();
    gosub_stack().depth = 0;
    snd_reset();
    compose_reset();
}

namespace {
// The records a Runtime owns are the process's: a second one would reset them under the first.
std::atomic<bool> runtime_alive{false};
} // namespace

Runtime::Runtime(Platform& platform, AudioDevice& audio) {
    if (runtime_alive.exchange(true)) {
        std::fputs("road-of-the-risen: a second Runtime was made while one is alive; the runtime's "
                   "state belongs to the whole process, so one runtime runs at a time.\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(exit_second_runtime);
    }
    platform_install(&platform);
    snd_install_device(&audio);
    runtime_reset();
}

Runtime::~Runtime() {
    // The records stay as the run left them, for whoever looks at them next; a new Runtime
    // starts from fresh ones.
    process_flags_reset();
    err_reset();
    snd_install_device(nullptr);
    platform_install(nullptr);
    runtime_alive.store(false);
}

bool Runtime::start(FrontEnd* front_end) {
    snd_init();
    if (front_end && !front_end->open()) {
        snd_close();
        return false;
    }
    host_enter_program_folder();
    var_arena_init();
    compose_init();
    host_seed_keyboard();
    return true;
}

void Runtime::run_program(void (*program)()) {
    program_thread_main(program);
}

void Runtime::shut_down() {
    host_shutdown();
}
