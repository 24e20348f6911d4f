// SPDX-License-Identifier: GPL-3.0-or-later
// risen-soak: plays many complete games through a headless runner with generated answers,
// valid and invalid, and checks that every run ends cleanly and that memory stays flat while
// the games restart one after another.
//
//   risen-soak RUNNER [--runs N] [--lines N] [--seed N] [--min-games N] [--keep 1]
//
// Each run gets a script of generated lines (numbers of every size, menu choices, words to
// type, yes and no, edit keys, clock ticks, empty and overlong lines) and a random seed and
// wall clock; the game keeps asking until an answer fits, so a long enough script plays game
// after game through the play-again question. A run passes when the runner exits with 0, says
// nothing on standard error (where sanitizers report) and its transcript ends with
// "=== exit 0". Memory: the peak resident size of a run playing about four times as many games
// as a short one must not be more than a small margin above it (checked only without
// sanitizers, whose own bookkeeping grows with every allocation).
#include "tools/headless/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

namespace {

// Games started: screens at the title's key wait. Games ended: screens at the answer to the
// play-again question. Each is the screen of one script line, with the cursor on the row that
// asks. The transcript is read as it comes, so that the soak itself stays small: a child's peak
// resident size counts the parent's pages at the fork.
class TranscriptTally {
  public:
    void line(const std::string& text) {
        last_ = text;
        if (text.rfind("=== ", 0) == 0) {
            rows_.clear();
            in_screen_ =
                std::sscanf(text.c_str(), "=== screen %*d row %d col %*d", &cursor_row_) == 1;
            return;
        }
        if (!in_screen_) return;
        rows_.push_back(text);
        if (rows_.size() < 25) return;
        in_screen_ = false;
        if (cursor_row_ == 24 &&
            rows_[22].find("Press any key when you're ready to go") != std::string::npos) {
            ++games_started;
        }
        // Only with nothing typed yet: a line typed without Enter shows the question again.
        if (cursor_row_ >= 1 && cursor_row_ <= 25 &&
            rows_[cursor_row_ - 1] == "Would you like to play again?") {
            ++games_ended;
        }
    }
    const std::string& last_line() const { return last_; }

    int games_started = 0, games_ended = 0;

  private:
    std::vector<std::string> rows_;
    bool in_screen_ = false;
    int cursor_row_ = 0;
    std::string last_;
};

struct Outcome {
    bool started = false;
    ChildEnd end;
    TranscriptTally tally;
    std::string err;
};

// Runs the runner on a script file, its transcript read through a pipe as it comes.
Outcome run(const std::vector<std::string>& args) {
    Outcome o;
    ChildProcess child;
    if (!child_start(args, child)) return o;
    o.started = true;
    char buffer[65536];
    std::string partial;
    size_t n;
    while ((n = child_read(child, buffer, sizeof buffer)) > 0) {
        partial.append(buffer, n);
        size_t begin = 0, end;
        while ((end = partial.find('\n', begin)) != std::string::npos) {
            o.tally.line(partial.substr(begin, end - begin));
            begin = end + 1;
        }
        partial.erase(0, begin);
    }
    if (!partial.empty()) o.tally.line(partial);
    o.end = child_wait(child);
    o.err = child_errors(child);
    return o;
}

// One generated answer line.
std::string answer_line(std::mt19937& rng, bool may_quit) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int kind = pick(200);
    if (kind < 60) return std::to_string(1 + pick(3)); // menu choices
    if (kind < 90) return "@word";
    if (kind < 114) return std::to_string(pick(31));       // small amounts, ranks
    if (kind < 138) return std::to_string(30 + pick(131)); // outfit-sized amounts
    if (kind < 150) return pick(3) ? "y" : "yes";
    if (kind < 151) return may_quit ? (pick(2) ? "n" : "No") : "Y";
    if (kind < 155) return pick(2) ? " y" : "maybe";
    if (kind < 160) return "";
    if (kind < 165) return "@tick " + std::to_string(pick(86400));
    if (kind < 170) {
        const char* fractions[] = {"2.5", "0.5", "150.9", "99.9", "4.9", "5.5", "1e2", "&H10"};
        return fractions[pick(8)];
    }
    if (kind < 175) return std::string(1, '-').append(std::to_string(pick(500)));
    if (kind < 182) {
        const char* edits[] = {"12\\b5", "\\[Left]\\[Right]7", "ab\\bc", "3,4", "\\t2",
                               "\\e1",   "1\\[Home]2",         "x\\x41"};
        return edits[pick(8)];
    }
    if (kind < 185) return std::string(200 + pick(120), static_cast<char>('0' + pick(10)));
    if (kind < 190) return std::to_string(pick(100000));
    if (kind < 196) {
        const char* words[] = {"POW", "BANG", "BLAM", "WHOP", "pow", "BANGG"};
        return words[pick(6)];
    }
    return "@keys " + std::to_string(pick(10));
}

struct Plan {
    std::string script_path;
    std::vector<std::string> options;
};

// A script of generated lines; without may_quit no line answers no, so the games go on to the
// end of the script. Filler lines ("0", which keeps the game at whatever question it is on)
// make a script as long as another without playing more.
Plan make_plan(unsigned seed, int lines, const std::string& dir, bool may_quit,
               int filler_lines = 0) {
    std::mt19937 rng(seed);
    Plan plan;
    plan.script_path =
        dir + "/soak-" + std::to_string(seed) + "-" + std::to_string(lines) + ".script";
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += answer_line(rng, may_quit) + "\n";
    }
    for (int i = 0; i < filler_lines; ++i)
        text += "0\n";
    FILE* f = std::fopen(plan.script_path.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    char clock[16];
    const int seconds = static_cast<int>(rng() % 86400);
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    plan.options = {"--title-polls", std::to_string(rng() % 5000), "--clock", clock,
                    "--dialog",      rng() % 2 ? "yes" : "no"};
    return plan;
}

