#!/bin/sh
# Builds the Debian package from the build tree and reads it back: its name, its version, the
# library packages it depends on, and the files it holds.
# Usage: package_test.sh CPACK BUILD_DIR VERSION
set -eu
cpack=$1 build=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*"; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$tmp/guiaradio_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$tmp"; fail "no guiaradio_${version}_${arch}.deb"; }

[ "$(dpkg-deb -f "$deb" Package)" = guiaradio ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6 libsqlite3-0 libstdc++6 libcairo2 fonts-dejavu-core; do
  printf '%s\n' "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/guiaradio ./usr/bin/guiaradio-data ./usr/share/man/man1/guiaradio.1 \
         ./usr/share/man/man1/guiaradio-data.1 \
         ./usr/share/bash-completion/completions/guiaradio-data \
         ./usr/share/doc/guiaradio/README.md; do
  printf '%s\n' "$contents" | grep -q " $f\$" || fail "the package lacks $f"
done
echo "guiaradio_${version}_${arch}.deb: Depends: $depends"
