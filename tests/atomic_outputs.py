#!/usr/bin/env python3
"""What the case files cannot show about replacing outputs: permissions, and
runs ended by a signal. atomic_outputs.py TREXL GEN_PY

- -o gives a new file the permissions of a new file under the umask, and a
  replaced file its own permissions, also when the run fails fatally (then
  the file is unchanged);
- SIGTERM and SIGINT while a large preserved document is being written:
  the process ends by that signal, every earlier file is as it was, and no
  temporary file remains.
"""
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time

PRESERVE = ["-x", "no-expand-external", "-x", "no-expand-internal", "-d", "out"]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def temporaries(top):
    return [os.path.join(d, f) for d, _, files in os.walk(top) for f in files if ".trexl-" in f]


def snapshot(top):
    result = {}
    for d, _, files in os.walk(top):
        for f in files:
            path = os.path.join(d, f)
            with open(path, "rb") as fh:
                result[os.path.relpath(path, top)] = (fh.read(), stat.S_IMODE(os.stat(path).st_mode))
    return result


def modes(trexl, work):
    with open(os.path.join(work, "doc.sgm"), "w") as f:
        f.write('<!DOCTYPE d [<!ELEMENT d - - (#PCDATA)>]><d>x</d>\n')
    with open(os.path.join(work, "bad.sgm"), "w") as f:
        f.write('<!DOCTYPE d [<!ELEMENT d - - (#PCDATA)><!NOTATION n SYSTEM "n">'
                '<!ENTITY p SYSTEM "p" NDATA n>]><d>&p;</d>\n')
    old = os.umask(0o027)
    try:
        subprocess.run([trexl, "-o", "new.xml", "doc.sgm"], cwd=work, check=True)
    finally:
        os.umask(old)
    check(stat.S_IMODE(os.stat(os.path.join(work, "new.xml")).st_mode) == 0o640,
          "-o: a new file has the permissions of a new file under the umask")
    kept = os.path.join(work, "kept.xml")
    with open(kept, "w") as f:
        f.write("<good/>")
    os.chmod(kept, 0o604)
    subprocess.run([trexl, "-o", "kept.xml", "doc.sgm"], cwd=work, check=True)
    check(stat.S_IMODE(os.stat(kept).st_mode) == 0o604, "-o: a replaced file keeps its permissions")
    with open(kept, "w") as f:
        f.write("<good/>")
    run = subprocess.run([trexl, "-o", "kept.xml", "bad.sgm"], cwd=work, stderr=subprocess.DEVNULL)
    with open(kept) as f:
        unchanged = f.read() == "<good/>"
    check(run.returncode == 1 and unchanged and stat.S_IMODE(os.stat(kept).st_mode) == 0o604
          and not temporaries(work), "-o: a fatal run leaves the file, its permissions and no temporary file")


def interrupted(trexl, gen, work, sig):
    doc_dir = os.path.join(work, "doc-%d" % sig)
    subprocess.run([sys.executable, gen, doc_dir, "20"], check=True)
    # An earlier run's output, which the interrupted one must not touch.
    subprocess.run([trexl] + PRESERVE + ["-o", "doc.xml", "doc.sgm"], cwd=doc_dir,
                   check=True, stderr=subprocess.DEVNULL)
    before = snapshot(doc_dir)
    proc = subprocess.Popen([trexl] + PRESERVE + ["-o", "doc.xml", "doc.sgm"], cwd=doc_dir,
                            stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while not temporaries(doc_dir) and proc.poll() is None and time.time() < deadline:
        time.sleep(0.01)
    seen = bool(temporaries(doc_dir))
    proc.send_signal(sig)
    status = proc.wait()
    name = signal.Signals(sig).name
    check(seen and status == -sig, "%s: the run ends by the signal once its temporary files exist" % name)
    check(not temporaries(doc_dir), "%s: no temporary file remains" % name)
    check(snapshot(doc_dir) == before, "%s: every earlier file is as it was" % name)


def main():
    trexl, gen = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="trexl-atomic-")
    try:
        modes(trexl, work)
        for sig in (signal.SIGTERM, signal.SIGINT):
            interrupted(trexl, gen, work, sig)
    finally:
        subprocess.run(["rm", "-rf", work])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
