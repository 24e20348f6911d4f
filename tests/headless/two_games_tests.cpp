// SPDX-License-Identifier: GPL-3.0-or-later
// The real game run twice in one process through the headless runner: each run must give its
// golden transcript, so nothing of the first run (the data pointer, strings, keys, the screen)
// leaks into the second.
#include "frontends/headless/runner.h"
#include "frontends/headless/script.h"
#include "game/game.h"
#include "tests/capture_file.h"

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

} // namespace
