// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner's stand-in program in the window, silent: error boxes and single keys
// through the window's own key and box paths, without playing the game up to them.
#include "frontends/window/window_front_end.h"
#include "runtime/host.h"
#include "sound/silent_audio.h"
#include "tests/headless/standin.h"

int main(int argc, char** argv) {
    static WindowFrontEnd window(argc, argv);
    static SilentAudio silent;
    host_main(window, silent, standin_program);
}
