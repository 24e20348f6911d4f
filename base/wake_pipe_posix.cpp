// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

WakePipe::~WakePipe() {
    // exchange sets each end to -1 before it is closed, so wake() and read_fd() see -1 rather than
    // a closed number.
    const int w = write_.exchange(-1), r = read_.exchange(-1);
    if (w >= 0) close(w);
    if (r >= 0) close(r);
}

bool WakePipe::open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read_.store(fds[0], std::memory_order_release);
    write_.store(fds[1], std::memory_order_release);
    return true;
}

void WakePipe::wake() const {
    const int fd = write_.load(std::memory_order_acquire);
    if (fd < 0) return;
    // The pipe does not block, so on a full pipe write fails at once, and a wake-up is already
    // waiting.
    ssize_t ignored = write(fd, "w", 1);
    (void)ignored;
}

void WakePipe::drain() const {
    const int fd = read_fd();
    if (fd < 0) return;
    char bytes[64];
    // Non-blocking reads return -1 once the pipe is empty, and 0 once the write end is closed.
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
}
