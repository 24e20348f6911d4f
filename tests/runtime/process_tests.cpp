// The built program at process level: what a player sees when the desktop is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int exit_code;
    std::string output;
};

// Runs the game with the given environment prefix (for env) and collects what it prints.
Outcome run_game(const std::string& environment) {
    const std::string command =
        "env " + environment + " ALSOFT_DRIVERS=null '" RISEN_GAME_PROGRAM "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Outcome outcome{-1, {}};
    if (!pipe) return outcome;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        outcome.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    return outcome;
}

} // namespace

TEST(Process, without_a_display_the_game_says_it_needs_a_desktop) {
    for (const char* environment : {"-u DISPLAY -u WAYLAND_DISPLAY", "DISPLAY=:987"}) {
        const Outcome o = run_game(environment);
        EXPECT_EQ(o.exit_code, 1) << environment;
        EXPECT_NE(o.output.find("The game needs a graphical desktop"), std::string::npos)
            << environment << ": " << o.output;
        EXPECT_EQ(o.output.find("freeglut"), std::string::npos) << o.output;
    }
}
