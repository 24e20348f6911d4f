// SPDX-License-Identifier: GPL-3.0-or-later
// risen-headless: the real program on the real runtime with a virtual world around it. No
// window, a silent audio device, a virtual millisecond clock that every sleep moves on at once,
// a wall clock that moves only when the script says so, and keys fed from a script through the
// real key path just when the program reads the key queue. What the screen shows at each typed
// line, and at the end, goes to a transcript.
#pragma once

#include "frontends/headless/script.h"
#include "runtime/host.h"

#include <cstdio>

struct HeadlessOptions {
    // Empty reads of the key queue before the first script key arrives (0: queued at start).
    int title_polls = 0;
    // The wall clock's time of day at start, in seconds since midnight.
    int clock_seconds = 12 * 3600;
    // The answer to error dialogs that ask Yes or No.
    bool dialog_yes = false;
};

// Runs program under script, writing the transcript to out.
// As a process (in_process false) it ends the process with the program's exit code once the
// transcript is flushed, and never returns. In process (tests) it leaves the runtime's threads
// joined and returns the exit code instead; program must then stop only through the runtime
// (END, the end prompt, a stop request, a critical error).
int headless_run(const Script& script, const HeadlessOptions& options, ProgramEntry program,
                 FILE* out, bool in_process);

// The command line: risen-headless [--title-polls N] [--clock HH:MM:SS] [--dialog yes|no]
// SCRIPT_FILE. Returns 2 after a usage message on a bad command line or script; otherwise ends
// the process as headless_run does.
int headless_main(int argc, char** argv, ProgramEntry program);
