// SPDX-License-Identifier: GPL-3.0-or-later
// probe-screenshot: a picture of the real window as the X server shows it, for the README.
// Starts the game, buys an outfit, ranks the shooting and waits for the first status report,
// then writes the window's 640 x 400 client area as a binary PPM (to_png.py makes it a PNG).
//
//     probe-screenshot --out FILE.ppm [--program PATH] [--display :N]
#include "tools/probes/probe_support.h"

#include <cstdio>

int main(int argc, char** argv) {
    ProbeOptions options;
    if (!options.parse(argc, argv, {"out", "program", "display"}) || !options.values.count("out")) {
        std::fprintf(stderr, "usage: probe-screenshot --out FILE.ppm [--program PATH] "
                             "[--display :N]\n");
        return 2;
    }
    PromptSession session(options.get("display", ""));
    std::string why;
    if (!session.start(options.get("program", RISEN_GAME_PROGRAM), why)) {
        std::fprintf(stderr, "probe-screenshot: %s\n", why.c_str());
        return 1;
    }
    session.window().type("120\n80\n30\n50\n40\n2\n");
    const std::string question = "Would you like to (1) hunt or (2) continue on? ";
    DecodedScreen s;
    // The question is printed; wait for the cursor after it too, so that the picture shows
    // the game waiting for the answer.
    const bool asked = session.window().wait_screen(
        [&](const DecodedScreen& screen) {
            const int row = screen.cursor_row();
            return row > 0 && screen.row_text(row).rfind(question, 0) == 0;
        },
        probe_patience_ms, &s);
    if (!asked) {
        std::fprintf(stderr, "probe-screenshot: the first status report did not appear:\n%s",
                     s.text().c_str());
        return 1;
    }
    const ScreenPicture picture = session.window().capture();
    if (picture.width != 640 || picture.height != 400) {
        std::fprintf(stderr, "probe-screenshot: the window is %d x %d\n", picture.width,
                     picture.height);
        return 1;
    }
    FILE* out = std::fopen(options.get("out", "").c_str(), "wb");
    if (!out) {
        std::perror("probe-screenshot");
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", picture.width, picture.height);
    for (uint32_t p : picture.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
    std::printf("%s\n", s.text().c_str());
    return 0;
}
