// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's modes and signals: taking the terminal and giving it back, the signals that
// resize, stop or end the game, and run()'s loop that reads keys and draws.
#include "frontends/terminal/terminal_front_end.h"

#include "frontends/terminal/terminal_terminfo.h"

#include "base/wake_pipe.h"
#include "input/keys.h"
#include "screen/display_watch.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// What the signal handlers and close() need, kept where async-signal-safe code can reach it.
struct termios saved_termios;
std::atomic<bool> terminal_taken{false};
// The bytes that give the screen back, padding already applied; two buffers, so that a resize
// can rebuild one while a handler may be writing the other.
struct RestoreSequence {
    char bytes[256];
    size_t length = 0;
};
RestoreSequence restore_sequences[2];
std::atomic<RestoreSequence*> restore_sequence{nullptr};
// The terminal opened a second time without blocking: giving it back must not wait for a
// terminal that does not read (a stopped emulator, a stalled link).
std::atomic<int> restore_fd{STDOUT_FILENO};
// /dev/null, put in place of standard output at the end: drawing that is still under way (a
// thread held in a write to a terminal that did not read) then cannot land after the restore.
std::atomic<int> quiet_fd{-1};
// How long the last bytes may wait for a terminal that does not read.
constexpr int restore_patience_ms = 1000;
// Wakes run() from its poll: from present(), a box, and the signal handlers.
WakePipe wake_pipe;
std::atomic<bool> resized{false};
std::atomic<bool> continued{false};
TerminalFrontEnd* watching = nullptr;

int64_t elapsed_ms(const timespec& since) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// All of bytes to fd (which does not block), waiting for a terminal that reads slowly, or for a
// write under way on another thread, but not longer than limit_ms. Async-signal-safe.
void write_within(int fd, const char* bytes, size_t n, int limit_ms) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (n > 0) {
        const ssize_t written = write(fd, bytes, n);
        if (written > 0) {
            bytes += written;
            n -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || errno != EAGAIN) return;
        const int64_t left = limit_ms - elapsed_ms(start);
        if (left <= 0) return;
        pollfd out{fd, POLLOUT, 0};
        // Room, but the terminal's write lock held by another thread's write: a moment.
        if (poll(&out, 1, static_cast<int>(left)) > 0) {
            const timespec moment{0, 1000000};
            nanosleep(&moment, nullptr);
        }
    }
}