bool passed(const Outcome& o, std::string& why) {
    if (!o.started) {
        why = "did not start";
    } else if (!o.end.exited) {
        why = "killed by " + o.end.why;
    } else if (o.end.code != 0) {
        why = "exit code " + std::to_string(o.end.code);
    } else if (!o.err.empty()) {
        why = "wrote to standard error";
    } else if (o.tally.last_line() != "=== exit 0") {
        why = "the transcript does not end with === exit 0";
    } else {
        return true;
    }
    return false;
}

std::vector<std::string> command(const std::string& runner, const Plan& plan) {
    std::vector<std::string> args{runner};
    args.insert(args.end(), plan.options.begin(), plan.options.end());
    args.push_back(plan.script_path);
    return args;
}

int usage() {
    std::fprintf(stderr,
                 "usage: risen-soak RUNNER [--runs N] [--lines N] [--seed N] [--min-games N] "
                 "[--keep 1]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string runner = argv[1];
    int runs = 20, lines = 1500, min_games = 200;
    bool keep = false;
    unsigned seed = 1837;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--runs") {
            runs = static_cast<int>(value);
        } else if (name == "--lines") {
            lines = static_cast<int>(value);
        } else if (name == "--seed") {
            seed = static_cast<unsigned>(value);
        } else if (name == "--min-games") {
            min_games = static_cast<int>(value);
        } else if (name == "--keep") {
            keep = value != 0;
        } else {
            return usage();
        }
    }
    if ((argc - 2) % 2 != 0 || runs < 1 || lines < 1) return usage();

    // A folder of its own for the scripts, named after the seed and the time.
    std::error_code failed;
    std::filesystem::path folder;
    for (unsigned attempt = 0;; ++attempt) {
        folder = std::filesystem::temp_directory_path(failed) /
                 ("risen-soak-" + std::to_string(std::random_device{}()) + "-" +
                  std::to_string(attempt));
        if (failed) return usage();
        if (std::filesystem::create_directory(folder, failed)) break;
        if (failed || attempt > 100) return usage();
    }
    const std::string dir = folder.generic_string();

    int failures = 0;
    int games_started = 0, games_ended = 0;
    long peak_kb = 0;
    for (int r = 0; r < runs; ++r) {
        const Plan plan = make_plan(seed + r, lines, dir, true);
        const Outcome o = run(command(runner, plan));
        games_started += o.tally.games_started;
        games_ended += o.tally.games_ended;
        peak_kb = std::max(peak_kb, o.end.max_resident_kb);
        std::string why;
        if (!passed(o, why)) {
            ++failures;
            std::printf("run %d (seed %u) FAILED: %s\n  %s", r + 1, seed + r, why.c_str(),
                        plan.script_path.c_str());
            for (const std::string& option : plan.options) {
                std::printf(" %s", option.c_str());
            }
            std::printf("\n%s\n", o.err.substr(0, 4000).c_str());
            continue;
        }
        if (!keep) std::filesystem::remove(plan.script_path, failed);
    }
    std::printf("soak: %d runs, %d games started, %d games ended, peak %ld KB\n", runs,
                games_started, games_ended, peak_kb);
    if (games_ended < min_games) {
        std::printf("soak: only %d complete games, fewer than %d\n", games_ended, min_games);
        ++failures;
    }

    // Memory across restarts: a quarter of a script played and the rest filler, against the
    // whole script played. The runner holds its whole script, so both are of one length.
    if (!sanitized) {
        const Plan shorter = make_plan(seed + 100000, lines, dir, false, lines * 3);
        const Plan longer = make_plan(seed + 100000, lines * 4, dir, false);
        const Outcome a = run(command(runner, shorter));
        const Outcome b = run(command(runner, longer));
        const TranscriptTally &ta = a.tally, &tb = b.tally;
        const long margin_kb = 1024;
        std::printf("memory: %d games in %ld KB, %d games in %ld KB\n", ta.games_ended,
                    a.end.max_resident_kb, tb.games_ended, b.end.max_resident_kb);
        std::string why;
        if (!passed(a, why) || !passed(b, why)) {
            std::printf("memory runs FAILED: %s\n", why.c_str());
            ++failures;
        } else if (a.end.max_resident_kb <= 0 || b.end.max_resident_kb <= 0) {
            std::printf("memory: the runner's peak resident size could not be read\n");
            ++failures;
        } else if (tb.games_ended < 2 * ta.games_ended || tb.games_ended < 4) {
            std::printf("memory: the long run played too few games to compare\n");
            ++failures;
        } else if (b.end.max_resident_kb > a.end.max_resident_kb + margin_kb) {
            std::printf("memory: grows with the games played (more than %ld KB):", margin_kb);
            for (const std::string& arg : command(runner, longer)) {
                std::printf(" %s", arg.c_str());
            }
            std::printf("\n");
            ++failures;
        }
        if (!keep) std::filesystem::remove(shorter.script_path, failed);
        if (!keep) std::filesystem::remove(longer.script_path, failed);
    }
    if (keep) {
        std::printf("scripts kept in %s\n", dir.c_str());
    } else {
        std::filesystem::remove(folder, failed);
    }
    std::printf(failures == 0 ? "soak: passed\n" : "soak: FAILED\n");
    return failures == 0 ? 0 : 1;
}
