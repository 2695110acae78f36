#!/usr/bin/env python3
"""The loop of a migration on real multi-file guides: convert, edit two
output files by hand, change one chapter's SGML, convert again with
-x merge. merge_loop.py TREXL GUIDE_DIR:MAIN_FILE...

For each guide, with and without -x xinclude: every hand edit is kept;
the source's change is applied where it does not overlap an edit, or the
overlap is named as a conflict with the new conversion and the base beside
the file; every file committed reads as XML (the document with its
entities, or its XInclude chapters); every output has its base. Prints
one line per guide and mode; fails when any of it does not hold."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ENV = dict(os.environ, SGML_CATALOG_FILES="/etc/sgml/catalog")
failures = []


def text_lines(path):
    """The numbers of the lines of `path` that hold words and no markup."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    return lines, [i for i, line in enumerate(lines)
                   if re.search(r"[A-Za-z]{4}", line) and not re.search(r"[<>&%\]\[]", line)]


def append_to_line(path, number, word):
    lines, _ = text_lines(path)
    lines[number] += " " + word
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(lines))


def manifest_outputs(out):
    entries = {}
    with open(os.path.join(out, ".trexl-manifest")) as f:
        for line in f.read().split("\n")[1:-1]:
            fields = line.split(" ", {"f": 7, "d": 2}.get(line[0], 6))
            entries[fields[-1]] = (line[0], fields)
    return entries


def reads(work, main, xinclude):
    args = ["xmllint", "--noout", "--nonet", "--loaddtd", "--noent"]
    if xinclude:
        args.append("--xinclude")
    proc = subprocess.run(args + [main], cwd=work, capture_output=True)
    # Cross-file ID references and the DTD's own validity aside: the parse.
    errors = [l for l in proc.stderr.decode("utf-8", "replace").split("\n")
              if "parser error" in l]
    return not errors, "\n".join(errors[:3])


def loop(trexl, guide, main, xinclude, top):
    name = "%s%s" % (os.path.basename(guide), " (xinclude)" if xinclude else "")
    work = os.path.join(top, "work")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(guide, work)
    out_main = "out/" + re.sub(r"\.sgml?$", "", main) + ".xml"
    flags = ["-x", "no-expand-external", "-x", "no-nl-in-tag", "-d", "out", "-o", out_main]
    if xinclude:
        flags += ["-x", "xinclude"]
    first = subprocess.run([trexl] + flags + [main], cwd=work, env=ENV, capture_output=True)
    out = os.path.join(work, "out")
    if not os.path.exists(os.path.join(work, out_main)):
        failures.append(name)
        print("FAIL %s: the first conversion committed nothing (%d)" % (name, first.returncode))
        return
    # Two hand edits, in the two largest files with text lines (the chapter
    # files, or the document itself).
    candidates = []
    for d, _, names in os.walk(out):
        if "/.trexl" in d + "/":
            continue
        for path in names:
            full = os.path.join(d, path)
            if path.endswith(".xml"):
                candidates.append((len(text_lines(full)[1]), os.path.relpath(full, out)))
    candidates.sort(key=lambda c: (c[1] == os.path.relpath(out_main, "out"), -c[0], c[1]))
    edited = [path for count, path in candidates if count >= 8][:2]
    for n, path in enumerate(edited):
        _, numbers = text_lines(os.path.join(out, path))
        append_to_line(os.path.join(out, path), numbers[len(numbers) // 4], "EDIT-%d" % n)
    # One change in the source of the first edited file, far from the edit.
    source = None
    if edited:
        stem = main if edited[0] == os.path.relpath(out_main, "out") else edited[0][:-4]
        stem = re.sub(r"\.sgml?$", "", stem)
        for suffix in (".sgml", ".sgm", ""):
            if os.path.isfile(os.path.join(work, stem + suffix)):
                source = os.path.join(work, stem + suffix)
                break
    if source and text_lines(source)[1]:
        _, numbers = text_lines(source)
        append_to_line(source, numbers[3 * len(numbers) // 4], "REVISED")
    else:
        source = None
    second = subprocess.run([trexl, "-x", "merge"] + flags + [main], cwd=work, env=ENV,
                            capture_output=True)
    err = second.stderr.decode("latin-1")
    conflicts = re.findall(r'the changes of the source of "([^"]+)" conflict', err)
    problems = []
    for n, path in enumerate(edited):
        with open(os.path.join(out, path), encoding="latin-1") as f:
            if "EDIT-%d" % n not in f.read():
                problems.append("the edit of %s is lost" % path)
    if source:
        target = os.path.join("out", edited[0])
        with open(os.path.join(work, target), encoding="latin-1") as f:
            applied = "REVISED" in f.read()
        if not applied and target not in conflicts:
            problems.append("the change of %s is neither applied nor named" % source)
        for path in conflicts:
            for suffix in (".new", ".base"):
                if not os.path.exists(os.path.join(work, path + suffix)):
                    problems.append("the conflict of %s has no %s" % (path, suffix))
    entries = manifest_outputs(out)
    for entry, (role, fields) in entries.items():
        if role == "f" and (fields[6] == "-" or ".trexl/base/" + entry not in entries):
            problems.append("%s has no base" % entry)
    ok, why = reads(work, out_main, xinclude)
    if not ok:
        problems.append("the result does not read:\n    " + why)
    summary = "%d edited, %s, %d conflict(s), exit %d" % (
        len(edited), "source changed" if source else "no source changed", len(conflicts),
        second.returncode)
    if problems:
        failures.append(name)
        print("FAIL %s: %s\n  %s" % (name, summary, "\n  ".join(problems)))
    else:
        print("ok   %s: %s" % (name, summary))


def main():
    trexl = os.path.abspath(sys.argv[1])
    top = tempfile.mkdtemp(prefix="trexl-merge-loop-")
    try:
        for spec in sys.argv[2:]:
            guide, main_file = spec.rsplit(":", 1)
            for xinclude in (False, True):
                loop(trexl, os.path.abspath(guide), main_file, xinclude, top)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
