/*
 * Implements the Platform over POSIX calls: a steady clock counted from a start point taken at
 * static initialisation, sleeps and condition-variable waits, localtime_r, /proc/self/exe, and an
 * exit that flushes stdio before _exit. start_process stores the close callback in a file-scope
 * pointer before it installs the handler for SIGTERM, SIGHUP and SIGINT. Message boxes go to
 * message_box_fallback.
 */
#include "base/platform_posix.h"

#include "base/os.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

// The C library's clock() counts processor time, which stands still while the process sleeps;
// a monotonic clock from process start serves every wait instead.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

// Set once before the handlers are installed.
void (*close_request)() = nullptr;

// Runs in signal context and only calls the stored callback, which start_process's contract
// requires to be signal-safe.
void on_close_signal(int) {
    close_request();
}

} // namespace

int64_t PosixPlatform::clock_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 process_start)
        .count();
}

void PosixPlatform::sleep_ms(int ms) {
    // Zero or a negative value yields the rest of the time slice instead of sleeping.
    if (ms <= 0) {
        sched_yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PosixPlatform::wait_ms(int ms, WakeSignal& signal, bool (*ready)()) {
    std::unique_lock<std::mutex> hold(signal.lock);
    // The predicate form tests ready() under the lock before each wait and after each wake-up, so
    // a wake() that comes before the wait is not lost; a negative limit becomes a single test.
    signal.changed.wait_for(hold, std::chrono::milliseconds(ms < 0 ? 0 : ms), ready);
}

bool PosixPlatform::local_time(LocalTime& out) {
    const time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) return false;
    struct tm parts {};
    if (!localtime_r(&now, &parts)) return false;
    out = {parts.tm_hour, parts.tm_min, parts.tm_sec};
    return true;
}

BoxAnswer PosixPlatform::message_box(const std::string& caption, const std::string& text,
                                     BoxButtons) {
    return message_box_fallback(caption, text);
}

std::string PosixPlatform::program_path() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink does not terminate the buffer, and a result that fills all 4096 bytes may be cut,
    // so it counts as unknown, like a failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

bool PosixPlatform::change_directory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

void PosixPlatform::exit_process(int code) {
    // _exit skips stdio's flush, so buffered output is written here first.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void PosixPlatform::park_forever() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
}

void PosixPlatform::start_process(void (*request_close)()) {
    os_open_standard_streams(); // again, for programs whose main does not
    // Stored before sigaction runs, so no handler can find the pointer null.
    close_request = request_close;
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}
