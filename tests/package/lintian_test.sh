#!/bin/sh
# Lintian finds no error and no warning in the packages scripts/package.sh made: the source
# package, the program's package and its debug symbols, all named by the .changes.
# Usage: lintian_test.sh OUT_DIR VERSION
set -eu
out=$1 version=$2
changes=$out/debian-build/guiaradio_${version}_$(dpkg --print-architecture).changes
[ -f "$changes" ] || { echo "lintian test: no $changes"; exit 1; }
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$changes" || {
  echo "lintian test: lintian reports an error or a warning (above)"; exit 1; }
echo "lintian: no error, no warning in $(basename "$changes")"
