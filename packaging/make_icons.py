#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the program's icons, icons/<size>/road-of-the-risen.png, from the game's own 8x16 font
and text colours (screen/font_8x16.cpp, screen/palettes.cpp), so that the icon looks like the
game's screen: the title's words in text-mode glyphs, one text row per 16 pixels (the page's
larger icons, for a desktop or home screen, draw each font pixel as a square block). The Windows
programs' icon, icons/road-of-the-risen.ico, holds the desktop's pictures, and so does
frontends/window/window_icon.cpp, which the window hands the window manager (_NET_WM_ICON).

Needs nothing beyond the Python standard library. Run from anywhere:
    python3 packaging/make_icons.py
The output is checked in; run it again only when the design or the font changes.
"""

import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FONT = os.path.join(ROOT, "screen", "font_8x16.cpp")
PALETTES = os.path.join(ROOT, "screen", "palettes.cpp")

# Text colours by their attribute numbers.
BLACK, BLUE, GREY, DARK_GREY, LIGHT_RED, YELLOW = 0, 1, 7, 8, 12, 14

# Each icon: its size, the font pixel's size in icon pixels, then its lines (text, colour), one
# per text row, centred.
ICONS = [
    (48, 1, [("Road", GREY), ("Risen", LIGHT_RED), ("1837", YELLOW)]),
    (64, 1, [("Road", GREY), ("of the", DARK_GREY), ("Risen", LIGHT_RED), ("1837", YELLOW)]),
    (192, 3, [("Road", GREY), ("Risen", LIGHT_RED), ("1837", YELLOW)]),
    (512, 8, [("Road", GREY), ("Risen", LIGHT_RED), ("1837", YELLOW)]),
]


def read_font():
    """The 256 glyphs as lists of 16 rows of 8 pixels (0 or 1), from the generated table."""
    text = open(FONT, encoding="utf-8").read()
    body = text[text.index("{") + 1 : text.rindex("}")]
    body = re.sub(r"//[^\n]*", "", body)
    bits = [int(v) for v in re.findall(r"\d+", body)]
    if len(bits) != 256 * 16 * 8 or any(b not in (0, 1) for b in bits):
        sys.exit("unexpected font table in " + FONT)
    return [[bits[(g * 16 + r) * 8 : (g * 16 + r) * 8 + 8] for r in range(16)] for g in range(256)]


def read_colours():
    """The 16 text colours as (r, g, b), from the first entries of the 256-colour palette."""
    text = open(PALETTES, encoding="utf-8").read()
    start = text.index("default_palette_256")
    values = re.findall(r"0x([0-9A-Fa-f]{8})", text[start:])[:16]
    if len(values) != 16:
        sys.exit("unexpected palette table in " + PALETTES)
    return [((int(v, 16) >> 16) & 255, (int(v, 16) >> 8) & 255, int(v, 16) & 255) for v in values]


def draw(size, scale, lines, font, colours):
    pixels = [[colours[BLACK]] * size for _ in range(size)]
    top = (size - 16 * scale * len(lines)) // 2
    for index, (text, colour) in enumerate(lines):
        left = (size - 8 * scale * len(text)) // 2
        for n, ch in enumerate(text.encode("cp437")):
            for y, row in enumerate(font[ch]):
                for x, bit in enumerate(row):
                    if not bit:
                        continue
                    for dy in range(scale):
                        line = pixels[top + (16 * index + y) * scale + dy]
                        for dx in range(scale):
                            line[left + (8 * n + x) * scale + dx] = colours[colour]
    # A one-pixel frame in the screen's blue, so that the icon keeps its edge on dark panels.
    for i in range(size):
        pixels[0][i] = pixels[size - 1][i] = pixels[i][0] = pixels[i][size - 1] = colours[BLUE]
    return pixels


def png(pixels):
    """An 8-bit RGB PNG of the rows given."""

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(pictures):
    """A Windows icon of (size, PNG) pictures: Windows Vista and later read PNG entries."""
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, data = b"", b""
    for size, picture in pictures:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(picture), offset)
        offset += len(picture)
        data += picture
    return header + entries + data


def window_table(drawn):
    """The window's icons as _NET_WM_ICON holds them: per size its width, its height, then
    opaque ARGB pixels row by row."""
    out = ["// SPDX-License-Identifier: CC-BY-SA-4.0",
           "// Written by packaging/make_icons.py from the game's font: do not edit.",
           '#include "frontends/window/window_icon.h"', "",
           "const std::vector<uint32_t> window_icon_argb = {"]
    for pixels in drawn:
        out.append("    %d, %d," % (len(pixels[0]), len(pixels)))
        for row in pixels:
            values = ["0x%08x" % (0xFF000000 | r << 16 | g << 8 | b) for r, g, b in row]
            for i in range(0, len(values), 8):
                out.append("    " + ", ".join(values[i:i + 8]) + ",")
    out.append("};")
    return "\n".join(out) + "\n"


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    print("wrote", os.path.relpath(path, ROOT))


def main():
    font, colours = read_font(), read_colours()
    pictures, drawn = [], []
    for size, scale, lines in ICONS:
        folder = os.path.join(HERE, "icons", "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        picture = draw(size, scale, lines, font, colours)
        write(os.path.join(folder, "road-of-the-risen.png"), png(picture))
        if scale == 1:
            drawn.append(picture)
            pictures.append((size, png(picture)))
    write(os.path.join(HERE, "icons", "road-of-the-risen.ico"), ico(pictures))
    window = os.path.join(ROOT, "frontends", "window", "window_icon.cpp")
    os.makedirs(os.path.dirname(window), exist_ok=True)
    write(window, window_table(drawn).encode("utf-8"))


if __name__ == "__main__":
    main()
