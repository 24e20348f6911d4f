// The terminal's modes and signals: taking the terminal and giving it back, the signals that
// resize, stop or end the game, and run()'s loop that reads keys and draws.
#include "frontends/terminal/terminal_front_end.h"

#include "base/flags.h"
#include "input/keys.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// What the signal handlers and close() need, kept where async-signal-safe code can reach it.
struct termios saved_termios;
std::atomic<bool> terminal_taken{false};
char restore_sequence[128];
size_t restore_length = 0;
std::atomic<int> wake_fd{-1};
std::atomic<bool> resized{false};

// Gives the terminal back as it was: attributes off, cursor shown, main screen, settings.
void restore_terminal() {
    if (!terminal_taken.exchange(false)) return;
    ssize_t ignored = write(STDOUT_FILENO, restore_sequence, restore_length);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
}

void append_capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    const size_t n = std::strlen(s);
    if (restore_length + n >= sizeof restore_sequence) return;
    std::memcpy(restore_sequence + restore_length, s, n);
    restore_length += n;
}

void on_resize(int) {
    const int saved = errno;
    resized.store(true);
    const int fd = wake_fd.load();
    if (fd >= 0) {
        ssize_t ignored = write(fd, "r", 1);
        (void)ignored;
    }
    errno = saved;
}

// A crash: the terminal back first, then the signal's own action (the handler is reset, and
// the signal raised again is delivered once this returns; a fault also simply recurs).
void on_crash(int sig) {
    restore_terminal();
    raise(sig);
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool TerminalFrontEnd::open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("road-of-the-risen: playing in a terminal needs a terminal on standard input "
                   "and output.\n",
                   stderr);
        return false;
    }
    std::setlocale(LC_ALL, "");
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) {
        std::perror("road-of-the-risen: tcgetattr");
        return false;
    }
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("road-of-the-risen: pipe");
        return false;
    }
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    wake_fd.store(wake_write_);

    if (newterm(nullptr, stdout, stdin) == nullptr) {
        std::fputs("road-of-the-risen: the terminal could not be set up (check TERM).\n", stderr);
        return false;
    }
    // The sequences that give the screen back, known before anything could need them.
    append_capability("sgr0");
    append_capability("cnorm");
    append_capability("rmcup");
    terminal_taken.store(true);
    raw();
    noecho();
    nonl();
    curs_set(0);
    if (has_colors() && start_color() == OK) {
        colours_ = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16
                   : COLORS >= 8 && COLOR_PAIRS >= 64 ? 8
                                                      : 0;
        if (colours_ > 0) {
            // Pair 0 (the terminal's default colours) stands for black on black.
            assume_default_colors(COLOR_BLACK, COLOR_BLACK);
            for (int pair = 1; pair < colours_ * 8; ++pair)
                init_pair(static_cast<short>(pair), static_cast<short>(pair / 8),
                          static_cast<short>(pair % 8));
        }
    }

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_resize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_crash;
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(sig, &action, nullptr);
    // Ctrl+Z stops the process by the default action, after run() gave the terminal back.
    std::signal(SIGTSTP, SIG_DFL);

    // Keys typed before the game started are the game's first keys, ahead of everything.
    take_input();
    return true;
}

void TerminalFrontEnd::wake() {
    ssize_t ignored = write(wake_write_, "w", 1);
    (void)ignored;
}

void TerminalFrontEnd::present() {
    if (composer_hold.load(std::memory_order_relaxed) != 0) return;
    ScreenPage* page = txt_display_page();
    if (page == nullptr || page->cells == nullptr || !page->is_text) return;
    TerminalFrame frame;
    frame.width = page->width;
    frame.height = page->height;
    const size_t count = static_cast<size_t>(frame.width) * frame.height;
    frame.cells.resize(count);
    bool blinking = false;
    for (size_t i = 0; i < count; ++i) {
        frame.cells[i] = cell_load(page->cells[i]);
        blinking |= (frame.cells[i].attr & 0x80) != 0;
    }
    if (blinking) frame.blink_hidden = (frame_counter.load(std::memory_order_relaxed) & 8) == 0;
    if (page->cursor_visible.load() != 0) {
        const CursorCell cursor =
            text_cursor_cell(page->cursor_col, page->cursor_row, page->pending_wrap, page->height);
        frame.cursor_x = cursor.x;
        frame.cursor_y = cursor.y;
    }
    {
        std::lock_guard<std::mutex> hold(frame_lock_);
        if (frame == latest_) return;
        latest_ = std::move(frame);
        frame_new_ = true;
    }
    wake();
}

void TerminalFrontEnd::run() {
    running_.store(true);
    for (;;) {
        pollfd fds[2] = {{wake_read_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = input_open_ ? 2 : 1;
        const int timeout = decoder_.wait_ms(now_ms());
        const int ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (closed_.load()) break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(wake_read_, drain, sizeof drain) > 0) {
            }
        }
        std::lock_guard<std::recursive_mutex> hold(curses_lock_);
        if (closed_.load()) break;
        if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) take_input();
        {
            std::vector<TerminalKey> keys;
            decoder_.idle(now_ms(), keys);
            for (const TerminalKey& k : keys)
                press(k);
        }
        draw();
    }
    running_.store(false);
}

void TerminalFrontEnd::take_input() {
    std::vector<TerminalKey> keys;
    TerminalAction action = TerminalAction::none;
    for (;;) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) break;
        char bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) {
            hang_up();
            break;
        }
        decoder_.feed(bytes, static_cast<size_t>(n), now_ms(), keys, action);
    }
    for (const TerminalKey& k : keys)
        press(k);
    if (action == TerminalAction::suspend) suspend();
}

// The terminal went away: the orderly end, and an open box gets the answer that ends it too.
void TerminalFrontEnd::hang_up() {
    input_open_ = false;
    front_end_request_close();
    std::lock_guard<std::mutex> hold(box_lock_);
    if (box_ && !box_->answer) {
        box_->answer = box_->buttons == BoxButtons::ok ? BoxAnswer::ok : BoxAnswer::no;
        box_answered_.notify_all();
    }
}

void TerminalFrontEnd::press(const TerminalKey& key) {
    if (answer_box(key)) return;
    terminal_key_press(key);
}

void TerminalFrontEnd::suspend() {
    endwin();
    terminal_taken.store(false);
    kill(getpid(), SIGTSTP);
    // Continued (fg): the terminal is ours again, and may have changed size meanwhile.
    terminal_taken.store(true);
    resized.store(true);
    redraw_all_ = true;
}

void TerminalFrontEnd::follow_resize() {
    if (!resized.exchange(false)) return;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    redraw_all_ = true;
}

void TerminalFrontEnd::close() {
    if (closed_.exchange(true)) return;
    // Waits for run() to leave ncurses (or is run() itself, which holds the lock already).
    std::lock_guard<std::recursive_mutex> hold(curses_lock_);
    restore_terminal();
}
