// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner's stand-in program in the Windows window, or with --terminal in the
// console: error dialogs and keys under wine without playing the game up to them.
#include "frontends/win32/win32_console.h"
#include "frontends/win32/win32_window.h"
#include "runtime/host.h"
#include "sound/silent_audio.h"
#include "tests/headless/standin.h"

#include <cstring>

int main(int argc, char** argv) {
    win32_attach_parent_console();
    static SilentAudio silent;
    if (argc > 1 && std::strcmp(argv[1], "--terminal") == 0) {
        static Win32ConsoleFrontEnd console;
        host_main(console, silent, standin_program);
    }
    static Win32WindowFrontEnd window(1);
    host_main(window, silent, standin_program);
}
