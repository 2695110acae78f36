#!/bin/sh
# The README's recipe from DocBook SGML to DocBook XML: the result must be
# valid against the DocBook XML DTD (Debian's docbook-xml, found through
# the XML catalog).
set -eu
trexl=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
book=$(cd "$(dirname "$0")/real-documents/book" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SGML_CATALOG_FILES=/etc/sgml/catalog XML_CATALOG_FILES=/etc/xml/catalog
cd "$book"
"$trexl" -x lower -x empty -p "-//OASIS//DTD DocBook XML V4.1.2//EN" \
  -l http://www.oasis-open.org/docbook/xml/4.1.2/docbookx.dtd book.sgml > "$work/book.xml"
xmllint --valid --noout --nonet "$work/book.xml"
echo "ok   book.sgml is valid DocBook XML 4.1.2"
