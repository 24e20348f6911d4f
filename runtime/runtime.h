// SPDX-License-Identifier: GPL-3.0-or-later
// The one owner of the runtime's state. Every folder keeps its state in one record of its own:
// ProcessFlags (the cross-thread flags), ErrorState (the pending error), StringStore,
// RandomGenerator, DataReader, ScreenPageSet and the composer's state, KeyboardInput,
// InputVarList with line input's activity, GosubStack, SoundSystem. A Runtime brings all of them
// to their start state when it is made (runtime_reset) and puts the platform and the audio device
// in place for its lifetime; the real program, the headless runner and the test fixtures all make
// one and start it the same way. The records themselves stay process-wide, one of each, because
// signal handlers and every thread reach them without a pointer; so one Runtime exists at a time,
// and a second one made while one is alive ends the process with a message (exit code 70)
// instead of resetting the records under the first. Outside any Runtime, and not reset by it
// (docs/architecture.md lists them all): the variable arena (its blocks never move; start opens
// it), the restart hooks, the frame ring's storage, the drawing fonts and the game's own state.
#pragma once

#include "base/platform.h"
#include "runtime/front_end.h"
#include "sound/audio_device.h"

class Runtime {
  public:
    Runtime(Platform& platform, AudioDevice& audio);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Start-up before any thread runs: the audio device opened (no device ends the process
    // with 111, no context with 222), the front end opened (false when it cannot run here;
    // nullptr for none), the program's folder, the variable arena, the drawing fonts and the
    // keyboard's state.
    bool start(FrontEnd* front_end);

    // The program thread's whole life: the arithmetic set-up, then program, then the stop.
    [[noreturn]] void run_program(void (*program)());
    // The orderly end: stops the program thread at its next check, closes the audio device and
    // ends the process with exit code 0.
    [[noreturn]] void shut_down();
};

// Every record back to its start state; nothing may run on another thread meanwhile.
void runtime_reset();
