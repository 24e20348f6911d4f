// SPDX-License-Identifier: GPL-3.0-or-later
// The runner as a process (around the stand-in program) and the golden-check driver: the
// command line, the exit code, the flushed transcript, and what a failed comparison shows.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// code is the exit status, or 1000 plus the signal when the process was killed, and it stays -1
// when the run timed out.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Reads the file's bytes unchanged. A file that was never created, as when stdout went to
// /dev/full or a pipe, gives an empty string.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before any run reads it.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch folder of the test's own.
class Scratch {
  public:
    // mkdtemp replaces the X's with a name that did not exist yet and creates the folder.
    Scratch() {
        char name[] = "/tmp/headless-cli-XXXXXX";
        dir_ = mkdtemp(name);
    }
    // Removes the folder and everything in it, including a run's out and err files.
    ~Scratch() { fs::remove_all(dir_); }
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    const fs::path& path() const { return dir_; }

  private:
    fs::path dir_;
};

// Where the program's standard output goes, when not to a file of the test's.
enum class Output { file, full_disk, closed_pipe };

// Runs a program with its output in files (a pipe-free stdout is still fully buffered, so the
// transcript only arrives when the runner flushes before it ends the process). A program that
// has not ended within a minute fails the test and is killed.
Outcome run(std::vector<std::string> args, Output output = Output::file) {
    Scratch scratch;
    const fs::path out = scratch / "out", err = scratch / "err";
    // Only for closed_pipe: the read end is closed before the fork, so no process ever holds it
    // and the child's writes to the other end fail as a broken pipe.
    int reader_gone[2] = {-1, -1};
    if (output == Output::closed_pipe && pipe(reader_gone) == 0) close(reader_gone[0]);
    const pid_t child = fork();
    if (child == 0) {
        // The child sends stdout to the pipe with no reader, to /dev/full, whose writes fail as a
        // full disk, or to the out file. stderr always goes to err.
        if (output == Output::closed_pipe)
            dup2(reader_gone[1], STDOUT_FILENO);
        else
            freopen(output == Output::full_disk ? "/dev/full" : out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // args lives on in the child until execv, so the pointers into its strings stay valid.
        execv(argv[0], argv.data());
        // _exit skips destructors and atexit handlers. A failed exec therefore ends with 127,
        // without removing the parent's scratch folder or flushing copied stream buffers.
        _exit(127);
    }
    // The parent drops its copy of the write end and keeps no end of the pipe.
    if (reader_gone[1] >= 0) close(reader_gone[1]);
    Outcome o;
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 5 ms instead of blocking, so a hung program is caught at the 60 s limit.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            ADD_FAILURE() << args[0] << " did not end within 60 s; killed";
            kill(child, SIGKILL);
            // Reaps the killed child so it leaves no zombie process. o keeps code -1.
            waitpid(child, &status, 0);
            return o;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A death by signal becomes 1000 + n, so it cannot pass for an exit code such as 2. A death by
    // SIGPIPE, 13, would read 1013.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    o.out = read_all(out);
    o.err = read_all(err);
    return o;
}

// The script path comes last, after any options.
Outcome run_script(const std::string& script, std::vector<std::string> options = {}) {
    Scratch scratch;
    write_file(scratch / "s.script", script);
    std::vector<std::string> args{STANDIN_PATH};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back((scratch / "s.script").string());
    return run(args);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A transcript that cannot be written (a full disk, a reader that went away) must not pass for
// a finished game: exit code 2 and a line saying why, never a silent end by SIGPIPE.
TEST(HeadlessCommandLine, a_transcript_that_cannot_be_written_ends_with_code_2_and_says_why) {
    struct Case {
        Output output;
        const char* reason;
    };
    // Each case is a separate run. The expected reason is the system's wording for that write
    // error.
    for (const Case c : {Case{Output::full_disk, "No space left on device"},
                         Case{Output::closed_pipe, "Broken pipe"}}) {
        Scratch scratch;
        write_file(scratch / "s.script", "\nhello\n");
        const Outcome o = run({STANDIN_PATH, (scratch / "s.script").string()}, c.output);
        EXPECT_EQ(o.code, 2) << c.reason << " (1000 + n: killed by signal n)";
        EXPECT_EQ(o.err, std::string("risen-headless: the transcript could not be written: ") +
                             c.reason + "\n");
    }
}

TEST(HeadlessCommandLine, a_run_ends_the_process_with_the_transcript_flushed) {
    // The transcript must start with the first screen's header and end with the 11-character exit
    // marker, which shows nothing was lost when the process ended.
    const Outcome o = run_script("\nhello\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("=== screen 1 row 2 col 1\nSTAND-IN\n", 0), 0u) << o.out;
    EXPECT_TRUE(contains(o.out, "\necho hello\n"));
    EXPECT_TRUE(o.out.size() > 11 && o.out.substr(o.out.size() - 11) == "=== exit 0\n") << o.out;
}

TEST(HeadlessCommandLine, options_reach_the_run) {
    const Outcome o = run_script("\ntime\nerror\n",
                                 {"--title-polls", "4", "--clock", "06:30:09", "--dialog", "yes"});
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(contains(o.out, "\npolls 4\n")) << o.out;
    EXPECT_TRUE(contains(o.out, "\ntime 06:30:09\n")) << o.out;
    EXPECT_TRUE(contains(o.out, "\nafter the error\n")) << o.out;
}

TEST(HeadlessCommandLine, a_bad_command_line_or_script_is_refused_with_code_2) {
    struct Case {
        std::vector<std::string> options;
        std::string script;
        std::string says;
    } cases[] = {
        {{"--clock", "24:00:00"}, "\n", "--clock"},
        {{"--clock", "1:00:00"}, "\n", "--clock"},
        {{"--clock", "12:60:00"}, "\n", "--clock"},
        {{"--clock"}, "\n", "--clock needs"},
        {{"--dialog", "maybe"}, "\n", "--dialog"},
        {{"--title-polls", "-1"}, "\n", "--title-polls"},
        {{"--title-polls", "3x"}, "\n", "--title-polls"},
        {{"--frames"}, "\n", "unexpected argument --frames"},
        {{}, "ok\n@nope\n", "s.script: line 2: unknown directive @nope"},
        {{}, "\\q\n", "line 1: unknown escape \\q"},
    };
    // Every refusal also prints the usage line and writes nothing on stdout.
    for (const Case& c : cases) {
        const Outcome o = run_script(c.script, c.options);
        EXPECT_EQ(o.code, 2) << c.says;
        EXPECT_TRUE(contains(o.err, c.says)) << o.err;
        EXPECT_TRUE(contains(o.err, "usage: risen-headless")) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // No script, a missing script and two scripts are refused as well.
    EXPECT_EQ(run({STANDIN_PATH}).code, 2);
    EXPECT_EQ(run({STANDIN_PATH, "/nonexistent/x.script"}).code, 2);
    EXPECT_EQ(run({STANDIN_PATH, "a.script", "b.script"}).code, 2);
}

// --help and --version answer on standard output and end at once, before any script is needed.
TEST(HeadlessCommandLine, help_and_version_answer_without_a_script) {
    struct Case {
        std::vector<std::string> args;
        std::string starts;
    } cases[] = {
        {{"--help"}, "Usage: risen-headless [OPTION]... SCRIPT\n"},
        {{"--title-polls", "3", "--help", "no-such.script"}, "Usage: risen-headless"},
        {{"--version"}, "risen-headless " RISEN_VERSION "\n"},
    };
    // --help is answered even after other options and with a script that does not exist.
    for (const Case& c : cases) {
        std::vector<std::string> args{STANDIN_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = run(args);
        EXPECT_EQ(o.code, 0) << c.starts;
        EXPECT_EQ(o.out.rfind(c.starts, 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
    }
}

// A number is digits only; an option at the end of the line is missing its value, not
// unexpected.
TEST(HeadlessCommandLine, option_values_are_read_strictly) {
    // The script is written once and shared by every case. Some cases place it before a trailing
    // option that lacks its value.
    Scratch scratch;
    const std::string script = (scratch / "s.script").string();
    write_file(script, "\n");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--title-polls", " 5", script}, "--title-polls needs a whole number"},
        {{"--title-polls", "+5", script}, "--title-polls needs a whole number"},
        {{"--title-polls", "5 ", script}, "--title-polls needs a whole number"},
        {{"--title-polls", "", script}, "--title-polls needs a whole number"},
        {{"--title-polls", "99999999999999999999", script}, "--title-polls needs a whole number"},
        {{script, "--clock"}, "--clock needs a value"},
        {{script, "--title-polls"}, "--title-polls needs a value"},
        {{script, "--dialog"}, "--dialog needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{STANDIN_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = run(args);
        EXPECT_EQ(o.code, 2) << c.says;
        EXPECT_TRUE(contains(o.err, c.says)) << c.says << ": " << o.err;
        EXPECT_EQ(o.out, "") << c.says;
    }
    // Leading zeros are accepted, so 007 reads as 7.
    const Outcome leading_zeros = run({STANDIN_PATH, "--title-polls", "007", script});
    EXPECT_EQ(leading_zeros.code, 0) << leading_zeros.err;
    EXPECT_TRUE(contains(leading_zeros.out, "\npolls 7\n")) << leading_zeros.out;
}

// A script that cannot be read is refused like a missing one, never played as an empty game.
TEST(HeadlessCommandLine, a_script_that_cannot_be_read_is_refused_with_code_2) {
    // A directory and /proc/self/mem both exist, yet each fails when read as a script's text.
    Scratch scratch;
    for (const std::string& path : {scratch.path().string(), std::string("/proc/self/mem")}) {
        const Outcome o = run({STANDIN_PATH, path});
        EXPECT_EQ(o.code, 2) << path;
        EXPECT_TRUE(contains(o.err, "cannot read " + path)) << o.err;
        EXPECT_EQ(o.out, "") << path;
    }
}

TEST(GoldenCheck, passes_a_matching_run_and_shows_the_first_differing_screen) {
    // --update writes g.expected from a run that uses the options in g.args, and a second run
    // checked against it passes.
    Scratch scratch;
    write_file(scratch / "g.script", "\nhello\nworld\n");
    write_file(scratch / "g.args", "--title-polls 2\n");
    const Outcome update =
        run({GOLDEN_CHECK_PATH, "--update", STANDIN_PATH, scratch.path().string(), "g"});
    ASSERT_EQ(update.code, 0) << update.out;
    const std::string expected = read_all(scratch / "g.expected");
    EXPECT_TRUE(contains(expected, "\npolls 2\n")) << expected;

    const Outcome same = run({GOLDEN_CHECK_PATH, STANDIN_PATH, scratch.path().string(), "g"});
    EXPECT_EQ(same.code, 0) << same.out;

    // The third screen (the one before "world") is made to differ on one row.
    std::string wrong = expected;
    // "echo hello" is 10 characters and is replaced by 10, so only that one row differs.
    const size_t at = wrong.find("echo hello");
    ASSERT_NE(at, std::string::npos);
    wrong.replace(at, 10, "echo jello");
    write_file(scratch / "g.expected", wrong);
    const Outcome differ = run({GOLDEN_CHECK_PATH, STANDIN_PATH, scratch.path().string(), "g"});
    EXPECT_EQ(differ.code, 1);
    EXPECT_TRUE(contains(differ.out, "first difference in section 3")) << differ.out;
    EXPECT_TRUE(contains(differ.out, "--- expected: === screen 3 row 5 col 10")) << differ.out;
    EXPECT_TRUE(contains(differ.out, "-|echo jello")) << differ.out;
    EXPECT_TRUE(contains(differ.out, "+|echo hello")) << differ.out;
    EXPECT_TRUE(contains(differ.out, "first differing line 5:")) << differ.out;

    // A run that ends early is a difference too.
    write_file(scratch / "g.script", "\nhello\n");
    write_file(scratch / "g.expected", expected);
    const Outcome shorter = run({GOLDEN_CHECK_PATH, STANDIN_PATH, scratch.path().string(), "g"});
    EXPECT_EQ(shorter.code, 1);
    EXPECT_TRUE(contains(shorter.out, "first difference in section 3")) << shorter.out;
}

// A runner that stops after the first screens, or prints one screen more, with every screen it
// does print right: the count of screens is part of the check.
TEST(GoldenCheck, a_run_that_stops_short_or_goes_on_past_the_expected_end_fails) {
    Scratch scratch;
    write_file(scratch / "g.script", "\nhello\nworld\n");
    ASSERT_EQ(run({GOLDEN_CHECK_PATH, "--update", STANDIN_PATH, scratch.path().string(), "g"}).code,
              0);
    const std::string expected = read_all(scratch / "g.expected");
    // The first "\n=== " starts the second section, so substr(0, second + 1) keeps the whole first
    // section with its newline.
    const size_t second = expected.find("\n=== ");
    ASSERT_NE(second, std::string::npos) << expected;
    struct Case {
        const char* name;
        std::string printed;
        const char* says;
    } cases[] = {
        {"only the first screen", expected.substr(0, second + 1),
         "sections expected, 1 in the run"},
        {"all but the last screen", expected.substr(0, expected.rfind("\n=== ") + 1), "in the run"},
        {"a screen more", expected + "=== screen 99 row 1 col 1\n", "in the run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(scratch / "printed", c.printed);
        const fs::path runner = scratch / "runner";
        // A runner that prints the prepared text whatever its arguments. owner_all makes it
        // executable.
        write_file(runner, "#!/bin/sh\nexec cat '" + (scratch / "printed").string() + "'\n");
        fs::permissions(runner, fs::perms::owner_all);
        const Outcome o = run({GOLDEN_CHECK_PATH, runner.string(), scratch.path().string(), "g"});
        EXPECT_EQ(o.code, 1) << o.out;
        EXPECT_TRUE(contains(o.out, c.says)) << o.out;
    }
}

// A runner that exits with 2, or that writes anything to stderr, fails both the update and the
// check. The update then writes no g.expected, and the check's report shows the runner's own
// message.
TEST(GoldenCheck, a_runner_that_refuses_the_script_or_complains_fails_the_check) {
    struct Case {
        const char* script;
        const char* says;
        const char* shows;
    } cases[] = {
        {"@nope\n", "the runner failed (exit code 2)", "line 1: unknown directive @nope"},
        {"\ncomplain\n", "the runner failed (it wrote to standard error)", "complaint\n"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        write_file(scratch / "g.script", c.script);
        const Outcome update =
            run({GOLDEN_CHECK_PATH, "--update", STANDIN_PATH, scratch.path().string(), "g"});
        EXPECT_EQ(update.code, 1) << update.out;
        EXPECT_FALSE(fs::exists(scratch / "g.expected"));
        write_file(scratch / "g.expected", "");
        const Outcome o = run({GOLDEN_CHECK_PATH, STANDIN_PATH, scratch.path().string(), "g"});
        EXPECT_EQ(o.code, 1);
        EXPECT_TRUE(contains(o.out, c.says)) << o.out;
        EXPECT_TRUE(contains(o.out, c.shows)) << o.out;
    }
}

} // namespace
