#!/usr/bin/env python3
"""The -x keywords and their defaults, as `trexl -x help` prints the
program's table, must be exactly those that the README's table, the manual
page's OUTPUT FLAGS and the bash completion list.
flags_documented.py TREXL"""
import os
import re
import subprocess
import sys

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def program_flags(trexl):
    out = subprocess.run([trexl, "-x", "help"], capture_output=True, text=True, check=True).stdout
    return {m.group(1): m.group(2) for m in re.finditer(r"^  (\S+) +(on|off) ", out, re.M)}


def readme_flags():
    with open(os.path.join(TOP, "README.md")) as f:
        text = f.read()
    return {m.group(1): m.group(2) for m in re.finditer(r"^\| `([a-z-]+)` \| (on|off) \|", text, re.M)}


def manual_flags():
    with open(os.path.join(TOP, "doc", "trexl.1")) as f:
        text = f.read()
    table = text[text.index(".SH OUTPUT FLAGS"):]
    table = table[table.index(".TS"):table.index(".TE")]
    return {m.group(1).replace("\\-", "-"): m.group(2)
            for m in re.finditer(r"^([a-z\\-]+)\t(on|off)\t", table, re.M)}


def completion_flags():
    with open(os.path.join(TOP, "contrib", "trexl.bash")) as f:
        text = f.read()
    words = re.search(r'keywords="([^"]*)"', text).group(1).split()
    return set(words)


def main():
    flags = program_flags(sys.argv[1])
    problems = []
    if not flags:
        problems.append("trexl -x help lists no flags")
    for name, listed in (("README.md", readme_flags()), ("doc/trexl.1", manual_flags())):
        for keyword in sorted(set(flags) - set(listed)):
            problems.append("%s does not list %s" % (name, keyword))
        for keyword in sorted(set(listed) - set(flags)):
            problems.append("%s lists %s, which is no flag" % (name, keyword))
        for keyword in sorted(set(flags) & set(listed)):
            if flags[keyword] != listed[keyword]:
                problems.append("%s gives %s the default %s; it is %s" % (
                    name, keyword, listed[keyword], flags[keyword]))
    completed = completion_flags()
    problems += ["contrib/trexl.bash does not complete %s" % k for k in sorted(set(flags) - completed)]
    problems += ["contrib/trexl.bash completes %s, which is no flag" % k
                 for k in sorted(completed - set(flags))]
    for p in problems:
        print("FAIL " + p)
    if not problems:
        print("ok   %d flags, each documented with its default" % len(flags))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
