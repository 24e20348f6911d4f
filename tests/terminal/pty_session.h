// SPDX-License-Identifier: GPL-3.0-or-later
// A program on a bare pseudo-terminal, with no terminal emulator in between: what it writes is
// read as bytes, its terminal settings and foreground process group are seen from outside, and
// signals reach it as they would from a shell or the system. Optionally an interactive bash
// with job control runs it, for stops and fg.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

class PtySession {
  public:
    // Real-time limit for every wait: generous, for a busy machine.
    static constexpr int patience_ms = 30000;

    struct Options {
        std::vector<std::string> environment; // NAME=VALUE, over a small clean environment
        int rows = 25, columns = 80;
        // Under "bash -i" (job control, no line editing): command is typed at its prompt.
        bool shell = false;
        // False: the terminal is not the program's controlling terminal, so that a hang-up
        // reaches it only through its reads (no SIGHUP).
        bool controlling = true;
    };
    // Starts argv directly, or under the shell as a typed command line.
    PtySession(const std::vector<std::string>& argv, const Options& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Everything read so far, and reading more: until text shows after offset (the whole
    // output by default); false after limit_ms.
    const std::string& output() const { return output_; }
    bool wait_output(const std::string& text, size_t offset = 0, int limit_ms = patience_ms);
    // Reads whatever comes within ms.
    void read_for(int ms);
    void type(const std::string& bytes);
    // Closes this side of the terminal, as an emulator that goes away does: the program's reads
    // find the terminal gone. Nothing is read or typed afterwards.
    void hang_up();

    // The terminal's settings as the slave side has them now.
    termios settings();
    // Waits until the terminal is in the game's mode (no canonical input, no echo) or, with
    // raw false, back in the cooked mode a shell or an ended game leaves.
    bool wait_mode(bool raw, int limit_ms = patience_ms);
    // The process group the terminal's foreground belongs to.
    pid_t foreground();
    // The program's process id: the child itself, or under the shell the job it started.
    pid_t program();
    // Under the shell: waits until the job is in the foreground (true) or the shell is (false).
    bool wait_foreground(bool program, int limit_ms = patience_ms);
    void resize(int rows, int columns);
    // Stops (XOFF) or resumes the terminal's output: a terminal that does not read.
    void stop_output(bool stopped);
    // Bytes typed and not yet read by the program.
    int unread_input();
    // Bytes the program wrote that this side has not read yet.
    int unread_output();

    // The exit status (waitpid's) of the program started directly once it ended; nullopt after
    // limit_ms.
    std::optional<int> wait_exit(int limit_ms = patience_ms);
    // Under the shell: waits until the program is gone.
    bool wait_gone(int limit_ms = patience_ms);

  private:
    bool read_some(int timeout_ms);
    pid_t child_ = -1;
    pid_t program_ = -1;
    int master_ = -1, slave_ = -1;
    bool shell_ = false;
    std::optional<int> status_;
    std::string output_;
};

// The program's text between the last entering of the alternate screen and what came after.
inline bool left_alternate_screen(const std::string& output) {
    const size_t entered = output.rfind("\x1b[?1049h");
    return entered != std::string::npos && output.find("\x1b[?1049l", entered) != std::string::npos;
}
