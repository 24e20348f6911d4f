#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the Debian packages that scripts/make-deb.sh made, with Debian's own tools.

    deb_test.py SOURCE_DIR BUILD_DIR VERSION GOLDEN_CHECK GOLDEN_NAME

BUILD_DIR holds dpkg-buildpackage's .changes; SOURCE_DIR the copies of the two packages that the
README's apt lines install. lintian must report nothing on the .changes, not even with
--pedantic. Each package's control fields: a synopsis that is not a sentence, and Depends that
name the package of every library its programs link (and, for the console package, no window
library at all). Then, in a throw-away root (a temporary folder with a copy of this machine's
package database, so that the machine itself stays untouched): the README's `apt install` of
the console package, which must play in a terminal (tmux) and answer --window with the missing
front end; then the window's package, after which the command opens the window (Xvfb), and the
desktop entry and the metainfo pass their validators; the README's `apt remove` of each, then
dpkg -P, must leave nothing behind. Last, the same with dpkg -i, dpkg -r and dpkg -P.
"""

import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

CONSOLE = "road-of-the-risen"
X11 = "road-of-the-risen-x11"
GAMES = "usr/lib/games/road-of-the-risen/"
FILES = {
    CONSOLE: [
        GAMES + "road-of-the-risen-console",
        "usr/games/risen-headless",
        "usr/share/man/man6/road-of-the-risen.6.gz",
        "usr/share/man/man6/risen-headless.6.gz",
        "usr/share/bash-completion/completions/road-of-the-risen",
        "usr/share/bash-completion/completions/risen-headless",
        "usr/share/doc/road-of-the-risen/copyright",
        "usr/share/doc/road-of-the-risen/changelog.gz",
    ],
    X11: [
        GAMES + "road-of-the-risen-x11",
        "usr/share/applications/road-of-the-risen.desktop",
        "usr/share/icons/hicolor/48x48/apps/road-of-the-risen.png",
        "usr/share/icons/hicolor/64x64/apps/road-of-the-risen.png",
        "usr/share/icons/hicolor/192x192/apps/road-of-the-risen.png",
        "usr/share/icons/hicolor/512x512/apps/road-of-the-risen.png",
        "usr/share/metainfo/invalid.road_of_the_risen.game.metainfo.xml",
        "usr/share/doc/road-of-the-risen-x11/copyright",
        "usr/share/doc/road-of-the-risen-x11/changelog.gz",
    ],
}
# Libraries of the window, none of which the console package may need.
WINDOW_LIBRARY = re.compile(r"^lib(x11|xext|xi|xrandr|xxf86vm|xcb|gl|glx|glu|glut|egl|gbm|drm|"
                            r"opengl|wayland)|^freeglut|^mesa|^libllvm", re.I)
problems = []


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


def expect(ok, why):
    if not ok:
        problems.append(why)
    return ok


def find_packages(source_dir, build_dir, version):
    """The .changes and the two packages the README installs, by name."""
    changes = glob.glob(os.path.join(build_dir, "road-of-the-risen_%s_*.changes" % version))
    if len(changes) != 1:
        sys.exit("FAILED: %d .changes in %s (scripts/make-deb.sh makes one)"
                 % (len(changes), build_dir))
    debs = {}
    for package in (CONSOLE, X11):
        pattern = os.path.join(source_dir, "%s_%s_*.deb" % (package, version))
        found = glob.glob(pattern)
        if len(found) != 1:
            sys.exit("FAILED: %d packages match %s" % (len(found), pattern))
        debs[package] = found[0]
    return changes[0], debs


def lintian(changes):
    """Nothing at all to say, pedantic and informational tags included."""
    out = run(["lintian", "--fail-on", "error,warning,info,pedantic", "--display-info",
               "--pedantic", changes])
    print("lintian:\n" + (out.stdout or "(no tags)\n") + out.stderr.replace(
        "running with root privileges is not recommended!\n", ""))
    expect(out.returncode == 0 and not out.stdout.strip(), "lintian reports tags (above)")


def control(deb):
    fields, key = {}, None
    for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def synopsis_problem(synopsis):
    """Why a package's one-line description is not a Debian synopsis, or None."""
    if not synopsis:
        return "there is none"
    if synopsis.endswith("."):
        return "it ends with a full stop, as a sentence does"
    if re.match(r"(a|an|the)\s", synopsis, re.I):
        return "it starts with an article, as a sentence does"
    if synopsis[0].isupper():
        return "it starts with a capital letter, as a sentence does"
    if len(synopsis) > 80:
        return "it is longer than 80 characters"
    return None


