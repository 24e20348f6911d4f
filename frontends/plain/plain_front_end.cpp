#include "frontends/plain/plain_front_end.h"

#include "base/platform.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "screen/display.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace {

void read_hook(void* front_end) {
    static_cast<PlainFrontEnd*>(front_end)->on_read();
}

} // namespace

bool PlainFrontEnd::open() {
    if (!wake_.open()) {
        std::perror("road-of-the-risen: pipe");
        return false;
    }
    // A terminal in its line mode echoes the answer with its line end, on the terminal itself:
    // one written here too would show as a blank line even when the output goes through a pipe
    // (tee) to the terminal.
    from_terminal_ = isatty(STDIN_FILENO);
    termios modes{};
    echoed_ = from_terminal_ && tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ECHO) &&
              (modes.c_lflag & ICANON);
    // A reader that went away (the end of a pipe closed) is told by the failed write instead:
    // it ends the game in order, as a closed terminal does.
    std::signal(SIGPIPE, SIG_IGN);
    kbd_set_read_hook(read_hook, this);
    return true;
}

// ---- the program thread's side ----

void PlainFrontEnd::on_read() {
    const bool queue_empty = kbd_queue_empty();
    std::unique_lock<std::mutex> hold(lock_);
    if (!queue_empty) {
        feed_read(feed_, false);
        return;
    }
    if (!keys_.empty()) {
        // Still notes a refusal of the key typed at the read before.
        feed_read(feed_, true);
        type_next_key(hold);
        return;
    }
    // The very first read takes a line typed ahead at once, as the other front ends queue keys
    // typed before the start.
    const bool waits = feed_read(feed_, true);
    if (!waits || phase_ != Phase::idle || input_closed_ || closing_) return;
    posted_ = feed_take_screen();
    wait_ = front_end_waits_for() == GameWaitsFor::key ? PlainWait::key : PlainWait::line;
    phase_ = Phase::posted;
    changed_.notify_all();
    // A line already there is typed from this very read on, so that the game sees the same
    // reads whether the answer was typed ahead or not.
    while (phase_ == Phase::posted && !closing_ && !front_end_stopping())
        changed_.wait_for(hold, std::chrono::milliseconds(50));
    if (!keys_.empty()) type_next_key(hold);
}

void PlainFrontEnd::type_next_key(std::unique_lock<std::mutex>&) {
    const uint32_t code = keys_.front();
    keys_.pop_front();
    feed_key_typed(feed_, code);
    if (keys_.empty()) feed_answer_taken(feed_, feed_take_screen());
    key_type(code);
    if (code == key_pause && keys_.empty()) {
        pause_owed_ = true;
        changed_.notify_all();
    }
}

// ---- run(): the streams ----

void PlainFrontEnd::run() {
    running_.store(true);
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] {
            return closing_ || phase_ == Phase::posted || pause_owed_ || box_.showing();
        });
        if (closing_ || input_closed_) break;
        if (box_.showing()) {
            answer_box(hold);
        } else if (pause_owed_) {
            answer_pause(hold);
        } else {
            answer_wait(hold);
        }
        if (input_closed_) break;
    }
    running_.store(false);
}

void PlainFrontEnd::answer_wait(std::unique_lock<std::mutex>& hold) {
    const std::string text = feed_wait(feed_, posted_);
    const PlainWait wait = wait_;
    const std::string question = feed_question(posted_, ascii_);
    hold.unlock();
    put(text);
    std::string line;
    Got got = take_line(line, false);
    if (got == Got::nothing || got == Got::box) {
        hold.lock();
        phase_ = Phase::reading;
        changed_.notify_all();
        hold.unlock();
        got = take_answer(line, question);
    }
    hold.lock();
    if (got == Got::end) {
        input_ended(hold);
        return;
    }
    for (uint32_t key : plain_line_keys(line, wait))
        keys_.push_back(key);
    phase_ = Phase::idle;
    changed_.notify_all();
    hold.unlock();
    answered();
    if (line_cut_ && wait == PlainWait::line) put(std::string(plain_cut_note) + "\n");
    hold.lock();
}

// The game froze on Pause: any line goes on (its key ends the pause without reaching the game).
void PlainFrontEnd::answer_pause(std::unique_lock<std::mutex>& hold) {
    pause_owed_ = false;
    phase_ = Phase::reading;
    hold.unlock();
    const std::string question = "(paused: any line goes on) ";
    put(question);
    std::string line;
    const Got got = take_answer(line, question);
    hold.lock();
    if (got == Got::end) {
        input_ended(hold);
        return;
    }
    if (display_paused()) key_type(key_enter);
    phase_ = Phase::idle;
    hold.unlock();
    answered();
    hold.lock();
}

