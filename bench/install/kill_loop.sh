#!/bin/sh
# The kill loop of the end-to-end install test at full size, by hand: import --replace of a guide
# of 10^4 operators killed (kill -9) at random moments at least 100 times, and after every kill
# check, export against the old and the new rows, the date, and the program started to its main
# menu. `make test` runs the same loop on a small guide, starting the program after every 25th.
#
#   make test && bench/install/kill_loop.sh [OPERATORS] [KILLS] [SEED]
set -eu
BUILD=${GUIARADIO_TEST_BUILD:-build-test}
TEST=$BUILD/tests/e2e/test_e2e_install
[ -x "$TEST" ] || { echo "kill_loop.sh: $TEST missing (make test)" >&2; exit 2; }
GUIARADIO_KILL_OPERATORS=${1:-10000} GUIARADIO_KILL_ROUNDS=${2:-100} GUIARADIO_KILL_SEED=${3:-1} \
GUIARADIO_KILL_START=1 exec "$TEST" --gtest_filter='InstallKill.*'
