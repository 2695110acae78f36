#!/usr/bin/env python3
"""Writes the seed corpus: every document of the test cases, once for each
flag set (the first byte of an input picks it). make_corpus.py OUT_DIR"""
import glob
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests"))
import run_cases  # noqa: E402

FLAG_SETS = 5

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for path in glob.glob(os.path.join(here, "..", "tests", "cases", "*.txt")):
    for case in run_cases.parse_cases(path):
        for kind, name, body in case.sections:
            if kind == "file" and name.endswith((".sgm", ".sgml", ".html")):
                for flags in range(FLAG_SETS):
                    data = bytes([flags]) + body
                    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
                        f.write(data)
