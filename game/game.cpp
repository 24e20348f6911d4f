// SPDX-License-Identifier: GPL-3.0-or-later
// The program: one game after another, each from the title to its ending.
#include "game/game.h"

#include "game/game_lines.h"
#include "game/routines.h"

void game_main() {
    protocol_start();
    game_state_init();
    GameState& g = game_state();
    for (;;) {
        Ending ending = Ending::arrival;
        try {
            title_screen(g);
            prepare_trip(g);
            turn_loop(g);
        } catch (const GameJump& jump_to) {
            ending = jump_to.to;
        }
        finish_game(g, ending);
    }
}
