// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the runner as a child process whose standard output and error the drivers read:
// fork and exec with a pipe on POSIX, CreateProcessW with a pipe on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ChildProcess {
#ifdef _WIN32
    void* process = nullptr; // the process handle
    void* out = nullptr;     // read end of a pipe on the child's standard output
    void* err = nullptr;     // a temporary file, deleted on close, holding its standard error
    long peak_kb = 0;        // the highest peak working set read while it ran
    unsigned long long peak_read_at = 0; // when it was last read (milliseconds since boot)
#else
    int pid = -1;
    int out_fd = -1; // read end of a pipe on the child's standard output
    int err_fd = -1; // an unlinked temporary file holding the child's standard error
#endif
};

// How a child ended.
struct ChildEnd {
    bool exited = false; // by exit, with code; otherwise killed, for the reason in why
    int code = 0;
    std::string why;          // the signal or exception that killed it
    long max_resident_kb = 0; // its peak resident size (0 where unknown)
};

// Starts args[0] with args. Returns false when the pipe, the file or the process cannot be
// made; on POSIX a program that cannot be executed exits 127 after saying why on its standard
// error.
bool child_start(const std::vector<std::string>& args, ChildProcess& child);

// Reads the child's standard output: the bytes read, 0 at its end (or on a failing read).
size_t child_read(ChildProcess& child, char* buffer, size_t size);

// Waits for the child to end and closes its output.
ChildEnd child_wait(ChildProcess& child);

// Everything the child wrote to its standard error; closes that file. Call after the child ended.
std::string child_errors(ChildProcess& child);
