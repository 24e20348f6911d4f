// SPDX-License-Identifier: GPL-3.0-or-later
// A program in a private tmux server's 80x25 pane (or one of fewer rows): keys typed with
// send-keys, the screen read with capture-pane. The program runs under a small shell that records
// the terminal's settings before and after it and its exit code, in a folder of the session's own.
// The destructor ends every process the session started: the tmux server, the shell and the
// program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TmuxSession {
  public:
    // Real-time limit for every wait: generous, for a busy machine.
    static constexpr int patience_ms = 30000;

    // Starts command (the program and its arguments, each quoted by the caller if needed) once
    // go() is called; the shell sits at a cooked-mode terminal until then.
    explicit TmuxSession(const std::string& command, const std::string& term = "screen-256color",
                         int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    // Lets the program start.
    void go();

    // The pane's rows, trailing spaces removed; 25 rows (or the pane's height).
    std::vector<std::string> screen();
    // The pane's rows with the escape sequences that set each cell's attributes
    // (capture-pane -e).
    std::vector<std::string> screen_with_attributes();
    // The cursor's column and row (from 0), and whether it is shown.
    struct Cursor {
        int x = -1, y = -1;
        bool visible = false;
    };
    Cursor cursor();
    // Whether the pane shows the alternate screen (a full-screen program's) rather than the
    // main one.
    bool alternate_screen();
    // Waits until test holds for the screen (looking at least once); false after limit_ms.
    bool wait_screen(const std::function<bool(const std::vector<std::string>&)>& test,
                     int limit_ms = patience_ms);
    bool wait_text(const std::string& text, int limit_ms = patience_ms);

    // send-keys with the given key names (Enter, C-c, F5 ...), or text typed literally.
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text);
    // tmux itself: resize-window, kill-session ...
    bool tmux(const std::string& arguments, std::string* output = nullptr);

    // The program's process id once it started (0 until then).
    int program_pid();
    // The exit code once the program ended; nullopt after limit_ms.
    std::optional<int> wait_exit(int limit_ms = patience_ms);
    // The terminal's settings (stty -g) before the program started and after it ended.
    std::string settings_before();
    std::string settings_after();
    std::string program_stderr();
    const std::string& folder() const { return folder_; }

  private:
    std::string read_file(const std::string& name);
    std::string socket_;
    std::string server_socket_; // the socket's path
    std::string folder_;
    int shell_pid_ = 0;
    // The tmux server, this process's child (not a daemon), so that it dies with the test.
    int server_pid_ = -1;
    bool started_ = false;
};

std::string shell_quote(const std::string& s);
