// SPDX-License-Identifier: GPL-3.0-or-later
// The few process services whose POSIX and Windows forms differ, written once for the code
// above base: reading a file by descriptor, the broken-pipe signal, parking a thread, and the
// text conversions Windows' wide-character calls need.
#pragma once

#include <cstddef>
#include <string>

// A file opened for reading as bytes, not inherited by child processes; -1 with errno set.
int os_open_read(const char* path);
// read() and close() on such a descriptor.
long os_read(int fd, void* buffer, size_t size);
void os_close(int fd);
// A write to a reader that went away fails with an error instead of ending the process.
void os_ignore_broken_pipe();
// Standard input, output and error carry bytes as they are: no CR added before each LF on
// Windows (a transcript must be the same file everywhere).
void os_binary_standard_streams();
// Descriptors 0 to 2 are open, on the null device where they were closed: a program started
// with one closed (from a desktop launcher, say) would hand it to the first file or connection
// it opens, and a library's line on standard error would land in that connection. Called
// first, before anything can open a descriptor.
void os_open_standard_streams();
// Blocks the calling thread for good.
[[noreturn]] void os_sleep_forever();

#ifdef _WIN32
std::wstring os_wide(const std::string& utf8);
std::string os_utf8(const std::wstring& wide);
#endif
