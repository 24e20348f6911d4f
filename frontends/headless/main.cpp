// SPDX-License-Identifier: GPL-3.0-or-later
// risen-headless: the game under a script, on virtual time, with no window and no sound.
#include "frontends/headless/runner.h"
#include "game/game.h"

int main(int argc, char** argv) {
    return headless_main(argc, argv, game_main);
}
