#!/bin/sh
# Reads back the Debian packages scripts/package.sh made: name, version, the library packages the
# programs depend on, the files the package holds (manual pages compressed, the copyright file and
# the changelog), and programs stripped and hardened (PIE, RELRO, BIND_NOW, stack protector,
# fortified calls) whose debug symbols are in the -dbgsym package, the callbook service's unit,
# and guiaradio-data without the libraries it opens when first needed.
# Usage: package_test.sh OUT_DIR VERSION
set -eu
out=$1 version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*"; exit 1; }

arch=$(dpkg --print-architecture)
deb=$out/guiaradio_${version}_${arch}.deb
dbg=$out/guiaradio-dbgsym_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$out"; fail "no guiaradio_${version}_${arch}.deb"; }
[ -f "$dbg" ] || { ls "$out"; fail "no guiaradio-dbgsym_${version}_${arch}.deb"; }

[ "$(dpkg-deb -f "$deb" Package)" = guiaradio ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"
[ "$(dpkg-deb -f "$deb" Section)" = hamradio ] || fail "Section field"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6 libsqlite3-0 libstdc++6 libcairo2 libfontconfig1 libfreetype6 \
           libmicrohttpd12 fonts-dejavu-core; do
  printf '%s\n' "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/guiaradio ./usr/bin/guiaradio-data ./usr/share/man/man1/guiaradio.1.gz \
         ./usr/share/man/man1/guiaradio-data.1.gz \
         ./usr/share/bash-completion/completions/guiaradio-data \
         ./usr/share/doc/guiaradio/README.md.gz ./usr/share/doc/guiaradio/copyright \
         ./usr/share/doc/guiaradio/changelog.gz; do
  printf '%s\n' "$contents" | grep -q " $f\$" || fail "the package lacks $f"
done

dpkg-deb -x "$deb" "$tmp/deb"
# The callbook service's unit: installed, sandboxed, neither enabled nor started on install.
unit=$tmp/deb/lib/systemd/system/guiaradio-callbook.service
[ -f "$unit" ] || fail "the package lacks lib/systemd/system/guiaradio-callbook.service"
for line in 'ExecStart=/usr/bin/guiaradio-data serve --dir /var/lib/guiaradio --key-file /var/lib/guiaradio-callbook/session.key' \
            'DynamicUser=yes' 'StateDirectory=guiaradio-callbook' \
            'ProtectSystem=strict' 'ReadOnlyPaths=/var/lib/guiaradio' 'NoNewPrivileges=yes' \
            'PrivateTmp=yes'; do
  grep -qxF "$line" "$unit" || fail "the unit lacks '$line'"
done
# debhelper's postinst then enables the unit only where the administrator had it enabled (the
# "debian-installed" guard), and starts nothing.
dpkg-deb -e "$deb" "$tmp/control"
grep -qF "deb-systemd-helper debian-installed 'guiaradio-callbook.service'" "$tmp/control/postinst" ||
  fail "the package enables the callbook service on install"
if grep -q 'deb-systemd-invoke' "$tmp/control/postinst"; then
  fail "the package starts the callbook service on install"
fi
dpkg-deb -x "$dbg" "$tmp/dbg"
doc=$tmp/deb/usr/share/doc/guiaradio
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "the copyright file names no GPL-3+ licence"
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^guiaradio ($version) " ||
  fail "the changelog does not start with $version"
zcat "$tmp/deb/usr/share/man/man1/guiaradio.1.gz" | grep -q "^\.TH .* \"guiaradio $version\"" ||
  fail "guiaradio.1.gz does not show version $version"

# guiaradio-data opens the PDF and HTTP libraries when a command first needs them: a listing's
# start does not map them (nor the libraries they bring).
if readelf -dW "$tmp/deb/usr/bin/guiaradio-data" | grep -Eq 'NEEDED.*(cairo|fontconfig|freetype|microhttpd)'; then
  fail "guiaradio-data is linked with the PDF or HTTP libraries"
fi
for program in guiaradio guiaradio-data; do
  bin=$tmp/deb/usr/bin/$program
  readelf -hW "$bin" | grep -q 'Type: *DYN' || fail "$program is not position independent"
  readelf -lW "$bin" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
  readelf -dW "$bin" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$program is not bound now"
  symbols=$(readelf --dyn-syms -W "$bin")
  printf '%s\n' "$symbols" | grep -q ' __stack_chk_fail' || fail "$program has no stack protector"
  printf '%s\n' "$symbols" | grep -v __stack_chk_fail | grep -Eq ' __[a-z_]+_chk(@|$)' ||
    fail "$program calls no fortified function"
  sections=$(readelf -SW "$bin")
  if printf '%s\n' "$sections" | grep -Eq '\.symtab|\.debug_info'; then
    fail "$program is not stripped"
  fi
  id=$(readelf -nW "$bin" | sed -n 's/.*Build ID: *//p')
  [ -n "$id" ] || fail "$program has no build id"
  debug=$tmp/dbg/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
  [ -f "$debug" ] || fail "guiaradio-dbgsym lacks the debug symbols of $program ($debug)"
  readelf -SW "$debug" 2>/dev/null | grep -q '\.debug_info' || fail "$debug holds no debug information"
done
echo "guiaradio_${version}_${arch}.deb: Depends: $depends; programs stripped and hardened, debug symbols in guiaradio-dbgsym"
