// SPDX-License-Identifier: GPL-3.0-or-later
// What the probes share: the game brought to its first typed-line prompt on a private Xvfb
// server, the figures the kernel keeps about a process, and percentiles.
#pragma once

#include "tools/drive/game_driver.h"

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr int probe_patience_ms = 30000; // the machine may be busy building

// Command-line options of the form --name value; positional words are refused.
struct ProbeOptions {
    std::map<std::string, std::string> values;
    // False with a message on stderr for an option not in known or one without a value.
    bool parse(int argc, char** argv, const std::vector<std::string>& known);
    std::string get(const std::string& name, const std::string& fallback) const;
    int get_int(const std::string& name, int fallback) const;
};

// A private Xvfb server on a display number it picks itself (-displayfd), so that probes and
// test runs side by side never collide. Stopped by the destructor.
class ProbeXServer {
  public:
    ProbeXServer();
    ~ProbeXServer();
    ProbeXServer(const ProbeXServer&) = delete;
    ProbeXServer& operator=(const ProbeXServer&) = delete;
    // Empty when the server did not come up.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// The game started on its own Xvfb server, its window 640 x 400 at the screen's top left with
// the keyboard focus, and the title dismissed: the oxen question waits for a typed answer.
class PromptSession {
  public:
    // Starts a server of its own, or uses display when given (then the caller keeps it).
    explicit PromptSession(const std::string& display = "");
    // False with the reason in why when a step does not come within the probe's patience.
    bool start(const std::string& program, std::string& why);
    // The same in two steps: the game started and its title shown, then the title dismissed.
    bool reach_title(const std::string& program, std::string& why);
    bool leave_title(std::string& why);

    const std::string& display() const { return display_; }
    GameProcess& game() { return *game_; }
    GameWindow& window() { return *window_; }
    // Where the next typed character of the answer appears, counted from 1.
    int answer_row = 0, answer_column = 0;

  private:
    std::unique_ptr<ProbeXServer> server_;
    std::string display_;
    std::unique_ptr<GameProcess> game_;
    std::unique_ptr<GameWindow> window_;
};

// Waits until a top-level window with this title is mapped at its final size on the display.
bool wait_for_window(GameWindow& window, std::pair<int, int> size, int timeout_ms);

// CPU time used by a process in clock ticks (user + system, from its stat line).
long long process_ticks(pid_t pid);
long ticks_per_second();

// A thread's CPU time in nanoseconds (from its schedstat, finer than the ticks), with what
// tells threads of the same name apart: when it started and where it waits now.
struct ThreadTime {
    pid_t tid = 0;
    std::string name;
    long long start_ticks = 0; // since boot
    long long cpu_ns = 0;
    long long wakeups = 0; // voluntary context switches: each sleep or wait that ended
    std::string waits_in;  // the kernel function it sleeps in (wchan)
};
// The process's threads in the order they were started.
std::vector<ThreadTime> thread_times(pid_t pid);

// Resident memory in kB: the whole (VmRSS), the proportional share (Pss) and the pages of the
// process alone (private), and the same split by where the pages come from.
struct MemoryFigures {
    long rss_kb = 0, pss_kb = 0, private_kb = 0;
    // Rss by origin: "[heap+anon]" for heap and anonymous mappings, "[stack]", or a file's
    // base name.
    std::map<std::string, long> rss_by_origin;
    // Anonymous mappings (heap included) of 256 kB resident or more: "start-end" and Rss.
    std::vector<std::pair<std::string, long>> large_anonymous;
};
bool read_memory(pid_t pid, MemoryFigures& out);

// The p-th percentile (0..100) by the nearest-rank rule; 0 for no samples.
double percentile(std::vector<double> samples, double p);
