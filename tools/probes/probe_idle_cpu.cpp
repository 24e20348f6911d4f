// SPDX-License-Identifier: GPL-3.0-or-later
// probe-idle-cpu: the processor time the game takes while it waits at the title's key wait and
// then at a typed-line prompt (the oxen question, nothing typed) and, after playing a short game
// through, at the end-of-program prompt, from the kernel's counts over a
// stretch of seconds: the whole process from /proc/<pid>/stat, each thread from
// /proc/<pid>/task/*/schedstat.
//
// For scale it then measures the bare freeglut window of the memory probe (its only work an
// 8 ms redisplay timer, as the game's window has) over the same stretch.
//
//     probe-idle-cpu [--seconds S] [--program PATH] [--bare PATH] [--display :N]
#include "tools/probes/probe_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

// The process's and each thread's share of a core over the given seconds, printed.
void measure(pid_t pid, const char* where, int seconds) {
    const auto start = std::chrono::steady_clock::now();
    const long long before = process_ticks(pid);
    std::map<pid_t, ThreadTime> threads_before;
    for (const ThreadTime& t : thread_times(pid))
        threads_before[t.tid] = t;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = process_ticks(pid);
    const std::vector<ThreadTime> threads = thread_times(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double tick = 1.0 / static_cast<double>(ticks_per_second());
    std::printf("CPU while waiting %s, over %.1f s\n", where, wall);
    std::printf("  whole process: %.2f %% of one core (%lld ticks of %.0f ms)\n",
                100.0 * (after - before) * tick / wall, after - before, tick * 1000);
    std::printf("  by thread, in the order they started (the first is the window thread):\n");
    double sum = 0;
    for (const ThreadTime& t : threads) {
        const auto it = threads_before.find(t.tid);
        const ThreadTime before_t = it == threads_before.end() ? ThreadTime{} : it->second;
        const double share = 100.0 * (t.cpu_ns - before_t.cpu_ns) / 1e9 / wall;
        sum += share;
        std::printf("    %-7d %-16s %5.2f %%  %6.1f wake-ups/s  waits in %s\n", t.tid,
                    t.name.c_str(), share, (t.wakeups - before_t.wakeups) / wall,
                    t.waits_in.c_str());
    }
    std::printf("  threads together: %.2f %%\n", sum);
}

// The last row with text on it, without its trailing blanks.
std::string last_row(const DecodedScreen& s) {
    for (int r = s.rows; r >= 1; --r) {
        std::string row = s.row_text(r);
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) return row;
    }
    return {};
}

// Plays on from the oxen question to the end-of-program prompt, answering each question with
// a poor outfit and poor meals (a short life) and typing the shooting words; false when the
// prompt did not come within the time.
bool play_to_the_end_prompt(GameWindow& window, int timeout_ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string asked_before;
    int tries = 0;
    while (std::chrono::steady_clock::now() < give_up) {
        const std::string row = last_row(window.screen());
        if (row.find("Press any key to continue") != std::string::npos) return true;
        tries = row == asked_before ? tries + 1 : 0;
        asked_before = row;
        const auto has = [&](const char* text) { return row.find(text) != std::string::npos; };
        std::string answer;
        if (const size_t type = row.rfind("Type "); type != std::string::npos) {
            // "Type BANG? " and the like, perhaps after "Nope. Try again."
            answer = row.substr(type + 5);
            answer = answer.substr(0, answer.find('?'));
        } else if (has("oxen?")) {
            answer = "150";
        } else if (has("food?")) {
            answer = "20";
        } else if (has("ammunition?")) {
            answer = "40";
        } else if (has("clothes?")) {
            answer = "60";
        } else if (has("medicine")) {
            answer = "30";
        } else if (has("play again")) {
            answer = "n";
        } else if (has("?")) {
            // A choice: the first that the game takes, tried in turn.
            answer = std::to_string(1 + tries % 3);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        window.type(answer + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // llvmpipe draws on the calling thread alone, so that its thread count moves no figure.
    setenv("LP_NUM_THREADS", "0", 0);
    ProbeOptions options;
    if (!options.parse(argc, argv, {"seconds", "program", "bare", "display"})) return 2;
    const int seconds = options.get_int("seconds", 10);

    PromptSession session(options.get("display", ""));
    std::string why;
    if (!session.reach_title(options.get("program", RISEN_GAME_PROGRAM), why)) {
        std::fprintf(stderr, "probe-idle-cpu: %s\n", why.c_str());
        return 1;
    }
    const pid_t pid = session.game().pid();
    // The window's settling is over after a second.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    measure(pid, "at the title's key wait", seconds);
    if (!session.leave_title(why)) {
        std::fprintf(stderr, "probe-idle-cpu: %s\n", why.c_str());
        return 1;
    }
    // The echo of the last key is over after a second.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    measure(pid, "at a typed-line prompt (the oxen question)", seconds);
    if (play_to_the_end_prompt(session.window(), 180000)) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        measure(pid, "at the end-of-program prompt", seconds);
    } else {
        std::printf("the end-of-program prompt was not reached:\n%s",
                    session.window().screen().text().c_str());
    }

    setenv("RISEN_BARE_DRAW_PIXELS", "0", 1);
    GameProcess bare(options.get("bare", RISEN_BARE_WINDOW), session.display());
    // Its start-up (the renderer's set-up) is over after two seconds.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long bare_before = process_ticks(bare.pid());
    const auto bare_start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long bare_after = process_ticks(bare.pid());
    const double bare_wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - bare_start).count();
    const double tick = 1.0 / static_cast<double>(ticks_per_second());
    std::printf("for scale, a bare freeglut window with an 8 ms redisplay timer: %.2f %%\n",
                100.0 * (bare_after - bare_before) * tick / bare_wall);
    return 0;
}
