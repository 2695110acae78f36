#!/usr/bin/env python3
"""Writes a large valid SGML document for the benchmark: gen.py DIR MEGABYTES.

DIR receives doc.sgm, its DTD and two external entities. The document uses
omitted tags, attributes with defaults, internal and external text entities,
SDATA entities, CDATA marked sections and marked sections whose keyword a
parameter entity gives (the variants of a document), comments and processing
instructions. Per megabyte it carries at least as many marked sections,
entity references and attributes as the LDP's guides do (26, 665 and 3,461).
"""
import os
import random
import sys

DTD = """<!ENTITY % inline "#PCDATA|em|code|xref|ulink">
<!ENTITY % redhat "INCLUDE">
<!ENTITY % debian "IGNORE">
<!ELEMENT book - - (title, chapter+)>
<!ELEMENT title - O (%inline;)*>
<!ELEMENT chapter - O (title, (para|list|screen)*, section*)>
<!ATTLIST chapter id ID #IMPLIED status (draft|final) final lang CDATA "en">
<!ELEMENT section - O (title, (para|list|screen)*)>
<!ATTLIST section id ID #IMPLIED role CDATA #IMPLIED>
<!ELEMENT para - O (%inline;)*>
<!ATTLIST para id ID #IMPLIED align (left|right|center) left role CDATA #IMPLIED>
<!ELEMENT list - - (item+)>
<!ELEMENT item - O (%inline;)*>
<!ELEMENT screen - - (#PCDATA)>
<!ELEMENT (em|code) - - (#PCDATA)>
<!ATTLIST em role CDATA #IMPLIED>
<!ELEMENT ulink - - (#PCDATA)>
<!ATTLIST ulink url CDATA #REQUIRED type CDATA #IMPLIED>
<!ELEMENT xref - O EMPTY>
<!ATTLIST xref linkend IDREF #REQUIRED>
<!ENTITY product "Widget Maker">
<!ENTITY vendor "<em>Acme</em> Corporation">
<!ENTITY mdash SDATA "[mdash ]">
<!ENTITY hellip SDATA "[hellip]">
<!ENTITY amp CDATA "&#38;">
<!ENTITY lt CDATA "&#60;">
<!ENTITY legal SYSTEM "legal.sgm">
<!ENTITY boiler SYSTEM "boiler.sgm">
"""

WORDS = ("the of and to in is that for it as with was on be by this are from at "
         "or an which have not but they has one all were can their there been "
         "widget parser entity element attribute document markup convert").split()


def sentence(rng):
    n = rng.randint(6, 18)
    return " ".join(rng.choice(WORDS) for _ in range(n)).capitalize() + "."


def para(rng, ids):
    parts = []
    for _ in range(rng.randint(2, 6)):
        s = sentence(rng)
        r = rng.random()
        if r < 0.15:
            s += " See &product; by &vendor; &mdash; really&hellip;"
        elif r < 0.25:
            s += " Use <code>a &lt; b &amp;&amp; c</code> here."
        elif r < 0.35:
            s += " <em role=strong>Note</em> this."
        elif r < 0.40 and ids:
            s += ' See <xref linkend=%s>.' % rng.choice(ids)
        elif r < 0.45:
            s += ' See <ulink url="http://www.example.org/%d.html" type=web>the page</ulink>.' % (
                rng.randint(0, 999))
        parts.append(s)
    attrs = ' align=center' if rng.random() < 0.1 else ''
    if rng.random() < 0.2:
        attrs += ' id=p%d role="body"' % rng.randint(0, 10 ** 9)
    return "<para%s>%s\n" % (attrs, "\n".join(parts))


def main():
    out_dir, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    rng = random.Random(42)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "book.dtd"), "w") as f:
        f.write(DTD)
    with open(os.path.join(out_dir, "legal.sgm"), "w") as f:
        f.write("<para>Copyright &product;. All rights reserved.</para>\n")
    with open(os.path.join(out_dir, "boiler.sgm"), "w") as f:
        f.write("<para>This chapter is part of the &product; manual.\n"
                "<![ CDATA [ <b>not markup</b> & not an entity ]]></para>\n")
    size = 0
    with open(os.path.join(out_dir, "doc.sgm"), "w") as f:
        f.write('<!DOCTYPE book SYSTEM "book.dtd">\n<book><title>The &product; Manual\n')
        chapter = 0
        ids = []
        while size < target:
            chapter += 1
            cid = "c%d" % chapter
            # The external entities stand where no element is left open, as
            # the preserving mode needs.
            buf = ['<!-- chapter %d -->\n<chapter id=%s%s><title>Chapter %d</title>\n' % (
                chapter, cid, " status=draft" if chapter % 7 == 0 else "", chapter)]
            if chapter % 5 == 0:
                buf.append("&boiler;\n")
            if chapter % 10 == 0:
                buf.append("&legal;\n")
            for s in range(rng.randint(1, 3)):
                buf.append('<section id=%s.%d><title>Section %d\n' % (cid, s, s))
                for _ in range(rng.randint(3, 8)):
                    buf.append(para(rng, ids))
                # A variant of the document, chosen by a parameter entity.
                if rng.random() < 0.1:
                    buf.append("<![ %%%s; [\n%s]]>\n" % (rng.choice(("redhat", "debian")),
                                                         para(rng, [])))
                if rng.random() < 0.3:
                    buf.append("<list><item>%s<item>%s</list>\n" % (sentence(rng), sentence(rng)))
                if rng.random() < 0.2:
                    buf.append("<screen><![ CDATA [$ run <input> & wait ]]></screen>\n")
                if rng.random() < 0.2:
                    buf.append("<?processing-hint keep-together>\n")
            ids.append(cid)
            text = "".join(buf)
            f.write(text)
            size += len(text)
        f.write("</book>\n")


if __name__ == "__main__":
    main()
