#!/bin/sh
# The full and the zone listing (guiaradio-data print, print --zone) beside their twin in the
# sqlite3 shell, the scan of the zone key (GRADIO.K07 attached) joined to the records by position
# in key order, each into the same target: a file, then /dev/null. The runs alternate, REPS of
# each (default 5); each row gives the medians of wall time and peak resident memory (GNU time)
# and the ratio shell / tool (above 1: the listing is the faster). With BEFORE set to another
# build's guiaradio-data, that build's listing runs in the same rounds, beside them. LISTINGS
# names the listings measured: "full zone" by default, "zone" for the zone listing alone.
#
#   bench/print/listing_order.sh /tmp/g/d6 [ZONE]           # ZONE: 3 by default
#   BEFORE=/tmp/before/guiaradio-data REPS=3 bench/print/listing_order.sh /tmp/g/d7
#   LISTINGS=zone REPS=7 bench/print/listing_order.sh /tmp/g/d6 3
#
# Outputs go to $TMPDIR (default /tmp), removed at the end; the guide is only read.
set -eu

TOOL=${GUIARADIO_BUILD:-build-bench}/guiaradio-data
[ $# -ge 1 ] || { echo "usage: $0 GUIDE_DIR [ZONE]" >&2; exit 2; }
dir=$1
zone=${2:-3}
reps=${REPS:-5}
before=${BEFORE:-}
[ -x "$TOOL" ] || { echo "$0: $TOOL missing (make bench)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "$0: sqlite3 missing" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/listing-order-XXXXXX")
trap 'rm -rf "$work"' EXIT

full_cols="r.SENAL, r.C, r.NOMBRES, r.CALLE, r.POBLACION, r.RADIOCLUB, r.DR, r.CASILLA, r.CIUDAD"
hex=$(printf '%02X' "'$zone")
next=$(printf '%02X' $((0x$hex + 1)))
full_sql="ATTACH '$dir/GRADIO.K07' AS k; SELECT $full_cols FROM k.entries e
    JOIN main.records r ON r.pos = e.pos ORDER BY e.k, e.pos;"
zone_sql="ATTACH '$dir/GRADIO.K07' AS k; SELECT $full_cols, r.ZONA FROM k.entries e
    JOIN main.records r ON r.pos = e.pos WHERE e.k >= X'$hex' AND e.k < X'$next'
    ORDER BY e.k, e.pos;"

# timed NAME CMD...: one run of CMD under GNU time, its "seconds MB" appended to $work/NAME (the
# seconds from the clock in nanoseconds, as GNU time gives hundredths only).
timed() {
    name=$1
    shift
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/time.out" "$@" >"$work/$name.log" 2>&1 ||
        { echo "$0: $name failed:" >&2; cat "$work/$name.log" >&2; exit 1; }
    end=$(date +%s%N)
    tail -n 1 "$work/time.out" |
        awk -v ns=$((end - start)) '{ printf "%.3f %.0f\n", ns / 1e9, $1 / 1024 }' >>"$work/$name"
}
# median NAME COLUMN: the median of one column of $work/NAME.
median() { cut -d' ' -f"$2" "$work/$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "| listing | target | guiaradio-data | sqlite3 shell | ratio shell / tool |${before:+ before this change | ratio before / tool |}"
echo "|---|---|---|---|---|${before:+---|---|}"
for what in ${LISTINGS:-full zone}; do
    for out in file /dev/null; do
        target=$out
        [ "$out" = file ] && target=$work/out
        if [ "$what" = full ]; then set -- ; sql=$full_sql; else set -- --zone "$zone"; sql=$zone_sql; fi
        rm -f "$work/tool" "$work/shell" "$work/before"
        i=0
        while [ $i -lt "$reps" ]; do
            timed tool "$TOOL" print --dir "$dir" --output "$target" "$@"
            timed shell sh -c 'sqlite3 -batch -readonly "$1/GRADIO.DAT" "$2" >"$3"' sh "$dir" "$sql" "$target"
            [ -z "$before" ] || timed before "$before" print --dir "$dir" --output "$target" "$@"
            i=$((i + 1))
        done
        t=$(median tool 1) m=$(median tool 2) bt=$(median shell 1) bm=$(median shell 2)
        label=full
        [ "$what" = zone ] && label="zone $zone"
        row="| $label | $out | $t s, $m MB | $bt s, $bm MB | $(ratio "$bt" "$t") |"
        if [ -n "$before" ]; then
            pt=$(median before 1) pm=$(median before 2)
            row="$row $pt s, $pm MB | $(ratio "$pt" "$t") |"
        fi
        echo "$row"
    done
done
