// The process: start-up on the main (window) thread, the host thread's cycle, and the orderly end.
#pragma once

#include "runtime/front_end.h"
#include "sound/audio_device.h"

using ProgramEntry = void (*)();

// Starts the runtime with front_end and audio and runs program on the program thread; never
// returns (the process ends inside host_shutdown, a critical error, exit code 1 when the front
// end cannot open, or exit codes 111, 222 and 9090).
[[noreturn]] void host_main(FrontEnd& front_end, AudioDevice& audio, ProgramEntry program);

// The host thread: sound, composition every second cycle, lock keys; ends by shutting down.
[[noreturn]] void host_loop();

// Stops the program thread at its next check or wait, closes the audio device and ends the
// process with exit code 0.
[[noreturn]] void host_shutdown();

// Runs on the program thread before the first statement: extended x87 precision and the
// arithmetic-fault handler, then the program.
[[noreturn]] void program_thread_main(ProgramEntry program);

// Makes the folder of the program file the working directory ("/" for a program in "/").
void host_enter_program_folder();

// Hands the operating system's modifier and lock keys to the key side (start-up step 5).
void host_seed_keyboard();
// Brings Scroll, Caps and Num Lock in line with the operating system (every second cycle).
void host_sync_lock_keys();
