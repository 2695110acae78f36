#!/bin/sh
# Each example directory holds a document, a file "command" with the
# arguments that convert it (run from that directory), and the expected
# output "expected.xml"; the examples must never rot.
set -eu
trexl=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=$(cd "$(dirname "$0")/../examples" && pwd)
status=0
for dir in "$examples"/*/; do
  out=$(mktemp)
  (cd "$dir" && eval "\"\$trexl\" $(cat command)") > "$out" || { echo "FAIL: $dir (exit status)"; status=1; }
  if ! cmp -s "$out" "$dir/expected.xml"; then
    echo "FAIL: $dir"; diff "$dir/expected.xml" "$out" | head -20; status=1
  fi
  rm -f "$out"
done
exit $status
