#include "tests/terminal/tmux_session.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Whether done holds within limit_ms of real time, looked at every 20 ms.
template <typename Done> bool until(int limit_ms, Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        pause_ms(20);
    }
    return true;
}

bool run(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    return status == 0;
}

// Whether the process has ended (or is only a zombie left for its new parent to reap) within
// limit_ms: not our child, so it is watched from the outside.
bool gone_within(int pid, int limit_ms) {
    return until(limit_ms, [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const size_t name_end = line.rfind(')');
        return name_end == std::string::npos || name_end + 2 >= line.size() ||
               line[name_end + 2] == 'Z';
    });
}

} // namespace

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

TmuxSession::TmuxSession(const std::string& command, const std::string& term, int rows) {
    static int count = 0;
    socket_ = "risen-term-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    char pattern[] = "/tmp/risen-term-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = pattern;
    // HUP is ignored by the shell alone (the program sets its own handler), so that the exit
    // code is still written when the session is killed.
    std::ofstream(folder_ + "/run.sh")
        << "trap '' HUP\n"
        << "cd " << shell_quote(folder_) << "\n"
        << "stty -g > before\n"
        << "while [ ! -e go ]; do sleep 0.02; done\n"
        << "unset DISPLAY WAYLAND_DISPLAY NO_COLOR\n"
        // tmux gives its panes its own default-terminal, whatever the session's environment.
        << "export TERM=" << shell_quote(term) << "\n"
        << "sh -c 'echo $$ > pid; exec \"$@\"' sh " << command << " 2> stderr\n"
        << "code=$?\n"
        << "stty -g > after.part 2>/dev/null; mv after.part after\n"
        << "echo $code > exit.part; mv exit.part exit\n"
        << "exec sleep 600\n";
    // The server in the foreground, as a child that dies with this process even when the
    // test is killed (a time limit); a daemon would outlive it. The pane's shell dies with the
    // server.
    // A server killed earlier leaves its socket behind, under a name a later test's process
    // id may give again: the new server must not be taken for ready by it.
    const char* tmux_folder = std::getenv("TMUX_TMPDIR");
    server_socket_ = std::string(tmux_folder && *tmux_folder ? tmux_folder : "/tmp") + "/tmux-" +
                     std::to_string(getuid()) + "/" + socket_;
    std::error_code ignored;
    fs::remove(server_socket_, ignored);
    const pid_t parent = getpid();
    server_pid_ = fork();
    if (server_pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("tmux", "tmux", "-D", "-u", "-L", socket_.c_str(), "-f", "/dev/null",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (server_pid_ < 0 || !until(patience_ms, [&] { return fs::exists(server_socket_); })) return;
    // The server stays when its session is killed: the pane's shell dies with the server, and
    // must live to write the exit code of a program that its terminal's end is ending.
    // The socket's file comes a moment before the server listens on it.
    if (!until(patience_ms, [&] { return tmux("set-option -g exit-empty off"); })) return;
    started_ = tmux("new-session -d -x 80 -y " + std::to_string(rows) +
                    " -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 "
                    "-e ALSOFT_DRIVERS=null -e TERM=" +
                    term + " setpriv --pdeathsig KILL sh " + shell_quote(folder_ + "/run.sh"));
    std::string pane;
    if (started_ && tmux("display-message -p '#{pane_pid}'", &pane))
        shell_pid_ = std::atoi(pane.c_str());
    // The shell is ready once it has written the settings.
    if (started_) until(patience_ms, [&] { return fs::exists(folder_ + "/before"); });
}

TmuxSession::~TmuxSession() {
    // Still running unless the shell has written its exit code.
    const int program = fs::exists(folder_ + "/exit") ? 0 : program_pid();
    // The hang-up reaches the program, which may take a moment to give its terminal back.
    tmux("kill-server");
    if (program > 0 && !gone_within(program, patience_ms)) {
        std::fprintf(stderr, "the program (pid %d) outlived its terminal; killed\n", program);
        kill(program, SIGKILL);
    }
    // The shell ignores the hang-up (so that it can write the exit code after one) and would
    // otherwise sit in its wait or its closing sleep for good.
    if (shell_pid_ > 0) kill(shell_pid_, SIGKILL);
    if (server_pid_ > 0) {
        kill(server_pid_, SIGKILL);
        waitpid(server_pid_, nullptr, 0);
        // A killed server leaves its socket's file.
        std::error_code ignored;
        fs::remove(server_socket_, ignored);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

void TmuxSession::go() {
    std::ofstream(folder_ + "/go") << "\n";
}

bool TmuxSession::tmux(const std::string& arguments, std::string* output) {
    return run("tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null", output);
}

std::vector<std::string> TmuxSession::screen() {
    std::string text;
    tmux("capture-pane -p", &text);
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

std::vector<std::string> TmuxSession::screen_with_attributes() {
    std::string text;
    tmux("capture-pane -e -p", &text);
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        rows.push_back(line);
    return rows;
}

TmuxSession::Cursor TmuxSession::cursor() {
    std::string text;
    tmux("display-message -p '#{cursor_x} #{cursor_y} #{cursor_flag}'", &text);
    Cursor c;
    int flag = 0;
    if (std::sscanf(text.c_str(), "%d %d %d", &c.x, &c.y, &flag) == 3) c.visible = flag != 0;
    return c;
}

bool TmuxSession::alternate_screen() {
    std::string text;
    tmux("display-message -p '#{alternate_on}'", &text);
    return text.rfind('1', 0) == 0;
}

bool TmuxSession::wait_screen(const std::function<bool(const std::vector<std::string>&)>& test,
                              int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        if (test(screen())) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        pause_ms(10);
    }
}

bool TmuxSession::wait_text(const std::string& text, int limit_ms) {
    return wait_screen(
        [&](const std::vector<std::string>& rows) {
            for (const std::string& r : rows)
                if (r.find(text) != std::string::npos) return true;
            return false;
        },
        limit_ms);
}

void TmuxSession::keys(const std::vector<std::string>& names) {
    std::string arguments = "send-keys";
    for (const std::string& n : names)
        arguments += " " + shell_quote(n);
    tmux(arguments);
}

void TmuxSession::type(const std::string& text) {
    if (!text.empty()) tmux("send-keys -l " + shell_quote(text));
}

std::string TmuxSession::read_file(const std::string& name) {
    std::ifstream in(folder_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int TmuxSession::program_pid() {
    return std::atoi(read_file("pid").c_str());
}

std::optional<int> TmuxSession::wait_exit(int limit_ms) {
    if (!until(limit_ms, [&] { return fs::exists(folder_ + "/exit"); })) return std::nullopt;
    return std::atoi(read_file("exit").c_str());
}

std::string TmuxSession::settings_before() {
    return read_file("before");
}

std::string TmuxSession::settings_after() {
    return read_file("after");
}

std::string TmuxSession::program_stderr() {
    return read_file("stderr");
}
