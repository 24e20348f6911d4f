// road-of-the-risen: the game on the console runtime. The one place that chooses the front end
// and the audio device and wires them in.
#include "frontends/window/window_front_end.h"
#include "game/game.h"
#include "openal/openal_device.h"
#include "runtime/host.h"

#include <cstring>

int main(int argc, char** argv) {
    // --scale N (1-4) or --scale auto.
    WindowOptions options;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") != 0) continue;
        const char* value = argv[i + 1];
        if (std::strcmp(value, "auto") == 0) {
            options.scale_auto = true;
        } else if (value[0] >= '1' && value[0] <= '4' && value[1] == '\0') {
            options.scale = value[0] - '0';
        }
    }
    static WindowFrontEnd window(argc, argv, options);
    host_main(window, openal_device(), game_main);
}