def depended_names(depends):
    """The package names a Depends field names, alternatives included."""
    return {re.split(r"[\s(:]", choice.strip())[0]
            for item in depends.split(",") for choice in item.split("|") if choice.strip()}


def linked_library_packages(deb):
    """For each ELF file in the package: the packages (on this machine) of the libraries it
    needs, by soname."""
    with tempfile.TemporaryDirectory(prefix="risen-deb-files-") as unpacked:
        run(["dpkg-deb", "-x", deb, unpacked])
        found = {}
        for top, _, files in os.walk(unpacked):
            for name in files:
                path = os.path.join(top, name)
                if os.path.islink(path) or open(path, "rb").read(4) != b"\x7fELF":
                    continue
                dynamic = run(["readelf", "--dynamic", path]).stdout
                for soname in re.findall(r"Shared library: \[([^]]+)\]", dynamic):
                    found.setdefault(soname, set()).add(os.path.relpath(path, unpacked))
    owners = {}
    for soname in found:
        out = run(["dpkg-query", "-S", "*/" + soname])
        owners[soname] = sorted({line.split(":")[0] for line in out.stdout.splitlines()
                                 if re.search(r"/lib/.*%s$" % re.escape(soname), line)})
    return found, owners


def check_control(package, deb, version):
    fields = control(deb)
    for key, value in (("Package", package), ("Version", version), ("Section", "games")):
        expect(fields.get(key) == value, "%s: %s is %r, not %r" % (package, key,
                                                                     fields.get(key), value))
    synopsis = fields.get("Description", "").split("\n")[0]
    why = synopsis_problem(synopsis)
    expect(why is None, "%s: the synopsis %r is not one: %s" % (package, synopsis, why))

    names = depended_names(fields.get("Depends", ""))
    programs, owners = linked_library_packages(deb)
    expect(programs, "%s: no program in the package links any library" % package)
    for soname, users in sorted(programs.items()):
        if not expect(owners[soname], "%s: no installed package has %s" % (package, soname)):
            continue
        expect(any(owner in names for owner in owners[soname]),
               "%s: %s needs %s (from %s), which Depends (%s) does not name"
               % (package, ", ".join(sorted(users)), soname, " or ".join(owners[soname]),
                  fields.get("Depends", "")))
    if package == CONSOLE:
        window = sorted(n for n in names if WINDOW_LIBRARY.search(n))
        expect(not window, "the console package depends on window libraries: "
               + ", ".join(window))
    return names


