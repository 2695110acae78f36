#!/usr/bin/env python3
"""The source's folders are stages, each built on the ones below it:
a file may include headers of its own folder and of lower folders only;
and the source map (README.md there) names every header in its stage.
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
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = text.split("```", 2)[1]
    # The map's entries, stage by stage: each line of names under its stage.
    mapped, current = {}, None
    for line in block.splitlines():
        words = re.findall(r"[A-Za-z]+", line.split("  ", 1)[0]) if line[:1].isalpha() else []
        if words and words[0] in STAGES:
            current = words[0]
        if current and not line.startswith("            "):
            mapped.setdefault(current, set()).update(re.findall(r"[A-Za-z0-9]+", line))
    for stage in STAGES:
        for name in sorted(os.listdir(os.path.join(root, stage))):
            if name.endswith(".h") and name[:-2] not in mapped.get(stage, ()):
                problems.append("%s/%s is not in the source map" % (stage, name))
    unplaced = [n for n in os.listdir(root) if n.endswith((".h", ".cxx"))]
    problems += ["%s stands outside the stage folders" % n for n in unplaced]
    for p in problems:
        print(p)
    print("%d problems of the stages" % len(problems) if problems
          else "every include points to its own stage or a lower one, every header is mapped")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
