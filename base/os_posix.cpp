// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/os.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

int os_open_read(const char* path) {
    return open(path, O_RDONLY | O_CLOEXEC);
}

long os_read(int fd, void* buffer, size_t size) {
    return static_cast<long>(read(fd, buffer, size));
}

void os_close(int fd) {
    close(fd);
}

void os_ignore_broken_pipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

void os_binary_standard_streams() {}

// The loop runs upward, so the lower descriptors are already filled and open() usually returns fd
// itself, the lowest free number; only a different number needs dup2 and a close.
void os_open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// pause() returns after each caught signal, so the loop goes back to sleep.
void os_sleep_forever() {
    for (;;)
        pause();
}
