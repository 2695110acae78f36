#!/bin/sh
# Two runs with -x no-overwrite into one directory at the same time must
# both keep their output: the numbered names are claimed, not guessed.
set -eu
trexl=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > doc.sgm <<'DOC'
<!DOCTYPE d [<!ELEMENT d - - (#PCDATA)><!ENTITY e SYSTEM "e.sgm">]><d>&e;</d>
DOC
echo text > e.sgm
rounds=30
i=0
while [ $i -lt $rounds ]; do
  "$trexl" -x no-overwrite -x no-expand-external -d out doc.sgm > /dev/null &
  "$trexl" -x no-overwrite -x no-expand-external -d out doc.sgm > /dev/null &
  wait
  i=$((i + 1))
done
files=$(ls out | grep -c '^e\.xml')
sides=$(ls out | grep -c '^extEntities\.dtf')
if [ "$files" -ne $((2 * rounds)) ] || [ "$sides" -ne $((2 * rounds)) ]; then
  echo "expected $((2 * rounds)) entity files and side files, found $files and $sides" >&2
  exit 1
fi
for f in out/e.xml*; do
  [ "$(cat "$f")" = "text" ] || { echo "$f lost its text" >&2; exit 1; }
done
