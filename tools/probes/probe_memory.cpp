// SPDX-License-Identifier: GPL-3.0-or-later
// probe-memory: the game's resident memory against a bare freeglut window on the same X server
// and renderer. Each figure is read after a settling pause:
//   1. the bare window (probe-bare-window), cleared once;
//   2. the bare window with one 640 x 400 picture put in with glDrawPixels;
//   3. the bare window putting a fresh 640 x 400 picture in with glDrawPixels on every
//      redisplay: the renderer's steady state after many frames, as in the game;
//   4. the same with the default audio device and a context open, as the game has them;
//   5. the game waiting at the oxen question, and 6. at the first status report.
// Prints Rss, Pss and private memory, and where the game's Rss exceeds each baseline. Rss is
// the figure to compare: Pss and private memory depend on what else runs on the machine.
//
//     probe-memory [--program PATH] [--bare PATH] [--settle-ms N] [--mappings 1]
//                  [--display :N]   (the display for the game; bare windows get servers of their
//                  own)
// --mappings 1 also lists the large anonymous mappings of each.
#include "tools/probes/probe_support.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

struct Measured {
    std::string what;
    MemoryFigures figures;
};

// Each bare window gets a server of its own, so that no window of an earlier one is mistaken
// for it while that one goes away.
bool measure_bare(const std::string& program, const char* draw, bool audio, int settle_ms,
                  Measured& out) {
    setenv("RISEN_BARE_DRAW_PIXELS", draw, 1);
    setenv("RISEN_BARE_OPENAL", audio ? "1" : "0", 1);
    ProbeXServer server;
    if (server.display().empty()) return false;
    GameProcess bare(program, server.display());
    GameWindow window(server.display());
    if (!wait_for_window(window, {640, 400}, probe_patience_ms)) return false;
    e2e_pause_ms(settle_ms);
    return read_memory(bare.pid(), out.figures);
}

void print_row(const Measured& m) {
    std::printf("  %-44s Rss %6.1f MB  Pss %6.1f MB  private %6.1f MB\n", m.what.c_str(),
                m.figures.rss_kb / 1024.0, m.figures.pss_kb / 1024.0,
                m.figures.private_kb / 1024.0);
}

// The Rss difference, and by origin where it is 0.1 MB or more either way.
void print_difference(const Measured& base, const Measured& game) {
    std::set<std::string> origins;
    for (const auto& [o, kb] : base.figures.rss_by_origin)
        origins.insert(o);
    for (const auto& [o, kb] : game.figures.rss_by_origin)
        origins.insert(o);
    std::printf("  %s beyond %s: Rss %+.1f MB\n", game.what.c_str(), base.what.c_str(),
                (game.figures.rss_kb - base.figures.rss_kb) / 1024.0);
    for (const std::string& o : origins) {
        const auto find = [&](const MemoryFigures& f) {
            const auto it = f.rss_by_origin.find(o);
            return it == f.rss_by_origin.end() ? 0L : it->second;
        };
        const long diff = find(game.figures) - find(base.figures);
        if (diff >= 100 || diff <= -100)
            std::printf("      %-32s %+7.1f MB\n", o.c_str(), diff / 1024.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    ProbeOptions options;
    if (!options.parse(argc, argv, {"program", "bare", "settle-ms", "mappings", "display"}))
        return 2;
    const int settle_ms = options.get_int("settle-ms", 3000);
    const std::string bare_program = options.get("bare", RISEN_BARE_WINDOW);

    std::vector<Measured> rows = {
        {"bare freeglut window", {}},
        {"bare window, one glDrawPixels", {}},
        {"bare window, glDrawPixels every redisplay", {}},
        {"that with the audio device open", {}},
        {"game at the oxen question", {}},
        {"game at the first report", {}},
    };
    const char* draws[] = {"0", "1", "every", "every"};
    for (int i = 0; i < 4; ++i) {
        if (!measure_bare(bare_program, draws[i], i == 3, settle_ms, rows[i])) {
            std::fprintf(stderr, "probe-memory: the %s did not come up\n", rows[i].what.c_str());
            return 1;
        }
    }
    PromptSession session(options.get("display", ""));
    std::string why;
    if (!session.start(options.get("program", RISEN_GAME_PROGRAM), why)) {
        std::fprintf(stderr, "probe-memory: %s\n", why.c_str());
        return 1;
    }
    e2e_pause_ms(settle_ms);
    read_memory(session.game().pid(), rows[4].figures);

    session.window().type("150\n50\n40\n50\n30\n3\n");
    if (!session.window().wait_text("Would you like to (1) hunt or (2) continue on?",
                                    probe_patience_ms)) {
        std::fprintf(stderr, "probe-memory: the first status report did not appear\n");
        return 1;
    }
    e2e_pause_ms(settle_ms);
    read_memory(session.game().pid(), rows[5].figures);

    std::printf("resident memory (after %d ms of settling each)\n", settle_ms);
    for (const Measured& m : rows)
        print_row(m);
    if (options.get_int("mappings", 0)) {
        for (const Measured& m : rows) {
            std::printf("  large anonymous mappings of the %s:\n", m.what.c_str());
            for (const auto& [range, kb] : m.figures.large_anonymous)
                std::printf("      %-32s %7.1f MB\n", range.c_str(), kb / 1024.0);
        }
    }
    for (int base = 1; base <= 3; ++base)
        print_difference(rows[base], rows[5]);
    return 0;
}
