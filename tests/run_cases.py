#!/usr/bin/env python3
"""Runs trexl over the golden cases of tests/cases and compares every result.

A case file holds any number of cases:

    === name of the case
    args: -x no-expand-external doc.sgm
    status: 0
    --- file doc.sgm
    <!DOCTYPE ...>
    --- stdout
    <?xml version="1.0"?>
    ...

Keys (before the first section):
  args:      the command line after the program name (shell words)
  status:    the expected exit status (default 0)
  env:       NAME=VALUE pairs added to the environment
  setup:     a shell command run in the case's directory before trexl
             ($TREXL names the program: an earlier run, say)
  xml:       dtd (default when the status is 0: well-formed, with the DTD
             and its side files loaded), wellformed (without loading the
             DTD), valid (valid against its DTD, with nothing at all on
             xmllint's standard error: it reports a content model that is not
             deterministic only there), or none
  roundtrip: extra arguments; the output of a second run with them, read
             with its DTD and entities expanded, must equal the first one's
  readback:  the command line of another run (the expanded one); this run's
             output, read with its DTD and entities expanded, must equal it
  stdout:    closed, full or "file PATH": start trexl with standard output
             closed, on /dev/full, or redirected by the shell to PATH (which
             then needs an expect section)
  timeout:   seconds each run of the case may take (default: --timeout, 5;
             a run that takes longer fails the case), times --scale
Sections:
  --- file PATH        an input file written before the run
  --- stdout           the exact standard output
  --- stderr           the exact standard error
  --- expect PATH      a file trexl must write, with these exact bytes
  --- expect-dtd PATH  the same, and the file must read as an external DTD
                       subset (checked for every side file of a successful run)
  --- unchanged PATH   an input file that must be left exactly as it was
  --- manifest PATH    the list a run leaves in its output directory: one
                       "f NAME" (an output), "c NAME" (a copy) or "n NAME"
                       (a conflict file) line per entry, in its order; the
                       inodes, sizes, times and hashes it gives must be
                       those of the files beside it, and each output's base
                       its bytes where the entry says so. A manifest that
                       no section names is checked so too, and accounts
                       for the bases, copies and conflict files it lists.
                       A file outside an output directory has its base
                       beside it, DIR/.trexl/base/NAME: the same bytes
                       where the run wrote it, unless an expect section
                       names it
  --- absent PATH      (no body) a path that must not exist afterwards
  --- kept PATH        (no body) a file that exists before the run (its
                       setup wrote it) and must be left exactly as it was
One document under several command lines: a "--- run ARGS" section starts
a run of its own, whose body holds its keys (status:, env:, xml:, ...);
the sections after it (stdout, stderr, expect, ...) belong to that run, the
sections before the first run (its files) to every run. Each run is a case
of its own, named after the case, its arguments and its own setup.
Every file that trexl writes must be named by an expect section. In the
bodies, "<CR>" stands for a carriage return and "<xHH>" for the byte HH; a
last line "<NOEOL>" means the body does not end in a line feed, and blank
lines at the end of a body are not part of it.
"""

import argparse
import ctypes
import re
import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import urllib.parse


class Case:
    def __init__(self, name, origin):
        self.name = name
        self.origin = origin
        self.keys = {}
        self.sections = []  # (kind, path, bytes)


def decode_body(lines):
    while lines and not lines[-1]:
        lines = lines[:-1]
    text = "\n".join(lines) + "\n"
    if lines and lines[-1] == "<NOEOL>":
        text = "\n".join(lines[:-1])
    data = text.replace("<CR>", "\r").encode("utf-8")
    return re.sub(rb"<x([0-9A-F]{2})>", lambda m: bytes([int(m.group(1), 16)]), data)


def parse_cases(path):
    cases = []
    case = None
    section = None
    lines = []

    def finish_section():
        if case is not None and section is not None:
            kind, target = section
            case.sections.append((kind, target, decode_body(lines)))

    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("=== "):
                finish_section()
                section, lines = None, []
                case = Case(line[4:].strip(), "%s:%d" % (path, lineno))
                cases.append(case)
            elif case is None or line.startswith("#") and section is None:
                continue
            elif line.startswith("--- "):
                finish_section()
                words = line[4:].split(None, 1)
                section = (words[0], words[1].strip() if len(words) > 1 else None)
                lines = []
            elif section is None:
                if line.strip():
                    key, _, value = line.partition(":")
                    case.keys[key.strip()] = value.strip()
            else:
                lines.append(line)
    finish_section()
    return [run for case in cases for run in expand_runs(case)]