class ThrowAwayRoot:
    """A root of its own for dpkg, whose package database starts as a copy of this machine's."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="risen-deb-root-")
        self.admin = os.path.join(self.root, "var/lib/dpkg")
        for sub in ("info", "updates", "triggers", "alternatives"):
            os.makedirs(os.path.join(self.admin, sub))
        # As on any Debian system, for the alternatives system to keep its links in.
        os.makedirs(os.path.join(self.root, "etc", "alternatives"))
        os.makedirs(os.path.join(self.root, "var", "log"))
        shutil.copy("/var/lib/dpkg/status", os.path.join(self.admin, "status"))
        open(os.path.join(self.admin, "available"), "w").close()
        # The copied packages own no files here: empty file lists say so to dpkg.
        names = run(["dpkg-query", "--admindir", self.admin, "-W", "-f",
                     "${binary:Package}\n"]).stdout.split()
        for name in names:
            open(os.path.join(self.admin, "info", name + ".list"), "w").close()
        # apt with this root's database and nothing else of the machine's: no sources, no
        # settings or hooks from /etc/apt; dpkg told to work in the root.
        apt = os.path.join(self.root, "apt")
        for sub in ("state/lists/partial", "cache/archives/partial", "parts", "sources",
                    "preferences", "log"):
            os.makedirs(os.path.join(apt, sub))
        self.apt_config = os.path.join(apt, "apt.conf")
        with open(self.apt_config, "w") as conf:
            conf.write("\n".join('%s "%s";' % item for item in [
                ("Dir::State", apt + "/state/"),
                ("Dir::State::status", self.admin + "/status"),
                ("Dir::Cache", apt + "/cache/"),
                ("Dir::Etc::SourceList", "/dev/null"),
                ("Dir::Etc::SourceParts", apt + "/sources/"),
                ("Dir::Etc::Parts", apt + "/parts/"),
                ("Dir::Etc::Preferences", "/dev/null"),
                ("Dir::Etc::PreferencesParts", apt + "/preferences/"),
                ("Dir::Log", apt + "/log/"),
                ("DPkg::Options::", "--root=" + self.root),
                ("DPkg::Options::", "--force-not-root"),
                ("DPkg::Options::", "--force-script-chrootless"),
                ("Debug::NoLocking", "true"),
                ("APT::Get::Assume-Yes", "true"),
                ("Dpkg::Use-Pty", "false"),
                ("APT::Sandbox::User", "root"),
            ]) + "\n")
        self.before = self.tree()
        # dpkg wants to be root; fakeroot stands in for a test run by a user.
        self.as_root = [] if os.geteuid() == 0 else ["fakeroot"]

    def dpkg(self, *args):
        out = run(self.as_root + ["dpkg", "--root", self.root, "--force-not-root",
                                  "--force-script-chrootless"] + list(args))
        expect(out.returncode == 0,
               "dpkg %s failed (%d):\n%s%s" % (" ".join(args), out.returncode, out.stdout,
                                               out.stderr))
        return out

    def apt(self, command, source_dir):
        out = run(self.as_root + ["bash", "-c", command], cwd=source_dir,
                  stdin=subprocess.DEVNULL, env=dict(os.environ, APT_CONFIG=self.apt_config))
        expect(out.returncode == 0, "%s failed (%d):\n%s%s" % (command, out.returncode,
                                                               out.stdout, out.stderr))

    def status(self, package):
        return run(["dpkg-query", "--admindir", self.admin, "-W", "-f", "${db:Status-Abbrev}",
                    package]).stdout.strip()

    def tree(self):
        """Every path under the root but dpkg's own database and log in var/."""
        paths = set()
        for top, dirs, files in os.walk(self.root):
            rel = os.path.relpath(top, self.root)
            paths.update(os.path.normpath(os.path.join(rel, f)) for f in dirs + files)
        return {p for p in paths if p.split("/")[0] not in ("var", "apt")}

    def path(self, rel):
        return os.path.join(self.root, rel)

    def resolve(self, rel):
        """The file a path names in the root, its symbolic links followed inside the root (the
        alternatives system's links are absolute)."""
        path = rel.strip("/")
        for _ in range(10):
            full = self.path(path)
            if not os.path.islink(full):
                return full
            target = os.readlink(full)
            path = (target if target.startswith("/") else
                    os.path.join(os.path.dirname(path), target)).strip("/")
        return None

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def wait_for(what, limit=30):
    """what() until it gives something true, for up to limit seconds (a busy machine)."""
    end = time.monotonic() + limit
    while True:
        found = what()
        if found or time.monotonic() > end:
            return found
        time.sleep(0.2)


def ended(process, limit=30):
    try:
        return process.wait(limit)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def png_pixels(path):
    """The ARGB pixels of an 8-bit RGB PNG whose rows are unfiltered, as make_icons.py
    writes them."""
    data = open(path, "rb").read()
    width, height = struct.unpack(">II", data[16:24])
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    pixels = [width, height]
    for y in range(height):
        row = raw[y * (3 * width + 1):(y + 1) * (3 * width + 1)]
        if row[0] != 0:
            return None
        pixels += [0xFF000000 | row[1 + 3 * x] << 16 | row[2 + 3 * x] << 8 | row[3 + 3 * x]
                   for x in range(width)]
    return pixels


def icon_files(folder):
    """The installed 48x48 and 64x64 icons, as one _NET_WM_ICON list."""
    pixels = []
    for size in (48, 64):
        pixels += png_pixels(os.path.join(folder, "%dx%d/apps/road-of-the-risen.png"
                                          % (size, size))) or []
    return pixels


def window_icons(xprop_line):
    """The numbers xprop printed for _NET_WM_ICON."""
    return [int(v) for v in re.findall(r"\d+", xprop_line.split("=", 1)[-1])]


