// Starts a private Xvfb server for a test and points DISPLAY at it; stops it afterwards.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class XvfbServer {
  public:
    // Picks a display number from the process id so parallel test runs do not collide.
    XvfbServer() {
        display_ = ":" + std::to_string(100 + getpid() % 800);
        pid_ = fork();
        if (pid_ == 0) {
            execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        setenv("DISPLAY", display_.c_str(), 1);
        // Wait (generously) until the server accepts connections.
        for (int i = 0; i < 1000 && !ready_; ++i) {
            if (Display* d = XOpenDisplay(display_.c_str())) {
                XCloseDisplay(d);
                ready_ = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

  private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};
