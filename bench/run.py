#!/usr/bin/env python3
"""Times trexl against the parse-only baseline: run.py BUILD_DIR WORK_DIR [SIZES...]

For each document size (in MB) it runs the baseline and trexl alternately,
several times, and prints the median wall-time ratio trexl/baseline and the
peak resident memory of each; on the smallest document it also prints the
instruction-count ratio under callgrind, which does not depend on what else
the machine is doing.
"""
import os
import re
import statistics
import subprocess
import sys
import time

ROUNDS = 5
PRESERVE = ["-x", "no-expand-external", "-x", "no-expand-internal", "-x", "comment",
            "-x", "cdata", "-x", "report-input-sources"]


def run(argv, cwd):
    """Wall seconds and peak resident KiB of one run. GNU time measures the
    memory: a child forked from Python would count Python's pages too."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("%s failed:\n%s" % (" ".join(argv), proc.stderr))
    return elapsed, int(proc.stderr.strip().splitlines()[-1])


def instructions(argv, cwd):
    proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                          cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Collected : (\d+)", proc.stderr)
    if not match:
        sys.exit("callgrind gave no count:\n" + proc.stderr)
    return int(match.group(1))


def main():
    build, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sizes = [float(s) for s in sys.argv[3:]] or [1, 10, 100]
    trexl = os.path.join(build, "trexl", "trexl")
    baseline = os.path.join(build, "bench", "trexl_baseline")
    here = os.path.dirname(os.path.abspath(__file__))
    setups = [
        ("default flags", [], []),
        ("preserving flags", PRESERVE, ["--comments", "--marked-sections"]),
    ]
    print("%-8s %-17s %9s %9s %7s %10s %10s" % ("size", "flags", "base s", "trexl s", "ratio", "base KiB", "trexl KiB"))
    for size in sizes:
        doc_dir = os.path.join(work, "%gMB" % size)
        if not os.path.exists(os.path.join(doc_dir, "doc.sgm")):
            subprocess.run([sys.executable, os.path.join(here, "gen.py"), doc_dir, str(size)], check=True)
        for name, trexl_args, base_args in setups:
            out_dir = os.path.join(doc_dir, "out")
            base_times, trexl_times, base_rss, trexl_rss = [], [], [], []
            for _ in range(ROUNDS):
                t, rss = run([baseline] + base_args + ["doc.sgm"], doc_dir)
                base_times.append(t)
                base_rss.append(rss)
                t, rss = run([trexl, "-d", out_dir] + trexl_args + ["doc.sgm"], doc_dir)
                trexl_times.append(t)
                trexl_rss.append(rss)
            b, x = statistics.median(base_times), statistics.median(trexl_times)
            print("%-8s %-17s %9.3f %9.3f %7.3f %10d %10d" % (
                "%gMB" % size, name, b, x, x / b, max(base_rss), max(trexl_rss)), flush=True)
    small = os.path.join(work, "%gMB" % min(sizes))
    for name, trexl_args, base_args in setups:
        b = instructions([baseline] + base_args + ["doc.sgm"], small)
        x = instructions([trexl, "-d", os.path.join(small, "out")] + trexl_args + ["doc.sgm"], small)
        print("callgrind %gMB %-17s baseline %d, trexl %d instructions: ratio %.3f" % (
            min(sizes), name, b, x, x / b))


if __name__ == "__main__":
    main()
