#!/usr/bin/env python3
"""Writes the seed corpus: every document of the test cases, once for each
flag set (the first byte of an input picks it), with the case's other SGML
files after it, each after a NUL byte and renamed e1.sgm, e2.sgm, ... where
the document names them. make_corpus.py OUT_DIR"""
import glob
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests"))
import run_cases  # noqa: E402

# Every flag set of the harness: the rows of its table.
with open(os.path.join(here, "fuzz_trexl.cxx")) as harness:
    table = harness.read().split("flagSets = {", 1)[1].split("\n};", 1)[0]
FLAG_SETS = sum(1 for line in table.splitlines() if line.startswith("  {"))

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
SGML = (".sgm", ".sgml", ".html", ".ent", ".dtd")
for path in glob.glob(os.path.join(here, "..", "tests", "cases", "*.txt")):
    for case in run_cases.parse_cases(path):
        files = [(name, body) for kind, name, body in case.sections
                 if kind in ("file", "unchanged") and name.endswith(SGML)]
        for i, (name, body) in enumerate(files):
            others = [(other, text) for other, text in files if other != name][:8]
            for n, (other, _) in enumerate(others, 1):
                body = body.replace(other.encode(), b"e%d.sgm" % n)
            rest = b"".join(b"\0" + text for _, text in others)
            for flags in range(FLAG_SETS):
                data = bytes([flags]) + body + rest
                with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
                    f.write(data)
