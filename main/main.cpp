// SPDX-License-Identifier: GPL-3.0-or-later
// road-of-the-risen: the game on the console runtime. The one place that chooses the front end
// and the audio device and wires them in.
#include "base/os.h"
#include "game/game.h"
#include "runtime/host.h"
#include "sound/silent_audio.h"
#include "sound/sound.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The front ends and the audio device this build has: the build turns each edge on or off.
#ifdef RISEN_WITH_WINDOW
#include "frontends/window/window_front_end.h"
#endif
#ifdef RISEN_WITH_TERMINAL
#include "frontends/terminal/terminal_front_end.h"
#endif
#ifdef RISEN_WITH_PLAIN
#include "frontends/plain/plain_front_end.h"
#endif
#ifdef RISEN_WITH_WIN32
#include "frontends/win32/win32_console.h"
#include "frontends/win32/win32_window.h"
#endif
#ifdef RISEN_WITH_OPENAL
#include "openal/openal_device.h"
#endif
#ifdef RISEN_WITH_WAVEOUT
#include "waveout/waveout_device.h"
#endif

namespace {

enum class Choice { automatic, window, terminal, plain };

struct Options {
    Choice front_end = Choice::automatic;
    bool no_sound = false;
    // No sound device: play without sound rather than end with 111 (the desktop entry's way).
    bool sound_optional = false;
    // Plain text in ASCII alone.
    bool ascii = false;
    // Every frame pixel drawn as a scale x scale block (1-4), or the scale fitted to the screen.
    int scale = 1;
    bool scale_auto = false;
    bool scale_given = false;
    // The display named by -display; nullptr: DISPLAY's.
    const char* display = nullptr;
    // What freeglut gets: the program name and every option we do not know (its X options).
    std::vector<char*> window_argv;
};

void print_help(FILE* out) {
    std::fputs("Usage: road-of-the-risen [OPTION]... [X OPTION]...\n"
               "Road of the Risen 1837, a survival game on an 80x25 text screen.\n"
               "\n"
               "  --window       play in a window on the graphical desktop\n"
               "  --terminal     play in this terminal (needs 80 columns and 24 rows)\n"
               "  --plain        play as plain lines of text on standard input and output, for\n"
               "                 screen readers, braille displays, pipes and programs\n"
               "  --ascii        with --plain: ASCII only, look-alikes for the other characters\n"
               "  --no-sound     play without sound\n"
               "  --sound-optional  play without sound when no sound device opens, and say so\n"
               "                 (in a box in the window); otherwise that ends the game\n"
               "  --scale N|auto draw the window N times its size (1-4), or fit the screen\n"
               "  --help         show this help and exit\n"
               "  --version      show the version and exit\n"
               "\n"
#ifdef _WIN32
               "Without --terminal the game opens a window; --terminal plays in a console window\n"
               "of its own.\n",
#else
               "Without --window, --terminal or --plain the game opens a window when a graphical\n"
               "display answers, and otherwise plays in the terminal it was started from. Options\n"
               "of the window library (such as -display HOST:0) are passed on to it.\n",
#endif
               out);
}

// A mistake on the command line: one line, and exit code 2 before anything starts.
[[noreturn]] void usage_error(const std::string& what) {
    std::fprintf(stderr, "road-of-the-risen: %s (try 'road-of-the-risen --help')\n", what.c_str());
    std::exit(2);
}

// Single-dash words are the window library's X options (-display, -geometry, -sync ...):
// getopt_long_only would take them for ours, so they are set aside first, into window_argv.
// Returns the words that are left for us, program name first, null-terminated.
std::vector<char*> set_aside_x_options(int argc, char** argv, Options& o) {
    std::vector<char*> ours{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const bool x_option = argv[i][0] == '-' && argv[i][1] != '-' && argv[i][1] != '\0';
        if (!x_option) {
            ours.push_back(argv[i]);
            continue;
        }
        o.window_argv.push_back(argv[i]);
        // The X options that take a value.
        static const char* const with_value[] = {"-display", "-geometry"};
        for (const char* name : with_value) {
            if (std::strcmp(argv[i], name) != 0) continue;
            if (i + 1 >= argc) usage_error(std::string(name) + " needs a value");
            o.window_argv.push_back(argv[++i]);
            if (std::strcmp(name, "-display") == 0) o.display = argv[i];
        }
    }
    ours.push_back(nullptr);
    return ours;
}

void read_scale(const char* value, Options& o) {
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (std::strcmp(value, "auto") == 0) {
        o.scale_auto = true;
    } else if (end != value && *end == '\0' && n >= 1 && n <= 4) {
        o.scale = static_cast<int>(n);
        o.scale_auto = false;
    } else {
        usage_error(std::string("--scale takes 1, 2, 3, 4 or auto, not ") + value);
    }
}

// Our long options, in order; exits for --help, --version and unknown options.
void read_long_options(std::vector<char*>& ours, Options& o) {
    enum {
        opt_window = 256,
        opt_terminal,
        opt_plain,
        opt_ascii,
        opt_no_sound,
        opt_sound_optional,
        opt_scale,
        opt_help,
        opt_version
    };
    static const option long_options[] = {
        {"window", no_argument, nullptr, opt_window},
        {"terminal", no_argument, nullptr, opt_terminal},
        {"plain", no_argument, nullptr, opt_plain},
        {"ascii", no_argument, nullptr, opt_ascii},
        {"no-sound", no_argument, nullptr, opt_no_sound},
        {"sound-optional", no_argument, nullptr, opt_sound_optional},
        {"scale", required_argument, nullptr, opt_scale},
        {"help", no_argument, nullptr, opt_help},
        {"version", no_argument, nullptr, opt_version},
        {nullptr, 0, nullptr, 0},
    };
    const int count = static_cast<int>(ours.size()) - 1;
    // Our own words for getopt's mistakes, under the program's name rather than its path.
    opterr = 0;
    const char* chosen_by = nullptr;
    const auto choose = [&](Choice choice, const char* option) {
        if (chosen_by != nullptr && o.front_end != choice)
            usage_error(std::string(chosen_by) + " and " + option + " cannot be used together");
        o.front_end = choice;
        chosen_by = option;
    };
    for (;;) {
        const int c = getopt_long(count, ours.data(), ":", long_options, nullptr);
        if (c == -1) break;
        const std::string word = ours[static_cast<size_t>(optind - 1)];
        switch (c) {
        case opt_window: choose(Choice::window, "--window"); break;
        case opt_terminal: choose(Choice::terminal, "--terminal"); break;
        case opt_plain: choose(Choice::plain, "--plain"); break;
        case opt_ascii: o.ascii = true; break;
        case opt_no_sound: o.no_sound = true; break;
        case opt_sound_optional: o.sound_optional = true; break;
        case opt_scale:
            read_scale(optarg, o);
            o.scale_given = true;
            break;
        case opt_help: print_help(stdout); std::exit(0);
        case opt_version: std::puts("road-of-the-risen " RISEN_VERSION); std::exit(0);
        case ':': usage_error(word + " needs a value");
        default: usage_error("unknown option " + word);
        }
    }
    if (optind < count)
        usage_error(std::string("unexpected argument ") + ours[static_cast<size_t>(optind)]);
    // Options that would be ignored are refused rather than silently dropped.
    if (o.ascii && o.front_end != Choice::plain) usage_error("--ascii goes with --plain only");
    const bool no_window = o.front_end == Choice::terminal || o.front_end == Choice::plain;
    if (no_window && o.scale_given)
        usage_error(std::string("--scale is for the window, not for ") + chosen_by);
#ifdef _WIN32
    // The Windows window takes no options of a window library.
    if (o.window_argv.size() > 1) usage_error(std::string("unknown option ") + o.window_argv[1]);
#endif
    if (no_window && o.window_argv.size() > 1)
        usage_error(std::string(o.window_argv[1]) + " is for the window, not for " + chosen_by);
}

// Reads the command line; exits for --help, --version and mistakes.
Options parse_options(int argc, char** argv) {
    Options o;
    o.window_argv.push_back(argv[0]);
    std::vector<char*> ours = set_aside_x_options(argc, argv, o);
    read_long_options(ours, o);
    o.window_argv.push_back(nullptr);
    return o;
}

AudioDevice& chosen_audio(const Options& options) {
    static SilentAudio silent;
#ifdef RISEN_WITH_OPENAL
    if (!options.no_sound) return openal_device();
#elif defined(RISEN_WITH_WAVEOUT)
    if (!options.no_sound) return waveout_device();
#else
    (void)options;
#endif
    return silent;
}

#if !defined(RISEN_WITH_WINDOW) || !defined(RISEN_WITH_TERMINAL) || !defined(RISEN_WITH_PLAIN)
[[noreturn]] void missing_front_end(const char* which) {
    std::fprintf(stderr, "road-of-the-risen: this build has no %s front end\n", which);
    std::exit(1);
}
#endif

[[noreturn]] void play_in_terminal(AudioDevice& audio) {
#ifdef RISEN_WITH_TERMINAL
    // A player on a remote terminal usually has no sound card on the machine that runs it.
    snd_set_audio_optional(true);
    static TerminalFrontEnd terminal;
    host_main(terminal, audio, game_main);
#elif defined(RISEN_WITH_WIN32)
    snd_set_audio_optional(true);
    static Win32ConsoleFrontEnd console;
    host_main(console, audio, game_main);
#else
    (void)audio;
    missing_front_end("terminal");
#endif
}

[[noreturn]] void play_in_plain_text(const Options& options, AudioDevice& audio) {
#ifdef RISEN_WITH_PLAIN
    // Played over a pipe or a remote line as often as not: sound is welcome, not needed.
    snd_set_audio_optional(true);
    static PlainFrontEnd plain(options.ascii);
    host_main(plain, audio, game_main);
#else
    (void)options, (void)audio;
    missing_front_end("plain-text");
#endif
}

[[noreturn]] void play_in_window(Options& options, AudioDevice& audio) {
#ifdef RISEN_WITH_WINDOW
    static WindowFrontEnd window(static_cast<int>(options.window_argv.size()) - 1,
                                 options.window_argv.data(),
                                 WindowOptions{options.scale, options.scale_auto});
    host_main(window, audio, game_main);
#elif defined(RISEN_WITH_WIN32)
    static Win32WindowFrontEnd window(options.scale_auto ? 0 : options.scale);
    host_main(window, audio, game_main);
#else
    (void)options, (void)audio;
    missing_front_end("window");
#endif
}

// Neither a display that answers nor a terminal: before any audio device is tried, so that
// this is the one thing said.
[[noreturn]] void no_screen() {
    std::fputs("road-of-the-risen: playing needs a graphical desktop or a terminal, and there is "
               "neither: --terminal plays in a terminal, --plain as plain text on standard input "
               "and output, and --no-sound without a sound card\n",
               stderr);
    std::exit(1);
}

bool window_answers() {
#ifdef RISEN_WITH_WINDOW
    return window_display_answers();
#elif defined(RISEN_WITH_WIN32)
    return true; // a Windows desktop is always there
#else
    return false;
#endif
}

} // namespace

