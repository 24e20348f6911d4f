// risen-headless: the game under a script, on virtual time, with no window and no sound.
#include "game/game.h"
#include "tools/headless/runner.h"

int main(int argc, char** argv) {
    return headless_main(argc, argv, game_main);
}
