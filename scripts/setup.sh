#!/bin/sh
# Installs what building and testing trexl needs on Debian 12, and extracts
# the parser library's headers into .deps/ (the headers package itself is
# never installed: it drags in the parser's command-line tools).
set -eu
cd "$(dirname "$0")/.."

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

need=
# clang with its sanitizer and libFuzzer runtimes (only recommended by
# clang, so named here): the fuzzing harness; docbook and w3c-sgml-lib: the
# DTDs of the real documents for the test against the library's reading;
# sgml-data: the XML versions of the ISO entity sets that the SDATA table
# is generated from; docbook-xml: the DTD that the DocBook recipe's result
# is validated against; trang and jing: the README's RELAX NG recipe;
# libgit2 and libxml2 (headers to build; -x merge alone loads them, at run
# time): the three-way merge and the check of what it gives; libxxhash:
# the manifests' content hash (XXH3), inlined.
for pkg in g++ make cmake pkg-config libgtest-dev libxml2-utils libosp5 python3 valgrind time \
    clang libclang-rt-14-dev docbook w3c-sgml-lib sgml-data \
    docbook-xml trang jing libgit2-dev libxml2-dev libxxhash-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
if [ -n "$need" ]; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $need
fi

if [ ! -f .deps/usr/include/OpenSP/config.h ]; then
  mkdir -p .deps
  tmp=$(mktemp -d)
  # apt's download sandbox user must be able to write there.
  chmod 777 "$tmp"
  (cd "$tmp" && apt-get download libosp-dev) ||
    { $SUDO apt-get update -q && (cd "$tmp" && apt-get download libosp-dev); }
  dpkg-deb -x "$tmp"/libosp-dev_*.deb .deps
  rm -rf "$tmp"
fi
