// The process: start-up on the main (window) thread, the host thread's cycle, and the orderly end.
#pragma once

#include "runtime/front_end.h"
#include "sound/audio_device.h"

using ProgramEntry = void (*)();

// Starts the runtime with front_end and audio and runs program on the program thread; never
// returns (the process ends inside host_shutdown, a critical error, or with one of the exit
// codes of base/platform.h).
[[noreturn]] void host_main(FrontEnd& front_end, AudioDevice& audio, ProgramEntry program);

// The host thread: sound, composition every second cycle, lock keys; ends by shutting down.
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