def plays_in_a_window(game, icon_folder):
    """The title in a window of its own on a private Xvfb server; Ctrl+Break ends it with 0."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    game_process = None
    try:
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()  # once the server takes connections
        if not expect(number, "Xvfb did not start"):
            return
        env = dict(os.environ, DISPLAY=":" + number)
        game_process = subprocess.Popen([game, "--window", "--no-sound"], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        search = ["xdotool", "search", "--onlyvisible", "--class", "road-of-the-risen"]
        window = wait_for(lambda: run(search, env=env).stdout.split())
        if not expect(window, "the installed game opened no window"):
            return
        # It opens larger; the first frame shown gives it the picture's size.
        size = lambda: run(["xwininfo", "-id", window[0]], env=env).stdout
        expect(wait_for(lambda: "Width: 640\n" in size() and "Height: 400\n" in size()),
               "the window did not take the picture's 640 x 400:\n" + size())
        icons = run(["xprop", "-id", window[0], "-f", "_NET_WM_ICON", "32c", " $0+",
                     "_NET_WM_ICON"], env=env).stdout
        expected = icon_files(icon_folder)
        expect(len(expected) == 2 + 48 * 48 + 2 + 64 * 64 and window_icons(icons) == expected,
               "the window's _NET_WM_ICON is not the icon files' pictures: " + icons[:200])
        run(["xdotool", "windowfocus", "--sync", window[0], "key", "ctrl+Break"], env=env)
        code = ended(game_process)
        expect(code == 0, "Ctrl+Break ended the windowed game with %s: %s"
               % (code, game_process.stderr.read().decode(errors="replace")))
    finally:
        if game_process and game_process.poll() is None:
            ended(game_process, 0)
        xvfb.terminate()
        xvfb.wait()


def plays_in_a_terminal(game):
    """The title in an 80 x 25 terminal of a private tmux server; Ctrl+C ends it with 0."""
    with tempfile.TemporaryDirectory(prefix="risen-deb-tmux-") as temp:
        tmux = ["tmux", "-S", os.path.join(temp, "socket"), "-f", "/dev/null"]
        status = os.path.join(temp, "status")
        command = "%s --terminal --no-sound; echo $? >%s; sleep 60" % (game, status)
        try:
            run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", command])
            screen = lambda: run(tmux + ["capture-pane", "-p"]).stdout
            title = wait_for(lambda: "Road of the Risen 1837" in screen())
            if not expect(title, "the installed game showed no title in a terminal:\n"
                          + screen()):
                return
            run(tmux + ["send-keys", "C-c"])
            code = wait_for(lambda: os.path.exists(status) and open(status).read().strip())
            expect(code == "0", "Ctrl+C ended the game in the terminal with %r" % code)
        finally:
            run(tmux + ["kill-server"])


def check_files(root, package):
    for rel in FILES[package]:
        expect(os.path.isfile(root.path(rel)), "%s did not install /%s" % (package, rel))
    listed = set(run(["dpkg-query", "--admindir", root.admin, "-L", package]).stdout.split())
    for path in listed:
        expect(path.startswith(("/usr/games", "/usr/lib/games", "/usr/share")) or path in (
            "/.", "/usr", "/usr/lib"), "%s installed outside the game folders and /usr/share: %s"
               % (package, path))


def the_command(root):
    """Where road-of-the-risen, the alternatives system's link, leads in the root."""
    return root.resolve("usr/games/road-of-the-risen")


def check_console(root, version, golden_check, golden_dir, golden_name):
    """The console package alone: the command is its build, which plays in a terminal."""
    check_files(root, CONSOLE)
    game = the_command(root)
    if not expect(game == root.path(GAMES + "road-of-the-risen-console"),
                  "road-of-the-risen leads to %s, not the console build" % game):
        return
    out = run([game, "--version"])
    expect(out.returncode == 0 and out.stdout == "road-of-the-risen %s\n" % version,
           "--version printed %r (exit %d)" % (out.stdout, out.returncode))
    out = run([game, "--help"])
    expect(out.returncode == 0 and out.stdout.startswith("Usage: road-of-the-risen"),
           "--help printed %r (exit %d)" % (out.stdout[:200], out.returncode))
    out = run([game, "--window", "--no-sound"])
    expect(out.returncode == 1 and "no window front end" in out.stderr,
           "the console build answered --window with %d: %s" % (out.returncode, out.stderr))
    plays_in_a_terminal(game)

    runner = root.path("usr/games/risen-headless")
    out = run([golden_check, runner, golden_dir, golden_name])
    expect(out.returncode == 0, "the installed risen-headless fails the golden game %s:\n%s"
           % (golden_name, out.stdout + out.stderr))

    for page in ("road-of-the-risen", "risen-headless"):
        gz = root.path("usr/share/man/man6/%s.6.gz" % page)
        out = run(["man", "--warnings", "-E", "UTF-8", "-l", gz],
                  env=dict(os.environ, MANWIDTH="80"))
        expect(out.returncode == 0 and not out.stderr and "NAME" in out.stdout,
               "man -l %s: %s" % (page, out.stderr))
        completion = root.path("usr/share/bash-completion/completions/" + page)
        out = run(["bash", "-c", 'source /usr/share/bash-completion/bash_completion && '
                   'source "$1" && complete -p "$2"', "bash", completion, page])
        expect(out.returncode == 0, "the completion for %s does not load: %s"
               % (page, out.stderr))


