#!/bin/sh
# The data tool's batch work beside the sqlite3 shell doing the same job on the same rows, each
# with its wall time and peak resident memory (GNU time), measured in the same run:
#
#   import  guiaradio-data import --guide G.csv     .import G.csv + the same seven CREATE INDEX
#   rebuild guiaradio-data rebuild                  REINDEX of those seven indexes
#   check   guiaradio-data check                    PRAGMA integrity_check of the same eight files
#                                                   (and, for reference, of the indexed table)
#
#   make bench && bench/scale/scale.sh 10000 100000 1000000     # 10^7 by hand: it takes long
#
# Files go to $GUIARADIO_BENCH_DIR/scale (default build-bench/bench/bench-data/scale); the CSV
# of each size is made once and kept. Needs sqlite3 (the shell) and /usr/bin/time.
set -eu

BUILD=${GUIARADIO_BUILD:-build-bench}
TOOL=$BUILD/guiaradio-data
GEN=$BUILD/bench/guide_csv
ROOT=${GUIARADIO_BENCH_DIR:-$BUILD/bench/bench-data}/scale
INDEXES="CREATE INDEX i1 ON records(SENAL); CREATE INDEX i2 ON records(RADIOCLUB, SENAL);
CREATE INDEX i3 ON records(NOMBRES); CREATE INDEX i4 ON records(AP_PAT, AP_MAT);
CREATE INDEX i5 ON records(SUFIJO); CREATE INDEX i6 ON records(POBLACION, NOMBRES);
CREATE INDEX i7 ON records(ZONA, SUFIJO);"

for f in "$TOOL" "$GEN"; do
    [ -x "$f" ] || { echo "scale.sh: $f missing (make bench)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "scale.sh: sqlite3 missing" >&2; exit 2; }

# measure NAME CMD...: runs CMD under GNU time; sets T (seconds, with "failed" when CMD failed:
# see NAME.log) and M (peak MB).
measure() {
    name=$1
    shift
    failed=""
    /usr/bin/time -f "%e %M" -o "$ROOT/time.out" "$@" >"$ROOT/$name.log" 2>&1 || failed=" failed"
    # The last line: GNU time puts a line about a non-zero exit status before it.
    T=$(tail -n 1 "$ROOT/time.out" | cut -d' ' -f1)$failed
    M=$(tail -n 1 "$ROOT/time.out" | awk '{ printf "%.0f", $2 / 1024 }')
}

row() {  # row N OPERATION: prints one table row from the figures set by two measure calls
    ratio=$(awk -v a="${1% failed}" -v b="${3% failed}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    echo "| $N | $OP | $1 s, $2 MB | $3 s, $4 MB | $ratio |"
}

mkdir -p "$ROOT"
echo "| operators | work | guiaradio-data | sqlite3 shell | ratio |"
echo "|---|---|---|---|---|"
[ $# -gt 0 ] || set -- 10000 100000 1000000
for N in "$@"; do
    dir=$ROOT/$N
    mkdir -p "$dir/guide"
    csv=$dir/guide.csv
    [ -s "$csv" ] || "$GEN" "$N" >"$csv"
    plain=$dir/plain.db

    OP=import
    printf 'CAMPO2,TOTAL\nNORTE,1\n' >"$dir/stats.csv"
    measure import "$TOOL" import --dir "$dir/guide" --guide "$csv" --stats "$dir/stats.csv" \
        --date 2026-12-20 --replace
    t1=$T m1=$M
    rm -f "$plain"
    measure import-baseline sqlite3 "$plain" ".mode csv" ".import $csv records" "$INDEXES"
    row "$t1" "$m1" "$T" "$M"

    OP=rebuild
    measure rebuild "$TOOL" rebuild --dir "$dir/guide"
    t1=$T m1=$M
    measure rebuild-baseline sqlite3 "$plain" "REINDEX"
    row "$t1" "$m1" "$T" "$M"

    OP=check
    measure check "$TOOL" check --dir "$dir/guide"
    t1=$T m1=$M
    measure check-baseline sh -c 'for f in "$1"/GRADIO.DAT "$1"/GRADIO.K0?; do
        [ -f "$f" ] && sqlite3 "$f" "PRAGMA integrity_check" || exit 1; done' sh "$dir/guide"
    row "$t1" "$m1" "$T" "$M"
    OP="check (vs the indexed table)"
    measure check-table sqlite3 "$plain" "PRAGMA integrity_check"
    row "$t1" "$m1" "$T" "$M"
done
