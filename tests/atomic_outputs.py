#!/usr/bin/env python3
"""What the case files cannot show about replacing outputs: permissions,
runs ended by a signal, and runs killed while their files are put in place.
atomic_outputs.py TREXL GEN_PY

- -o gives a new file the permissions of a new file under the umask, and a
  replaced file its own permissions without set-ID bits, also when the run
  fails fatally (then the file is unchanged, and the directories it made
  are gone);
- SIGTERM, SIGINT, SIGQUIT and SIGXFSZ (a file size limit) while a large
  preserved document is being written: the process ends by that signal,
  every earlier file is as it was, and no temporary file remains;
- a directory planted at an entity file's name while the run reads: the
  commit is refused before any file is replaced, with the right reason;
- SIGKILL at every step of the commit (the test hook's count): with the
  output directory switched in one step, a reader sees the whole previous
  set or the whole new one; file by file, every file is old or new, and
  once the document is new so is every file.
"""
import os
import resource
import shutil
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
    return [os.path.join(d, f) for d, _, files in os.walk(top) for f in files
            if ".trexl-" in f and f != ".trexl-manifest"]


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
    os.chmod(kept, 0o6755)
    subprocess.run([trexl, "-o", "kept.xml", "doc.sgm"], cwd=work, check=True)
    check(stat.S_IMODE(os.stat(kept).st_mode) == 0o755, "-o: set-user-ID and set-group-ID bits are dropped")
    run = subprocess.run([trexl, "-o", "made/for/it.xml", "bad.sgm"], cwd=work, stderr=subprocess.DEVNULL)
    check(run.returncode == 1 and not os.path.exists(os.path.join(work, "made")),
          "-o: a fatal run removes the directories it made")
    long_name = "l" * 245 + ".xml"
    run = subprocess.run([trexl, "-o", long_name, "doc.sgm"], cwd=work, stderr=subprocess.PIPE)
    check(run.returncode == 0 and os.path.exists(os.path.join(work, long_name)),
          "-o: a name of 249 bytes is written (the temporary name is shortened)")


def interrupted(trexl, gen, work, sig):
    doc_dir = os.path.join(work, "doc-%d" % sig)
    subprocess.run([sys.executable, gen, doc_dir, "20"], check=True)
    # An earlier run's output, which the interrupted one must not touch.
    subprocess.run([trexl] + PRESERVE + ["-o", "doc.xml", "doc.sgm"], cwd=doc_dir,
                   check=True, stderr=subprocess.DEVNULL)
    before = snapshot(doc_dir)
    limit = None
    if sig == signal.SIGXFSZ:
        # The document grows past the limit on its own.
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
    proc = subprocess.Popen([trexl] + PRESERVE + ["-o", "doc.xml", "doc.sgm"], cwd=doc_dir,
                            stderr=subprocess.DEVNULL, preexec_fn=limit)
    deadline = time.time() + 60
    while not temporaries(doc_dir) and proc.poll() is None and time.time() < deadline:
        time.sleep(0.01)
    seen = bool(temporaries(doc_dir)) or sig == signal.SIGXFSZ
    if sig != signal.SIGXFSZ:
        proc.send_signal(sig)
    status = proc.wait()
    name = signal.Signals(sig).name
    check(seen and status == -sig, "%s: the run ends by the signal once its temporary files exist" % name)
    check(not temporaries(doc_dir), "%s: no temporary file remains" % name)
    check(snapshot(doc_dir) == before, "%s: every earlier file is as it was" % name)


