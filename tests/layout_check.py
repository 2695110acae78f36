#!/usr/bin/env python3
"""The source's layout under -x layout, on real documents with chapter files.

Each document is converted with the preserving flags and -x layout; each
source file (the main document and every entity file) is compared with
the file written for it, line by line. The lines that do not come back
unchanged are classified by the change that explains them:

  forced by XML or the chosen name case:
    name case           names and token values re-cased by -x lower
    end tags supplied   end tags SGML let the author leave out
    attribute quotes    a value typed without quotes
    escaping            markup characters as references, CDATA sections
    record end in tag   a record end SGML ignores, moved before a tag's ">"
    short references    in LinuxDoc, blanks, record starts and blank lines
                        that its short references make entities
    markup              the DOCTYPE, marked sections, short tags and what
                        else XML says otherwise ("other")
  not forced (the check fails on them):
    typed characters    a short reference or character reference not
                        written as typed
    comments            a comment lost
    white space         line breaks, indentation or blank lines lost

Prints the figures of each file and the totals; with LAYOUT_SHOW set, the
changes of the kinds not forced too (LAYOUT_SHOW=KIND: those of KIND). The tree the XML reads as
is the library's (real_documents.py checks it under the same flags).
usage: layout_check.py TREXL [DOCUMENT ...]
"""

import difflib
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "real-documents")
CATALOG = os.path.join(HERE, "linuxdoc", "catalog") + ":/etc/sgml/catalog"
# The main file of each document, and the directory copied with it.
DOCUMENTS = [
    "ldp/lkmpg-2.6/lkmpg.sgml",
    "ldp/Linux-Complete-Backup-and-Recovery-HOWTO/Linux-Complete-Backup-and-Recovery-HOWTO.sgml",
    "linuxdoc/sections/guide.sgml",
    "ldp/linuxdoc/Ethernet-HOWTO.sgml",
    "ldp/linuxdoc/3-Button-Mouse.sgml",
]
PRESERVING = ["-x", "lower", "-x", "comment", "-x", "no-nl-in-tag", "-x", "no-expand-internal",
              "-x", "no-expand-external", "-x", "no-default-attributes", "-x", "cdata",
              "-x", "layout"]

FORCED = ["name case", "end tags supplied", "attribute quotes", "escaping",
          "record end in tag", "short references"]
NOT_FORCED = ["typed characters", "comments", "white space"]

END_TAG = re.compile(r"</[^<>]*>|/>")
CDATA = re.compile(r"<!\[CDATA\[|\]\]>")
COMMENT = re.compile(r"<!--.*?-->", re.S)
TYPED = {"lowbar": "_", "dollar": "$", "num": "#", "verbar": "|", "percnt": "%",
         "lcub": "{", "rcub": "}", "tilde": "~", "circ": "^", "lsqb": "[", "rsqb": "]",
         "commat": "@", "bsol": "\\"}
CHAR_REF = re.compile(r"&#(x[0-9a-fA-F]+|[0-9]+);")
ENTITY_REF = re.compile(r"&([A-Za-z][A-Za-z0-9]*);")


def typed(text):
    text = CHAR_REF.sub(lambda m: chr(int(m.group(1)[1:], 16) if m.group(1)[0] == "x"
                                     else int(m.group(1))), text)
    return ENTITY_REF.sub(lambda m: TYPED.get(m.group(1), m.group(0)), text)


# A record end beside a tag: where SGML ignores one, the XML has it inside
# the tag, before its ">", or, with no tag to take it, not at all.
BESIDE_TAG = re.compile(r"\n(?=<|>|\]\]>)|(?<=>)\n")


def newlines_out(pair):
    # A CDATA section's delimiters count as a tag's, or not at all (sections
    # meet where the author's did not).
    first = tuple(BESIDE_TAG.sub("", CDATA.sub("", BESIDE_TAG.sub("", side))) for side in pair)
    if first[0] == first[1]:
        return first
    return tuple(BESIDE_TAG.sub("", CDATA.sub("", side)) for side in pair)


MARKED_SECTION = re.compile(r"<!\[\s*CDATA\s*\[", re.I)


# The delimiters of CDATA sections go with the record ends beside them.
def unescape(text):
    text = MARKED_SECTION.sub("<![CDATA[", text)
    return html.unescape(text) if "&" in text else text


# LinuxDoc's short references make record starts with blanks, blank
# lines and blanks before a record end entities (null, psplit, space):
# what SGML reads there is not the white space typed.
def short_references(pair):
    return tuple(re.sub(r"&space;|&null;|\s+", "", side) for side in pair)


# Each step, applied after those before it, to both sides of a change.
STEPS = [
    ("name case", lambda p: (p[0].lower(), p[1].lower())),
    ("escaping", lambda p: (unescape(p[0]), unescape(p[1]))),
    ("record end in tag", newlines_out),
    ("end tags supplied", lambda p: (END_TAG.sub("", p[0]), END_TAG.sub("", p[1]))),
    ("attribute quotes", lambda p: (p[0].replace('"', "").replace("'", ""),
                                    p[1].replace('"', "").replace("'", ""))),
    ("short references", None),
    ("typed characters", lambda p: (typed(p[0]), typed(p[1]))),
    ("comments", lambda p: (COMMENT.sub("", p[0]), COMMENT.sub("", p[1]))),
    ("white space", lambda p: ("".join(p[0].split()), "".join(p[1].split()))),
]


