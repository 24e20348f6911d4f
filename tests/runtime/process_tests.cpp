// SPDX-License-Identifier: GPL-3.0-or-later
// The built program at process level: what a player sees when the desktop is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int exit_code;
    std::string output;
};

// Runs the game with the given environment prefix (for env) and collects what it prints;
// silent chooses OpenAL's silent backend.
Outcome run_game(const std::string& environment, bool silent = true,
                 const std::string& arguments = "") {
    // A game that does not end is killed, so that reading its output to the end ends too.
    const std::string command = "timeout -s KILL 30 env " + environment +
                                (silent ? " ALSOFT_DRIVERS=null" : "") +
                                " '" RISEN_GAME_PROGRAM "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Outcome outcome{-1, {}};
    if (!pipe) return outcome;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        outcome.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    if (outcome.exit_code == 128 + 9) ADD_FAILURE() << "the game did not end within 30 s";
    return outcome;
}

} // namespace

TEST(Process, without_a_display_the_game_says_it_needs_a_desktop) {
    for (const char* environment : {"-u DISPLAY -u WAYLAND_DISPLAY", "DISPLAY=:987"}) {
        const Outcome o = run_game(environment);
        EXPECT_EQ(o.exit_code, 1) << environment;
        EXPECT_NE(o.output.find("needs a graphical desktop"), std::string::npos)
            << environment << ": " << o.output;
        EXPECT_EQ(o.output.find("freeglut"), std::string::npos) << o.output;
    }
}

// Without a sound card the audio libraries' own complaints while the device is opened stay
// unseen: the player reads the program's one line of advice. The device is made missing on
// any machine: a backend that does not exist, ALSA asked for a card that does not exist (it
// complains about it on standard error), and a sound server that is not there.
TEST(Process, without_a_sound_card_the_advice_is_all_that_is_said) {
    for (const char* environment :
         {"ALSOFT_DRIVERS=nonexistent", "ALSOFT_DRIVERS=alsa ALSA_CARD=risen-no-such-card",
          "ALSOFT_DRIVERS=pulse,alsa PULSE_SERVER=unix:/nonexistent/risen "
          "ALSA_CARD=risen-no-such-card"}) {
        // The window chosen: told nothing, with no desktop and no terminal, the game would say
        // that it has neither before it tries any audio device.
        const Outcome o = run_game(environment, false, "--window");
        EXPECT_EQ(o.exit_code, 111) << environment;
        // One line: the program's own advice.
        EXPECT_EQ(o.output.rfind("road-of-the-risen: the audio device could not be opened.", 0), 0u)
            << environment << ": " << o.output;
        EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << environment;
    }
}
