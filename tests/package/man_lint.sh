#!/bin/sh
# The manual pages format without a single warning, for the terminal and for print.
# Usage: man_lint.sh PAGE...
set -eu
status=0
for page in "$@"; do
  for device in utf8 ps; do
    out=$(groff -ww -z -man -T"$device" "$page" 2>&1) || status=1
    if [ -n "$out" ]; then
      echo "$page ($device):"
      printf '%s\n' "$out"
      status=1
    fi
  done
done
exit $status
