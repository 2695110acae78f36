#!/usr/bin/env python3
"""Real documents that nobody here wrote (HTML 4.01 pages and DocBook SGML
from Debian's packages, in real-documents/): the library's reading of each
(elements, attributes with values, text) must equal an XML parser's reading
of trexl's output. real_documents.py TREXL SGML_TREE

The DTDs come from Debian's packages through /etc/sgml/catalog. trexl reads
every document without naming its encoding; the library is told it where
it is not Latin-1, and a document with validation errors (as it was
published) must still read the same."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import gen_iso_entities  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "real-documents")
UTF8 = {"SP_ENCODING": "UTF-8"}
DOCUMENTS = [(os.path.join(HERE, name), library_env, errors) for name, library_env, errors in (
    ("sgml-data/html-4.01.html", {}, False),
    ("sgml-data/html-4.01-transitional.html", {}, False),
    ("libffi8/index.html", {}, False),
    ("libffi8/Types.html", {}, False),
    ("libffi8/Closure-Example.html", {}, False),
    ("docbook/docbk45.sgml", {}, False),
    ("docbook/docbk.sgml", {}, False),
    ("man-db/manpage.example.sgml", {}, False),
    ("book/book.sgml", {}, False),
    ("linuxdoc/guide.sgml", {}, False),
    ("linuxdoc/example.sgml", {}, False),
    ("linuxdoc/sections/guide.sgml", {}, False),
    # Latin-1 and UTF-8 pages, detected as such.
    ("debiandoc-pt-br/ch-markup.pt-br.html", {}, False),
    ("shared-mime-info/x34.html", UTF8, True),
)]
CATALOG = os.path.join(HERE, "linuxdoc", "catalog") + ":/etc/sgml/catalog"


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\n")


def xml_tree(data):
    lines = []

    def walk(elem):
        lines.append("(" + elem.tag)
        for name, value in elem.attrib.items():
            lines.append("A%s %s" % (name, escape(value)))
        text = elem.text or ""
        for child in elem:
            if text:
                lines.append("-" + escape(text))
            walk(child)
            text = child.tail or ""
        if text:
            lines.append("-" + escape(text))
        lines.append(")" + elem.tag)

    walk(ET.fromstring(data))
    return lines


# The library's reading marks SDATA text with the bytes 1 and 2. By default
# an ISO placeholder whose name the packaged XML sets know is its character;
# with -x no-sdata-as-chars every SDATA text stays as it is.
ISO = gen_iso_entities.read_sets(gen_iso_entities.DEFAULT_DIR)
SDATA = re.compile("\x01([^\x02]*)\x02")
PLACEHOLDER = re.compile(r"\[(\S+) *\]")


# In LinuxDoc documents the ISO names its short references give stand for
# ASCII.
LINUXDOC_ASCII = {"tilde": "~", "circ": "^"}


def iso_character(match, linuxdoc=False):
    text = match.group(1)
    placeholder = PLACEHOLDER.fullmatch(text)
    name = placeholder.group(1) if placeholder else None
    if linuxdoc and name in LINUXDOC_ASCII:
        return LINUXDOC_ASCII[name]
    if name in ISO and not gen_iso_entities.is_private_use(ISO[name]):
        return escape(ISO[name])
    return text


# The preserving mode is read back with its side files and entity files,
# every entity expanded.
PRESERVING = ["-x", "no-expand-external", "-x", "no-expand-internal", "-d", "out"]
# Without the attributes left to their defaults, read with the defaults of
# the DTD written (xmllint --dtdattr): the same document.
NO_DEFAULTS = ["-x", "no-default-attributes", "-x", "elements"]
# The source's layout kept: the same tree but for the white space between
# elements, which the DTD declared tells from text.
LAYOUT = PRESERVING + ["-x", "layout", "-x", "comment", "-x", "elements"]
MODES = [
    ("default", [], lambda line, ld: SDATA.sub(lambda m: iso_character(m, ld), line)),
    ("no-sdata-as-chars", ["-x", "no-sdata-as-chars"], lambda line, ld: SDATA.sub(r"\1", line)),
    ("preserving", PRESERVING, lambda line, ld: SDATA.sub(lambda m: iso_character(m, ld), line)),
    ("no-default-attributes", NO_DEFAULTS,
     lambda line, ld: SDATA.sub(lambda m: iso_character(m, ld), line)),
    ("layout", LAYOUT, lambda line, ld: SDATA.sub(lambda m: iso_character(m, ld), line)),
]


# The DTD converted too: every document of a valid SGML document validates
# as XML, by its internal subset or against the DTD in a file of its own,
# with nothing on xmllint's standard error (where it reports a content
# model that is not deterministic).
ELEMENTS = ["-x", "elements", "-x", "attlist", "-x", "notation", "-x", "ndata"]
LOWER = ["-x", "lower", "-x", "empty"]
VALIDATING = [
    ("valid, -x elements", ELEMENTS),
    ("valid, -x elements -x lower", ELEMENTS + LOWER),
    ("valid, -t FILE", ["-t", "dtd/doc.dtd", "-o", "xml/doc.xml"]),
    ("valid, -t FILE -x lower", LOWER + ["-t", "dtd/doc.dtd", "-o", "xml/doc.xml"]),
    ("valid, -t FILE -x layout", ["-x", "layout", "-x", "comment", "-t", "dtd/doc.dtd",
                                  "-o", "xml/doc.xml"]),
]


def without_white_text(lines):
    return [line for line in lines
            if not (line.startswith("-") and not line[1:].replace("\\n", "").strip())]


def validates(trexl, document, mode, env):
    doc, _, errors = document
    name, args = mode
    if errors:
        return True
    work = tempfile.mkdtemp()
    try:
        run = subprocess.run([trexl] + args + [doc], cwd=work, stderr=subprocess.PIPE,
                             stdout=subprocess.PIPE, env=env)
        out = os.path.join(work, "xml", "doc.xml")
        if not os.path.exists(out):
            with open(os.path.join(work, "doc.xml"), "wb") as f:
                f.write(run.stdout)
            out = os.path.join(work, "doc.xml")
        lint = subprocess.run(["xmllint", "--noout", "--valid", "--nonet", os.path.basename(out)],
                              cwd=os.path.dirname(out), capture_output=True)
        if run.returncode != 0 or lint.returncode != 0 or lint.stderr:
            print("FAIL %s (%s): status %d\n%s%s" % (doc, name, run.returncode, run.stderr.decode(),
                                                     lint.stderr.decode()[:2000]))
            return False
        print("ok   %s (%s)" % (doc, name))
        return True
    finally:
        shutil.rmtree(work)


def convert(trexl, args, doc, env, errors):
    """trexl's XML for `doc`, with every preserved entity expanded, or None
    with a reason."""
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "doc.xml"), "wb") as out:
            run = subprocess.run([trexl] + args + [doc], cwd=work, stdout=out,
                                 stderr=subprocess.PIPE, env=env)
        # LinuxDoc's markers [urlnam ] and [refnam ] are SDATA text that
        # no entity set names: said once, and kept as they stand.
        warnings = [line for line in run.stderr.splitlines()
                    if b":W:" in line and b"SDATA entities written as their text" not in line]
        if run.returncode != (1 if errors else 0) or warnings:
            return None, "exit status %d\n%s" % (run.returncode, run.stderr.decode())
        lint = subprocess.run(["xmllint", "--dtdattr", "--noent", "--nonet", "doc.xml"],
                              cwd=work, capture_output=True)
        if lint.returncode != 0:
            return None, "output does not read back\n" + lint.stderr.decode()
        return lint.stdout, None
    finally:
        shutil.rmtree(work)


def by_name(lines):
    """The lines with each element's attributes sorted by name: where an XML
    parser put some (the defaults of --dtdattr, after the others)."""
    out, attributes = [], []
    for line in lines + [""]:
        if line.startswith("A"):
            attributes.append(line)
            continue
        out += sorted(attributes)
        attributes = []
        out.append(line)
    return out[:-1]


def check(trexl, tree, document, mode, env):
    """True when trexl's output in `mode` reads as the library reads `doc`."""
    doc, library_env, errors = document
    name, args, expect = mode
    converted, failure = convert(trexl, args, doc, env, errors)
    expected = subprocess.run([tree, doc], capture_output=True, env=dict(env, **library_env))
    if failure:
        print("FAIL %s (%s): %s" % (doc, name, failure))
        return False
    linuxdoc = "/linuxdoc/" in doc
    want = [expect(line, linuxdoc) for line in expected.stdout.decode("utf-8").splitlines()]
    got = xml_tree(converted)
    # The attributes as typed, or with those of the DTD after the others.
    if args in (NO_DEFAULTS, LAYOUT):
        got, want = by_name(got), by_name(want)
    if args == LAYOUT:
        got, want = without_white_text(got), without_white_text(want)
    if got != want:
        for i, (g, w) in enumerate(zip(got + [""] * len(want), want + [""] * len(got))):
            if g != w:
                print("FAIL %s (%s), line %d:\n  XML:  %s\n  SGML: %s" % (doc, name, i + 1, g, w))
                break
        return False
    print("ok   %s (%s, %d lines)" % (doc, name, len(want)))
    return True


