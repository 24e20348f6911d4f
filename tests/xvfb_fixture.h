// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a private Xvfb server for a test and points DISPLAY at it; stops it afterwards, and it
// dies with the test if the test is killed first.
#pragma once

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
  public:
    // The server picks a free display number itself (-displayfd), so that X tests running at
    // once never meet on one server. screen is the size and depth, as Xvfb's -screen takes it.
    explicit XvfbServer(const std::string& screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Dies with the test, even one killed by its time limit.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            // It tries the display numbers in use first and complains about each.
            if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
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
        if (Display* d = XOpenDisplay(display_.c_str())) {
            XCloseDisplay(d);
            ready_ = true;
        }
    }
    ~XvfbServer() { stop(SIGTERM); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Ends the server now (SIGKILL: as a crash of the display would) and waits for it.
    void stop(int signal = SIGKILL) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

  private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};
