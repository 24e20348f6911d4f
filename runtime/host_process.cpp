// What the process needs from the operating system around the runtime: standard streams that
// are open, the close signals, and the program thread's arithmetic (x87 precision and the
// fault handler).
#include "runtime/host.h"

#include "errors/errors.h"

#include <csignal>
#include <fcntl.h>
#include <fpu_control.h>
#include <unistd.h>

namespace {

// Integer division by zero in runtime code is tested before it happens and raised as error 11
// from ordinary code; this handler is the last resort. It must not return (the faulting
// instruction would run again): err_raise shows the box and ends the process.
void on_arithmetic_fault(int) {
    err_raise(11);
}

// SIGTERM, SIGHUP and SIGINT ask for the orderly shutdown, like the window's close box (a
// lock-free atomic store is safe in a signal handler).
void on_close_signal(int) {
    front_end_request_close();
}

void install_close_signals() {
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

// A program started with descriptor 0, 1 or 2 closed would hand it to the first file or
// connection it opens, and a later message to standard error would land there.
void fill_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// The game's expressions are evaluated with the x87 unit's 64-bit mantissa.
void use_extended_precision() {
    fpu_control_t control;
    _FPU_GETCW(control);
    control = (control & ~static_cast<fpu_control_t>(0x300)) | _FPU_EXTENDED;
    _FPU_SETCW(control);
}

void catch_arithmetic_faults() {
    struct sigaction action {};
    action.sa_handler = on_arithmetic_fault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}

} // namespace

void host_prepare_process() {
    fill_standard_streams();
    install_close_signals();
}

void program_thread_prepare() {
    use_extended_precision();
    catch_arithmetic_faults();
}
