#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the Debian package that scripts/make-deb.sh made, with Debian's own tools.

    deb_test.py SOURCE_DIR VERSION GOLDEN_CHECK GOLDEN_NAME

lintian must report no error. Then, in a throw-away root (a temporary folder with a copy of
this machine's package database, so that the dependencies are checked against what is really
installed, and the machine itself stays untouched): the README's `apt install
./road-of-the-risen_*.deb`, run in SOURCE_DIR as written, with APT_CONFIG pointing apt and dpkg
at that root; the programs run from there (--version, --help, the headless runner on a golden
game) and the game plays in a window (Xvfb) and in a terminal (tmux), the desktop entry
validated, the manual pages and completions loaded; the README's `apt remove`, then dpkg -P,
must leave nothing of the package behind. Last, the same with dpkg -i, dpkg -r and dpkg -P.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

PACKAGE = "road-of-the-risen"
FILES = [
    "usr/games/road-of-the-risen",
    "usr/games/risen-headless",
    "usr/share/applications/road-of-the-risen.desktop",
    "usr/share/icons/hicolor/48x48/apps/road-of-the-risen.png",
    "usr/share/icons/hicolor/64x64/apps/road-of-the-risen.png",
    "usr/share/man/man6/road-of-the-risen.6.gz",
    "usr/share/man/man6/risen-headless.6.gz",
    "usr/share/bash-completion/completions/road-of-the-risen",
    "usr/share/bash-completion/completions/risen-headless",
    "usr/share/doc/road-of-the-risen/copyright",
    "usr/share/doc/road-of-the-risen/changelog.gz",
]
problems = []


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


def expect(ok, why):
    if not ok:
        problems.append(why)
    return ok


def find_package(source_dir, version):
    pattern = os.path.join(source_dir, "road-of-the-risen_%s_*.deb" % version)
    found = glob.glob(pattern)
    if len(found) != 1:
        sys.exit("FAILED: %d packages match %s (scripts/make-deb.sh makes one)"
                 % (len(found), pattern))
    deb = found[0]
    field = run(["dpkg-deb", "-f", deb, "Package", "Version", "Section"]).stdout
    expect(field.split("\n")[:3] == ["Package: " + PACKAGE, "Version: " + version,
                                     "Section: games"], "control fields:\n" + field)
    return deb


def lintian(deb):
    out = run(["lintian", "--fail-on", "error", "--display-info", "--pedantic", deb])
    print("lintian:\n" + (out.stdout or "(no tags)\n") + out.stderr.replace(
        "running with root privileges is not recommended!\n", ""))
    expect(out.returncode == 0, "lintian reports errors (above)")


class ThrowAwayRoot:
    """A root of its own for dpkg, whose package database starts as a copy of this machine's."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="risen-deb-root-")
        self.admin = os.path.join(self.root, "var/lib/dpkg")
        for sub in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(self.admin, sub))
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
                ("Debug::NoLocking", "true"),
                ("APT::Get::Assume-Yes", "true"),
                ("Dpkg::Use-Pty", "false"),
                ("APT::Sandbox::User", "root"),
            ]) + "\n")
        self.before = self.tree()
        # dpkg wants to be root; fakeroot stands in for a test run by a user.
        self.as_root = [] if os.geteuid() == 0 else ["fakeroot"]

    def dpkg(self, *args):
        out = run(self.as_root + ["dpkg", "--root", self.root, "--force-not-root"] + list(args))
        expect(out.returncode == 0,
               "dpkg %s failed (%d):\n%s%s" % (" ".join(args), out.returncode, out.stdout,
                                               out.stderr))
        return out

    def apt(self, command, source_dir):
        out = run(self.as_root + ["bash", "-c", command], cwd=source_dir,
                  stdin=subprocess.DEVNULL, env=dict(os.environ, APT_CONFIG=self.apt_config))
        expect(out.returncode == 0, "%s failed (%d):\n%s%s" % (command, out.returncode,
                                                               out.stdout, out.stderr))

    def status(self):
        return run(["dpkg-query", "--admindir", self.admin, "-W", "-f", "${db:Status-Abbrev}",
                    PACKAGE]).stdout.strip()

    def tree(self):
        """Every path under the root but dpkg's own database and log in var/."""
        paths = set()
        for top, dirs, files in os.walk(self.root):
            rel = os.path.relpath(top, self.root)
            paths.update(os.path.normpath(os.path.join(rel, f)) for f in dirs + files)
        return {p for p in paths if p.split("/")[0] not in ("var", "apt")}

    def path(self, rel):
        return os.path.join(self.root, rel)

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


def plays_in_a_window(game):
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


def check_installed(root, version, golden_check, golden_dir, golden_name):
    for rel in FILES:
        expect(os.path.isfile(root.path(rel)), "not installed: /" + rel)
    listed = set(run(["dpkg-query", "--admindir", root.admin, "-L", PACKAGE]).stdout.split())
    for path in listed:
        expect(path.startswith(("/usr/games", "/usr/share")) or path == "/usr",
               "installed outside /usr/games and /usr/share: " + path)

    game = root.path("usr/games/road-of-the-risen")
    out = run([game, "--version"])
    expect(out.returncode == 0 and out.stdout == "road-of-the-risen %s\n" % version,
           "--version printed %r (exit %d)" % (out.stdout, out.returncode))
    out = run([game, "--help"])
    expect(out.returncode == 0 and out.stdout.startswith("Usage: road-of-the-risen"),
           "--help printed %r (exit %d)" % (out.stdout[:200], out.returncode))

    plays_in_a_window(game)
    plays_in_a_terminal(game)

    runner = root.path("usr/games/risen-headless")
    out = run([golden_check, runner, golden_dir, golden_name])
    expect(out.returncode == 0, "the installed risen-headless fails the golden game %s:\n%s"
           % (golden_name, out.stdout + out.stderr))

    entry = root.path("usr/share/applications/road-of-the-risen.desktop")
    out = run(["desktop-file-validate", entry])
    expect(out.returncode == 0 and not out.stdout, "desktop-file-validate: " + out.stdout
           + out.stderr)
    text = open(entry, encoding="utf-8").read() if os.path.isfile(entry) else ""
    expect('\nExec="/usr/games/road-of-the-risen" --scale auto\n' in text
           and "\nTryExec=/usr/games/road-of-the-risen\n" in text,
           "the entry does not start /usr/games/road-of-the-risen:\n" + text)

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


def removed_cleanly(root, how):
    left = sorted(root.tree() - root.before)
    expect(not left, "left after %s: %s" % (how, ", ".join(left)))


def purged_cleanly(root):
    expect(root.status() in ("", "un"), "after dpkg -P the package is %r" % root.status())
    left = glob.glob(os.path.join(root.admin, "info", PACKAGE + ".*"))
    expect(not left, "left in dpkg's database after dpkg -P: " + ", ".join(left))
    removed_cleanly(root, "dpkg -P")


def main():
    source_dir, version, golden_check, golden_name = sys.argv[1:5]
    golden_dir = os.path.join(source_dir, "tests", "game", "golden")
    deb = find_package(source_dir, version)
    lintian(deb)
    root = ThrowAwayRoot()
    try:
        # As the README says, from the top folder.
        root.apt("apt install ./road-of-the-risen_*.deb", source_dir)
        if expect(root.status() == "ii", "after apt install the package is %r" % root.status()):
            check_installed(root, version, golden_check, golden_dir, golden_name)
        root.apt("apt remove road-of-the-risen", source_dir)
        removed_cleanly(root, "apt remove")
        root.dpkg("--purge", PACKAGE)
        purged_cleanly(root)

        # And with dpkg alone.
        root.dpkg("--install", deb)
        expect(root.status() == "ii", "after dpkg -i the package is %r" % root.status())
        expect(os.access(root.path("usr/games/road-of-the-risen"), os.X_OK),
               "dpkg -i did not install /usr/games/road-of-the-risen")
        root.dpkg("--remove", PACKAGE)
        removed_cleanly(root, "dpkg -r")
        root.dpkg("--purge", PACKAGE)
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
