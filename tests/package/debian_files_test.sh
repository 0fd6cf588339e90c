#!/bin/sh
# The package's own files agree with the build's settings: the changelog's version is the one of
# CMakeLists.txt; its maintainer, the control file's and the copyright file's contact are the
# project's address; the copyright file's line is the one --version shows; LICENSE is the GPL 3.
# Usage: debian_files_test.sh SOURCE_DIR VERSION ADDRESS COPYRIGHT
set -eu
src=$1 version=$2 address=$3 copyright=$4
fail() { echo "debian files test: $*"; exit 1; }
debian=$src/debian

changelog_version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog is at $changelog_version, CMakeLists.txt at $version"
dpkg-parsechangelog -l "$debian/changelog" -S Maintainer | grep -qF "<$address>" ||
  fail "the changelog's maintainer is not <$address>"
grep -q "^Maintainer: .*<$address>\$" "$debian/control" ||
  fail "debian/control's Maintainer is not <$address>"
grep -q "^Upstream-Contact: .*<$address>\$" "$debian/copyright" ||
  fail "debian/copyright's Upstream-Contact is not <$address>"
grep -qxF "Copyright: $copyright" "$debian/copyright" ||
  fail "debian/copyright does not say 'Copyright: $copyright'"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$debian/copyright" || fail "debian/copyright is not in the machine-readable format"
head -n 2 "$src/LICENSE" | tr -s ' ' | grep -qx ' Version 3, 29 June 2007' ||
  fail "LICENSE is not the GNU GPL version 3"
[ -x "$debian/rules" ] || fail "debian/rules is not executable"
echo "debian/: version $version, address <$address>, copyright $copyright"