def expand_runs(case):
    """A case with run sections, as one case per run."""
    starts = [i for i, (kind, _, _) in enumerate(case.sections) if kind == "run"]
    if not starts:
        return [case]
    shared = case.sections[:starts[0]]
    runs = []
    for n, start in enumerate(starts):
        end = starts[n + 1] if n + 1 < len(starts) else len(case.sections)
        _, args, body = case.sections[start]
        run = Case("", case.origin)
        run.keys = dict(case.keys)
        own = {}
        for line in body.decode("utf-8").splitlines():
            if line.strip():
                key, _, value = line.partition(":")
                own[key.strip()] = value.strip()
        run.keys.update(own)
        # Runs of the same arguments are told apart by their setup.
        run.name = "%s [%s]" % (case.name, args) + (
            " (%s)" % own["setup"] if "setup" in own else "")
        run.keys["args"] = args
        run.sections = shared + case.sections[start + 1:end]
        runs.append(run)
    return runs


def snapshot(root):
    files = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root)
            if os.path.islink(full):
                files[rel] = ("link", os.readlink(full))
            elif not stat.S_ISREG(os.lstat(full).st_mode):
                # A pipe a case planted: never opened.
                files[rel] = ("special", stat.S_IFMT(os.lstat(full).st_mode))
            else:
                with open(full, "rb") as f:
                    files[rel] = ("file", f.read())
    return files


_xxhash = ctypes.CDLL("libxxhash.so.0")
_xxhash.XXH3_64bits.restype = ctypes.c_uint64
_xxhash.XXH3_64bits.argtypes = [ctypes.c_char_p, ctypes.c_size_t]


def content_hash(path):
    """XXH3 (64 bits) of a file's bytes, as a manifest gives it."""
    with open(path, "rb") as f:
        data = f.read()
    return _xxhash.XXH3_64bits(data, len(data))


def read_manifest(full):
    """The entries of the manifest at `full`: (role, name, fields), or a
    problem."""
    with open(full, "rb") as f:
        lines = f.read().decode("utf-8").split("\n")
    if lines[0] != "trexl-manifest 3" or lines[-1] != "":
        return None, "manifest %s has no header or no final line end" % full
    entries = []
    for line in lines[1:-1]:
        role = line[0]
        fields = line.split(" ", {"f": 7, "d": 2}.get(role, 6))
        entries.append((role, fields[-1], fields[1:-1]))
    return entries, None