// Gives the terminal back as it was: attributes off, cursor shown, main screen (or the cursor
// on the last line where there is none), settings. Waits a moment at most for a terminal that
// does not read.
void restore_terminal() {
    if (!terminal_taken.exchange(false)) return;
    if (const RestoreSequence* r = restore_sequence.load())
        write_within(restore_fd.load(), r->bytes, r->length, restore_patience_ms);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

// The end: nothing drawn from here on reaches the terminal; then the terminal back.
void end_on_terminal() {
    const int quiet = quiet_fd.load();
    if (quiet >= 0 && terminal_taken.load()) dup2(quiet, STDOUT_FILENO);
    restore_terminal();
}

// Built before anything could need it, and again when the size changes.
void build_restore_sequence(int rows) {
    RestoreSequence* next = restore_sequence.load() == &restore_sequences[0]
                                ? &restore_sequences[1]
                                : &restore_sequences[0];
    next->length = terminfo_restore_bytes(rows, next->bytes, sizeof next->bytes);
    restore_sequence.store(next);
}

void on_resize(int) {
    const int saved = errno;
    resized.store(true);
    wake_pipe.wake();
    errno = saved;
}

void on_continue(int) {
    const int saved = errno;
    continued.store(true);
    wake_pipe.wake();
    errno = saved;
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

// A stop from outside (kill -TSTP): the terminal back, then the stop itself; run() takes the
// terminal again once continued.
void on_stop(int) {
    const int saved = errno;
    restore_terminal();
    install(SIGTSTP, SIG_DFL, 0);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    raise(SIGTSTP);
    // Delivered (and the process stopped) once unblocked; continued here.
    pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
    install(SIGTSTP, on_stop, SA_RESTART);
    continued.store(true);
    wake_pipe.wake();
    errno = saved;
}

// A signal that ends the process: the terminal back first, then the signal's own action (the
// handler is reset, and the signal raised again is delivered once this returns; a fault also
// simply recurs).
void on_fatal(int sig) {
    end_on_terminal();
    raise(sig);
}

// Every signal whose default action ends the process, but those the host turns into the
// orderly close (SIGTERM, SIGHUP, SIGINT). One the parent ignores stays ignored.
void install_fatal_handlers() {
    const int signals[] = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,    SIGABRT,   SIGQUIT, SIGTRAP,
                           SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                           SIGXFSZ, SIGPOLL, SIGPIPE, SIGSTKFLT, SIGPWR};
    const auto take = [](int sig) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
        install(sig, on_fatal, SA_RESETHAND);
    };
    for (int sig : signals)
        take(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        take(sig);
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool TerminalFrontEnd::open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("road-of-the-risen: playing in a terminal needs a terminal on standard input "
                   "and output (--plain plays through pipes).\n",
                   stderr);
        return false;
    }
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    decoder_ = TerminalKeyDecoder(terminal_escape_delay(std::getenv("ESCDELAY")), utf8_);
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) {
        std::perror("road-of-the-risen: tcgetattr");
        return false;
    }
    if (!terminfo_can_address()) {
        std::fputs("road-of-the-risen: the terminal could not be set up (check TERM); --plain "
                   "plays in any terminal as plain text.\n",
                   stderr);
        return false;
    }
    if (!wake_pipe.open()) {
        std::perror("road-of-the-risen: pipe");
        return false;
    }
    if (const char* name = ttyname(STDOUT_FILENO)) {
        const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) restore_fd.store(fd);
    }
    quiet_fd.store(::open("/dev/null", O_WRONLY | O_CLOEXEC));

    // Ours before curses starts: curses then leaves SIGTSTP alone (it would otherwise ignore it
    // while it draws, and a stop sent then would be lost).
    install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    // The size the terminal reports wins over LINES and COLUMNS left in the environment.
    use_tioctl(TRUE);
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        std::fputs("road-of-the-risen: the terminal could not be set up (check TERM).\n", stderr);
        return false;
    }
    build_restore_sequence(LINES);
    terminal_taken.store(true);
    raw();
    noecho();
    nonl();
    curs_set(0);
    start_colours();

    install(SIGWINCH, on_resize, SA_RESTART);
    // Echoes go out right after the key poll that typed them, not at the composer's next step.
    watching = this;
    display_watch([] { watching->present(); });
    install_fatal_handlers();

    // Keys typed before the game started are the game's first keys, ahead of everything.
    take_input();
    return true;
}

namespace {

// Whether the terminal's own colours are light on dark, as far as anything says: COLORFGBG
// ("fg;bg" or "fg;default;bg", set by rxvt, Konsole and others) when it names the background;
// otherwise yes, the usual default.
bool terminal_default_is_dark() {
    const char* fgbg = std::getenv("COLORFGBG");
    if (fgbg == nullptr) return true;
    const char* bg = std::strrchr(fgbg, ';');
    if (bg == nullptr) return true;
    char* end = nullptr;
    const long colour = std::strtol(bg + 1, &end, 10);
    if (end == bg + 1 || *end != '\0') return true;
    return colour == 0 || colour == 8;
}

} // namespace

// Colour pair 0, the one that costs no bytes to return to, is the game's ordinary text (light
// grey on black); the pair of black on black takes its number instead. A terminal that clears
// only in its own default colours (no "bce") would be cleared with a screenful of spaces each
// time in any other: there pair 0 is those default colours, taken to be grey on black unless
// the terminal says it is light.
void TerminalFrontEnd::start_colours() {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && *no_color != '\0') return;
    if (!has_colors() || start_color() != OK) return;
    colours_ = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : COLORS >= 8 && COLOR_PAIRS >= 64 ? 8 : 0;
    if (colours_ == 0) return;
    if (!terminfo_clears_in_colour() && terminal_default_is_dark())
        assume_default_colors(-1, -1);
    else
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int pair = 1; pair < colours_ * 8; ++pair) {
        const int colours = pair ^ terminal_plain_pair_colours;
        init_pair(static_cast<short>(pair), static_cast<short>(colours / 8),
                  static_cast<short>(colours % 8));
    }
}

void TerminalFrontEnd::wake() {
    wake_pipe.wake();
}

