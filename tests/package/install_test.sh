#!/bin/sh
# Installs the build into a fresh prefix and runs the installed programs there: the version they
# and their manual pages show, and the data tool's demo, check and print (raw and PDF) in a new
# folder.
# Usage: install_test.sh CMAKE BUILD_DIR VERSION
set -eu
cmake=$1 build=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*"; exit 1; }

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log"; fail "cmake --install failed"; }

for f in bin/guiaradio bin/guiaradio-data share/man/man1/guiaradio.1 \
         share/man/man1/guiaradio-data.1 share/bash-completion/completions/guiaradio-data \
         share/doc/guiaradio/README.md share/doc/guiaradio/architecture.md; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/guiaradio" ] && [ -x "$prefix/bin/guiaradio-data" ] || fail "programs not executable"

for program in guiaradio guiaradio-data; do
  shown=$("$prefix/bin/$program" --version)
  [ "$(printf '%s\n' "$shown" | head -n 1)" = "$program $version" ] || fail "$program --version"
  printf '%s\n' "$shown" | grep -q '^License GPLv3+: ' || fail "$program --version shows no licence"
done
for page in guiaradio guiaradio-data; do
  grep -q "^\.TH .* \"guiaradio $version\"" "$prefix/share/man/man1/$page.1" ||
    fail "$page.1 does not show version $version"
done

guide=$tmp/guide
"$prefix/bin/guiaradio-data" demo --dir "$guide" --operators 120 2>"$tmp/demo.err" ||
  { cat "$tmp/demo.err"; fail "demo failed"; }
"$prefix/bin/guiaradio-data" check --dir "$guide" 2>"$tmp/check.err" ||
  { cat "$tmp/check.err"; fail "check failed"; }
(cd "$guide" && "$prefix/bin/guiaradio-data" print --output listing.prn --zone 3) ||
  fail "print failed"
[ -s "$guide/listing.prn" ] || fail "print wrote nothing"
(cd "$guide" && "$prefix/bin/guiaradio-data" print --format pdf --output zone3.pdf --zone 3) ||
  fail "print --format pdf failed"
[ "$(head -c 5 "$guide/zone3.pdf")" = "%PDF-" ] || fail "print --format pdf wrote no PDF"
echo "installed $version into a fresh prefix; demo, check, print and a PDF ran there"
