// SPDX-License-Identifier: GPL-3.0-or-later
// The real program driven like a player, for the end-to-end tests and the probes: start it on a
// private X server, find its window, read its picture back as text, type with XTest, ask it to
// close.
// No X header is included here, so that tests may include GoogleTest in any order.
#pragma once

#include "tools/drive/screen_decoder.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct _XDisplay;

// How a GameProcess is started, beyond DISPLAY.
struct GameLaunch {
    // Folder to start in; empty: the test's own. A relative program path is taken from here.
    std::string working_directory;
    // Changes to the environment, in order: a value sets the variable, nothing unsets it. The
    // default chooses OpenAL's silent backend.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
        {"ALSOFT_DRIVERS", "null"}};
    // Standard error into a file for stderr_text(); otherwise it is the test's own.
    bool capture_stderr = false;
    // Starts the program with standard input, output and error closed.
    bool close_standard_streams = false;
    // Arguments after the program's name.
    std::vector<std::string> arguments;
};

// The program as a child process. Killed by the destructor if still running.
class GameProcess {
  public:
    GameProcess(const std::string& program, const std::string& display,
                const GameLaunch& launch = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // The exit code once the process has ended within timeout_ms; nothing while it runs. A
    // process ended by a signal gives 128 + the signal number.
    std::optional<int> wait_exit(int timeout_ms);
    pid_t pid() const { return pid_; }
    // What the process wrote to standard error so far, when captured.
    std::string stderr_text() const;
    // Where the process's descriptor fd points ("/dev/null", "socket:[...]"); empty when it
    // is closed or the process has ended.
    std::string descriptor(int fd) const;
    // The process's current working directory; empty once it has ended.
    std::string working_directory() const;

  private:
    pid_t pid_ = -1;
    std::optional<int> code_;
    std::string stderr_path_;
};

// Records every window created on the display from construction on, by any client; lets a
// test tell that a program never showed one.
class WindowWatch {
  public:
    explicit WindowWatch(const std::string& display);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool ready() const { return d_ != nullptr; }
    // Windows created and windows mapped since construction, as the server reported them.
    int created();
    int mapped();

  private:
    void drain();
    _XDisplay* d_ = nullptr;
    int created_ = 0, mapped_ = 0;
};

// The test's own connection to the server and the game's window on it.
class GameWindow {
  public:
    explicit GameWindow(const std::string& display);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Waits for a top-level window with this title; false after timeout_ms.
    bool find(int timeout_ms, const std::string& title = "Untitled");
    // Moves the window wholly onto the screen (without a window manager freeglut leaves it at
    // -1, -1, where it cannot be read back) and gives it the keyboard focus.
    void place();
    // Resizes the window as a user dragging its border would; returns the sizes the window
    // then takes, in order, until it reaches settle (or timeout_ms passes).
    std::vector<std::pair<int, int>> resize(int width, int height, std::pair<int, int> settle,
                                            int timeout_ms);
    // Gives the keyboard focus to another window, as switching to another program would.
    void focus_elsewhere();
    // The client area's size, 0 x 0 when the window is gone.
    std::pair<int, int> client_size();
    // The window's picture; empty when it cannot be read.
    ScreenPicture capture();
    DecodedScreen screen() { return decode_screen(capture()); }
    // Polls the picture until done holds, for at most timeout_ms; the last screen read goes
    // to *last when given.
    bool wait_screen(const std::function<bool(const DecodedScreen&)>& done, int timeout_ms,
                     DecodedScreen* last = nullptr);
    bool wait_text(const std::string& text, int timeout_ms, DecodedScreen* last = nullptr);

    // Keys by X key symbol, through XTest.
    void key(unsigned long keysym, bool down);
    void tap(unsigned long keysym, unsigned long modifier = 0);
    // Printable ASCII (Shift where the character needs it) and '\n' for Enter.
    void type(const std::string& text);
    // What a window manager sends for the close button: WM_PROTOCOLS / WM_DELETE_WINDOW.
    void send_close_request();

    _XDisplay* display() const { return d_; }
    unsigned long window() const { return window_; }

  private:
    _XDisplay* d_ = nullptr;
    unsigned long window_ = 0;
    unsigned long other_ = 0;
};

// Sleeps ms milliseconds of real time.
void e2e_pause_ms(int ms);
// Whether done holds within limit_ms of real time, looked at every 20 ms: the limit is the
// clock's, however long each look takes on a busy machine.
bool e2e_wait_until(int limit_ms, const std::function<bool()>& done);
