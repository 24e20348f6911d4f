// SPDX-License-Identifier: GPL-3.0-or-later
// The built program with an audio backend that cannot open: it must end with exit code 111 and
// its one line of advice before it ever needs a display.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Outcome {
    int code = -1; // -1: still running when the limit ran out (then killed)
    std::string stderr_text;
};

Outcome run_without_audio(const char* program) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // No display at all: a program that got as far as its window would fail differently.
        unsetenv("DISPLAY");
        unsetenv("ALSOFT_CONF");
        setenv("ALSOFT_DRIVERS", "nonexistent", 1);
        // The window chosen: told nothing, with no display and no terminal, the game would
        // say that it has neither before it tries any audio device.
        execl(program, program, "--window", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    Outcome out;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(pipe_fds[0]);
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        out.stderr_text.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

TEST(ProgramWithoutAudio, exits_111_before_any_window_and_says_how_to_play_silently) {
    const Outcome out = run_without_audio(RISEN_GAME_PROGRAM);
    EXPECT_EQ(out.code, 111);
    // The audio library may add lines of its own; ours is there once, whole.
    const std::string line = "road-of-the-risen: the audio device could not be opened. To play "
                             "without sound: road-of-the-risen --no-sound (or ALSOFT_DRIVERS=null "
                             "road-of-the-risen)\n";
    const size_t at = out.stderr_text.find(line);
    EXPECT_NE(at, std::string::npos) << out.stderr_text;
    EXPECT_EQ(out.stderr_text.find(line, at + 1), std::string::npos);
}

} // namespace
