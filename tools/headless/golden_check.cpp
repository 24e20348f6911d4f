// SPDX-License-Identifier: GPL-3.0-or-later
// golden-check: runs one scripted scenario through a headless runner and compares its
// transcript, screen by screen, with the expected one; on a difference it shows the first
// differing screen, expected beside actual.
//
//   golden-check [--update] RUNNER DIR NAME
//
// DIR holds NAME.script (the keys), NAME.expected (the transcript) and optionally NAME.args (the
// runner's options, separated by white space). --update writes the actual transcript to
// NAME.expected instead of comparing.
#include "tools/headless/child_process.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool read_file(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Runs argv, collecting its standard output and error; false when it cannot start.
bool run(const std::vector<std::string>& args, std::string& output, std::string& errors,
         ChildEnd& end) {
    ChildProcess child;
    if (!child_start(args, child)) return false;
    char buffer[65536];
    size_t n;
    while ((n = child_read(child, buffer, sizeof buffer)) > 0)
        output.append(buffer, n);
    end = child_wait(child);
    errors = child_errors(child);
    return true;
}

// A transcript cut into its sections: each starts at a line beginning with "=== ".
std::vector<std::string> sections(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = text.find("\n=== ", pos);
        next = next == std::string::npos ? text.size() : next + 1;
        out.push_back(text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

void show_difference(const std::string& expected, const std::string& actual, size_t index) {
    std::printf("first difference in section %zu\n", index + 1);
    const std::vector<std::string> want = lines(expected), got = lines(actual);
    const size_t n = std::max(want.size(), got.size());
    std::printf("--- expected: %s\n", want.empty() ? "(nothing)" : want[0].c_str());
    for (size_t i = 0; i < want.size(); ++i) {
        const bool same = i < got.size() && got[i] == want[i];
        std::printf("%c|%s\n", same ? ' ' : '-', want[i].c_str());
    }
    std::printf("+++ actual: %s\n", got.empty() ? "(nothing)" : got[0].c_str());
    for (size_t i = 0; i < got.size(); ++i) {
        const bool same = i < want.size() && got[i] == want[i];
        std::printf("%c|%s\n", same ? ' ' : '+', got[i].c_str());
    }
    for (size_t i = 0; i < n; ++i) {
        const std::string w = i < want.size() ? want[i] : "(no line)";
        const std::string g = i < got.size() ? got[i] : "(no line)";
        if (w != g) {
            std::printf("first differing line %zu:\n  expected |%s|\n  actual   |%s|\n", i + 1,
                        w.c_str(), g.c_str());
            break;
        }
    }
}

int usage() {
    std::fprintf(stderr, "usage: golden-check [--update] RUNNER DIR NAME\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool update = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--update") == 0) {
            update = true;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 3) return usage();
    const std::string& runner = positional[0];
    const std::string base = positional[1] + "/" + positional[2];

    std::vector<std::string> args{runner};
    std::string options;
    if (read_file(base + ".args", options)) {
        std::stringstream words(options);
        std::string word;
        while (words >> word)
            args.push_back(word);
    }
    args.push_back(base + ".script");

    std::string actual, errors;
    ChildEnd end;
    const bool started = run(args, actual, errors, end);
    // A game ends with exit code 0, and says nothing on standard error: what a sanitizer
    // reports there fails the check even when the run goes on to its end.
    if (!started || !end.exited || end.code != 0 || !errors.empty()) {
        std::string why = "it wrote to standard error";
        if (!started) {
            why = "no run";
        } else if (!end.exited) {
            why = end.why;
        } else if (end.code != 0) {
            why = "exit code " + std::to_string(end.code);
        }
        std::printf("the runner failed (%s): %s\n", why.c_str(), runner.c_str());
        std::fwrite(errors.data(), 1, errors.size(), stdout);
        std::fwrite(actual.data(), 1, actual.size(), stdout);
        return 1;
    }

    if (update) {
        std::ofstream out(base + ".expected", std::ios::binary);
        out << actual;
        std::printf("wrote %s.expected (%zu sections)\n", base.c_str(), sections(actual).size());
        return out ? 0 : 1;
    }

    std::string expected;
    if (!read_file(base + ".expected", expected)) {
        std::printf("no %s.expected; the run printed:\n", base.c_str());
        std::fwrite(actual.data(), 1, actual.size(), stdout);
        return 1;
    }
    const std::vector<std::string> want = sections(expected), got = sections(actual);
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "";
        const std::string g = i < got.size() ? got[i] : "";
        if (w != g) {
            show_difference(w, g, i);
            std::printf("(%zu sections expected, %zu in the run)\n", want.size(), got.size());
            return 1;
        }
    }
    std::printf("%zu sections match%s%s\n", got.size(), got.empty() ? "" : ", the last: ",
                got.empty() ? "" : first_line(got.back()).c_str());
    return 0;
}
