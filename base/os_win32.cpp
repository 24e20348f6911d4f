// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/os.h"

#include <climits>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

std::wstring os_wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string os_utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

int os_open_read(const char* path) {
    // The wide form: a path outside the ANSI code page still opens.
    return _wopen(os_wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long os_read(int fd, void* buffer, size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
}

void os_close(int fd) {
    _close(fd);
}

// Windows has no SIGPIPE: a write to a closed pipe fails with EPIPE already.
void os_ignore_broken_pipe() {}

void os_binary_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd)
        _setmode(fd, _O_BINARY);
}

// A Windows program started without standard handles gets invalid ones, not the next handle
// it opens.
void os_open_standard_streams() {}

void os_sleep_forever() {
    for (;;)
        Sleep(INFINITE);
}
