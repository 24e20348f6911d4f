// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: its options, and the choice of front end when it is not told.
#include <gtest/gtest.h>

#include <algorithm>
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
Outcome run_game(const std::string& arguments, const std::string& audio = "null") {
    const std::string command = "timeout -s KILL 30 env -u DISPLAY -u WAYLAND_DISPLAY "
                                "ALSOFT_DRIVERS=" +
                                audio + " '" RISEN_GAME_PROGRAM "' " + arguments +
                                " </dev/null 2>&1";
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

size_t lines_in(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each mistake is one line under the program's name (not its path), and code 2; options that
// contradict each other, or that the chosen way to play would ignore, are mistakes too.
TEST(CommandLine, mistakes_are_refused_with_code_2_and_one_line_before_anything_starts) {
    for (const char* arguments :
         {"--bogus", "--scale", "--scale 0", "--scale 5", "--scale x", "--scale 2x", "extra",
          "-display", "--terminal --plain", "--plain --terminal", "--window --plain",
          "--terminal --window", "--ascii", "--terminal --ascii", "--window --ascii",
          "--plain --scale 2", "--terminal --scale auto", "--plain -display :0",
          "-geometry 10x10 --terminal"}) {
        SCOPED_TRACE(arguments);
        const Outcome o = run_game(arguments);
        EXPECT_EQ(o.code, 2) << o.output;
        EXPECT_EQ(o.output.rfind("road-of-the-risen: ", 0), 0u) << o.output;
        EXPECT_NE(o.output.find("--help"), std::string::npos) << o.output;
        EXPECT_EQ(lines_in(o.output), 1u) << o.output;
    }
    // The same choice twice is no contradiction.
    EXPECT_EQ(run_game("--plain --plain --ascii --version").code, 0);
}

TEST(CommandLine, without_a_terminal_or_a_display_each_front_end_says_why_and_exits_1) {
    struct Case {
        const char* arguments;
        const char* says;
    };
    for (Case c :
         {Case{"--window --scale 2", "needs a graphical desktop"},
          Case{"--terminal", "needs a terminal"}, Case{"--no-sound --terminal", "needs a terminal"},
          Case{"-display :987 --scale auto", "needs a graphical desktop"}}) {
        const Outcome o = run_game(c.arguments);
        EXPECT_EQ(o.code, 1) << c.arguments << "\n" << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.arguments << "\n" << o.output;
    }
}

// Not told how to play, with no display, no terminal and no sound card: one line that names
// the ways that need neither, and code 1 (not the missing sound card's 111).
TEST(CommandLine, with_no_screen_at_all_one_line_names_the_ways_to_play_and_the_code_is_1) {
    for (const char* audio : {"null", "nonexistent"}) {
        for (const char* arguments : {"", "--no-sound"}) {
            SCOPED_TRACE(std::string(audio) + " " + arguments);
            const Outcome o = run_game(arguments, audio);
            EXPECT_EQ(o.code, 1) << o.output;
            EXPECT_EQ(lines_in(o.output), 1u) << o.output;
            for (const char* named : {"--terminal", "--plain", "--no-sound"})
                EXPECT_NE(o.output.find(named), std::string::npos) << named << "\n" << o.output;
        }
    }
}

} // namespace