def check_x11(root):
    """With the window's package too, the command is the window's build, which opens it; the
    desktop entry starts that build whatever the alternatives system is set to."""
    check_files(root, X11)
    x11_build = "/" + GAMES + "road-of-the-risen-x11"
    game = the_command(root)
    if expect(game == root.path(x11_build.strip("/")),
              "road-of-the-risen leads to %s, not the window's build" % game):
        plays_in_a_window(game, root.path("usr/share/icons/hicolor"))

    entry = root.path("usr/share/applications/road-of-the-risen.desktop")
    out = run(["desktop-file-validate", entry])
    expect(out.returncode == 0 and not out.stdout, "desktop-file-validate: " + out.stdout
           + out.stderr)
    text = open(entry, encoding="utf-8").read() if os.path.isfile(entry) else ""
    expect('\nExec="%s" --scale auto --sound-optional\n' % x11_build in text
           and "\nTryExec=%s\n" % x11_build in text,
           "the entry does not start %s:\n%s" % (x11_build, text))
    metainfo = root.path(FILES[X11][6])
    out = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
    expect(out.returncode == 0 and not re.search(r"^[WE]:", out.stdout, re.M),
           "appstreamcli validate: " + out.stdout + out.stderr)


def removed_cleanly(root, how, before):
    left = sorted(root.tree() - before)
    expect(not left, "left after %s: %s" % (how, ", ".join(left)))


def purged_cleanly(root):
    for package in (CONSOLE, X11):
        expect(root.status(package) in ("", "un"),
               "after dpkg -P %s is %r" % (package, root.status(package)))
        left = glob.glob(os.path.join(root.admin, "info", package + ".*"))
        expect(not left, "left in dpkg's database after dpkg -P: " + ", ".join(left))
    left = os.listdir(os.path.join(root.admin, "alternatives"))
    expect(not left, "left in the alternatives system after dpkg -P: " + ", ".join(left))
    removed_cleanly(root, "dpkg -P", root.before)


def installed(root, package, how):
    return expect(root.status(package) == "ii",
                  "after %s %s is %r" % (how, package, root.status(package)))


def main():
    source_dir, build_dir, version, golden_check, golden_name = sys.argv[1:6]
    golden_dir = os.path.join(source_dir, "tests", "game", "golden")
    changes, debs = find_packages(source_dir, build_dir, version)
    lintian(changes)
    for package, deb in debs.items():
        check_control(package, deb, version)
    root = ThrowAwayRoot()
    try:
        # As the README says, from the top folder: the terminal's package, then the window's.
        root.apt("apt install ./road-of-the-risen_*.deb", source_dir)
        if installed(root, CONSOLE, "apt install"):
            check_console(root, version, golden_check, golden_dir, golden_name)
        console_only = root.tree()
        root.apt("apt install ./road-of-the-risen_*.deb ./road-of-the-risen-x11_*.deb",
                 source_dir)
        if installed(root, X11, "apt install"):
            check_x11(root)
        root.apt("apt remove road-of-the-risen-x11", source_dir)
        removed_cleanly(root, "apt remove road-of-the-risen-x11", console_only)
        expect(the_command(root) == root.path(GAMES + "road-of-the-risen-console"),
               "after the window's package went, road-of-the-risen leads to %s"
               % the_command(root))
        root.apt("apt remove road-of-the-risen", source_dir)
        removed_cleanly(root, "apt remove", root.before)
        root.dpkg("--purge", X11, CONSOLE)
        purged_cleanly(root)

        # And with dpkg alone.
        root.dpkg("--install", debs[CONSOLE], debs[X11])
        installed(root, CONSOLE, "dpkg -i")
        installed(root, X11, "dpkg -i")
        expect(the_command(root) == root.path(GAMES + "road-of-the-risen-x11"),
               "after dpkg -i road-of-the-risen leads to %s" % the_command(root))
        root.dpkg("--remove", X11, CONSOLE)
        removed_cleanly(root, "dpkg -r", root.before)
        root.dpkg("--purge", X11, CONSOLE)
        purged_cleanly(root)
    finally:
        root.close()
    for problem in problems:
        print("FAILED:", problem)
    if problems:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
