// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/platform_win32.h"

#include "base/os.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

// Set once before the handler is installed.
void (*close_request)() = nullptr;

// Runs on a thread of its own that the system starts. Ctrl+C and Ctrl+Break ask to close as
// SIGINT does on POSIX. For a closing console, a logoff or a shutdown the system ends the
// process as soon as the handler returns, so the handler waits there while the game closes.
BOOL WINAPI on_console_event(DWORD event) {
    close_request();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

int64_t WindowsPlatform::clock_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 process_start)
        .count();
}

void WindowsPlatform::sleep_ms(int ms) {
    Sleep(ms <= 0 ? 0 : static_cast<DWORD>(ms));
}

void WindowsPlatform::wait_ms(int ms, WakeSignal& signal, bool (*ready)()) {
    std::unique_lock<std::mutex> hold(signal.lock);
    signal.changed.wait_for(hold, std::chrono::milliseconds(ms < 0 ? 0 : ms), ready);
}

bool WindowsPlatform::local_time(LocalTime& out) {
    const time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) return false;
    struct tm parts {};
    if (localtime_s(&parts, &now) != 0) return false;
    out = {parts.tm_hour, parts.tm_min, parts.tm_sec};
    return true;
}

BoxAnswer WindowsPlatform::message_box(const std::string& caption, const std::string& text,
                                       BoxButtons) {
    return message_box_fallback(caption, text);
}

std::string WindowsPlatform::program_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
    // Windows takes / as well as \, so the folder is cut off the path as on POSIX.
    for (wchar_t& c : buffer)
        if (c == L'\\') c = L'/';
    return os_utf8(buffer);
}

bool WindowsPlatform::change_directory(const std::string& path) {
    // "C:" alone is the drive's current folder; its root is "C:/".
    std::string folder = path;
    if (folder.size() == 2 && folder[1] == ':') folder += '/';
    return _wchdir(os_wide(folder).c_str()) == 0;
}

void WindowsPlatform::exit_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void WindowsPlatform::park_forever() {
    for (;;)
        Sleep(16);
}

void WindowsPlatform::start_process(void (*request_close)()) {
    // A stream with no handle behind it (a program started without a console or with a stream
    // closed) is given the null device, so that writes to it go nowhere instead of failing.
    FILE* streams[] = {stdin, stdout, stderr};
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1) continue;
        if (!std::freopen("NUL", fd == 0 ? "rb" : "wb", streams[fd])) continue;
    }
    os_binary_standard_streams();
    // The game's waits are in milliseconds; the default timer period is 15.6.
    timeBeginPeriod(1);
    close_request = request_close;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}
