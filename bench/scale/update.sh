#!/bin/sh
# The monthly update at 10^4 to 10^7 operators, each beside import --replace of the same new
# list, measured in the same run: the guide of N operators (guide_csv N) brought up to date from
# the list a month later (guide_csv N --next-month: 1% changed, 0.5% new, 0.5% gone).
#
#   update          guiaradio-data update --guide NEW.csv --date ... (the merged guide installed)
#   update --dry-run  the same, writing the report only
#   diff            guiaradio-data diff --dir D --other-guide NEW.csv
#   import --replace  guiaradio-data import --replace --guide NEW.csv --date ... (the baseline)
#
# Each is run RUNS times (GUIARADIO_BENCH_RUNS, default 3) and given as the median wall time and
# the largest peak resident memory (GNU time); the ratio is to the median of import --replace.
#
#   make bench && bench/scale/update.sh 10000 100000 1000000
#
# With GUIARADIO_UPDATE_GUIDE=D (a guide made from guide_csv N, such as a shared one at 10^7) only
# the work that changes nothing (update --dry-run and diff) is run, on D, for the one N given.
# Files go to $GUIARADIO_BENCH_DIR/update (default build-bench/bench/bench-data/update); the CSVs
# of each size are made once and kept, the guides removed after each size.
set -eu

BUILD=${GUIARADIO_BUILD:-build-bench}
TOOL=$BUILD/guiaradio-data
GEN=$BUILD/bench/guide_csv
ROOT=${GUIARADIO_BENCH_DIR:-$BUILD/bench/bench-data}/update
RUNS=${GUIARADIO_BENCH_RUNS:-3}
READ_ONLY=${GUIARADIO_UPDATE_GUIDE:-}
base=""
for f in "$TOOL" "$GEN"; do
    [ -x "$f" ] || { echo "update.sh: $f missing (make bench)" >&2; exit 2; }
done
. "$(dirname "$0")/measure.sh"

# timed NAME CMD...: CMD measured RUNS times (the folder of the update reset before each by
# the caller's RESET); sets TM (median seconds) and MM (largest peak MB).
timed() {
    name=$1
    shift
    all="" MM=0
    run=0
    while [ "$run" -lt "$RUNS" ]; do
        run=$((run + 1))
        [ -n "${RESET:-}" ] && eval "$RESET"
        measure "$name" "$@"
        case $T in *failed*) echo "update.sh: $name failed (see $ROOT/$name.log)" >&2; exit 1 ;; esac
        all="$all $T"
        [ "$M" -gt "$MM" ] && MM=$M
    done
    TM=$(echo "$all" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
}

mkdir -p "$ROOT"
echo "| operators | work | median of $RUNS (s) | peak memory (MB) | ratio to import --replace |"
echo "|---|---|---|---|---|"
[ $# -gt 0 ] || set -- 10000 100000 1000000
for N in "$@"; do
    dir=$ROOT/$N
    mkdir -p "$dir"
    old=$dir/guide.csv new=$dir/next.csv
    [ -n "$READ_ONLY" ] || [ -s "$old" ] || "$GEN" "$N" >"$old"
    [ -s "$new" ] || "$GEN" "$N" --next-month >"$new"
    guide=$READ_ONLY
    if [ -z "$guide" ]; then
        guide=$dir/pristine
        rm -rf "$guide" && mkdir -p "$guide"
        "$TOOL" import --dir "$guide" --guide "$old" --date 2026-12-01 2>/dev/null
        RESET="rm -rf '$dir/work' && cp -r '$guide' '$dir/work'"
        timed import "$TOOL" import --dir "$dir/work" --replace --guide "$new" --date 2027-01-01
        base=$TM
        echo "| $N | import --replace | $TM | $MM | 1.00 |"
        timed update "$TOOL" update --dir "$dir/work" --guide "$new" --date 2027-01-01 \
            --report "$dir/report.txt"
        echo "| $N | update | $TM | $MM | $(ratio "$TM" "$base") |"
        RESET=""
    fi
    timed dry-run "$TOOL" update --dir "$guide" --guide "$new" --dry-run --report "$dir/report.txt"
    echo "| $N | update --dry-run | $TM | $MM | ${base:+$(ratio "$TM" "$base")} |"
    timed diff "$TOOL" diff --dir "$guide" --other-guide "$new" --report "$dir/report.txt"
    echo "| $N | diff | $TM | $MM | ${base:+$(ratio "$TM" "$base")} |"
    sed -n '3,8p' "$dir/report.txt" | tr -s ' ' | sed 's/^ //' | paste -sd, - | sed "s/^/counts at $N: /" >&2
    [ -n "$READ_ONLY" ] || rm -rf "$dir/pristine" "$dir/work"
    base=""
done
