// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner's stand-in program in the terminal front end: error dialogs, critical
// errors and keys in a real terminal without playing the game up to them.
#include "frontends/terminal/terminal_front_end.h"
#include "runtime/host.h"
#include "sound/silent_audio.h"
#include "tests/headless/standin.h"

int main() {
    static TerminalFrontEnd terminal;
    static SilentAudio silent;
    host_main(terminal, silent, standin_program);
}
