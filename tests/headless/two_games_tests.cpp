// SPDX-License-Identifier: GPL-3.0-or-later
// The real game run twice in one process through the headless runner: each run must give its
// golden transcript, so nothing of the first run (the data pointer, strings, keys, the screen)
// leaks into the second.
#include "frontends/headless/runner.h"
#include "frontends/headless/script.h"
#include "game/game.h"
#include "tests/capture_file.h"
#include "values/string_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string golden_dir = RISEN_GOLDEN_DIR;

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// NAME.args holds the runner's options: --title-polls N and --clock HH:MM:SS.
HeadlessOptions golden_options(const std::string& name) {
    HeadlessOptions options;
    std::istringstream args(read_file(golden_dir + "/" + name + ".args"));
    std::string word;
    while (args >> word) {
        std::string value;
        args >> value;
        if (word == "--title-polls") options.title_polls = std::stoi(value);
        if (word == "--clock") {
            options.clock_seconds = std::stoi(value.substr(0, 2)) * 3600 +
                                    std::stoi(value.substr(3, 2)) * 60 + std::stoi(value.substr(6));
        }
    }
    return options;
}

std::string run_golden(const std::string& name) {
    Script script;
    std::string error;
    EXPECT_TRUE(script_parse(read_file(golden_dir + "/" + name + ".script"), script, error))
        << error;
    CaptureFile out;
    headless_run(script, golden_options(name), game_main, out.stream(), true);
    return out.text();
}

TEST(TwoGamesInOneProcess, each_run_gives_its_golden_transcript) {
    for (const char* name : {"starvation", "oxen", "starvation"})
        EXPECT_EQ(run_golden(name), read_file(golden_dir + "/" + name + ".expected")) << name;
}

// The strings alive at a game's end are its variables' and the store's own: as many after 13 script
// lines as after 68, and after a game played again. The store is the runtime's own pool, so a
// string nothing frees is seen only by counting.
TEST(TwoGamesInOneProcess, every_game_ends_with_as_many_strings_alive_however_many_answers) {
    uint64_t first = 0;
    // The games played to the end prompt (the others stop mid-question, strings in hand).
    for (const char* name : {"starvation", "doctor", "medicine", "wolves", "massacre", "oxen",
                             "snake", "arrival_and_again"}) {
        run_golden(name);
        const uint64_t live = rts_live_count(rts_store());
        if (first == 0) first = live;
        EXPECT_EQ(live, first) << name;
    }
}

} // namespace
