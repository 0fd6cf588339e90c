#!/bin/sh
# The data tool's batch work beside the sqlite3 shell doing the same job on the same rows, each
# with its wall time and peak resident memory (GNU time), measured in the same run:
#
#   import  guiaradio-data import --guide G.csv     .import G.csv + the same seven CREATE INDEX
#   rebuild guiaradio-data rebuild                  REINDEX of those seven indexes
#   check   guiaradio-data check                    PRAGMA integrity_check of the same eight files
#                                                   (and, for reference, of the indexed table)
#   listing guiaradio-data print --output F         the shell's scan of the zone key joined to the
#                                                   records, in key order, into F (a file, /dev/null)
#           and print --zone 3 --output F           the same scan of zone 3's range of the key
#
# The tool also builds the guide's search index (a trigram index over the searched fields'
# folded text), which the baselines above do not; so each row also gives a second baseline that
# does the same in the shell: an FTS5 trigram table filled by one INSERT ... SELECT of those
# fields in capitals, its segments left unmerged as the tool leaves them (import), its 'rebuild' after the REINDEX (rebuild), and integrity_check of
# the tool's index file too plus the trigram index's own 'integrity-check' (check).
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
SEARCHED="SENAL, SUFIJO, ZONA, NOMBRES, CALLE, AP_PAT, AP_MAT, POBLACION, RADIOCLUB, CASILLA, CIUDAD,
EMAIL1, EMAIL2, TELEFONO, FAX"
FTS="CREATE VIRTUAL TABLE fts USING fts5(folded, tokenize='trigram case_sensitive 1');
INSERT INTO fts(fts, rank) VALUES('automerge', 0);
INSERT INTO fts(rowid, folded) SELECT rowid, upper($(echo "$SEARCHED" | sed "s/, */ || ' ' || /g"))
FROM records;"

for f in "$TOOL" "$GEN"; do
    [ -x "$f" ] || { echo "scale.sh: $f missing (make bench)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "scale.sh: sqlite3 missing" >&2; exit 2; }

# measure NAME CMD... and ratio A B (bench/scale/measure.sh)
. "$(dirname "$0")/measure.sh"

# row TOOL_T TOOL_M BASE_T BASE_M [FTS_T FTS_M]: prints one table row of operation $OP at $N
row() {
    if [ $# -gt 4 ]; then
        echo "| $N | $OP | $1 s, $2 MB | $3 s, $4 MB | $(ratio "$1" "$3") | $5 s, $6 MB | $(ratio "$1" "$5") |"
    else
        echo "| $N | $OP | $1 s, $2 MB | $3 s, $4 MB | $(ratio "$1" "$3") | | |"
    fi
}

mkdir -p "$ROOT"
echo "| operators | work | guiaradio-data | sqlite3 shell | ratio | shell + FTS5 trigram | ratio |"
echo "|---|---|---|---|---|---|---|"
[ $# -gt 0 ] || set -- 10000 100000 1000000
for N in "$@"; do
    dir=$ROOT/$N
    mkdir -p "$dir/guide"
    csv=$dir/guide.csv
    [ -s "$csv" ] || "$GEN" "$N" >"$csv"
    plain=$dir/plain.db
    plainfts=$dir/plain-fts.db

    OP=import
    printf 'CAMPO2,TOTAL\nNORTE,1\n' >"$dir/stats.csv"
    measure import "$TOOL" import --dir "$dir/guide" --guide "$csv" --stats "$dir/stats.csv" \
        --date 2026-12-20 --replace
    t1=$T m1=$M
    rm -f "$plain"
    measure import-baseline sqlite3 "$plain" ".mode csv" ".import $csv records" "$INDEXES"
    t2=$T m2=$M
    rm -f "$plainfts"
    measure import-fts sqlite3 "$plainfts" ".mode csv" ".import $csv records" "$INDEXES" "$FTS"
    row "$t1" "$m1" "$t2" "$m2" "$T" "$M"
    # The search file's size beside the data file's, and beside the shell's FTS5 table (its
    # database less the one without it).
    mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
    s01=$(stat -c %s "$dir/guide/GRADIO.S01") dat=$(stat -c %s "$dir/guide/GRADIO.DAT")
    shellfts=$(($(stat -c %s "$plainfts") - $(stat -c %s "$plain")))
    echo "| $N | search file | GRADIO.S01 $(mib "$s01") MiB | GRADIO.DAT $(mib "$dat") MiB |" \
        "$(ratio "$s01" "$dat") | FTS5 table $(mib "$shellfts") MiB | $(ratio "$s01" "$shellfts") |"

    OP=rebuild
    measure rebuild "$TOOL" rebuild --dir "$dir/guide"
    t1=$T m1=$M
    measure rebuild-baseline sqlite3 "$plain" "REINDEX"
    t2=$T m2=$M
    measure rebuild-fts sqlite3 "$plainfts" "REINDEX" "INSERT INTO fts(fts) VALUES('rebuild')"
    row "$t1" "$m1" "$t2" "$m2" "$T" "$M"

    OP=check
    measure check "$TOOL" check --dir "$dir/guide"
    t1=$T m1=$M
    measure check-baseline sh -c 'for f in "$1"/GRADIO.DAT "$1"/GRADIO.K0?; do
        [ -f "$f" ] && sqlite3 "$f" "PRAGMA integrity_check" || exit 1; done' sh "$dir/guide"
    t2=$T m2=$M
    measure check-fts sh -c 'for f in "$1"/GRADIO.DAT "$1"/GRADIO.K0? "$1"/GRADIO.S01; do
        [ -f "$f" ] && sqlite3 "$f" "PRAGMA integrity_check" || exit 1; done
        sqlite3 "$1"/GRADIO.S01 "INSERT INTO fts(fts, rank) VALUES('"'integrity-check'"', 1)"' \
        sh "$dir/guide"
    row "$t1" "$m1" "$t2" "$m2" "$T" "$M"
    OP="check (vs the indexed table)"
    measure check-table sqlite3 "$plain" "PRAGMA integrity_check"
    row "$t1" "$m1" "$T" "$M"

    # The full and the zone listing (zone 3) beside the shell's ordered scan of the same key, or
    # of its zone's range, joined to the records.
    for zone in "" 3; do
        range=""
        [ -n "$zone" ] && range="WHERE e.k >= X'33' AND e.k < X'34'"
        for out in file /dev/null; do
            OP="listing${zone:+ of zone $zone} to $out"
            target=$out
            [ "$out" = file ] && target=$dir/listing.out
            measure listing "$TOOL" print --dir "$dir/guide" --output "$target" ${zone:+--zone "$zone"}
            t1=$T m1=$M
            [ "$out" = file ] && target=$dir/scan.out
            measure listing-baseline sh -c 'sqlite3 -batch -readonly "$1/GRADIO.DAT" "ATTACH '"'"'$1/GRADIO.K07'"'"' AS k;
                SELECT r.SENAL, r.C, r.NOMBRES, r.CALLE, r.POBLACION, r.RADIOCLUB, r.DR, r.CASILLA,
                r.CIUDAD FROM k.entries e JOIN main.records r ON r.pos = e.pos $3 ORDER BY e.k, e.pos;" >"$2"' \
                sh "$dir/guide" "$target" "$range"
            row "$t1" "$m1" "$T" "$M"
        done
    done
    rm -f "$dir/listing.out" "$dir/scan.out"
done
