#!/bin/sh
# The README's recipe from an SGML collection to XML documents and one XML
# DTD, run as the README gives it: every document is valid against the DTD
# with nothing on xmllint's standard error (where it reports a content model
# that is not deterministic), and against the RELAX NG schema that trang
# makes of it with the README's wrapper. And the converted DTD stays tight:
# documents that the SGML DTD would refuse are refused.
set -eu
trexl_dir=$(cd "$(dirname "$1")" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sgml"
cat > "$work/sgml/book.dtd" <<'DTD'
<!ELEMENT set - - (book+)>
<!ELEMENT book - - (title, (chapter|appendix)+) +(index)>
<!ELEMENT article - - (title, para+)>
<!ELEMENT title - O (#PCDATA)>
<!ELEMENT chapter - O (title, (para|list)+)>
<!ELEMENT appendix - O (title & para*)>
<!ELEMENT para - O (#PCDATA|em)*>
<!ELEMENT list - - (item+)>
<!ELEMENT item - O (para+)>
<!ELEMENT em - - (#PCDATA) -(em)>
<!ELEMENT index - O EMPTY>
<!ATTLIST list kind (bullet|number) bullet>
<!ATTLIST chapter id ID #IMPLIED>
DTD
cat > "$work/sgml/catalog" <<'CAT'
PUBLIC "-//trexl//DTD Book//EN" "book.dtd"
CAT
cat > "$work/sgml/one.sgm" <<'DOC'
<!DOCTYPE book PUBLIC "-//trexl//DTD Book//EN">
<book><title>One<chapter id=c1><title>First<para>Text <em>here</em><index>
<list kind=number><item><para>an item</list></book>
DOC
cat > "$work/sgml/two.sgm" <<'DOC'
<!DOCTYPE book PUBLIC "-//trexl//DTD Book//EN" [<!ENTITY me "the author">]>
<book><title>Two<appendix><para>&me;<title>Late title</book>
DOC
cat > "$work/sgml/three.sgm" <<'DOC'
<!DOCTYPE article PUBLIC "-//trexl//DTD Book//EN">
<article><title>Three<para>An article.</article>
DOC
export SGML_CATALOG_FILES="$work/sgml/catalog"
recipe=$(grep -A2 "^    mkdir -p xml/dtd$" "$here/README.md")
(cd "$work" && PATH="$trexl_dir:$PATH" sh -c "$recipe")
for doc in one two three; do
  grep -q '<!DOCTYPE [a-z]* SYSTEM "dtd/book.dtd"' "$work/xml/$doc.xml" ||
    { echo "FAIL: $doc.xml does not name the shared DTD" >&2; exit 1; }
  err=$(cd "$work/xml" && xmllint --noout --valid "$doc.xml" 2>&1) ||
    { echo "FAIL: $doc.xml is not valid: $err" >&2; exit 1; }
  [ -z "$err" ] || { echo "FAIL: xmllint says of $doc.xml: $err" >&2; exit 1; }
done
echo "ok   the collection recipe: every document valid against one converted DTD"
relaxng=$(grep -A2 "^    trang xml/dtd/book.dtd xml/dtd/book.rnc$" "$here/README.md")
(cd "$work" && sh -c "$relaxng") ||
  { echo "FAIL: the documents are not valid against the RELAX NG schema" >&2; exit 1; }
# Without the wrapper trang's start takes only set.
if (cd "$work" && jing -c xml/dtd/book.rnc xml/one.xml) >/dev/null 2>&1; then
  echo "FAIL: trang's own start takes a book: the README's wrapper is not needed" >&2
  exit 1
fi
echo "ok   the RELAX NG recipe: trang's schema with the README's start takes books and articles"
# Documents the SGML DTD refuses, against the converted DTD.
refused() {
  printf '<?xml version="1.0"?>\n<!DOCTYPE book SYSTEM "dtd/book.dtd">\n%s\n' "$2" > "$work/xml/bad.xml"
  if (cd "$work/xml" && xmllint --noout --valid bad.xml) >/dev/null 2>&1; then
    echo "FAIL: the converted DTD accepts $1" >&2
    exit 1
  fi
  echo "ok   the converted DTD refuses $1"
}
refused "a required child missing" '<book><chapter><title>t</title><para>p</para></chapter></book>'
refused "children out of order" '<book><title>t</title><chapter><para>p</para><title>t</title></chapter></book>'
refused "a token outside its group" '<book><title>t</title><chapter><title>t</title><list kind="star"><item><para>p</para></item></list></chapter></book>'
refused "an element where none is declared" '<book><title>t</title><chapter><title>t</title><para>p</para></chapter><para>p</para></book>'
