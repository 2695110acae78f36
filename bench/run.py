#!/usr/bin/env python3
"""Times trexl against the parse-only baseline: run.py BUILD_DIR WORK_DIR [SIZES...]

For each document size (in MB) it runs the baseline and trexl alternately,
several times, and prints the median wall-time ratio trexl/baseline and the
peak resident memory of each; on the smallest document it also prints the
instruction-count ratio under callgrind, which does not depend on what else
the machine is doing. Then: a minimal document (start-up), many small real
documents converted one process each, and how soon the classic document of
nested entity references (nine levels of ten) is stopped.
"""
import glob
import os
import re
import shutil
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


REAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "real-documents")
CATALOGS = os.path.join(REAL, "linuxdoc", "catalog") + ":/etc/sgml/catalog"
MANY = 300


def many_documents(work):
    """A directory of MANY small real documents (the tests' HTML, DocBook and
    LinuxDoc documents, copied as needed), with a script that converts them
    one process per document."""
    many = os.path.join(work, "many")
    if not os.path.exists(many):
        sources = [p for p in glob.glob(os.path.join(REAL, "*", "*"))
                   if p.endswith((".html", ".sgml")) and "ch" not in os.path.basename(p)]
        os.makedirs(many)
        for i in range(MANY):
            src = sources[i % len(sources)]
            shutil.copy(src, os.path.join(many, "%03d-%s" % (i, os.path.basename(src))))
    return sorted(glob.glob(os.path.join(many, "*")))


def laughs(work):
    path = os.path.join(work, "laughs.sgm")
    lines = ['<!DOCTYPE d [', '<!ELEMENT d - - (#PCDATA)>', '<!ENTITY l0 "lol">']
    lines += ['<!ENTITY l%d "%s">' % (i, ("&l%d;" % (i - 1)) * 10) for i in range(1, 10)]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n]>\n<d>&l9;</d>\n")
    return path


def value_bombs(work):
    """Nested references inside attribute values, which the parser expands
    in memory before any event: nine levels in one value (615 bytes), and a
    500 KB document of values of a hundred references each."""
    head = ['<!DOCTYPE d [', '<!ELEMENT d - - (e*)>', '<!ELEMENT e - O EMPTY>',
            '<!ATTLIST e a CDATA #IMPLIED>', '<!ENTITY l0 "lol">']
    head += ['<!ENTITY l%d "%s">' % (i, ("&l%d;" % (i - 1)) * 10) for i in range(1, 10)]
    paths = []
    for name, body in (("value-small.sgm", '<e a="&l9;">'),
                       ("value-large.sgm", ('<e a="%s">' % ("&l3;" * 100)) * 1200)):
        path = os.path.join(work, name)
        with open(path, "w") as f:
            f.write("\n".join(head) + "\n]>\n<d>" + body + "</d>\n")
        paths.append(path)
    return paths


def stopped(trexl, path):
    """Wall seconds, peak resident KiB, status and message of a run that
    is expected to be stopped."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", trexl, "-o", "/dev/null", path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    lines = proc.stderr.strip().splitlines()
    message = next((l for l in lines if ":E:" in l), "")
    return time.perf_counter() - start, int(lines[-1]), proc.returncode, message.split(": ", 1)[-1]


def sequence(program, docs, env):
    """Wall seconds for one process per document, one after another."""
    start = time.perf_counter()
    for doc in docs:
        subprocess.run([program, doc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return time.perf_counter() - start


def paired(label, first, second):
    """Runs the two timings alternately and prints their medians and ratio."""
    base_times, trexl_times = [], []
    for _ in range(ROUNDS):
        base_times.append(first())
        trexl_times.append(second())
    b, x = statistics.median(base_times), statistics.median(trexl_times)
    print("%-26s %9.3f %9.3f %7.3f" % (label, b, x, x / b), flush=True)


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
    print("%-26s %9s %9s %7s" % ("", "base s", "trexl s", "ratio"))
    env = dict(os.environ, SGML_CATALOG_FILES=CATALOGS)
    minimal = os.path.join(work, "minimal.sgm")
    with open(minimal, "w") as f:
        f.write("<!DOCTYPE d [<!ELEMENT d - - (#PCDATA)>]><d>x</d>\n")
    tiny = [minimal] * 100
    paired("minimal document x100", lambda: sequence(baseline, tiny, env),
           lambda: sequence(trexl, tiny, env))
    docs = many_documents(work)
    paired("%d real documents" % len(docs), lambda: sequence(baseline, docs, env),
           lambda: sequence(trexl, docs, env))
    start = time.perf_counter()
    proc = subprocess.run([trexl, laughs(work)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    print("nested references (10^9 x 'lol'): stopped after %.2f s with status %d: %s" % (
        time.perf_counter() - start, proc.returncode, proc.stderr.strip().split(": ", 1)[-1]))
    for path in value_bombs(work):
        seconds, kib, status, message = stopped(trexl, path)
        print("references in attribute values (%d bytes): stopped after %.2f s, peak %d KiB, "
              "status %d: %s" % (os.path.getsize(path), seconds, kib, status, message))


if __name__ == "__main__":
    main()