int main(int argc, char** argv) {
    // Before the display check or the sound device can open a descriptor.
    os_open_standard_streams();
    // A write to a connection whose other end is gone (the X server, a terminal, a pipe) must
    // come back as an error that the code handling it reports, not end the game unannounced.
    os_ignore_broken_pipe();
#ifdef RISEN_WITH_WIN32
    // A program without a console of its own still answers in the one it was started from.
    win32_attach_parent_console();
#endif
    static Options options = parse_options(argc, argv);
#ifndef _WIN32
    // The display that -display names is the one every part opens: the check below, freeglut,
    // and the key watcher's and the message box's own connections.
    if (options.display) setenv("DISPLAY", options.display, 1);
#endif
    Choice choice = options.front_end;
    if (choice == Choice::automatic) {
        // X options (-display ...) name the display to use, which need not be $DISPLAY.
        const bool x_options = options.window_argv.size() > 2;
        if (x_options || window_answers())
            choice = Choice::window;
        else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
            choice = Choice::terminal;
        else if (const char* named = std::getenv("DISPLAY"); named != nullptr && *named != '\0')
            choice = Choice::window; // says why the display it names cannot be opened
        else
            no_screen();
    }

    AudioDevice& audio = chosen_audio(options);
    if (options.sound_optional) snd_set_audio_optional(true);
    if (choice == Choice::terminal) play_in_terminal(audio);
    if (choice == Choice::plain) play_in_plain_text(options, audio);
    play_in_window(options, audio);
}
