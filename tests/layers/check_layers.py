#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks every #include of the product code against its folder's rule.

Usage: check_layers.py ROOT

Each folder's CMakeLists.txt says in its opening comment what the folder may include:
"May include: base, errors and sound." (folders of ours, by path, after the first colon),
"May include: nothing of ours." or "May include anything." A folder without such a line follows the nearest folder
above it that has one; its own subfolder (frontends/window under frontends) is its own ground.
"Never include: screen/frame_ring.h and screen/compose.h." names headers that the folder and
every folder below it must not include, whatever their own rule lets in (a core folder's
private parts).
Folders of tests, benchmarks, tools and build trees may include anything. Exit status 1 names
every include outside its rule as FILE:LINE; 2 when a rule cannot be read.
"""
import os
import re
import sys

FREE = {'tests', 'benchmarks', 'tools', 'scripts', 'packaging', 'docs', '.git'}
SOURCES = ('.cpp', '.h', '.hpp', '.cc')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
RULE = re.compile(r'May include(?: (?P<any>anything)|[^:.;]*:(?P<list>[^.;]*))')
BAN = re.compile(r'Never include:\s*(?P<list>[\w/.-]+\.\w+(?:\s*(?:,|\band\b)\s*[\w/.-]+\.\w+)*)')


class RuleError(Exception):
    pass


def product_folders(root):
    """Each folder of product code, top first: (its path from root, its source files), sorted."""
    for d, dirs, files in os.walk(root):
        rel = os.path.relpath(d, root).replace(os.sep, '/')
        top = rel.split('/')[0]
        # Build trees, whatever their names (debhelper's obj-*): configured ones hold a cache.
        if top in FREE or top.startswith('build') or 'CMakeCache.txt' in files:
            dirs[:] = []
            continue
        dirs.sort()
        yield rel, sorted(f for f in files if f.endswith(SOURCES))


def opening_comment(path):
    lines = []
    with open(path, errors='replace') as f:
        for line in f:
            if not line.startswith('#'):
                break
            lines.append(line.lstrip('#').strip())
    return ' '.join(lines)


def read_rule(root, folder):
    """None when the folder states no rule; 'any'; or the list of folders it may include."""
    cmake = os.path.join(root, folder, 'CMakeLists.txt')
    if not os.path.exists(cmake):
        return None
    m = RULE.search(opening_comment(cmake))
    if not m:
        return None
    if m.group('any'):
        return 'any'
    words = [w.strip() for w in re.split(r',|\band\b', m.group('list')) if w.strip()]
    if words == ['nothing of ours']:
        return []
    for w in words:
        if not os.path.isdir(os.path.join(root, w)):
            raise RuleError(f'{folder}/CMakeLists.txt: "{w}" in its include rule is no folder')
    return words


def read_ban(root, folder):
    """The headers the folder's CMakeLists.txt forbids to it and below it."""
    cmake = os.path.join(root, folder, 'CMakeLists.txt')
    if not os.path.exists(cmake):
        return []
    m = BAN.search(opening_comment(cmake))
    if not m:
        return []
    words = [w.strip() for w in re.split(r',|\band\b', m.group('list')) if w.strip()]
    for w in words:
        if not os.path.isfile(os.path.join(root, w)):
            raise RuleError(f'{folder}/CMakeLists.txt: "{w}" in its ban is no file')
    return words


def within(path, folder):
    return path == folder or path.startswith(folder + '/')


def check(root):
    rules = {}

    def rule_of(folder):
        """The rule's folder and the rule that governs files directly in this folder."""
        d = folder
        while d:
            if d not in rules:
                rules[d] = read_rule(root, d)
            if rules[d] is not None:
                return d, rules[d]
            d = os.path.dirname(d)
        return None, None

    bans = {}

    def banned_in(folder):
        """(header, the folder that bans it) for every ban on this folder and those above it."""
        out = []
        d = folder
        while d:
            if d not in bans:
                bans[d] = read_ban(root, d)
            out += [(header, d) for header in bans[d]]
            d = os.path.dirname(d)
        return out

    faults = []
    for rel, sources in product_folders(root):
        if rel == '.' or not sources:
            continue
        rule_folder, rule = rule_of(rel)
        if rule_folder is None:
            raise RuleError(f'{rel}: sources, but no "May include" in its CMakeLists.txt')
        banned = banned_in(rel)
        if banned:
            for name in sources:
                path = f'{rel}/{name}'
                for number, target, written in includes(root, rel, path):
                    for header, by in banned:
                        if target == header:
                            faults.append(f'{path}:{number}: includes "{written}", which '
                                          f'{by} and the folders below it never include')
        if rule == 'any':
            continue
        # A folder below the rule's folder is ground of its own; beside it, a sibling is not.
        depth = rule_folder.count('/') + 1
        own = '/'.join(rel.split('/')[:depth + (rel != rule_folder)])
        for name in sources:
            path = f'{rel}/{name}'
            for number, target, written in includes(root, rel, path):
                if within(target, own) or any(within(target, ok) for ok in rule):
                    continue
                allowed = ', '.join(rule) if rule else 'nothing of ours'
                faults.append(f'{path}:{number}: includes "{written}", but '
                              f'{rule_folder} may include only: {allowed}')
    return faults


def includes(root, rel, path):
    """(line number, path from the root, as written) for each include of a file of ours."""
    found = []
    with open(os.path.join(root, path), errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            # Project includes are written from the root; a bare name is a neighbour.
            target = m.group(1)
            if not os.path.exists(os.path.join(root, target)):
                target = os.path.normpath(f'{rel}/{target}').replace(os.sep, '/')
                if not os.path.exists(os.path.join(root, target)):
                    continue  # a system or generated header
            found.append((number, target, m.group(1)))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        faults = check(sys.argv[1])
    except RuleError as e:
        print(e, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
