#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keeps a program's manual page and bash completion in step with its --help, and the page
clean for the man page tools.

    manual_test.py options PROGRAM PAGE COMPLETION   --help against the page and the completion
    manual_test.py lint PAGE...                      groff -ww -z and mandoc -T lint, both silent

The options are read from the program's real --help, the page as groff renders it and the
completion as bash runs it; every difference is reported with the option and where it is
missing.
"""

import html.parser
import os
import re
import subprocess
import sys

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=60, **kwargs)


def option_names(head):
    """'-p, --plain' or '--scale N|auto' -> ['-p', '--plain'] or ['--scale']."""
    names = []
    for word in head.split():
        name = re.match(r"(--?[A-Za-z0-9][\w-]*)", word)
        if not name:
            break
        names.append(name.group(1))
        if not word.endswith(","):
            break
    return names


def help_options(program):
    """{option: its line in --help, stripped}, from the option lines (indented, starting with
    a dash) of the program's real --help."""
    out = run([program, "--help"])
    if out.returncode != 0 or out.stderr:
        sys.exit("FAILED: %s --help exited with %d: %s" % (program, out.returncode, out.stderr))
    options = {}
    for line in out.stdout.splitlines():
        if re.match(r"\s+-", line):
            for name in option_names(line):
                options[name] = line.strip()
    if not options:
        sys.exit("FAILED: %s --help lists no options:\n%s" % (program, out.stdout))
    return options


class TagReader(html.parser.HTMLParser):
    """The tags (<dt>) of each section (<h1>) of a page rendered as HTML, and each section's
    whole text."""

    def __init__(self):
        super().__init__()
        self.sections = {}
        self.texts = {}
        self.section = None
        self.text = None  # the heading's or the tag's text while inside one

    def handle_starttag(self, name, attributes):
        if name == "h1" or (name == "dt" and self.section is not None):
            self.text = ""

    def handle_endtag(self, name):
        if name == "h1":
            self.section = self.text.strip()
            self.sections[self.section] = []
            self.texts[self.section] = ""
        elif name == "dt" and self.text is not None:
            self.sections[self.section].append(" ".join(self.text.split()))
        else:
            return
        self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text += data
        elif self.section is not None:
            self.texts[self.section] += data


def render(page):
    """The page rendered by mandoc, read into its sections."""
    out = run(["mandoc", "-T", "html", "-O", "fragment", page])
    if out.returncode != 0:
        sys.exit("FAILED: mandoc could not render %s: %s" % (page, out.stderr))
    reader = TagReader()
    reader.feed(out.stdout)
    return reader


def page_options(page):
    """{option: its tag as the page shows it}, from the tagged list of the page's OPTIONS
    section."""
    reader = render(page)
    if "OPTIONS" not in reader.sections:
        sys.exit("FAILED: %s has no OPTIONS section" % page)
    options = {}
    for tag in reader.sections["OPTIONS"]:
        for name in option_names(tag):
            options[name] = tag
    return options


def completion_options(program, completion):
    """The words the completion offers after a lone dash, run by bash with bash-completion
    loaded, the program named by its path so that the completion can ask it."""
    name = os.path.basename(program)
    script = r"""
        source %(lib)s || exit 3
        source "$1" || exit 4
        spec=$(complete -p "$2") || { echo "no completion registered for $2" >&2; exit 5; }
        function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$spec")
        COMP_WORDS=("$3" -)
        COMP_CWORD=1
        COMP_LINE="$3 -"
        COMP_POINT=${#COMP_LINE}
        "$function" "$3" - "$3"
        printf '%%s\n' "${COMPREPLY[@]}"
    """ % {"lib": BASH_COMPLETION}
    out = run(["bash", "-c", script, "bash", completion, name, program])
    if out.returncode != 0:
        sys.exit("FAILED: the completion %s did not run (%d): %s"
                 % (completion, out.returncode, out.stderr))
    return set(out.stdout.split())


def check_options(program, page, completion):
    name = os.path.basename(program)
    page_name = "%s (packaging/man/%s.in)" % (os.path.basename(page), os.path.basename(page))
    helped = help_options(program)
    shown = page_options(page)
    offered = completion_options(program, completion)
    problems = []
    for option in sorted(helped.keys() - shown.keys()):
        problems.append("%s is in `%s --help` but not in the OPTIONS of the manual page %s"
                        % (option, name, page_name))
    for option in sorted(shown.keys() - helped.keys()):
        problems.append("%s is in the OPTIONS of the manual page %s but not in `%s --help`"
                        % (option, page_name, name))
    for option in sorted(helped.keys() & shown.keys()):
        # The page's tag, argument and all, begins the option's line in --help.
        line = helped[option]
        tag = shown[option]
        if not (line == tag or line.startswith(tag + " ")):
            problems.append("%s differs: the manual page %s shows %r, `%s --help` shows %r"
                            % (option, page_name, tag, name, line))
    synopsis = render(page).texts.get("SYNOPSIS", "")
    for option in sorted(o for o in helped if o.startswith("--")):
        if not re.search(re.escape(option) + r"(?![\w-])", synopsis):
            problems.append("%s is in `%s --help` but not in the SYNOPSIS of the manual page %s"
                            % (option, name, page_name))
    for option in sorted(helped.keys() - offered):
        problems.append("%s is in `%s --help` but the bash completion %s does not offer it"
                        % (option, name, os.path.basename(completion)))
    for option in sorted(offered - helped.keys()):
        problems.append("the bash completion %s offers %s, which `%s --help` does not list"
                        % (os.path.basename(completion), option, name))
    return problems


def lint(pages):
    problems = []
    for page in pages:
        groff = run(["groff", "-man", "-ww", "-z", page])
        if groff.returncode != 0 or groff.stderr:
            problems.append("groff -ww -z %s:\n%s" % (page, groff.stderr))
        mandoc = run(["mandoc", "-T", "lint", page])
        if mandoc.returncode != 0 or mandoc.stdout or mandoc.stderr:
            problems.append("mandoc -T lint %s:\n%s%s" % (page, mandoc.stdout, mandoc.stderr))
    return problems


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "options":
        problems = check_options(*sys.argv[2:5])
    elif len(sys.argv) >= 3 and sys.argv[1] == "lint":
        problems = lint(sys.argv[2:])
    else:
        sys.exit(__doc__)
    for problem in problems:
        print("FAILED:", problem)
    if problems:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
