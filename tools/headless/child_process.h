// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the runner as a child process whose standard output and error the drivers read.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ChildProcess {
    pid_t pid = -1;
    int out_fd = -1; // read end of a pipe on the child's standard output
    int err_fd = -1; // an unlinked temporary file holding the child's standard error
};

// Starts args[0] with args. Returns false when the pipe, the file or the process cannot be
// made; a program that cannot be executed exits 127 after saying why on its standard error.
bool child_start(const std::vector<std::string>& args, ChildProcess& child);

// Everything the child wrote to its standard error; closes that file. Call after the child ended.
std::string child_errors(ChildProcess& child);