// Called on the host thread at each compose step and on the program thread at its key polls:
// the page is compared with the newest frame in place (no copy, nothing allocated), and run()
// is woken only when something visible changed.
void TerminalFrontEnd::present() {
    std::lock_guard<std::mutex> hold(frame_lock_);
    if (!display_snapshot(snapshot_)) return;
    TerminalFrame& f = latest_;
    bool changed = false;
    if (f.width != snapshot_.width || f.height != snapshot_.height) {
        f.width = snapshot_.width;
        f.height = snapshot_.height;
        changed = true;
    }
    if (f.cells != snapshot_.cells) {
        f.cells = snapshot_.cells;
        changed = true;
    }
    bool blinking = false;
    for (const TextCell cell : f.cells)
        blinking |= text_cell_blinks(cell);
    // The one blink phase of every front end; the terminal's own cursor does not blink with it.
    const bool blink_hidden = blinking && snapshot_.blink_on;
    const int cursor_x = snapshot_.cursor_visible ? snapshot_.cursor_x : -1;
    const int cursor_y = snapshot_.cursor_visible ? snapshot_.cursor_y : -1;
    if (blink_hidden != f.blink_hidden || cursor_x != f.cursor_x || cursor_y != f.cursor_y) {
        f.blink_hidden = blink_hidden;
        f.cursor_x = cursor_x;
        f.cursor_y = cursor_y;
        changed = true;
    }
    if (!changed) return;
    frame_new_ = true;
    wake();
}

void TerminalFrontEnd::run() {
    running_.store(true);
    for (;;) {
        pollfd fds[2] = {{wake_pipe.read_fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = input_open_ ? 2 : 1;
        const int timeout = decoder_.wait_ms(now_ms());
        const int ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (closed_.load()) break;
        if (fds[0].revents & POLLIN) wake_pipe.drain();
        std::lock_guard<std::recursive_mutex> hold(curses_lock_);
        if (closed_.load()) break;
        if (continued.exchange(false)) resume();
        follow_resize();
        if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) take_input();
        {
            std::vector<TerminalKey> keys;
            decoder_.idle(now_ms(), keys);
            for (const TerminalKey& k : keys)
                press(k);
        }
        draw();
        press_held_keys();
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
    if (action == TerminalAction::redraw) redraw_all_ = true;
}

// The terminal went away: the orderly end, and an open box gets the answer that ends it too.
void TerminalFrontEnd::hang_up() {
    input_open_ = false;
    front_end_request_close();
    box_.unattended();
}

bool TerminalFrontEnd::too_small() const {
    return COLS < needed_columns || LINES < needed_rows;
}

void TerminalFrontEnd::press(const TerminalKey& key) {
    // While the screen asks for a larger terminal the keys wait (but Ctrl+C), so that the game
    // does not go on unseen; they are the game's once it shows again.
    if (too_small() && key.code != key_break) {
        if (held_keys_.size() < most_keys_held) held_keys_.push_back(key);
        return;
    }
    if (answer_box(key)) return;
    terminal_key_press(key);
}

void TerminalFrontEnd::press_held_keys() {
    if (held_keys_.empty() || too_small()) return;
    std::vector<TerminalKey> keys;
    keys.swap(held_keys_);
    for (const TerminalKey& k : keys)
        press(k);
}

// Ctrl+Z: the terminal back in curses' own orderly way, then the stop.
void TerminalFrontEnd::suspend() {
    endwin();
    terminal_taken.store(false);
    install(SIGTSTP, SIG_DFL, 0);
    kill(getpid(), SIGTSTP);
    install(SIGTSTP, on_stop, SA_RESTART);
    continued.store(false);
    take_back();
}

// Continued after a stop that run() did not make (kill -TSTP, or SIGSTOP, which nothing can
// catch): the shell may have put its own settings back meanwhile.
void TerminalFrontEnd::resume() {
    endwin();
    take_back();
}

// After endwin(), the next refresh puts curses' settings and screen back; everything is drawn
// again, at the size the terminal has now.
void TerminalFrontEnd::take_back() {
    terminal_taken.store(true);
    resized.store(true);
    redraw_all_ = true;
}

void TerminalFrontEnd::follow_resize() {
    if (!resized.exchange(false)) return;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    build_restore_sequence(LINES);
    redraw_all_ = true;
}

void TerminalFrontEnd::close() {
    if (closed_.exchange(true)) return;
    // Waits a little for run() to leave ncurses (run() itself holds the lock already), and a
    // moment at most for a terminal that does not read.
    bool held = curses_lock_.try_lock();
    for (int waited = 0; !held && waited < 200; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held = curses_lock_.try_lock();
    }
    end_on_terminal();
    if (ascii_shown_.exchange(false)) {
        static const char note[] = "road-of-the-risen: box drawing and accents were shown in "
                                   "ASCII; a UTF-8 locale shows the real characters.\n";
        ssize_t ignored = write(STDERR_FILENO, note, sizeof note - 1);
        (void)ignored;
    }
    if (held) curses_lock_.unlock();
}