def planted_directory(trexl, work):
    """The run blocks reading a pipe after its first entity file is made;
    a directory planted at that file's final name meanwhile stops the
    commit before anything is replaced."""
    top = os.path.join(work, "planted")
    os.makedirs(os.path.join(top, "out"))
    with open(os.path.join(top, "doc.sgm"), "w") as f:
        f.write('<!DOCTYPE d [<!ELEMENT d - - (c*)><!ELEMENT c - - (#PCDATA)>'
                '<!ENTITY a SYSTEM "a.sgm"><!ENTITY b SYSTEM "b.sgm">]><d>&a;&b;</d>\n')
    for name in ("a.sgm", "b.sgm"):
        with open(os.path.join(top, name), "w") as f:
            f.write("<c>a</c>")
    # An earlier run's files, which the planted directory's run must keep.
    subprocess.run([trexl, "-x", "no-expand-external", "-d", "out", "doc.sgm"], cwd=top,
                   stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(top, "out", "extEntities.dtf")) as f:
        old = f.read()
    os.unlink(os.path.join(top, "out", "a.xml"))
    os.unlink(os.path.join(top, "b.sgm"))
    os.mkfifo(os.path.join(top, "b.sgm"))
    proc = subprocess.Popen([trexl, "-x", "no-expand-external", "-d", "out", "doc.sgm"], cwd=top,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    with open(os.path.join(top, "b.sgm"), "w") as pipe:
        deadline = time.time() + 30
        while not os.path.exists(os.path.join(top, "out", "a.xml.trexl")) and time.time() < deadline:
            if [f for f in os.listdir(os.path.join(top, "out")) if f.startswith(".a.xml.trexl-")]:
                break
            time.sleep(0.01)
        os.mkdir(os.path.join(top, "out", "a.xml"))
        pipe.write("<c>b</c>")
    _, err = proc.communicate()
    with open(os.path.join(top, "out", "extEntities.dtf")) as f:
        kept = f.read() == old
    check(proc.returncode == 1 and b"Is a directory" in err and kept and not temporaries(top),
          "a directory planted at an entity file's name: nothing replaced, the reason given")


def write_book(top, version, chapters=50):
    """Chapters of a few lines; version 2 changes each but the second on its
    last line."""
    with open(os.path.join(top, "book.sgm"), "w") as f:
        f.write("<!DOCTYPE book [<!ELEMENT book - - (chapter+)><!ELEMENT chapter - - (#PCDATA)>\n")
        for i in range(chapters):
            f.write('<!ENTITY ch%02d SYSTEM "ch%02d.sgm">\n' % (i, i))
        f.write("]><book>" + "".join("&ch%02d;" % i for i in range(chapters)) + "</book>\n")
    for i in range(chapters):
        with open(os.path.join(top, "ch%02d.sgm" % i), "w") as f:
            f.write("<chapter>chapter %d\nsecond line\nthird line\nversion %d</chapter>"
                    % (i, 1 if i == 1 else version))


def edit_outputs(out):
    """The user's edits of two chapters: one whose source changes (merged),
    one whose source does not (kept)."""
    for name in ("ch00.xml", "ch01.xml"):
        path = os.path.join(out, name)
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(text.replace("second line", "second line, edited"))


def output_files(out):
    files = {}
    for d, _, names in os.walk(out):
        for name in names:
            if ".trexl-" not in name:
                with open(os.path.join(d, name), "rb") as f:
                    files[os.path.relpath(os.path.join(d, name), out)] = f.read()
    return files


def killed_commits(trexl, work, one_step, merging):
    """SIGKILL at each step of the commit of a 50-chapter book, in turn.
    Each trial converts the first version afresh (a copy would change the
    inodes that the previous run listed) and then the second; `merging`:
    with two chapters edited between, under -x merge."""
    layout = ("one step" if one_step else "file by file") + (", merging" if merging else "")
    args = [trexl, "-x", "no-expand-external", "-d", "out", "-o", "out/book.xml", "book.sgm"]
    second = args[:1] + (["-x", "merge"] if merging else []) + args[1:]

    def first_run(top):
        write_book(top, 1)
        subprocess.run(args, cwd=top, check=True)
        if merging:
            edit_outputs(os.path.join(top, "out"))
        if not one_step:
            with open(os.path.join(top, "out", "notes.txt"), "wb") as f:
                f.write(b"the user's own file: the directory cannot be switched whole")
        write_book(top, 2)

    fresh = os.path.join(work, "fresh")
    shutil.rmtree(fresh, ignore_errors=True)
    os.makedirs(fresh)
    first_run(fresh)
    old = output_files(os.path.join(fresh, "out"))
    subprocess.run(second, cwd=fresh, check=True)
    new = output_files(os.path.join(fresh, "out"))
    consistent, steps = old != new, 0
    for step in range(1, 1000):
        trial = os.path.join(work, "trial")
        shutil.rmtree(trial, ignore_errors=True)
        os.makedirs(trial)
        first_run(trial)
        env = dict(os.environ, TREXL_TEST_KILL_AT_COMMIT_STEP=str(step))
        proc = subprocess.run(second, cwd=trial, env=env, stderr=subprocess.DEVNULL)
        seen = output_files(os.path.join(trial, "out"))
        if proc.returncode == 0:
            steps = step - 1
            consistent = consistent and seen == new
            break
        if proc.returncode != -signal.SIGKILL:
            consistent = False
            break
        if one_step:
            ok = seen == old or seen == new
        else:
            ok = set(seen) <= set(new) | set(old) and all(seen[f] in (old.get(f), new.get(f)) for f in seen)
            ok = ok and (seen["book.xml"] == old["book.xml"] or seen == new)
        consistent = consistent and ok
    check(consistent and steps > 50,
          "SIGKILL at each of the %d steps of a commit %s: what the manual promises holds" % (steps, layout))


def main():
    trexl, gen = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="trexl-atomic-")
    try:
        modes(trexl, work)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGQUIT, signal.SIGXFSZ):
            interrupted(trexl, gen, work, sig)
        planted_directory(trexl, work)
        for one_step in (True, False):
            for merging in (False, True):
                killed_commits(trexl, work, one_step, merging)
    finally:
        subprocess.run(["rm", "-rf", work])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
