#include "frontends/terminal/terminal_front_end.h"

#include "base/flags.h"
#include "base/platform.h"
#include "input/keys.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int needed_columns = 80, needed_rows = 25;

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
    {
        std::lock_guard<std::mutex> hold(box_lock_);
        if (box_ != nullptr) {
            if (key.code == key_break) {
                // Ctrl+C ends the game at once, even from a box that holds the program.
                platform().exit_process(0);
            }
            if (!box_->answer) {
                const uint32_t c = key.code;
                if (box_->buttons == BoxButtons::ok) {
                    if (c == key_enter || c == key_escape || c == ' ' || c == 'o' || c == 'O')
                        box_->answer = BoxAnswer::ok;
                } else if (c == key_enter || c == 'y' || c == 'Y') {
                    box_->answer = BoxAnswer::yes;
                } else if (c == 'n' || c == 'N') {
                    box_->answer = BoxAnswer::no;
                }
                if (box_->answer) box_answered_.notify_all();
            }
            return;
        }
    }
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

void TerminalFrontEnd::draw() {
    if (resized.exchange(false)) {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resizeterm(size.ws_row, size.ws_col);
        redraw_all_ = true;
    }
    bool box_open;
    {
        std::lock_guard<std::mutex> hold(box_lock_);
        box_open = box_ != nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(frame_lock_);
        if (!frame_new_ && !redraw_all_ && box_open == box_shown_) return;
        if (frame_new_) {
            frame_new_ = false;
            // Kept aside so that present() never waits for the terminal.
            pending_ = latest_;
        }
    }
    if (redraw_all_) {
        clearok(curscr, TRUE);
        erase();
        shown_ = TerminalFrame{};
    }
    if (COLS < needed_columns || LINES < needed_rows) {
        erase();
        const char* line1 = "Please make the terminal at least";
        const char* line2 = "80 columns wide and 25 rows high.";
        const int y = std::max(0, LINES / 2 - 1);
        for (int i = 0; i < 2; ++i) {
            const char* line = i == 0 ? line1 : line2;
            const int x = std::max(0, (COLS - static_cast<int>(std::strlen(line))) / 2);
            mvaddnstr(y + i, x, line, COLS);
        }
        curs_set(0);
        refresh();
        shown_ = TerminalFrame{};
        redraw_all_ = false;
        box_shown_ = false;
        return;
    }
    const TerminalFrame& f = pending_;
    const bool same_shape = shown_.width == f.width && shown_.height == f.height;
    const int rows = std::min(f.height, LINES), columns = std::min(f.width, COLS);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const size_t i = static_cast<size_t>(y) * f.width + x;
            const TextCell cell = f.cells[i];
            const bool hidden = (cell.attr & 0x80) && f.blink_hidden;
            if (same_shape && !box_shown_ && shown_.cells[i] == cell &&
                !((cell.attr & 0x80) && shown_.blink_hidden != f.blink_hidden))
                continue;
            const TerminalColour c = terminal_colour(cell.attr, colours_);
            attr_t a = A_NORMAL;
            if (c.bold) a |= A_BOLD;
            if (c.reverse) a |= A_REVERSE;
            wchar_t text[2] = {hidden ? L' ' : terminal_char(cell.code), 0};
            cchar_t cc;
            setcchar(&cc, text, a, static_cast<short>(c.pair), nullptr);
            mvadd_wch(y, x, &cc);
        }
    }
    shown_ = f;
    redraw_all_ = false;
    box_shown_ = false;
    {
        std::lock_guard<std::mutex> hold(box_lock_);
        if (box_ != nullptr) {
            draw_box();
            box_shown_ = true;
        }
    }
    if (!box_shown_ && f.cursor_x >= 0 && f.cursor_x < columns && f.cursor_y >= 0 &&
        f.cursor_y < rows) {
        curs_set(1);
        move(f.cursor_y, f.cursor_x);
    } else {
        curs_set(0);
    }
    refresh();
}

// The box over the middle of the screen: caption in the frame, the text, then the buttons.
void TerminalFrontEnd::draw_box() {
    std::vector<std::string> lines;
    {
        size_t start = 0;
        const std::string& t = box_->text;
        while (start <= t.size()) {
            const size_t end = t.find('\n', start);
            std::string line =
                t.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Long lines are broken to fit in the box.
            while (line.size() > 70) {
                size_t cut = line.rfind(' ', 70);
                if (cut == std::string::npos || cut == 0) cut = 70;
                lines.push_back(line.substr(0, cut));
                line.erase(0, cut + (line[cut] == ' ' ? 1 : 0));
            }
            lines.push_back(line);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    const std::string buttons =
        box_->buttons == BoxButtons::ok ? "[ OK ]" : "[ Yes (Y) ]   [ No (N) ]";
    size_t inner = std::max(buttons.size(), box_->caption.size() + 2);
    for (const std::string& l : lines)
        inner = std::max(inner, l.size());
    inner = std::min<size_t>(inner, 74);
    const int width = static_cast<int>(inner) + 4;
    const int height = static_cast<int>(lines.size()) + 5;
    const int left = std::max(0, (needed_columns - width) / 2);
    const int top = std::max(0, (needed_rows - height) / 2);
    // White on blue, the bright frame in the game's colours.
    const TerminalColour body = terminal_colour(0x1F, colours_);
    attr_t a = colours_ > 0 ? COLOR_PAIR(body.pair) : A_REVERSE;
    if (body.bold) a |= A_BOLD;
    attrset(a);
    for (int y = top; y < top + height; ++y)
        mvhline(y, left, ' ', width);
    mvhline(top, left + 1, ACS_HLINE, width - 2);
    mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
    mvvline(top + 1, left, ACS_VLINE, height - 2);
    mvvline(top + 1, left + width - 1, ACS_VLINE, height - 2);
    mvaddch(top, left, ACS_ULCORNER);
    mvaddch(top, left + width - 1, ACS_URCORNER);
    mvaddch(top + height - 1, left, ACS_LLCORNER);
    mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
    const std::string caption = " " + box_->caption.substr(0, inner - 2) + " ";
    mvaddstr(top, left + (width - static_cast<int>(caption.size())) / 2, caption.c_str());
    for (size_t i = 0; i < lines.size(); ++i)
        mvaddnstr(top + 2 + static_cast<int>(i), left + 2, lines[i].c_str(),
                  static_cast<int>(inner));
    mvaddstr(top + height - 2, left + (width - static_cast<int>(buttons.size())) / 2,
             buttons.c_str());
    attrset(A_NORMAL);
}

BoxAnswer TerminalFrontEnd::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    if (!running_.load() || closed_.load()) return BoxAnswer::failed;
    BoxRequest request{caption, text, buttons, std::nullopt};
    std::unique_lock<std::mutex> hold(box_lock_);
    // One box at a time.
    box_answered_.wait(hold, [&] { return box_ == nullptr; });
    box_ = &request;
    hold.unlock();
    wake();
    hold.lock();
    box_answered_.wait(hold, [&] { return request.answer.has_value(); });
    box_ = nullptr;
    hold.unlock();
    box_answered_.notify_all();
    // The screen under the box comes back.
    {
        std::lock_guard<std::mutex> frame(frame_lock_);
        frame_new_ = true;
    }
    wake();
    return *request.answer;
}

void TerminalFrontEnd::close() {
    if (closed_.exchange(true)) return;
    // Waits for run() to leave ncurses (or is run() itself, which holds the lock already).
    std::lock_guard<std::recursive_mutex> hold(curses_lock_);
    restore_terminal();
}
