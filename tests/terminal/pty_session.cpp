/*
 * Runs a command on a fresh pseudo-terminal and lets a test drive it from the master side. The
 * constructor builds a small fixed environment, opens the pair either with forkpty (so the
 * terminal is the child's controlling one) or with openpty, fork and setsid (so it is not), and
 * execs the command or an interactive bash. Under bash it waits for the prompt, types the quoted
 * command line and takes the foreground job's group as the program. Every wait goes through
 * read_some, which appends whatever the master yields to output_, so output keeps accumulating
 * while the tests wait on other conditions.
 */
#include "tests/terminal/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Wraps s in single quotes, with each quote inside it closed, escaped and reopened: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Polls test until it holds or limit_ms passed, reading the terminal meanwhile.
template <typename Test> bool until(int limit_ms, Test test) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        if (test()) return true;
        if (Clock::now() >= end) return false;
        // The test itself calls read_some(0), so the terminal is read between these 5 ms pauses.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

PtySession::PtySession(const std::vector<std::string>& argv, const Options& options)
    : shell_(options.shell) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin",  "HOME=/tmp",
                                            "LANG=C.UTF-8",        "TERM=xterm-256color",
                                            "ALSOFT_DRIVERS=null", "PS1=$ "};
    for (const std::string& e : options.environment) {
        // The name keeps its '=', so "LANG=en" removes "LANG=C.UTF-8" and not some longer name
        // such as "LANGUAGE=".
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(environment, [&](const std::string& old) { return old.starts_with(name); });
        environment.push_back(e);
    }
    std::vector<std::string> command = argv;
    // Under the shell argv is not executed here: it is typed at the prompt once bash is up.
    if (shell_) command = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};

    if (options.controlling) {
        child_ = forkpty(&master_, nullptr, nullptr, &size);
    } else {
        int slave = -1;
        // When openpty fails no fork happens and child_ is -1, which the constructor treats as
        // failure below.
        child_ = openpty(&master_, &slave, nullptr, nullptr, &size) == 0 ? fork() : -1;
        if (child_ == 0) {
            // A session of its own whose terminal the slave is not: it was open before.
            setsid();
            for (int fd = 0; fd < 3; ++fd)
                dup2(slave, fd);
            close(slave);
            close(master_);
        } else if (slave >= 0) {
            close(slave);
        }
    }
    if (child_ == 0) {
        std::vector<char*> args, env;
        for (std::string& a : command)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : environment)
            env.push_back(e.data());
        env.push_back(nullptr);
        // execve searches no PATH, so args[0] must be a path; 127 is the status wait_exit reports
        // when it fails.
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    if (child_ < 0) return;
    // Non-blocking, so read_some never hangs on a short read and a write in type() fails instead
    // of blocking.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // O_NOCTTY keeps this process from acquiring the terminal; this descriptor serves tcgetattr,
    // tcflow and FIONREAD on the program's side.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!shell_) {
        program_ = child_;
        return;
    }
    // The shell's prompt, then the command as a job of its own.
    wait_output("$ ");
    std::string line;
    for (const std::string& a : argv)
        line += (line.empty() ? "" : " ") + quoted(a);
    type(line + "\r");
    wait_foreground(true);
    // With job control the job leads its own process group, so the group id is also the job's pid.
    program_ = foreground();
}

PtySession::~PtySession() {
    // Only a program not yet reaped is killed: under the shell the job first, then bash, which is
    // then reaped.
    if (child_ > 0 && !status_) {
        if (program_ > 0 && program_ != child_) kill(program_, SIGKILL);
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
    }
    if (program_ > 0 && program_ != child_) kill(program_, SIGKILL);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

bool PtySession::read_some(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    // A timeout of 0 only checks, and a closed master (-1) is ignored by poll, so nothing is read
    // after hang_up.
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool PtySession::wait_output(const std::string& text, size_t offset, int limit_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        // Text already in output_ matches too, so callers pass output().size() to wait only for
        // new text.
        if (output_.size() > offset && output_.find(text, offset) != std::string::npos) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // At most 50 ms per poll, so the deadline is checked again soon after.
        read_some(static_cast<int>(std::min<long long>(left, 50)));
    }
}

void PtySession::read_for(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
        read_some(10);
}

void PtySession::type(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else {
            // When the terminal's input is full, reading the program's output lets it go on and
            // consume what was typed.
            read_some(10);
        }
    }
}

void PtySession::hang_up() {
    if (master_ >= 0) close(master_);
    // With -1 the destructor does not close it a second time.
    master_ = -1;
}

termios PtySession::settings() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

bool PtySession::wait_mode(bool raw, int limit_ms) {
    return until(limit_ms, [&] {
        read_some(0);
        const termios t = settings();
        const bool canonical = (t.c_lflag & ICANON) != 0, echoes = (t.c_lflag & ECHO) != 0;
        // Mixed states, such as no echo with canonical input, satisfy neither mode.
        return raw ? !canonical && !echoes : canonical && echoes;
    });
}

pid_t PtySession::foreground() {
    return tcgetpgrp(master_);
}

pid_t PtySession::program() {
    return program_;
}

bool PtySession::wait_foreground(bool program, int limit_ms) {
    return until(limit_ms, [&] {
        read_some(0);
        const pid_t group = foreground();
        // An interactive bash leads its own group, so the shell is in front when the group is
        // child_ itself.
        return program ? group > 0 && group != child_ : group == child_;
    });
}

void PtySession::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The kernel signals the new size with SIGWINCH to the foreground group.
    ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::stop_output(bool stopped) {
    tcflow(slave_, stopped ? TCOOFF : TCOON);
}

int PtySession::unread_input() {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
}

int PtySession::unread_output() {
    int n = 0;
    ioctl(master_, FIONREAD, &n);
    return n;
}

std::optional<int> PtySession::wait_exit(int limit_ms) {
    // The status is kept because a reaped child cannot be waited for again.
    if (status_) return status_;
    until(limit_ms, [&] {
        read_some(0);
        int status = 0;
        if (waitpid(program_, &status, WNOHANG) == program_) status_ = status;
        return status_.has_value();
    });
    // What the program wrote last.
    while (read_some(50)) {
    }
    return status_;
}

bool PtySession::wait_gone(int limit_ms) {
    const bool gone = until(limit_ms, [&] {
        read_some(0);
        // Signal 0 only checks whether the process still exists.
        return kill(program_, 0) != 0;
    });
    while (read_some(50)) {
    }
    return gone;
}
