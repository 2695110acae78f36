#!/usr/bin/env python3
"""The source's folders are stages, each built on the ones below it:
a file may include headers of its own folder and of lower folders only.
stage_includes.py [SOURCE_DIR]"""
import os
import re
import sys

STAGES = ["core", "text", "files", "input", "entities", "dtd", "convert", "app"]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "trexl")
    problems = []
    for stage in STAGES:
        folder = os.path.join(root, stage)
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for lineno, line in enumerate(f, 1):
                    m = re.match(r'\s*#\s*include\s+"([a-z]+)/', line)
                    if m and (m.group(1) not in STAGES
                              or STAGES.index(m.group(1)) > STAGES.index(stage)):
                        problems.append("%s/%s:%d includes %s, a later stage" % (
                            stage, name, lineno, line.split('"')[1]))
    unplaced = [n for n in os.listdir(root) if n.endswith((".h", ".cxx"))]
    problems += ["%s stands outside the stage folders" % n for n in unplaced]
    for p in problems:
        print(p)
    print("%d includes point up a stage or stand outside" % len(problems) if problems
          else "every include points to its own stage or a lower one")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
