// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a private Xvfb server for a test and points DISPLAY at it; stops it afterwards, and it
// dies with the test if the test is killed first.
#pragma once

#include "tools/drive/step_limit.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class XvfbServer {
  public:
    // The server picks a free display number itself (-displayfd), so that X tests running at
    // once never meet on one server. screen is the size and depth, as Xvfb's -screen takes it.
    explicit XvfbServer(const std::string& screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        // All made before the fork: a test with threads may fork while one of them holds a lock
        // that the child would wait for forever (the allocator's, a stream's).
        const std::string fd = std::to_string(fds[1]);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Dies with the test, even one killed by its time limit.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            // It tries the display numbers in use first and complains about each.
            if (null < 0 || dup2(null, STDERR_FILENO) < 0) _exit(126);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (null >= 0) close(null);
        // The number comes once the server accepts connections (generous: a busy machine).
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (pid_ > 0 && poll(&wait, 1, 30000) == 1) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        const StepLimit limit("connecting to Xvfb on " + display_, StepLimit::round_trip_ms);
        if (Display* d = XOpenDisplay(display_.c_str())) {
            XCloseDisplay(d);
            ready_ = true;
        }
    }
    ~XvfbServer() { stop(SIGTERM); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Ends the server now (SIGKILL: as a crash of the display would) and waits for it. One
    // that outlives SIGTERM by its round-trip limit is named and killed.
    void stop(int signal = SIGKILL) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        if (signal == SIGKILL || !ended_within(StepLimit::round_trip_ms)) {
            if (signal != SIGKILL) {
                std::fprintf(stderr, "Xvfb on %s did not end on signal %d; killed\n",
                             display_.c_str(), signal);
                kill(pid_, SIGKILL);
            }
            const StepLimit limit("waiting for Xvfb on " + display_ + " to end",
                                  StepLimit::round_trip_ms);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

  private:
    bool ended_within(int limit_ms) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};
