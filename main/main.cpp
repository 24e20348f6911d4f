// road-of-the-risen: the game on the console runtime. The one place that chooses the front end
// and the audio device and wires them in.
#include "frontends/window/window_front_end.h"
#include "game/game.h"
#include "openal/openal_device.h"
#include "runtime/host.h"

int main(int argc, char** argv) {
    static WindowFrontEnd window(argc, argv);
    host_main(window, openal_device(), game_main);
}
