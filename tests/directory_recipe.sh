#!/bin/sh
# The README's recipe for a whole directory, run as the README gives it on
# a copy of the bundled examples: every document gets its XML beside it.
set -eu
trexl_dir=$(cd "$(dirname "$1")" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sgml"
cp -r "$here/examples/article" "$here/examples/html" "$work/sgml/"
# Collections name their files .sgm or .sgml: one of each.
mv "$work/sgml/html/page.html" "$work/sgml/html/page.sgml"
recipe=$(grep -A1 "^    find sgml \\\\( -name '\*.sgm' -o -name '\*.sgml' \\\\) -print0 |$" "$here/README.md")
[ -n "$recipe" ] || { echo "FAIL: the README's directory recipe is not found" >&2; exit 1; }
export SGML_CATALOG_FILES="$work/sgml/article/catalog:$work/sgml/html/catalog"
(cd "$work" && PATH="$trexl_dir:$PATH" sh -c "$recipe")
for doc in article/article.sgm html/page.sgml; do
  [ -s "$work/sgml/${doc%.*}.xml" ] || { echo "FAIL: no XML for $doc" >&2; exit 1; }
  xmllint --noout "$work/sgml/${doc%.*}.xml"
done
# The article converts as its example says.
cmp "$work/sgml/article/article.xml" "$here/examples/article/expected.xml"
echo "ok   the directory recipe converted every example"
