// The real platform: Linux clocks and sleeps, the local time, /proc/self/exe, X11 for the
// message box and the keyboard state.
#include "host/platform.h"
#include "host/x11.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

// The C library's clock() counts processor time, which stands still while the process sleeps;
// a monotonic clock from process start serves every wait instead.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

class RealPlatform : public Platform {
  public:
    int64_t clock_ms() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - process_start)
            .count();
    }

    void sleep_ms(int ms) override {
        if (ms <= 0) {
            sched_yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    bool local_time(LocalTime& out) override {
        const time_t now = time(nullptr);
        if (now == static_cast<time_t>(-1)) return false;
        struct tm parts {};
        if (!localtime_r(&now, &parts)) return false;
        out = {parts.tm_hour, parts.tm_min, parts.tm_sec};
        return true;
    }

    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override {
        const BoxAnswer answer = x11_message_box(caption, text, buttons);
        if (answer != BoxAnswer::failed) return answer;
        // No display: the text still reaches the player, and the safe answer is taken.
        std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
        return buttons == BoxButtons::ok ? BoxAnswer::ok : BoxAnswer::no;
    }

    KeyboardState keyboard_state() override { return x11_keyboard_state(); }

    std::string program_path() override {
        char buffer[4096];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return {};
        return std::string(buffer, static_cast<size_t>(n));
    }

    bool change_directory(const std::string& path) override { return chdir(path.c_str()) == 0; }

    void exit_process(int code) override {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }

    void park_forever() override {
        for (;;)
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
};

RealPlatform real;
std::atomic<Platform*> installed{nullptr};

} // namespace

Platform& platform_real() {
    return real;
}

Platform& platform() {
    Platform* p = installed.load(std::memory_order_acquire);
    return p ? *p : real;
}

void platform_install(Platform* p) {
    installed.store(p, std::memory_order_release);
}
