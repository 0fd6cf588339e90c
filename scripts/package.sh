#!/bin/sh
# Builds the Debian packages with debhelper from debian/, in a copy of the source tree's own files
# under OUT_DIR/debian-build (so the build writes nothing into the tree), and puts the binary
# package and its debug symbols into OUT_DIR:
#   OUT_DIR/guiaradio_<version>_<arch>.deb, OUT_DIR/guiaradio-dbgsym_<version>_<arch>.deb
# The source package and the .changes (what lintian reads) stay in OUT_DIR/debian-build.
# Usage: package.sh OUT_DIR [JOBS]
set -eu
[ $# -ge 1 ] || { echo "usage: package.sh OUT_DIR [JOBS]" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
stage=$out/debian-build
tree=$stage/guiaradio-$version

debs="guiaradio_${version}_${arch}.deb guiaradio-dbgsym_${version}_${arch}.deb"
(cd "$out" && rm -f $debs)
rm -rf "$stage"
mkdir -p "$tree"
# The tree's own files: in a git checkout the tracked ones and the new ones not ignored (deleted
# ones left out), else every file outside the build folders.
list=$stage/files
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files --cached --others --exclude-standard |
     while IFS= read -r f; do if [ -f "$f" ]; then printf '%s\n' "$f"; fi; done) >"$list"
else
  (cd "$src" && find . \( -path './build*' -o -path ./.git \) -prune -o -type f -print) >"$list"
fi
tar -C "$src" -cf - -T "$list" | tar -C "$tree" -xf -

echo "package: building guiaradio $version with dpkg-buildpackage (log: $stage/build.log)"
if ! (cd "$tree" && dpkg-buildpackage -us -uc -j"$jobs") >"$stage/build.log" 2>&1; then
  tail -n 40 "$stage/build.log"
  echo "package: dpkg-buildpackage failed; the whole log is $stage/build.log" >&2
  exit 1
fi
for deb in $debs; do
  cp "$stage/$deb" "$out/$deb"
  echo "package: $out/$deb"
done
