// SPDX-License-Identifier: GPL-3.0-or-later
// The process: start-up on the main (window) thread, the host thread's cycle, and the orderly end.
#pragma once

#include "runtime/front_end.h"
#include "sound/audio_device.h"

using ProgramEntry = void (*)();

// Starts the runtime with front_end and audio and runs program on the program thread; never
// returns (the process ends inside host_shutdown, a critical error, or with one of the exit
// codes of base/platform.h).
[[noreturn]] void host_main(FrontEnd& front_end, AudioDevice& audio, ProgramEntry program);

// The host cycle's period in milliseconds.
constexpr int host_cycle_ms = 16;

// One turn of the host cycle: what host_loop does every 16 ms of real time, and the headless
// runner every 16 ms of its virtual clock, each on behalf of its front end.
class HostCycle {
  public:
    // front_end: the one the runtime started with (nullptr: none, pixels are composed).
    explicit HostCycle(FrontEnd* front_end) : front_end_(front_end) {}
    // One cycle, once its 16 ms have passed: false, having done nothing, when the process is
    // to shut down (a close request or the program's end). Otherwise it feeds the sound, and
    // on every second cycle composes (pixels or none, as the front end draws) and presents,
    // on the others brings the lock keys in line and lets go of stale modifiers.
    bool step();
    // Between cycles, when the program has settled what the page shows: composes and presents
    // it at once (pixels only; a front end that draws cells hears the settling itself). The
    // frame counter stays, so the blink keeps its phase and cadence.
    void compose_now();
    // How many of the coming cycles have nothing to do but be counted, so that the host may
    // sleep through them and run them when it wakes: the program sleeps in a wait for the
    // player, no sound is to be fed, and the blink's phase stays until the cycle after them.
    // 0 when the next cycle has work.
    int idle_cycles() const;

  private:
    FrontEnd* front_end_;
    bool compose_turn_ = false;
};

// The host thread: the host cycle on real time until it says to shut down, then the shutdown.
[[noreturn]] void host_loop();

// Stops the program thread at its next check or wait, closes the audio device and ends the
// process with exit code 0.
[[noreturn]] void host_shutdown();

// Runs on the program thread: the platform's preparation of it, then the program, then the
// stop.
[[noreturn]] void program_thread_main(ProgramEntry program);

// Makes the folder of the program file the working directory ("/" for a program in "/").
void host_enter_program_folder();

// The lock keys (host_lock_keys.cpp). Hands the operating system's modifier and lock keys to
// the key side, at start-up before any key is read.
void host_seed_keyboard();
// Brings Scroll, Caps and Num Lock in line with the operating system (every second cycle).
void host_sync_lock_keys();