def manifest_problems(work, path, expected):
    """The manifest at `path` must list each file beside it as it is now;
    an output's base must be the bytes of the output where the entry says
    the output is its base; with `expected`, the outputs, copies and
    conflict files it lists (bases and directories go without saying).
    Returns the problems and the files the manifest accounts for (its
    bases, copies and conflict files)."""
    full = os.path.join(work, path)
    if not os.path.exists(full):
        return ["manifest %s was not written" % path], set()
    entries, problem = read_manifest(full)
    if problem:
        return [problem], set()
    problems, names, implied = [], [], set()
    root = os.path.dirname(full)
    outputs = {}
    for role, name, fields in entries:
        if role in "fcn":
            names.append("%s %s" % (role, name))
        if role in "bcn":
            implied.add(os.path.normpath(os.path.join(os.path.dirname(path), name)))
        target = os.path.join(root, name)
        if not os.path.lexists(target):
            problems.append("manifest %s lists %s, which is not there" % (path, name))
            continue
        st = os.lstat(target)
        got = [str(st.st_ino)]
        if role != "d":
            got += [str(st.st_size), str(st.st_mtime_ns // 10**9), str(st.st_mtime_ns % 10**9),
                    "%016x" % content_hash(target)]
        if role == "f":
            outputs[name] = fields
            got.append(fields[-1])
        if fields != got:
            problems.append("manifest %s: %s %s is not as the file is" % (path, role, name))
    for role, name, fields in entries:
        if role != "b":
            continue
        output = name[len(".trexl/base/"):]
        if output not in outputs or outputs[output][-1] != fields[-1]:
            problems.append("manifest %s: base %s is no base of an output" % (path, name))
        elif outputs[output][4] == outputs[output][5]:
            with open(os.path.join(root, name), "rb") as a, open(os.path.join(root, output), "rb") as b:
                if a.read() != b.read():
                    problems.append("manifest %s: base %s differs from its output" % (path, name))
    if expected is not None:
        expected = expected.decode("utf-8").splitlines()
        if names != expected:
            problems.append("manifest %s lists:\n%s\nexpected:\n%s" % (
                path, "\n".join(names), "\n".join(expected)))
    return problems, implied


def xmllint(args, cwd):
    proc = subprocess.run(["xmllint"] + args, cwd=cwd, capture_output=True)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")


class TooSlow(Exception):
    pass


TIMEOUT = 5.0
SCALE = 1.0


def case_env(case):
    """The environment a run of `case` gets: ours, with its env pairs."""
    env = dict(os.environ)
    for pair in shlex.split(case.keys.get("env", "")):
        name, _, value = pair.partition("=")
        env[name] = value
    return env


def run_trexl(trexl, case, workdir, extra_args=(), args=None):
    if args is None:
        args = list(extra_args) + shlex.split(case.keys.get("args", ""))
    env = case_env(case)
    redirect = {"closed": ">&-", "full": ">/dev/full"}.get(case.keys.get("stdout"))
    if case.keys.get("stdout", "").startswith("file "):
        redirect = "> " + shlex.quote(case.keys["stdout"][5:])
    limit = float(case.keys.get("timeout", TIMEOUT)) * SCALE
    try:
        if redirect:
            command = "exec -a trexl %s %s %s" % (shlex.quote(trexl), " ".join(shlex.quote(a) for a in args), redirect)
            proc = subprocess.run(["bash", "-c", command], cwd=workdir, env=env, timeout=limit,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            proc.stdout = b""
            return proc
        return subprocess.run(["trexl"] + args, executable=trexl, cwd=workdir, env=env,
                              timeout=limit, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except subprocess.TimeoutExpired:
        raise TooSlow("trexl %s took longer than %g s" % (" ".join(args), limit))


def show(data):
    return data.decode("utf-8", "replace").replace("\r", "<CR>")


TREXL_PATH = None


def prepare(case, work):
    """Writes the case's input files into `work` and runs its setup."""
    for kind, path, body in case.sections:
        if kind in ("file", "unchanged"):
            full = os.path.join(work, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(body)
    if "setup" in case.keys:
        subprocess.run(["bash", "-c", case.keys["setup"]], cwd=work, check=True,
                       env=dict(os.environ, TREXL=TREXL_PATH or "trexl"))


def check_case(trexl, case, keep):
    problems = []
    top = tempfile.mkdtemp(prefix="trexl-case-")
    try:
        problems = check_case_in(trexl, case, top)
    except TooSlow as slow:
        problems = [str(slow)]
    finally:
        if keep and problems:
            print("  kept in %s" % top)
        else:
            shutil.rmtree(top, ignore_errors=True)
    return problems


def check_case_in(trexl, case, top):
    problems = []
    work = os.path.join(top, "work")
    os.mkdir(work)
    prepare(case, work)
    before = snapshot(work)
    # argv[0] is "trexl", so that messages carry the program's own name.
    proc = run_trexl(trexl, case, work)
    after = snapshot(work)

    status = int(case.keys.get("status", "0"))
    if proc.returncode != status:
        problems.append("exit status %d, expected %d" % (proc.returncode, status))
    expected_files = {}
    for kind, path, body in case.sections:
        if kind == "stdout" and proc.stdout != body:
            problems.append("stdout differs:\n--- got\n%s--- expected\n%s" % (show(proc.stdout), show(body)))
        elif kind == "stderr" and proc.stderr != body:
            problems.append("stderr differs:\n--- got\n%s--- expected\n%s" % (show(proc.stderr), show(body)))
        elif kind in ("expect", "expect-dtd", "unchanged"):
            expected_files[os.path.normpath(path)] = body
            got = after.get(os.path.normpath(path))
            if got is None:
                problems.append("file %s was not written" % path)
            elif got != ("file", body):
                problems.append("file %s differs:\n--- got\n%s--- expected\n%s" % (
                    path, show(got[1].encode() if got[0] == "link" else got[1]), show(body)))
        elif kind == "absent" and os.path.lexists(os.path.join(work, path)):
            problems.append("%s exists but must not" % path)
        elif kind == "kept":
            expected_files[os.path.normpath(path)] = None
            was = before.get(os.path.normpath(path))
            if was is None:
                problems.append("file %s to be kept did not exist before the run" % path)
            elif after.get(os.path.normpath(path)) != was:
                problems.append("file %s was changed" % path)
        elif kind == "manifest":
            expected_files[os.path.normpath(path)] = None
            found, implied = manifest_problems(work, path, body)
            problems += found
            expected_files.update((name, None) for name in implied)
    # A manifest the case does not name is checked all the same, and
    # accounts for the bases, copies and conflict files it lists.
    for path in after:
        if os.path.basename(path) == ".trexl-manifest" and path not in expected_files:
            expected_files[path] = None
            if before.get(path) == after[path]:
                continue
            found, implied = manifest_problems(work, path, None)
            problems += found
            expected_files.update((name, None) for name in implied)
    # The base of a file outside an output directory is kept beside it: its
    # bytes, unless the case names it.
    for path, content in after.items():
        parts = path.split(os.sep)
        if path in expected_files or len(parts) < 3 or parts[-3:-1] != [".trexl", "base"]:
            continue
        output = os.path.join(*(parts[:-3] + [parts[-1]]))
        if output not in after:
            continue
        expected_files[path] = None
        # One this run kept as the user left it has the base it had.
        if after[output] != content and before.get(output) != after[output]:
            problems.append("base %s differs from %s" % (path, output))
    for path, content in after.items():
        if path in expected_files:
            continue
        if before.get(path) != content:
            problems.append("unexpected file written: %s" % path)
    removed = {os.path.normpath(path) for kind, path, _ in case.sections if kind == "absent"}
    for path in before:
        if path not in after and path not in removed:
            problems.append("input file removed: %s" % path)

    xml_mode = case.keys.get("xml", "dtd" if status == 0 else "none")
    if xml_mode != "none" and proc.stdout:
        doc = os.path.join(work, ".stdout.xml")
        with open(doc, "wb") as f:
            f.write(proc.stdout)
        lint = ["--noout", "--nonet"] + {"dtd": ["--loaddtd"], "valid": ["--valid"]}.get(
            xml_mode, []) + [".stdout.xml"]
        rc, _, err = xmllint(lint, work)
        if rc != 0 or (xml_mode == "valid" and err):
            problems.append("standard output is not %s XML:\n%s" % (
                "valid" if xml_mode == "valid" else "well-formed", err))
    for kind, path, body in case.sections:
        if kind == "expect-dtd" or (kind == "expect" and status == 0 and ".dtf" in path):
            wrapper = os.path.join(work, ".dtd-check.xml")
            with open(wrapper, "w") as f:
                f.write('<!DOCTYPE x SYSTEM "%s"><x/>\n' % urllib.parse.quote(path))
            rc, _, err = xmllint(["--noout", "--nonet", "--loaddtd", ".dtd-check.xml"], work)
            if rc != 0:
                problems.append("%s does not read as a DTD subset:\n%s" % (path, err))

    if "roundtrip" in case.keys and not problems:
        problems += check_roundtrip(trexl, case, top, proc.stdout)
    if "readback" in case.keys and not problems:
        problems += check_readback(trexl, case, top, work, proc.stdout)
    return problems


def check_roundtrip(trexl, case, top, expanded):
    """The preserving output, read back with entities expanded, must give
    the same tree and text as the expanded output."""
    work = os.path.join(top, "roundtrip")
    os.mkdir(work)
    prepare(case, work)
    proc = run_trexl(trexl, case, work, shlex.split(case.keys["roundtrip"]))
    if proc.returncode != 0:
        return ["roundtrip run failed with %d:\n%s" % (proc.returncode, show(proc.stderr))]
    return compare_readings(work, proc.stdout, expanded)


def check_readback(trexl, case, top, work_done, preserved):
    """This run's output, read back with entities expanded, must give the
    same tree and text as the run that `readback` names."""
    work = os.path.join(top, "readback")
    os.mkdir(work)
    prepare(case, work)
    proc = run_trexl(trexl, case, work, args=shlex.split(case.keys["readback"]))
    if proc.returncode != 0:
        return ["readback run failed with %d:\n%s" % (proc.returncode, show(proc.stderr))]
    # The preserved output refers to the files of this case's own run.
    return compare_readings(work_done, preserved, proc.stdout)


def compare_readings(work, preserved, expanded):
    problems = []
    with open(os.path.join(work, ".preserved.xml"), "wb") as f:
        f.write(preserved)
    with open(os.path.join(work, ".expanded.xml"), "wb") as f:
        f.write(expanded)
    rc1, out1, err1 = xmllint(["--nonet", "--loaddtd", "--noent", "--c14n", ".preserved.xml"], work)
    rc2, out2, err2 = xmllint(["--nonet", "--noent", "--c14n", ".expanded.xml"], work)
    if rc1 != 0 or rc2 != 0:
        problems.append("reading back: xmllint failed:\n%s%s" % (err1, err2))
    elif out1 != out2:
        problems.append("reading back differs:\n--- preserved\n%s--- expanded\n%s" % (show(out1), show(out2)))
    return problems


def encode_body(data):
    if not data:
        return "<NOEOL>"
    text = data.decode("utf-8", "backslashreplace")
    text = re.sub(r"\\x([0-9a-f]{2})", lambda m: "<x%s>" % m.group(1).upper(), text)
    text = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", lambda m: "<x%02X>" % ord(m.group(0)), text)
    text = text.replace("\r", "<CR>")
    if text.endswith("\n") and not text.endswith("\n\n"):
        return text[:-1]
    return text + "\n<NOEOL>"


def show_case(trexl, case):
    top = tempfile.mkdtemp(prefix="trexl-show-")
    try:
        prepare(case, top)
        before = snapshot(top)
        proc = run_trexl(trexl, case, top)
        after = snapshot(top)
        print("=== %s" % case.name)
        for key, value in case.keys.items():
            if key != "status":
                print("%s: %s" % (key, value))
        print("status: %d" % proc.returncode)
        for kind, path, body in case.sections:
            if kind in ("file", "unchanged", "absent", "kept"):
                print("--- %s %s" % (kind, path))
                if kind not in ("absent", "kept"):
                    print(encode_body(body))
        print("--- stdout")
        print(encode_body(proc.stdout))
        print("--- stderr")
        print(encode_body(proc.stderr))
        # The files the case expects keep their kind; any other file the
        # run changed is shown as expected.
        kinds = {path: kind for kind, path, _ in case.sections if kind.startswith("expect")}
        for path in sorted(after):
            if after[path][0] == "file" and (before.get(path) != after[path] or path in kinds):
                if os.path.basename(path) == ".trexl-manifest":
                    print("--- manifest %s" % path)
                    entries, _ = read_manifest(os.path.join(top, path))
                    for role, name, _ in entries or []:
                        if role in "fcn":
                            print("%s %s" % (role, name))
                    continue
                if "/.trexl/base/" in "/" + path:
                    continue
                print("--- %s %s" % (kinds.get(path, "expect"), path))
                print(encode_body(after[path][1]))
    finally:
        shutil.rmtree(top, ignore_errors=True)


def main():
    global TIMEOUT, SCALE, TREXL_PATH
    parser = argparse.ArgumentParser()
    parser.add_argument("--trexl", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the directories of failed cases")
    parser.add_argument("--filter", default="", help="run only cases whose name contains this")
    parser.add_argument("--show", action="store_true",
                        help="print what trexl really did, in the case format, instead of checking")
    parser.add_argument("--timeout", type=float, default=5.0,
                        help="seconds a run may take unless the case says (default 5)")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="what every time limit is multiplied by (a slower build)")
    parser.add_argument("files", nargs="+")
    opts = parser.parse_args()
    TIMEOUT = opts.timeout
    SCALE = opts.scale
    trexl = os.path.abspath(opts.trexl)
    TREXL_PATH = trexl
    failed = 0
    total = 0
    for path in opts.files:
        for case in parse_cases(path):
            if opts.filter not in case.name:
                continue
            total += 1
            if opts.show:
                show_case(trexl, case)
                continue
            problems = check_case(trexl, case, opts.keep)
            if problems:
                failed += 1
                print("FAIL %s (%s)" % (case.name, case.origin))
                for p in problems:
                    print("  " + p.replace("\n", "\n  "))
    print("%d of %d cases passed" % (total - failed, total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
