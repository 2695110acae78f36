#!/usr/bin/env python3
"""Real documents that nobody here wrote (HTML 4.01 pages and DocBook SGML
from Debian's packages, in real-documents/): the library's reading of each
(elements, attributes with values, text) must equal an XML parser's reading
of trexl's output. real_documents.py TREXL SGML_TREE

The DTDs come from Debian's packages through /etc/sgml/catalog."""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "real-documents")
DOCUMENTS = [os.path.join(HERE, name) for name in (
    "sgml-data/html-4.01.html",
    "sgml-data/html-4.01-transitional.html",
    "libffi8/index.html",
    "libffi8/Types.html",
    "libffi8/Closure-Example.html",
    "docbook/docbk45.sgml",
    "docbook/docbk.sgml",
    "man-db/manpage.example.sgml",
)]
CATALOG = "/etc/sgml/catalog"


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


def main():
    trexl, tree = sys.argv[1], sys.argv[2]
    env = dict(os.environ, SGML_CATALOG_FILES=CATALOG)
    checked = 0
    failed = 0
    for doc in DOCUMENTS:
        converted = subprocess.run([trexl, doc], capture_output=True, env=env)
        expected = subprocess.run([tree, doc], capture_output=True, env=env)
        lint = subprocess.run(["xmllint", "--noout", "-"], input=converted.stdout, capture_output=True)
        checked += 1
        if lint.returncode != 0:
            failed += 1
            print("FAIL %s: output is not well-formed\n%s" % (doc, lint.stderr.decode()))
            continue
        got = xml_tree(converted.stdout)
        want = expected.stdout.decode("utf-8").splitlines()
        if got != want:
            failed += 1
            for i, (g, w) in enumerate(zip(got + [""] * len(want), want + [""] * len(got))):
                if g != w:
                    print("FAIL %s, line %d:\n  XML:  %s\n  SGML: %s" % (doc, i + 1, g, w))
                    break
        else:
            print("ok   %s (%d lines)" % (doc, len(want)))
    print("%d of %d documents read the same" % (checked - failed, checked))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
