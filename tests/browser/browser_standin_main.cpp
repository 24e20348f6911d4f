// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner's stand-in program in the page: an error dialog answered from the
// keyboard without playing the game up to one.
#include "frontends/browser/browser_front_end.h"
#include "runtime/host.h"
#include "sound/silent_audio.h"
#include "tests/headless/standin.h"

int main() {
    static BrowserFrontEnd page;
    static SilentAudio silent;
    host_main(page, silent, standin_program);
}
