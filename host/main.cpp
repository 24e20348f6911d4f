// road-of-the-risen: the game on the console runtime.
#include "game/game.h"
#include "host/host.h"

int main(int argc, char** argv) {
    host_main(argc, argv, game_main);
}
