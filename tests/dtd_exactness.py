#!/usr/bin/env python3
"""The DTD converted to XML says what the SGML DTD says, per element type.

1. Small DTDs, one per rule of the conversion: trexl -x elements converts
   each, and XML documents that the SGML DTD accepts must validate against
   the converted declarations, those it refuses must not.
2. The DTDs of DocBook 4.1, 4.2 and 4.5 and HTML 4.01 Strict (Debian's
   packages): how many element types come out exact (no loosening
   comment), at least as many as the figures below, and every content
   model deterministic (xmllint, on a document that names every type,
   says nothing of determinism).

dtd_exactness.py TREXL"""
import os
import re
import subprocess
import sys
import tempfile

RULES = [
    # An inclusion that the model names is the model's where it can take it.
    ("an inclusion the model names", """
<!ELEMENT doc - - (info, sect+) +(ix)>
<!ELEMENT info - - ((ix|g)+) -(bp)>
<!ELEMENT sect - - (title, para*) +(bp)>
<!ELEMENT (title, para, g, ix, bp) - - (#PCDATA)>""",
     ["<doc><info><ix>i</ix></info><sect><title>t</title></sect></doc>",
      "<doc><ix>i</ix><info><g>g</g><ix>i</ix></info><sect><bp>b</bp><title>t</title><ix>i</ix><para>p</para></sect></doc>"],
     ["<doc><info></info><sect><title>t</title></sect></doc>",
      "<doc><info><ix>i</ix><bp>b</bp></info><sect><title>t</title></sect></doc>",
      "<doc><info><ix>i</ix></info></doc>",
      "<doc><info><ix>i</ix></info><sect><para>p</para><title>t</title></sect></doc>"]),
    # A type's own exclusions leave its model.
    ("an exclusion of a name the model has", """
<!ELEMENT doc - - (acronym+)>
<!ELEMENT acronym - - (#PCDATA|acronym|em)* -(acronym)>
<!ELEMENT em - - (#PCDATA|acronym)*>""",
     ["<doc><acronym>a<em>e<acronym>b</acronym></em></acronym></doc>"],
     ["<doc><acronym>a<acronym>b</acronym></acronym></doc>"]),
    # Inclusions reach below the included elements, to a fixpoint.
    ("inclusions below included elements", """
<!ELEMENT doc - - (x*) +(a)>
<!ELEMENT x - - (#PCDATA) +(b)>
<!ELEMENT a - - (#PCDATA)>
<!ELEMENT b - - (#PCDATA)>""",
     ["<doc><x>t<a>u<b>v</b></a></x><a>w</a></doc>"],
     ["<doc><b>v</b></doc>"]),
    ("inclusions of a chain of types", """
<!ELEMENT a - - (b) +(c)>
<!ELEMENT b - - (#PCDATA) +(x)>
<!ELEMENT c - - (d)>
<!ELEMENT d - - (#PCDATA)>
<!ELEMENT x - - (#PCDATA)>""",
     ["<a><b>t<c><d>u<x>v</x></d></c></b></a>"],
     ["<a><b>t</b><x>v</x></a>"]),
    # An inclusion reaches a type only where its includer is an ancestor:
    # "obj" stands in "head" and in "body", "ins" only in "body".
    ("an inclusion only through its includer's contexts", """
<!ELEMENT doc - - (head, body)>
<!ELEMENT head - - (obj*) +(link)>
<!ELEMENT body - - (obj*) +(ins)>
<!ELEMENT obj - - (#PCDATA)>
<!ELEMENT ins - - (#PCDATA|obj)*>
<!ELEMENT link - - (#PCDATA)>""",
     ["<doc><head><obj>x<link>l</link></obj></head><body><obj>y<ins>z<obj>w</obj></ins></obj></body></doc>"],
     ["<doc><head></head><body><ins><link>l</link></ins></body></doc>"]),
    # An & group of members that begin differently: its orderings.
    ("an & group", """
<!ELEMENT doc - - (title & base?)>
<!ELEMENT (title, base) - - (#PCDATA)>""",
     ["<doc><base>b</base><title>t</title></doc>", "<doc><title>t</title></doc>"],
     ["<doc><base>b</base></doc>", "<doc><title>t</title><title>u</title></doc>"]),
]

# At least this many element types exact, of all.
FIGURES = [
    ("DocBook 4.1", '<!DOCTYPE book PUBLIC "-//OASIS//DTD DocBook V4.1//EN">', "book", 374, 375),
    ("DocBook 4.2", '<!DOCTYPE book PUBLIC "-//OASIS//DTD DocBook V4.2//EN">', "book", 388, 388),
    ("DocBook 4.5", '<!DOCTYPE book PUBLIC "-//OASIS//DTD DocBook V4.5//EN">', "book", 406, 406),
    ("HTML 4.01 Strict", '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">', "html", 76, 77),
]


def convert(trexl, work, doctype, instance):
    with open(os.path.join(work, "doc.sgm"), "w") as f:
        f.write(doctype + "\n" + instance + "\n")
    run = subprocess.run([trexl, "-x", "elements", "-x", "lower", "doc.sgm"], cwd=work,
                         capture_output=True, env=dict(os.environ,
                                                       SGML_CATALOG_FILES="/etc/sgml/catalog"))
    return run.stdout.decode("utf-8")


def subset(converted):
    return converted[converted.index("<!DOCTYPE"):converted.index("]>") + 2]


def valid(work, doctype, instance):
    with open(os.path.join(work, "probe.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n' + doctype + "\n" + instance + "\n")
    lint = subprocess.run(["xmllint", "--noout", "--valid", "probe.xml"], cwd=work,
                          capture_output=True)
    return lint.returncode == 0 and not lint.stderr, lint.stderr.decode()


def main():
    trexl = os.path.abspath(sys.argv[1])
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, dtd, accepted, refused in RULES:
            root = re.search(r"<!ELEMENT \(?(\w+)", dtd).group(1)
            converted = convert(trexl, work, "<!DOCTYPE %s [%s\n]>" % (root, dtd), accepted[0])
            doctype = subset(converted)
            for probe in accepted:
                ok, why = valid(work, doctype, probe)
                if not ok:
                    failed += 1
                    print("FAIL %s: the converted DTD refuses %s\n%s%s" % (name, probe, doctype, why))
            for probe in refused:
                ok, _ = valid(work, doctype, probe)
                if ok:
                    failed += 1
                    print("FAIL %s: the converted DTD accepts %s\n%s" % (name, probe, doctype))
            print("ok   %s: %d accepted, %d refused" % (name, len(accepted), len(refused)))
        for name, doctype, root, at_least, total in FIGURES:
            converted = convert(trexl, work, doctype, "<%s>" % root)
            types = re.findall(r"^<!ELEMENT (\S+)", converted, re.M)
            loosened = re.findall(r"^<!-- [^ ]+: .*\n<!ELEMENT ", converted, re.M)
            exact = len(types) - len(loosened)
            # Every type once, so that xmllint compiles every model.
            everything = "<%s>%s</%s>" % (root, "".join("<%s/>" % t for t in types), root)
            _, why = valid(work, subset(converted), everything)
            nondeterministic = [l for l in why.splitlines() if "determinist" in l]
            if len(types) != total or exact < at_least or nondeterministic:
                failed += 1
                print("FAIL %s: %d of %d types exact (at least %d of %d expected)\n%s" % (
                    name, exact, len(types), at_least, total, "\n".join(nondeterministic[:5])))
            else:
                print("ok   %s: %d of %d types exact, every model deterministic" % (
                    name, exact, len(types)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
