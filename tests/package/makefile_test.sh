#!/bin/sh
# The Makefile's jobs follow make's own -jN (make -j8 test), else JOBS=N, else one per
# processor; make format formats the C++ files of every folder, new ones not yet added too, and
# leaves a formatted checkout exactly as it is.
# Usage: makefile_test.sh SOURCE_DIR
set -eu
src=$1
# Run from make (make test JOBS=4), the settings of the make above would reach the ones here.
unset MAKEFLAGS MFLAGS MAKELEVEL JOBS
fail() {
  echo "$*"
  exit 1
}

# The -j values of the build and test commands `make ARGS` would run.
jobs_of() {
  make -n --no-print-directory -C "$src" "$@" | grep -E 'cmake --build|ctest' |
    sed -E 's/.* -j ?([0-9]+).*/\1/' | sort -u | tr '\n' ' '
}
cpus=$(nproc)
[ "$(jobs_of -j3 test)" = "3 " ] || fail "make -j3 test runs with -j $(jobs_of -j3 test)"
[ "$(jobs_of -j 5 test)" = "5 " ] || fail "make -j 5 test runs with -j $(jobs_of -j 5 test)"
[ "$(jobs_of -j2)" = "2 " ] || fail "make -j2 builds with -j $(jobs_of -j2)"
[ "$(jobs_of -j2 bench)" = "2 " ] || fail "make -j2 bench builds with -j $(jobs_of -j2 bench)"
[ "$(jobs_of test)" = "$cpus " ] || fail "make test runs with -j $(jobs_of test), not $cpus"
[ "$(jobs_of -j3 test JOBS=4)" = "4 " ] || fail "JOBS=4 does not win over -j3"

# A copy of the checkout as it is, in a repository of its own.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 -r sh -c \
  'for f; do [ -f "$f" ] && printf "%s\0" "$f"; done' sh | tar --null -T - -cf -) |
  (cd "$tmp" && tar -xf -)
cd "$tmp"
git init -q
git add -A
git -c user.name=test -c user.email=test@localhost commit -qm checkout
make -s format
changed=$(git status --porcelain)
[ -z "$changed" ] || fail "make format changed a formatted checkout: $changed"

# A badly formatted file, added or not, in any folder is formatted.
mkdir -p bench/newroom
printf 'int  f( ){return 1 ;}\n' >bench/newroom/new_file.cpp
printf 'int  g( ){return 2 ;}\n' >runtime/storage/late.h
git add runtime/storage/late.h
make -s format
grep -q '^int f() {' bench/newroom/new_file.cpp || fail "a new file was not formatted"
grep -q '^int g() {' runtime/storage/late.h || fail "an added file was not formatted"
echo "ok"
