// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/headless/child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX side of the child runner: child_start forks and execs with standard output on a pipe and
// standard error on an unlinked temporary file. child_read drains that pipe until it reports 0,
// child_wait then closes the pipe and reaps the child with wait4 for its end and peak size, and
// child_errors rewinds the file and reads it back, so they are called in that order.
bool child_start(const std::vector<std::string>& args, ChildProcess& child) {
    // Standard error goes to a file, not a second pipe, so a chatty child cannot block on it
    // while its parent reads the transcript.
    char err_name[] = "/tmp/risen-child-err-XXXXXX";
    const int err_fd = mkstemp(err_name);
    if (err_fd < 0) return false;
    // Unlinked at once, the file lives only as long as its descriptors do.
    unlink(err_name);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        close(err_fd);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(err_fd);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        dup2(err_fd, 2);
        // The child must keep no other write end, or the parent's reads never see end of file.
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::perror(argv[0]);
        _exit(127);
    }
    // Without closing its own write end, the parent would never read end of file.
    close(pipe_fds[1]);
    child = {pid, pipe_fds[0], err_fd};
    return true;
}

size_t child_read(ChildProcess& child, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(child.out_fd, buffer, size);
        // Interrupted reads retry; any other failure counts as the end.
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
}

ChildEnd child_wait(ChildProcess& child) {
    ChildEnd end;
    // Closed before waiting, so a child still writing fails on the pipe instead of blocking
    // forever.
    if (child.out_fd >= 0) close(child.out_fd);
    child.out_fd = -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(child.pid, &status, 0, &usage) != child.pid) {
        end.why = std::strerror(errno);
        return end;
    }
    end.max_resident_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.why = strsignal(WTERMSIG(status));
    }
    return end;
}

std::string child_errors(ChildProcess& child) {
    std::string errors;
    if (child.err_fd < 0) return errors;
    // The child shares this descriptor's offset, which it left at the end of what it wrote.
    lseek(child.err_fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(child.err_fd, buffer, sizeof buffer)) > 0)
        errors.append(buffer, static_cast<size_t>(n));
    close(child.err_fd);
    child.err_fd = -1;
    return errors;
}
