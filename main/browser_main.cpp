// SPDX-License-Identifier: GPL-3.0-or-later
// road-of-the-risen for a web page: the browser front end, and OpenAL's browser audio unless
// the page asked for none (its ?sound=0 arrives as --no-sound).
#include "frontends/browser/browser_front_end.h"
#include "game/game.h"
#include "openal/openal_device.h"
#include "runtime/host.h"
#include "sound/silent_audio.h"

#include <cstring>

int main(int argc, char** argv) {
    bool no_sound = false;
    for (int i = 1; i < argc; ++i)
        no_sound = no_sound || std::strcmp(argv[i], "--no-sound") == 0;
    static SilentAudio silent;
    static BrowserFrontEnd page;
    host_main(page, no_sound ? static_cast<AudioDevice&>(silent) : openal_device(), game_main);
}