void PlainFrontEnd::answer_box(std::unique_lock<std::mutex>& hold) {
    box_pending_.store(false);
    BoxHandOff::Box box;
    if (!box_.showing(&box)) return;
    const std::string text = feed_box(feed_, box_screen_, box.caption, box.text, box.buttons);
    hold.unlock();
    put(text);
    for (;;) {
        std::string line;
        const Got got = take_line(line, true);
        if (got == Got::box) continue;
        if (got == Got::end) {
            hold.lock();
            input_ended(hold);
            return;
        }
        answered();
        const uint32_t key = plain_line_keys(line, PlainWait::key).front();
        // [Break] ends the game, even from a box that holds the program.
        const BoxAnswer answer = plain_box_answer(line, box.buttons);
        if (answer != BoxAnswer::failed) {
            hold.lock();
            box_.answer(answer);
            return;
        }
        put(feed_refused_note({key}, ascii_) + feed_box_question(box.buttons));
    }
}

// End of input: the close request, as a closed window or terminal makes it, and no one is left
// to answer a box.
void PlainFrontEnd::input_ended(std::unique_lock<std::mutex>& hold) {
    input_closed_ = true;
    box_.unattended();
    phase_ = Phase::idle;
    changed_.notify_all();
    hold.unlock();
    front_end_request_close();
    hold.lock();
}

// A line for a question that is being asked, answering the boxes that come in meanwhile (from
// another thread than the one that waits) and asking the question again after each.
PlainFrontEnd::Got PlainFrontEnd::take_answer(std::string& line, const std::string& question) {
    for (;;) {
        const Got got = take_line(line, true);
        if (got != Got::box) return got;
        std::unique_lock<std::mutex> hold(lock_);
        if (box_.showing()) answer_box(hold);
        if (input_closed_) return Got::end;
        hold.unlock();
        put("\n" + question);
    }
}

// The next line of standard input, without its line end. With wait false only a line already
// there (or the end) is taken. Reads only once the last read is used up, so that what waits here
// is one read and one line at most, however long the stream's lines are.
PlainFrontEnd::Got PlainFrontEnd::take_line(std::string& line, bool wait) {
    for (;;) {
        if (box_pending_.load()) return Got::box;
        PlainLineReader::Line taken;
        if (input_.take(taken)) {
            line = from_terminal_ ? plain_terminal_line(taken.text) : std::move(taken.text);
            line_cut_ = taken.cut;
            return Got::line;
        }
        if (input_.ended()) return Got::end;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_.read_fd(), POLLIN, 0}};
        const int ready = poll(fds, 2, wait ? -1 : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (closed_.load()) return Got::end;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            wake_.drain();
            continue;
        }
        if (ready <= 0) {
            if (ready < 0 || !wait) return ready < 0 ? Got::end : Got::nothing;
            continue;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char bytes[4096];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            input_.end();
            continue;
        }
        input_.give(bytes, static_cast<size_t>(n));
    }
}

void PlainFrontEnd::put(const std::string& text) {
    if (text.empty()) return;
    std::lock_guard<std::mutex> hold(output_lock_);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            front_end_request_close();
            return;
        }
        done += static_cast<size_t>(n);
    }
    unterminated_ = text.back() != '\n';
}

// A line was taken: the question's line ends, in the terminal's echo or here.
void PlainFrontEnd::answered() {
    if (echoed_) {
        std::lock_guard<std::mutex> hold(output_lock_);
        unterminated_ = false;
        return;
    }
    put("\n");
}

// ---- boxes and the end ----

BoxAnswer PlainFrontEnd::message_box(const std::string& caption, const std::string& text,
                                     BoxButtons buttons) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!running_.load() || input_closed_ || closing_) return BoxAnswer::failed;
    }
    return box_.ask({caption, text, buttons}, [&] {
        FeedScreen under = feed_take_screen();
        std::lock_guard<std::mutex> hold(lock_);
        box_screen_ = std::move(under);
        changed_.notify_all();
        // run() may be waiting for a line for the question the program thread is asking.
        box_pending_.store(true);
        wake_.wake();
    });
}

void PlainFrontEnd::close() {
    if (closed_.exchange(true)) return;
    const FeedScreen now = feed_take_screen();
    std::string text;
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
        changed_.notify_all();
        box_.shut();
        // The game's last words, if it wrote any after its last wait, and the last line ended.
        text = feed_end(feed_, now);
    }
    wake_.wake();
    // Not while run() is stuck writing to a reader that has stopped reading.
    std::unique_lock<std::mutex> out(output_lock_, std::try_to_lock);
    if (!out.owns_lock()) return;
    if (unterminated_) text = "\n" + text;
    pollfd fd{STDOUT_FILENO, POLLOUT, 0};
    if (!text.empty() && poll(&fd, 1, 0) == 1 && (fd.revents & POLLOUT)) {
        ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
        (void)ignored;
    }
}
