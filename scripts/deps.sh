#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the package need when one is missing (a
# fresh machine lacks a few, debhelper, lintian and chromium among them). `deps.sh bench` also
# installs what the benchmarks compare with: the load generator wrk and the web server nginx.
set -euo pipefail
need=()
extra=()
if [ "${1:-}" = bench ]; then extra=(wrk nginx); fi
for pkg in g++ cmake make pkg-config libncurses-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev tmux \
           dpkg-dev debhelper lintian file groff-base libcairo2-dev libfreetype-dev zlib1g-dev fonts-dejavu-core poppler-utils \
           sqlite3 bash-completion clang-format \
           libmicrohttpd-dev nlohmann-json3-dev libsodium-dev libxml2-utils curl chromium pyqso \
           "${extra[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing missing packages: ${need[*]}"
  if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