def classify(source_lines, output_lines, linuxdoc):
    """The kind of change that explains a changed block of lines."""
    pair = ("\n".join(source_lines), "\n".join(output_lines))
    for kind, step in STEPS:
        if step is None:
            if not linuxdoc:
                continue
            step = short_references
        pair = step(pair)
        if pair[0] == pair[1]:
            return kind
    return "markup"


def compare(source, output, counts, linuxdoc):
    """Adds the classified changes of one file to `counts`; returns its
    (lines, unchanged) figures."""
    with open(source, "rb") as f:
        a = f.read().decode("latin-1").replace("\r\n", "\n").split("\n")
    with open(output, "rb") as f:
        b = f.read().decode("latin-1").split("\n")
    # The XML declaration is XML's own.
    if b and b[0].startswith("<?xml"):
        b = b[1:]
    # LinuxDoc's short references take the blanks that begin a line in a
    # paragraph: lines are matched without them there.
    keys = (lambda lines: [line.strip() for line in lines]) if linuxdoc else (lambda lines: lines)
    matcher = difflib.SequenceMatcher(None, keys(a), keys(b), autojunk=False)
    unchanged = 0
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        if tag == "equal" and a[i1:i2] == b[j1:j2]:
            unchanged += i2 - i1
            continue
        if i2 == i1:
            continue
        # As a whole, or, where no one kind explains it and it keeps its
        # number of lines, line for line.
        blocks = [(i1, i2, j1, j2)]
        if i2 - i1 == j2 - j1 and classify(a[i1:i2], b[j1:j2], linuxdoc) == "markup":
            blocks = [(i, i + 1, j1 + i - i1, j1 + i - i1 + 1) for i in range(i1, i2)]
        for k1, k2, l1, l2 in blocks:
            if a[k1:k2] == b[l1:l2]:
                unchanged += k2 - k1
                continue
            kind = classify(a[k1:k2], b[l1:l2], linuxdoc)
            counts[kind] = counts.get(kind, 0) + (k2 - k1)
            show = os.environ.get("LAYOUT_SHOW")
            if show == kind or (show and kind in NOT_FORCED):
                print("  %s %s:%d: %r -> %r" % (kind, os.path.basename(source), k1 + 1,
                                               a[k1:k2][:3], b[l1:l2][:3]))
    return len(a), unchanged


def source_of(output_rel, work):
    """The source file an entity's output file was written for."""
    stem = output_rel[:-len(".xml")]
    directory = os.path.join(work, os.path.dirname(stem))
    base = os.path.basename(stem)
    if os.path.isfile(os.path.join(work, stem)):
        return os.path.join(work, stem)
    for name in sorted(os.listdir(directory)) if os.path.isdir(directory) else []:
        if os.path.splitext(name)[0] == base and not name.endswith(".xml"):
            return os.path.join(directory, name)
    return None


def check_document(trexl, main, scratch, totals):
    work = os.path.join(scratch, os.path.basename(os.path.dirname(main)))
    shutil.copytree(os.path.dirname(main), work)
    main_name = os.path.basename(main)
    stem = os.path.splitext(main_name)[0]
    run = subprocess.run([trexl] + PRESERVING + ["-t", "out/doc.dtd", "-d", "out",
                                                 "-o", "out/%s.xml" % stem, main_name],
                         cwd=work, capture_output=True,
                         env=dict(os.environ, SGML_CATALOG_FILES=CATALOG))
    if run.returncode != 0:
        print("FAIL %s: status %d\n%s" % (main, run.returncode, run.stderr.decode()))
        return False
    out = os.path.join(work, "out")
    pairs = [(os.path.join(work, main_name), os.path.join(out, stem + ".xml"))]
    for root, dirs, files in os.walk(out):
        dirs[:] = [d for d in dirs if d != ".trexl"]
        for name in files:
            rel = os.path.relpath(os.path.join(root, name), out)
            if rel.endswith(".xml") and rel != stem + ".xml":
                source = source_of(rel, work)
                if source:
                    pairs.append((source, os.path.join(root, name)))
    counts = {}
    lines = unchanged = 0
    for source, output in pairs:
        n, same = compare(source, output, counts, "/linuxdoc/" in main)
        lines += n
        unchanged += same
    report(main, lines, unchanged, counts)
    for kind, n in counts.items():
        totals["kinds"][kind] = totals["kinds"].get(kind, 0) + n
    totals["lines"] += lines
    totals["unchanged"] += unchanged
    return not any(counts.get(kind) for kind in NOT_FORCED)


def report(name, lines, unchanged, counts):
    kinds = ", ".join("%s %d" % (kind, counts[kind]) for kind in FORCED + ["markup"] + NOT_FORCED
                      if counts.get(kind))
    print("%-5s %s: %d of %d lines unchanged (%.1f %%); changed: %s" % (
        "ok" if not any(counts.get(k) for k in NOT_FORCED) else "FAIL", name, unchanged, lines,
        100.0 * unchanged / max(lines, 1), kinds or "none"))


def main():
    trexl = os.path.abspath(sys.argv[1])
    documents = sys.argv[2:] or [os.path.join(HERE, d) for d in DOCUMENTS]
    totals = {"lines": 0, "unchanged": 0, "kinds": {}}
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for i, document in enumerate(documents):
            own = os.path.join(scratch, str(i))
            os.mkdir(own)
            if not check_document(trexl, os.path.abspath(document), own, totals):
                failed += 1
    report("all", totals["lines"], totals["unchanged"], totals["kinds"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
