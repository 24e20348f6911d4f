#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Finds scripted games for the golden tests: plays the real game through risen-headless, one
answer at a time, with a simple policy, and searches the seed (--title-polls) for a game that
reaches the ending asked for. Writes NAME.script and NAME.args; the expected transcript is then
made with `golden-check --update RUNNER DIR NAME` and reviewed by hand before it is committed.

    find_games.py RUNNER NAME            # one of the scenarios below
    find_games.py RUNNER --all
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(runner, script, polls, clock):
    with tempfile.NamedTemporaryFile("w", suffix=".script", delete=False) as f:
        f.write("".join(line + "\n" for line in script))
        path = f.name
    try:
        out = subprocess.run([runner, "--title-polls", str(polls), "--clock", clock, path],
                             capture_output=True, text=True, timeout=60).stdout
    finally:
        os.unlink(path)
    lines = out.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("=== final row "):
            row = int(line.split()[3])
            screen = lines[i + 1:i + 26]
            return screen, row
    raise RuntimeError("no final screen:\n" + out[-2000:])


class Policy:
    """Answers by the question on the cursor's row; each field is a value or a function of the
    number of times that question was asked so far."""

    def __init__(self, **answers):
        self.answers = dict(oxen="150", food="60", ammunition="40", clothes="60",
                            supplies="30", rank="1", hunt="2", action="3", eat="2",
                            tactic="1", fort=("0", "0", "0", "0"), again=("n",), tick=0)
        self.answers.update(answers)
        self.counts = {}

    def get(self, key):
        n = self.counts.get(key, 0)
        self.counts[key] = n + 1
        v = self.answers[key]
        if callable(v):
            return v(n)
        if isinstance(v, (list, tuple)):
            return v[min(n, len(v) - 1)]
        return v

    def answer(self, question, above):
        q = question
        # A hunt refused for want of bullets brings the fort question back: push on then.
        if q.endswith("(3) push on?") and above and above[-1].strip() == "death.":
            return ["3"]
        # A meal the food cannot pay for is asked again: eat poorly then.
        if q.endswith("or (3) well?") and above and \
                above[-1].strip() == "You don't have enough to eat that well.":
            return ["1"]
        if "Press any key to continue" in q:
            return ["@keys x"]
        if "Type " in q and q.endswith("?"):
            t = int(self.get("tick"))
            return ([f"@tick {t}"] if t else []) + ["@word"]
        table = [
            ("team of oxen?", "oxen"), ("spend on food?", "food"),
            ("spend on ammunition?", "ammunition"), ("spend on clothes?", "clothes"),
            ("repair parts, etc.?", "supplies"), ("rank yourself?", "rank"),
            ("(1) hunt or (2) continue on?", "hunt"), ("(3) push on?", "action"),
            ("or (3) well?", "eat"), ("What do you want to do?", "tactic"),
            ("play again?", "again"), ("Which is it?", "again"),
        ]
        for text, key in table:
            if q.endswith(text):
                return [self.get(key)]
        fort = {"Food?": 0, "Ammunition?": 1, "Clothing?": 2, "Medicine and supplies?": 3}
        if q in fort:
            n = self.counts.get("fort", 0)
            if fort[q] == 3:
                self.counts["fort"] = n + 1
            v = self.answers["fort"]
            v = v(n) if callable(v) else v
            return [v[fort[q]]]
        raise RuntimeError("unknown question: %r" % q)


def play(runner, policy, polls, clock="12:00:00", limit=300):
    """Plays a whole game; returns the script and the screen at each question."""
    script = []
    screens = []
    for _ in range(limit):
        screen, row = run(runner, script, polls, clock)
        question = screen[row - 1]
        screens.append(screen)
        if not question.strip() and any("Press any key when you're ready" in r for r in screen):
            answer = ["@keys x"]  # the title's key
        else:
            answer = policy.answer(question.rstrip(), screen[:row - 1])
        script += answer
        if "Press any key to continue" in question:
            return script, screens
    raise RuntimeError("the game did not end")


def ending_of(screens):
    text = "\n".join("\n".join(s) for s in screens)
    for needle, name in [
        ("A real surviver.", "arrival"),
        ("massacred on the prairie", "massacre"),
        ("you die of poison", "snake"),
        ("The wolves come at you", "wolves"),
        ("out of all medical supplies", "medicine"),
        ("You need a doctor badly", "doctor"),
        ("Your oxen are worn out", "oxen"),
        ("starve to death", "starvation"),
    ]:
        if needle in text:
            return name
    return None


SCENARIOS = {
    "starvation": dict(want="starvation", policy=lambda: Policy(food="20", eat="3")),
    # Every dollar spent: an injured or ill family cannot pay the doctor.
    "doctor": dict(want="doctor", policy=lambda: Policy(
        food="100", ammunition="40", clothes="30", supplies="30", eat="1", tactic="4", tick=8)),
    # Five dollars of medicine and poor meals: a serious illness uses it up.
    "medicine": dict(want="medicine", policy=lambda: Policy(
        food="100", ammunition="30", clothes="65", supplies="5", eat="1", tactic="3")),
    # Few bullets, spent on hunting every turn; quick shots keep the bands away for nothing.
    "wolves": dict(want="wolves", policy=lambda: Policy(
        ammunition="2", supplies="78", hunt="1", action="2", tactic="2")),
    "snake": dict(want="snake", policy=lambda: Policy(
        food="100", ammunition="30", supplies="5", eat="3")),
    "massacre": dict(want="massacre", policy=lambda: Policy(ammunition="2", tactic="1")),
    # Running from every band wears the oxen down, hunting every turn costs miles.
    "oxen": dict(want="oxen", policy=lambda: Policy(
        oxen="100", food="50", ammunition="100", clothes="25", supplies="75", hunt="1",
        action="2", eat="3", tactic="1")),
    # The arrival, then another game, which ends in whatever way it ends.
    "arrival_and_again": dict(want="arrival", policy=lambda: Policy(
        oxen="140", food="90", ammunition="15", clothes="30", supplies="50", hunt="1",
        tactic="2",
        again=("yes", "N"))),
}


def find(runner, name, first_poll=0, tries=400):
    sc = SCENARIOS[name]
    polls_list = sc.get("polls") or range(first_poll, first_poll + tries)
    for polls in polls_list:
        policy = sc["policy"]()
        try:
            script, screens = play(runner, policy, polls)
        except RuntimeError as e:
            print(f"  polls {polls}: {e}", file=sys.stderr)
            continue
        got = ending_of(screens)
        print(f"  polls {polls}: {got}", file=sys.stderr)
        if sc["want"] is None or got == sc["want"]:
            with open(os.path.join(HERE, name + ".script"), "w") as f:
                f.write("\n".join(script) + "\n")
            with open(os.path.join(HERE, name + ".args"), "w") as f:
                f.write(f"--title-polls {polls}\n")
            return polls
    raise SystemExit(f"{name}: no seed found")


if __name__ == "__main__":
    runner = sys.argv[1]
    names = list(SCENARIOS) if sys.argv[2] == "--all" else sys.argv[2:]
    for n in names:
        print(n, find(runner, n))