def xinclude_book(trexl, env):
    """A book of chapter files under -x xinclude -t: each chapter validates
    alone (but for references to IDs in other chapters), the book does once
    assembled, and assembled it reads as its default conversion."""
    doc = os.path.join(HERE, "book", "book.sgml")
    work = tempfile.mkdtemp()
    try:
        args = ["-x", "no-expand-external", "-x", "xinclude", "-t", "dtd/book.dtd", "-d", "out",
                "-o", "out/book.xml", doc]
        run = subprocess.run([trexl] + args, cwd=work, capture_output=True, env=env)
        default = subprocess.run([trexl, "-o", "default.xml", doc], cwd=work,
                                 capture_output=True, env=env)
        if run.returncode or default.returncode:
            print("FAIL %s (xinclude): status %d\n%s" % (doc, run.returncode, run.stderr.decode()))
            return False
        out = os.path.join(work, "out")
        want = subprocess.run(["xmllint", "--noent", "--c14n", "default.xml"], cwd=work,
                              capture_output=True).stdout
        got = subprocess.run(["xmllint", "--xinclude", "--nofixup-base-uris", "--noent", "--c14n",
                              "book.xml"], cwd=out, capture_output=True)
        post = subprocess.run(["xmllint", "--xinclude", "--postvalid", "--noout", "book.xml"],
                              cwd=out, capture_output=True)
        problems = []
        if got.returncode or got.stdout != want:
            problems.append("assembled, it is not the default conversion\n" + got.stderr.decode())
        if post.returncode or post.stderr:
            problems.append("assembled, it is not valid\n" + post.stderr.decode())
        chapters = sorted(f for f in os.listdir(out) if f.endswith(".xml") and f != "book.xml")
        for chapter in chapters:
            lint = subprocess.run(["xmllint", "--noout", "--valid", chapter], cwd=out,
                                  capture_output=True)
            errors = [line for line in lint.stderr.decode().splitlines()
                      if "validity error" in line and "references an unknown ID" not in line]
            if errors:
                problems.append("%s alone is not valid\n%s" % (chapter, "\n".join(errors)))
        if problems or not chapters:
            print("FAIL %s (xinclude): %s" % (doc, "\n".join(problems) or "no chapter files"))
            return False
        print("ok   %s (xinclude: %d chapters valid alone, the book assembled)" % (
            doc, len(chapters)))
        return True
    finally:
        shutil.rmtree(work)


def main():
    trexl, tree = sys.argv[1], sys.argv[2]
    env = dict(os.environ, SGML_CATALOG_FILES=CATALOG)
    checked = 0
    failed = 0
    for document in DOCUMENTS:
        for mode in MODES:
            checked += 1
            if not check(trexl, tree, document, mode, env):
                failed += 1
        for mode in VALIDATING:
            checked += 1
            if not validates(trexl, document, mode, env):
                failed += 1
    checked += 1
    if not xinclude_book(trexl, env):
        failed += 1
    print("%d of %d conversions read the same or validate" % (checked - failed, checked))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
