/*
 * Helpers shared by the probes: option parsing, a private Xvfb server, a PromptSession that brings
 * the game to its first prompt, readers of the process's /proc files, and a percentile.
 * PromptSession::start runs reach_title and then leave_title. leave_title uses the window that
 * reach_title creates, so it must not be called before reach_title has succeeded. The /proc
 * readers only read files; when a file is missing they return an empty list, -1, or false.
 */
#include "tools/probes/probe_support.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const std::string oxen_question = "How much do you want to pay for a team of oxen? ";
}

bool ProbeOptions::parse(int argc, char** argv, const std::vector<std::string>& known) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A word that does not start with "--" gets an empty name, so positional words are refused
        // by the next check.
        const std::string name = arg.rfind("--", 0) == 0 ? arg.substr(2) : "";
        // An option given last, with no word after it, is refused as well.
        if (name.empty() || std::find(known.begin(), known.end(), name) == known.end() ||
            i + 1 >= argc) {
            std::fprintf(stderr, "%s: unexpected argument %s; options:", argv[0], arg.c_str());
            for (const std::string& k : known)
                std::fprintf(stderr, " --%s VALUE", k.c_str());
            std::fprintf(stderr, "\n");
            return false;
        }
        // A repeated option keeps its last value: "--settle-ms 500 --settle-ms 900" gives 900.
        values[name] = argv[++i];
    }
    return true;
}

std::string ProbeOptions::get(const std::string& name, const std::string& fallback) const {
    const auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

int ProbeOptions::get_int(const std::string& name, int fallback) const {
    const auto it = values.find(name);
    // atoi gives 0 for text that is not a number, so "--mappings x" acts like "--mappings 0".
    return it == values.end() ? fallback : std::atoi(it->second.c_str());
}

ProbeXServer::ProbeXServer() {
    int fds[2];
    // If pipe fails, pid_ stays -1 and display_ stays empty, which tells callers the server is not
    // there.
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // The server tries the display numbers in use first and complains about each.
        freopen("/dev/null", "w", stderr);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        // This is reached only when execlp fails. The child's end of the pipe then closes, read
        // returns 0, and the parent ends with no display number.
        _exit(127);
    }
    // The parent closes its copy of the write end, so read sees end of file when the child dies,
    // instead of waiting out the poll.
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // Each byte may take up to probe_patience_ms to arrive. If the server writes "12\n", the
    // display becomes ":12".
    while (pid_ > 0 && poll(&wait, 1, probe_patience_ms) == 1) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

ProbeXServer::~ProbeXServer() {
    if (pid_ > 0) {
        // waitpid reaps the server so that no zombie is left behind.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

PromptSession::PromptSession(const std::string& display) : display_(display) {
    if (display_.empty()) {
        // The private server lives exactly as long as the session. If it failed, display_ is empty
        // and reach_title reports "Xvfb did not start".
        server_ = std::make_unique<ProbeXServer>();
        display_ = server_->display();
    }
}

bool wait_for_window(GameWindow& window, std::pair<int, int> size, int timeout_ms) {
    if (!window.find(timeout_ms)) return false;
    // find and the size wait each get the full timeout, so the whole wait may last up to twice
    // timeout_ms.
    if (!e2e_wait_until(timeout_ms, [&] { return window.client_size() == size; })) return false;
    window.place();
    return true;
}

bool PromptSession::reach_title(const std::string& program, std::string& why) {
    if (display_.empty()) {
        why = "Xvfb did not start";
        return false;
    }
    game_ = std::make_unique<GameProcess>(program, display_);
    window_ = std::make_unique<GameWindow>(display_);
    if (!wait_for_window(*window_, {640, 400}, probe_patience_ms)) {
        why = "no 640 x 400 window titled Untitled";
        return false;
    }
    if (!window_->wait_text("Press any key when you're ready to go", probe_patience_ms)) {
        why = "the title did not appear";
        return false;
    }
    return true;
}

bool PromptSession::start(const std::string& program, std::string& why) {
    return reach_title(program, why) && leave_title(why);
}

bool PromptSession::leave_title(std::string& why) {
    window_->tap(XK_space);
    DecodedScreen s;
    if (!window_->wait_text(oxen_question, probe_patience_ms, &s)) {
        why = "the oxen question did not appear:\n" + s.text();
        return false;
    }
    // The loop keeps the last matching row. The question is 48 characters long, so the answer
    // starts at column 49. If no row matches, answer_row stays 0 and the method returns false.
    for (int r = 1; r <= s.rows; ++r) {
        if (s.row_text(r).rfind(oxen_question, 0) == 0) {
            answer_row = r;
            answer_column = static_cast<int>(oxen_question.size()) + 1;
        }
    }
    return answer_row > 0;
}

namespace {

// The fields after the command name of a stat file, which may itself hold spaces.
std::vector<std::string> stat_fields(const std::string& path, std::string* name = nullptr) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind finds the last ')', so a command name that itself holds a ')' is still cut at the
    // right place.
    const size_t open = text.find('('), close = text.rfind(')');
    std::vector<std::string> fields;
    if (open == std::string::npos || close == std::string::npos) return fields;
    if (name) *name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    for (std::string f; rest >> f;)
        fields.push_back(f);
    return fields;
}

// utime and stime are fields 14 and 15 of the stat line; the list starts at field 3.
long long ticks_of(const std::vector<std::string>& f) {
    // f[0] is field 3, so f[11] and f[12] are fields 14 and 15. A process that is gone gives no
    // fields, and the result is -1.
    return f.size() > 12 ? std::atoll(f[11].c_str()) + std::atoll(f[12].c_str()) : -1;
}

} // namespace

long ticks_per_second() {
    return sysconf(_SC_CLK_TCK);
}

long long process_ticks(pid_t pid) {
    return ticks_of(stat_fields("/proc/" + std::to_string(pid) + "/stat"));
}

std::vector<ThreadTime> thread_times(pid_t pid) {
    std::vector<ThreadTime> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        // Skips the "." and ".." entries.
        if (e->d_name[0] == '.') continue;
        const std::string task = dir + "/" + e->d_name;
        ThreadTime t;
        t.tid = std::atoi(e->d_name);
        const std::vector<std::string> f = stat_fields(task + "/stat", &t.name);
        // starttime is field 22.
        t.start_ticks = f.size() > 19 ? std::atoll(f[19].c_str()) : 0;
        // A file that cannot be read leaves its field at the default of 0 or empty.
        std::ifstream(task + "/schedstat") >> t.cpu_ns;
        std::ifstream(task + "/wchan") >> t.waits_in;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                t.wakeups = std::atoll(line.c_str() + line.find(':') + 1);
        }
        out.push_back(t);
    }
    closedir(d);
    // Threads with the same start tick are ordered by tid.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
        return a.start_ticks != b.start_ticks ? a.start_ticks < b.start_ticks : a.tid < b.tid;
    });
    return out;
}

