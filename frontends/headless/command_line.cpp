// SPDX-License-Identifier: GPL-3.0-or-later
// risen-headless's command line: its options, the script file read whole and parsed, then the
// run.
#include "frontends/headless/runner.h"

#include "base/os.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Accepts exactly eight characters with colons at 2 and 5; sscanf must fill exactly three fields,
// and the digit loop then rejects the signs and spaces that %2d would let through, as in
// "+1:02:03". Example: "07:30:05" gives 7*3600 + 30*60 + 5 = 27005 seconds.
bool parse_clock(const std::string& text, int& seconds) {
    int h = 0, m = 0, s = 0;
    char tail = 0;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3) return false;
    for (size_t i : {0, 1, 3, 4, 6, 7}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

// Digits only, 0 … 1 000 000 000: no sign, no spaces.
bool parse_count(const std::string& text, int& count) {
    // Capping the length at ten digits before accumulating keeps n within long long, whose largest
    // case here is 9999999999. The cap below then keeps the result within int.
    if (text.empty() || text.size() > 10) return false;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // "1000000000" is accepted and "1000000001" is refused.
    if (n > 1000000000) return false;
    count = static_cast<int>(n);
    return true;
}

// The whole file, or false with the reason: a folder or a failing read is as unreadable as a
// missing file (a stream would hand back an empty text for both).
bool read_whole_file(const char* path, std::string& text, std::string& why) {
    // A negative descriptor means the open failed, and errno then carries the reason passed back
    // in why.
    const int fd = os_open_read(path);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    for (;;) {
        // Reads in 64 KiB chunks until a read returns 0, which is the end of the file.
        const long n = os_read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported as a failure.
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            os_close(fd);
            return false;
        }
        // Appends to text, so the caller passes it empty. After a failing read, text may still
        // hold what came before the failure.
        text.append(buffer, static_cast<size_t>(n));
    }
    os_close(fd);
    return true;
}

// Every command-line error goes to standard error with the usage line, and exits with status 2.
int usage(const std::string& why) {
    std::fprintf(stderr,
                 "risen-headless: %s\n"
                 "usage: risen-headless [--title-polls N] [--clock HH:MM:SS] [--dialog yes|no] "
                 "SCRIPT_FILE\n",
                 why.c_str());
    return 2;
}

void print_help() {
    std::fputs("Usage: risen-headless [OPTION]... SCRIPT\n"
               "Plays Road of the Risen 1837 with keys from SCRIPT, on virtual time, with no\n"
               "window and no sound; writes a transcript of the screen to standard output and\n"
               "exits with the game's exit code.\n"
               "\n"
               "  --title-polls N    empty reads of the key queue before the first key, which\n"
               "                     choose the game (default 0)\n"
               "  --clock HH:MM:SS   the time of day at the start (default 12:00:00)\n"
               "  --dialog yes|no    the answer to error dialogs (default no)\n"
               "  --help             show this help and exit\n"
               "  --version          show the version and exit\n",
               stdout);
}

} // namespace

int headless_main(int argc, char** argv, ProgramEntry program) {
    // A reader that went away (risen-headless ... | head) is a write error, reported as one.
    os_ignore_broken_pipe();
    os_binary_standard_streams();
    HeadlessOptions options;
    const char* script_path = nullptr;
    // Options may come before or after the script path. Exactly one argument that does not start
    // with "--" is taken as the script.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            print_help();
            return 0;
        }
        if (arg == "--version") {
            std::puts("risen-headless " RISEN_VERSION);
            return 0;
        }
        const bool takes_value = arg == "--title-polls" || arg == "--clock" || arg == "--dialog";
        // An option that takes a value but is the last argument has nothing to consume.
        if (takes_value && i + 1 == argc) return usage(arg + " needs a value");
        if (arg == "--title-polls") {
            // ++i consumes the value, so the loop resumes after it. A value that looks like an
            // option, as in "--dialog --help", is judged only as a value.
            const std::string value = argv[++i];
            if (!parse_count(value, options.title_polls)) {
                return usage("--title-polls needs a whole number from 0");
            }
        } else if (arg == "--clock") {
            if (!parse_clock(argv[++i], options.clock_seconds)) {
                return usage("--clock needs a time of day HH:MM:SS");
            }
        } else if (arg == "--dialog") {
            const std::string value = argv[++i];
            if (value != "yes" && value != "no") return usage("--dialog needs yes or no");
            options.dialog_yes = value == "yes";
        } else if (arg.rfind("--", 0) == 0 || script_path) {
            return usage("unexpected argument " + arg);
        } else {
            script_path = argv[i];
        }
    }
    if (!script_path) return usage("no script file");

    std::string text, why;
    if (!read_whole_file(script_path, text, why)) {
        return usage(std::string("cannot read ") + script_path + ": " + why);
    }
    Script script;
    std::string error;
    if (!script_parse(text, script, error)) {
        return usage(std::string(script_path) + ": " + error);
    }
    // Passing false means not in process, so exit_process ends the whole process with std::_Exit
    // rather than throwing ProcessExit back to this call.
    return headless_run(script, options, program, stdout, false);
}
