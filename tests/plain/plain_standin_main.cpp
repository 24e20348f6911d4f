// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner's stand-in program in the plain-text front end: error dialogs, single
// keys, drain loops and the end of the program as a stream, without playing the game up to them.
#include "frontends/plain/plain_front_end.h"
#include "runtime/host.h"
#include "sound/silent_audio.h"
#include "tests/headless/standin.h"

#include <cstring>

int main(int argc, char** argv) {
    static PlainFrontEnd plain(argc > 1 && std::strcmp(argv[1], "--ascii") == 0);
    static SilentAudio silent;
    host_main(plain, silent, standin_program);
}
