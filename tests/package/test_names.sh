#!/bin/sh
# Every CTest name must be readable and the same from one listing to the next: a parameterised
# case is named by its name generator, never by its index or a dump of its parameter's bytes.
# Usage: test_names.sh CTEST BUILD_DIR
set -eu
listing=$(cd "$2" && "$1" -N) || { echo "ctest -N failed"; exit 1; }
bad=$(printf '%s\n' "$listing" | grep -E '^ *Test +#[0-9]+: ' |
      sed -E 's/^ *Test +#[0-9]+: //' | grep -E '#|/[0-9]+$' || true)
if [ -n "$bad" ]; then
  echo "tests without a stable name (give the INSTANTIATE_TEST_SUITE_P a name generator):"
  printf '%s\n' "$bad"
  exit 1
fi
