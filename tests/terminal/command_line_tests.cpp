// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: its options, and the choice of front end when it is not told.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int code = -1;
    std::string output;
};

// Runs the game with arguments, standard input from /dev/null and its output (both streams)
// into a pipe: no terminal and, with DISPLAY unset, no display. A game that does not end is
// killed, so that reading its output to the end ends too.
Outcome run_game(const std::string& arguments) {
    const std::string command = "timeout -s KILL 30 env -u DISPLAY -u WAYLAND_DISPLAY "
                                "ALSOFT_DRIVERS=null '" RISEN_GAME_PROGRAM "' " +
                                arguments + " </dev/null 2>&1";
    Outcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        o.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
    if (o.code == 128 + 9) ADD_FAILURE() << arguments << ": the game did not end within 30 s";
    return o;
}

TEST(CommandLine, help_and_version_answer_and_exit_0) {
    const Outcome help = run_game("--help");
    EXPECT_EQ(help.code, 0);
    for (const char* option :
         {"--window", "--terminal", "--no-sound", "--scale", "--help", "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option << "\n" << help.output;
    const Outcome version = run_game("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output.rfind("road-of-the-risen ", 0), 0u) << version.output;
    EXPECT_EQ(std::count(version.output.begin(), version.output.end(), '\n'), 1);
}

TEST(CommandLine, mistakes_are_refused_with_code_2_before_anything_starts) {
    for (const char* arguments :
         {"--bogus", "--scale", "--scale 0", "--scale 5", "--scale x", "--scale 2x", "extra"}) {
        const Outcome o = run_game(arguments);
        EXPECT_EQ(o.code, 2) << arguments << "\n" << o.output;
        EXPECT_NE(o.output.find("--help"), std::string::npos) << arguments << "\n" << o.output;
    }
}

TEST(CommandLine, without_a_terminal_or_a_display_each_front_end_says_why_and_exits_1) {
    struct Case {
        const char* arguments;
        const char* says;
    };
    for (Case c :
         {Case{"", "needs a graphical desktop"},
          Case{"--window --scale 2", "needs a graphical desktop"},
          Case{"--terminal", "needs a terminal"}, Case{"--no-sound --terminal", "needs a terminal"},
          Case{"-display :987 --scale auto", "needs a graphical desktop"}}) {
        const Outcome o = run_game(c.arguments);
        EXPECT_EQ(o.code, 1) << c.arguments << "\n" << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.arguments << "\n" << o.output;
    }
}

} // namespace