bool read_memory(pid_t pid, MemoryFigures& out) {
    out = {};
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    if (!smaps) return false;
    std::string line, origin, range;
    while (std::getline(smaps, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // Mapping headers begin with an address range "start-end". Field lines begin with a name
        // that ends in a colon.
        if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's header: range, perms, offset, device, inode, [path].
            std::string skip, path;
            range = first;
            words >> skip >> skip >> skip >> skip;
            std::getline(words, path);
            path.erase(0, path.find_first_not_of(' '));
            // The heap and all unnamed mappings share one origin. Other bracketed names such as
            // [stack] keep their own. Files are grouped by base name, so two files with the same
            // base name in different directories are merged.
            if (path.empty() || path == "[heap]") {
                origin = "[heap+anon]";
            } else if (path[0] == '[') {
                origin = path;
            } else {
                origin = path.substr(path.rfind('/') + 1);
            }
            continue;
        }
        long kb = 0;
        words >> kb;
        if (first == "Rss:") {
            out.rss_kb += kb;
            out.rss_by_origin[origin] += kb;
            // Each mapping is judged on its own against 256 kB, so many small anonymous mappings
            // never appear in the list.
            if (origin == "[heap+anon]" && kb >= 256) out.large_anonymous.emplace_back(range, kb);
        } else if (first == "Pss:") {
            out.pss_kb += kb;
        } else if (first == "Private_Clean:" || first == "Private_Dirty:") {
            out.private_kb += kb;
        }
    }
    // Also false when smaps opens but has no Rss lines.
    return out.rss_kb > 0;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Worked example with 10 samples: p 90 gives rank 9, the ninth smallest; p 0 gives rank 0,
    // clamped to 1, the smallest; p 100 gives rank 10, the largest.
    const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * samples.size()));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}
