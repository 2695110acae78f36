#!/bin/sh
# The checked-in ISO entity table must be what the generator makes of the
# packaged XML entity sets.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
python3 "$here/scripts/gen_iso_entities.py" | diff -u "$here/trexl/entities/IsoEntities.cxx" -
