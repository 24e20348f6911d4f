// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's own Platform (POSIX's, or Windows' under wine): the program's path and
// folder as start-up uses them, the clock and the waits, the local time, and the system's own
// request to close reaching the close request.
#include "base/platform_native.h"

#include "tests/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

TEST(NativePlatform, program_path_names_this_program_with_forward_slashes) {
    NativePlatform os;
    const std::string path = os.program_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.find('\\'), std::string::npos) << path;
    EXPECT_EQ(fs::path(path).stem(), "native_platform_tests") << path;
    EXPECT_TRUE(fs::exists(fs::u8path(path))) << path;

    // Start-up changes to the program's folder, cut off the path at its last slash.
    const fs::path before = fs::current_path();
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_TRUE(os.change_directory(folder)) << folder;
    EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::u8path(folder))) << folder;
#ifdef _WIN32
    // A bare drive is its root, not the drive's current folder.
    ASSERT_TRUE(os.change_directory("C:"));
    EXPECT_EQ(fs::current_path(), fs::path("C:\\"));
#endif
    fs::current_path(before);
}

TEST(NativePlatform, the_clock_goes_on_through_a_sleep_and_a_woken_wait_ends_early) {
    NativePlatform os;
    const int64_t start = os.clock_ms();
    os.sleep_ms(30);
    const int64_t slept = os.clock_ms();
    // A lower bound only: a busy machine may sleep far longer.
    EXPECT_GE(slept - start, 20);

    static std::atomic<bool> ready{false};
    ready = false;
    WakeSignal signal;
    std::thread waker([&] {
        ready = true;
        signal.wake();
    });
    const auto before = std::chrono::steady_clock::now();
    os.wait_ms(600000, signal, [] { return ready.load(); });
    waker.join();
    EXPECT_TRUE(ready);
    EXPECT_LT(std::chrono::steady_clock::now() - before, bounded_wait_limit)
        << "the wait did not end when woken";
    EXPECT_GE(os.clock_ms(), slept);
}

TEST(NativePlatform, local_time_is_a_time_of_day) {
    NativePlatform os;
    LocalTime now;
    ASSERT_TRUE(os.local_time(now));
    EXPECT_GE(now.hour, 0);
    EXPECT_LT(now.hour, 24);
    EXPECT_GE(now.minute, 0);
    EXPECT_LT(now.minute, 60);
    EXPECT_GE(now.second, 0);
    EXPECT_LE(now.second, 60);
}

std::atomic<int> close_requests{0};

TEST(NativePlatform, the_systems_request_to_end_asks_to_close) {
    NativePlatform os;
    close_requests = 0;
    os.start_process([] { close_requests.fetch_add(1); });
#ifdef _WIN32
    // Transcripts are the same bytes everywhere: no CR before each LF.
    EXPECT_EQ(_setmode(_fileno(stdout), _O_BINARY), _O_BINARY);
    // Ctrl+Break, as the console sends it to every program attached to it. Wine's console for
    // a program whose input is no terminal refuses it (the console front end's test types it
    // in a terminal).
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0))
        GTEST_SKIP() << "this console sends no Ctrl+Break (error " << GetLastError() << ")";
#else
    std::raise(SIGTERM);
#endif
    const auto limit = std::chrono::steady_clock::now() + bounded_wait_limit;
    while (close_requests == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(close_requests, 1);
}

} // namespace
