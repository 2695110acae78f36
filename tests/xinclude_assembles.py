#!/usr/bin/env python3
"""Every golden case's document, converted with -x xinclude, assembles into
what the conversion without it gives.

    xinclude_assembles.py TREXL CASEFILE...

For each case with one document that converts with status 0: wherever the
preserving mode's output (-x no-expand-external) reads back, entities
expanded, as the default conversion, the output under -x xinclude must
too, once xmllint has done the inclusions (`--xinclude --nofixup-base-uris
--noent --c14n`). Each flag set of FLAG_SETS is tried on both sides.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402

FLAG_SETS = [
    [],
    ["-x", "comment", "-x", "cdata", "-x", "no-expand-internal", "-x", "lower"],
    ["-x", "preserve-case", "-x", "sdata-as-pis", "-x", "report-input-sources"],
]
PRESERVING = ["-x", "no-expand-external", "-d", "out", "-o", "out/doc.xml"]


def canonical(work, document, xinclude=False):
    """The canonical form of `document` (relative to `work`), or None."""
    args = ["xmllint", "--noent", "--c14n"]
    if xinclude:
        args[1:1] = ["--xinclude", "--nofixup-base-uris"]
    proc = subprocess.run(args + [os.path.basename(document)],
                          cwd=os.path.join(work, os.path.dirname(document)), capture_output=True)
    return proc.stdout if proc.returncode == 0 else None


def convert(trexl, work, args, env):
    shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
    return subprocess.run([trexl] + args, cwd=work, capture_output=True, env=env).returncode == 0


def check(trexl, case, flags):
    """'same', 'skipped' (nothing to compare with), or what went wrong."""
    args = shlex.split(case.keys.get("args", ""))
    documents = [a for a in args if a.endswith((".sgm", ".sgml", ".html"))]
    if "setup" in case.keys or case.keys.get("status", "0") != "0" or len(documents) != 1:
        return "skipped"
    work = tempfile.mkdtemp(prefix="trexl-xinclude-")
    try:
        run_cases.prepare(case, work)
        env = run_cases.case_env(case)
        if not convert(trexl, work, flags + ["-o", "default.xml", documents[0]], env):
            return "skipped"
        want = canonical(work, "default.xml")
        if want is None:
            return "skipped"
        if not convert(trexl, work, flags + PRESERVING + documents, env) \
                or canonical(work, "out/doc.xml") != want:
            return "skipped"
        if not convert(trexl, work, flags + PRESERVING + ["-x", "xinclude"] + documents, env):
            return "the run under -x xinclude failed"
        got = canonical(work, "out/doc.xml", xinclude=True)
        if got != want:
            return "assembled, it is not the conversion without -x xinclude"
        return "same"
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    trexl, paths = os.path.abspath(sys.argv[1]), sys.argv[2:]
    same = skipped = 0
    failed = []
    for path in paths:
        for case in run_cases.parse_cases(path):
            for flags in FLAG_SETS:
                verdict = check(trexl, case, flags)
                if verdict == "same":
                    same += 1
                elif verdict == "skipped":
                    skipped += 1
                else:
                    failed.append("%s: %s (flags: %s): %s" % (
                        path, case.name, " ".join(flags) or "none", verdict))
    for line in failed:
        print("FAIL " + line)
    print("%d conversions assemble as without -x xinclude, %d failed, %d with nothing to compare"
          % (same, len(failed), skipped))
    return 1 if failed or same == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
