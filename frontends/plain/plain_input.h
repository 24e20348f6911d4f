// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input as the plain-text front end takes it: cut into lines whatever the line ends
// are, each line bounded, in time linear in the bytes and with memory that does not grow with
// them; and a line that a terminal collected, its key sequences read back as keys.
#pragma once

#include <cstddef>
#include <string>

// The lines of a byte stream. CR, LF, CR LF and CR NUL each end one line (LF CR ends two). A line
// longer than the game's line input takes keeps its first characters and drops the rest up to
// its end.
class PlainLineReader {
  public:
    // What the game's typed-line input takes at most, in characters.
    static constexpr size_t longest_line = 255;

    struct Line {
        std::string text;
        // Characters beyond longest_line were dropped.
        bool cut = false;
    };

    // Whether the bytes given so far are all used up: only then is more wanted.
    bool wants_bytes() const { return used_ >= bytes_.size(); }
    // The next bytes of the stream (given only when wants_bytes()).
    void give(const char* bytes, size_t n);
    // The end of the stream: a last line without its line end is still a line.
    void end() { ended_ = true; }
    // The next complete line, if the bytes given hold one; false when more bytes are wanted or,
    // after end(), when nothing is left.
    bool take(Line& line);
    bool ended() const { return ended_ && wants_bytes() && line_.empty() && !cut_; }

  private:
    // The bytes of the last give() and how far they are used: never more than one read.
    std::string bytes_;
    size_t used_ = 0;
    // The line so far, its characters counted (UTF-8: bytes that start one).
    std::string line_;
    size_t characters_ = 0;
    bool cut_ = false;
    bool after_cr_ = false;
    bool ended_ = false;
};

// A line read from a terminal in its line mode: the escape sequences in it (a cursor or function
// key typed while the terminal collected the line) become the bracketed key names a line holds
// ("[Up]", "[F1]"), decoded as the terminal front end decodes its keys; the rest stays as it is.
std::string plain_terminal_line(const std::string& bytes);

// What the reader is told once about an answer that was cut.
inline constexpr const char* plain_cut_note = "(the answer was cut at 255 characters)";
