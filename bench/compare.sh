#!/usr/bin/env bash
# Before/after comparison of two benchmark builds (`make bench` folders, e.g. the build of a base
# commit and the build of a change): runs the same benchmarks for both, back to back and
# alternating (before, after, before, after, ...), keeps every raw output, and prints a markdown
# table of medians, one row per figure:
#
#   | figure | before | after | after/before |      (> 1: the after build is slower)
#
#   bench/compare.sh BEFORE_BUILD AFTER_BUILD [OUT_DIR]
#   bench/compare.sh /work/wt-base/build-bench build-bench               # full run, about 25 min
#   SIZES=10000 ROUNDS=2 bench/compare.sh build-bench build-bench /tmp/c  # a quick dry run
#
# Covered (the figures of docs/performance.md the storage code is behind):
#   isam       bench/isam/isam_bench BM_Page, BM_Step with _Held and _Baseline (ISAM_SIZES,
#              default 10^4 10^5)
#   lookup     bench/lookup_bench, GUIARADIO_BENCH_READS=held (LOOKUP_SIZES, default 10^6)
#   list_open  bench/list_open_bench (LIST_OPEN_SIZES, default 10^5; a fixed 30 openings per
#              figure, about 35 s a run whatever the size)
#   print      bench/print_bench, the listing and the sqlite3 shell's scan, to a file and to
#              /dev/null (PRINT_SIZES, default 10^6)
#   search     bench/search_bench, first page, count, page down, without its slow LIKE baselines
#              (SEARCH_SIZES: "100000" or "100000 1000000", the only sizes it has; default both)
#   scale      bench/scale/scale.sh: import, rebuild, check, listing and its sqlite3 shell
#              baselines, time and peak memory (SCALE_SIZES, default 10^5 10^6)
# SIZES="..." sets every list above at once (search then runs at 10^5, and at 10^6 too when SIZES
# holds 1000000); ONLY="isam lookup ..." runs only those.
#
# Rounds: ROUNDS (default 2) of every Google Benchmark program, SCALE_ROUNDS (default 2) of
# scale.sh; within a round each benchmark runs for the before build, then at once for the after
# build. Each Google Benchmark run makes REPS repetitions (default 3; list_open
# LIST_OPEN_REPS, default 1) of at least MIN_TIME seconds (default 0.3; search
# SEARCH_MIN_TIME, 0.3): short runs, so that each build's samples spread over the whole run.
# A figure's value is the median of every repetition of every round (wall time: real_time, or
# the benchmark's manual time; scale.sh: GNU time's elapsed seconds and peak resident MB).
#
# Data: each build gets its own benchmark data, made fresh by that build before anything is
# timed, in OUT_DIR/data/before and OUT_DIR/data/after (GUIARADIO_BENCH_DIR of each program,
# TMPDIR for list_open_bench and the listing's output files). REUSE_DATA=1 keeps data made by an
# earlier run of this script (same OUT_DIR) instead. The defaults need about 14 GB there; the
# folders are left in place at the end (rm -rf OUT_DIR/data to free them).
#
# Raw outputs go to OUT_DIR (default /tmp/guiaradio-compare): raw/*.json (Google Benchmark),
# raw/*.md (scale.sh), raw/*.log (each run's output), runs.tsv (every run: start, seconds, load
# average, exit status), samples.md (every sample behind each median), table.md (the table).
# Needs python3, sqlite3 and GNU time (/usr/bin/time). Run it on a quiet machine: the figures
# move by 10-30% under load (runs.tsv records the load average of every run).
set -eu

usage() {
    sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 2
}
if [ $# -lt 2 ] || [ $# -gt 3 ]; then usage; fi

HERE=$(cd "$(dirname "$0")" && pwd)
abs() { (cd "$1" && pwd); }
BEFORE=$(abs "$1") || { echo "compare.sh: no folder $1" >&2; exit 2; }
AFTER=$(abs "$2") || { echo "compare.sh: no folder $2" >&2; exit 2; }
OUT=${3:-/tmp/guiaradio-compare}
mkdir -p "$OUT"
OUT=$(abs "$OUT")
SCALE_SH=${SCALE_SH:-$HERE/scale/scale.sh}

ROUNDS=${ROUNDS:-2}
SCALE_ROUNDS=${SCALE_ROUNDS:-2}
REPS=${REPS:-3}
MIN_TIME=${MIN_TIME:-0.3}
LIST_OPEN_REPS=${LIST_OPEN_REPS:-1}
SEARCH_MIN_TIME=${SEARCH_MIN_TIME:-0.3}
RUN_TIMEOUT=${RUN_TIMEOUT:-1800}
ONLY=${ONLY:-isam lookup list_open print search scale}
if [ -n "${SIZES:-}" ]; then
    search_default=100000
    case " $SIZES " in *" 1000000 "*) search_default="100000 1000000" ;; esac
    ISAM_SIZES=${ISAM_SIZES:-$SIZES}
    LOOKUP_SIZES=${LOOKUP_SIZES:-$SIZES}
    LIST_OPEN_SIZES=${LIST_OPEN_SIZES:-$SIZES}
    PRINT_SIZES=${PRINT_SIZES:-$SIZES}
    SEARCH_SIZES=${SEARCH_SIZES:-$search_default}
    SCALE_SIZES=${SCALE_SIZES:-$SIZES}
fi
ISAM_SIZES=${ISAM_SIZES:-10000 100000}
LOOKUP_SIZES=${LOOKUP_SIZES:-1000000}
LIST_OPEN_SIZES=${LIST_OPEN_SIZES:-100000}
PRINT_SIZES=${PRINT_SIZES:-1000000}
SEARCH_SIZES=${SEARCH_SIZES:-100000 1000000}
SCALE_SIZES=${SCALE_SIZES:-100000 1000000}
case "$SEARCH_SIZES" in
    100000 | "100000 1000000") ;;
    *) echo "compare.sh: SEARCH_SIZES must be \"100000\" or \"100000 1000000\"" >&2; exit 2 ;;
esac

# The benchmarks' own settings come from here only.
unset GUIARADIO_BENCH_DIR GUIARADIO_BENCH_OPERATORS GUIARADIO_BENCH_SIZES GUIARADIO_BENCH_READS \
    GUIARADIO_BENCH_PROGRAM GUIARADIO_BUILD

wants() { case " $ONLY " in *" $1 "*) return 0 ;; esac; return 1; }

for b in "$BEFORE" "$AFTER"; do
    for p in bench/isam/isam_bench bench/lookup_bench bench/list_open_bench bench/print_bench \
        bench/search_bench bench/guide_csv guiaradio guiaradio-data; do
        [ -x "$b/$p" ] || { echo "compare.sh: $b/$p missing (make bench there)" >&2; exit 2; }
    done
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$b/CMakeCache.txt" 2>/dev/null || true)
    [ "$type" = Release ] || echo "compare.sh: warning: $b is a '$type' build, not Release" >&2
done
[ -f "$SCALE_SH" ] || { echo "compare.sh: $SCALE_SH missing" >&2; exit 2; }
for c in python3 sqlite3 /usr/bin/time timeout; do
    command -v "$c" >/dev/null || { echo "compare.sh: $c missing" >&2; exit 2; }
done
[ "$BEFORE" != "$AFTER" ] || echo "compare.sh: note: BEFORE and AFTER are the same build" >&2

RAW=$OUT/raw
rm -rf "$RAW"
mkdir -p "$RAW"
if [ "${REUSE_DATA:-0}" != 1 ]; then rm -rf "$OUT/data/before" "$OUT/data/after"; fi
mkdir -p "$OUT/data/before/tmp" "$OUT/data/after/tmp"
RUNS=$OUT/runs.tsv
printf 'start\tseconds\tload\tstatus\tbench\tsize\tside\tround\tfile\n' >"$RUNS"

build_of() { if [ "$1" = before ]; then echo "$BEFORE"; else echo "$AFTER"; fi; }
load() { cut -d' ' -f1 /proc/loadavg; }
say() { echo "[$(date +%H:%M:%S) load $(load)] $*" >&2; }

# source_of BUILD: the commit (and whether its tree has changes) of the sources it was built from.
source_of() {
    src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null || true)
    rev=$(git -C "$src" rev-parse --short HEAD 2>/dev/null || echo "?")
    dirty=$(git -C "$src" status --porcelain --untracked-files=no 2>/dev/null | head -n 1)
    echo "$src at $rev${dirty:+ with uncommitted changes}"
}

# run BENCH SIZE SIDE ROUND KIND PROGRAM [ARGS...]: runs one benchmark of SIDE's build with the
# side's data (the environment set by the caller through env), its output to raw/.
# KIND: gb (Google Benchmark: JSON to raw/), scale (scale.sh: its table to raw/), prep.
run() {
    bench=$1 size=$2 side=$3 round=$4 kind=$5
    shift 5
    base=$RAW/$bench.$size.$side.r$round
    file=""
    extra=()
    case $kind in
        gb) file=$base.json
            extra=(--benchmark_out="$file" --benchmark_out_format=json --benchmark_color=false) ;;
        scale) file=$base.md ;;
        prep) base=$RAW/prepare.$bench.$size.$side ;;
    esac
    say "$bench $size $side round $round"
    t0=$(date +%s.%N)
    l0=$(load)
    status=0
    if [ "$kind" = scale ]; then
        timeout "$RUN_TIMEOUT" "$@" >"$file" 2>"$base.log" || status=$?
    else
        timeout "$RUN_TIMEOUT" "$@" "${extra[@]}" >"$base.log" 2>&1 || status=$?
    fi
    t1=$(date +%s.%N)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
    [ "$status" = 0 ] || say "  FAILED (exit $status): see $base.log"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -d "@${t0%.*}" +%H:%M:%S)" "$secs" \
        "$l0" "$status" "$bench" "$size" "$side" "$round" "${file:-$base.log}" >>"$RUNS"
    return 0
}

# env_for SIDE BENCH SIZE: the environment of one run (each side's own data folder).
env_for() {
    d=$OUT/data/$1
    e=(env TMPDIR="$d/tmp")
    case $2 in
        isam | search) e+=(GUIARADIO_BENCH_DIR="$d/guides") ;;
        lookup) e+=(GUIARADIO_BENCH_DIR="$d/lookup-$3" GUIARADIO_BENCH_OPERATORS="$3"
                    GUIARADIO_BENCH_READS=held) ;;
        list_open) e+=(GUIARADIO_BENCH_OPERATORS="$3") ;;  # its guide: $TMPDIR/guiaradio-bench-list-open-N
        print) e+=(GUIARADIO_BENCH_DIR="$d/print-$3" GUIARADIO_BENCH_OPERATORS="$3") ;;
        scale) e+=(GUIARADIO_BENCH_DIR="$d" GUIARADIO_BUILD="$(build_of "$1")") ;;
    esac
    # search_bench runs at 10^5 and 10^6, or with GUIARADIO_BENCH_SIZES=100000 at 10^5 only.
    [ "$2" != search ] || [ "$SEARCH_SIZES" != 100000 ] || e+=(GUIARADIO_BENCH_SIZES=100000)
}

# alternatives LIST: "a b c" as the regular expression "a|b|c".
# shellcheck disable=SC2086  # split on purpose
alternatives() { echo $1 | tr ' ' '|'; }

isam_filter() {
    echo "BM_(Page|Step)(_Held|_Baseline)?/($(alternatives "$ISAM_SIZES"))(/|\$)"
}

# One run of BENCH at SIZE for SIDE in ROUND (one call per size; search and isam: all sizes).
bench_run() {
    bench=$1 size=$2 side=$3 round=$4
    b=$(build_of "$side")
    env_for "$side" "$bench" "$size"
    gb=(--benchmark_repetitions="$REPS" --benchmark_min_time="$MIN_TIME")
    case $bench in
        isam) run isam all "$side" "$round" gb "${e[@]}" "$b/bench/isam/isam_bench" "${gb[@]}" \
                  --benchmark_filter="$(isam_filter)" ;;
        lookup) run lookup "$size" "$side" "$round" gb "${e[@]}" "$b/bench/lookup_bench" "${gb[@]}" ;;
        list_open) run list_open "$size" "$side" "$round" gb "${e[@]}" "$b/bench/list_open_bench" \
                       --benchmark_repetitions="$LIST_OPEN_REPS" ;;
        print) run print "$size" "$side" "$round" gb "${e[@]}" "$b/bench/print_bench" "${gb[@]}" \
                   --benchmark_filter='^(listing|sqlite3_shell)/' ;;
        search) run search all "$side" "$round" gb "${e[@]}" "$b/bench/search_bench" \
                    --benchmark_repetitions="$REPS" --benchmark_min_time="$SEARCH_MIN_TIME" \
                    --benchmark_filter='^BM_(FirstPage|Count|PageDown)/' ;;
        scale) run scale "$size" "$side" "$round" scale "${e[@]}" sh "$SCALE_SH" "$size" ;;
    esac
}

# Makes each side's data with its own build before anything is timed (each program makes its
# data on its first run when missing; here with as little benchmarking as possible).
prepare() {
    side=$1
    b=$(build_of "$side")
    none=--benchmark_filter=NO_SUCH_BENCHMARK
    if wants isam; then
        env_for "$side" isam 0
        run isam all "$side" 0 prep "${e[@]}" "$b/bench/isam/isam_bench" --benchmark_min_time=0.01 \
            --benchmark_filter="BM_Page_Baseline/($(alternatives "$ISAM_SIZES"))\$"
    fi
    if wants search; then  # makes the guides and baselines of its sizes; prints their file sizes
        env_for "$side" search 0
        run search all "$side" 0 prep "${e[@]}" "$b/bench/search_bench" --benchmark_filter=BM_FileSizes
    fi
    if wants lookup; then
        for n in $LOOKUP_SIZES; do
            env_for "$side" lookup "$n"
            run lookup "$n" "$side" 0 prep "${e[@]}" "$b/bench/lookup_bench" "$none"
        done
    fi
    if wants list_open; then
        for n in $LIST_OPEN_SIZES; do
            env_for "$side" list_open "$n"
            run list_open "$n" "$side" 0 prep "${e[@]}" "$b/bench/list_open_bench" "$none"
        done
    fi
    if wants print; then
        for n in $PRINT_SIZES; do
            env_for "$side" print "$n"
            run print "$n" "$side" 0 prep "${e[@]}" "$b/bench/print_bench" "$none"
        done
    fi
    if wants scale; then  # the CSV of each size (scale.sh makes it when missing, untimed)
        for n in $SCALE_SIZES; do
            mkdir -p "$OUT/data/$side/scale/$n"
            csv=$OUT/data/$side/scale/$n/guide.csv
            [ -s "$csv" ] || "$b/bench/guide_csv" "$n" >"$csv"
        done
    fi
}

START=$(date +%s)
say "before: $BEFORE ($(source_of "$BEFORE"))"
say "after:  $AFTER ($(source_of "$AFTER"))"
say "making the benchmark data (untimed)"
prepare before
prepare after

max=$ROUNDS
[ "$SCALE_ROUNDS" -le "$max" ] || max=$SCALE_ROUNDS
for r in $(seq 1 "$max"); do
    if [ "$r" -le "$ROUNDS" ]; then
        for bench in isam lookup list_open print search; do
            wants "$bench" || continue
            case $bench in
                isam | search) sizes=all ;;
                lookup) sizes=$LOOKUP_SIZES ;;
                list_open) sizes=$LIST_OPEN_SIZES ;;
                print) sizes=$PRINT_SIZES ;;
            esac
            for n in $sizes; do
                bench_run "$bench" "$n" before "$r"
                bench_run "$bench" "$n" after "$r"
            done
        done
    fi
    if [ "$r" -le "$SCALE_ROUNDS" ] && wants scale; then
        for n in $SCALE_SIZES; do
            bench_run scale "$n" before "$r"
            bench_run scale "$n" after "$r"
        done
    fi
done
ELAPSED=$(($(date +%s) - START))

python3 - "$RUNS" "$OUT/samples.md" >"$OUT/table.md" <<'EOF'
import json, re, statistics, sys, math
runs_file, samples_file = sys.argv[1], sys.argv[2]
figures = {}   # key -> {"unit": u, "before": [...], "after": [...], "baseline": bool}
failed = []

def size_text(n):
    try:
        n = int(n)
    except ValueError:
        return n
    k = round(math.log10(n)) if n > 0 else 0
    return f"10^{k}" if 10 ** k == n else str(n)

def add(key, unit, side, value, baseline):
    f = figures.setdefault(key, {"unit": unit, "before": [], "after": [], "baseline": baseline})
    f[side].append(value)

def clean(name):
    name = re.sub(r"/(manual_time|real_time|iterations:\d+)", "", name)
    return name

with open(runs_file) as fh:
    next(fh)
    rows = [line.rstrip("\n").split("\t") for line in fh]
for start, secs, load, status, bench, size, side, rnd, path in rows:
    if rnd == "0":
        continue
    if status != "0":
        failed.append(f"{bench} {size} {side} round {rnd} (exit {status}): {path}")
    if bench == "scale":
        try:
            text = open(path).read()
        except OSError:
            continue
        for line in text.splitlines():
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 7 or not cells[0].isdigit():
                continue
            n, op = size_text(cells[0]), cells[1]
            def parse(cell):
                m = re.match(r"([\d.]+)( failed)? s, (\d+) MB", cell)
                return (float(m.group(1)), int(m.group(3)), bool(m.group(2))) if m else None
            tool, shell, fts = parse(cells[2]), parse(cells[3]), parse(cells[5])
            if op.startswith("check (vs"):
                if shell and not shell[2]:
                    add(f"scale {n} check: baseline, integrity_check of the indexed table", "s", side, shell[0], True)
                continue
            if tool:
                if tool[2]:
                    failed.append(f"scale {n} {op} {side} round {rnd}: the tool failed")
                else:
                    add(f"scale {n} {op}", "s", side, tool[0], False)
                    add(f"scale {n} {op}: peak memory", "MB", side, tool[1], False)
            if shell and not shell[2]:
                add(f"scale {n} {op}: baseline, sqlite3 shell", "s", side, shell[0], True)
            if fts and not fts[2]:
                add(f"scale {n} {op}: baseline, shell + FTS5 trigram", "s", side, fts[0], True)
        continue
    try:
        data = json.load(open(path))
    except (OSError, ValueError):
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            if b.get("error_occurred"):
                failed.append(f"{bench} {b['name']} {side} round {rnd}: {b.get('error_message')}")
            continue
        name = clean(b["name"])
        label = b.get("label", "")
        prefix = bench if size == "all" else f"{bench} {size_text(size)}"
        if bench == "isam" or bench == "search":
            parts = name.split("/")
            if len(parts) > 1:
                parts[1] = size_text(parts[1])
            name = "/".join(parts)
        key = f"{prefix} {name}" + (f" ({label})" if label else "")
        baseline = bool(re.search(r"Baseline|sqlite3", name))
        add(key, b["time_unit"], side, b["real_time"], baseline)

def fmt(v):
    if v is None:
        return "—"
    return f"{v:.3g}" if abs(v) < 1000 else f"{v:.0f}"

out = []
out.append("| figure | before | after | after/before |")
out.append("|---|---|---|---|")
logs = []
samples = ["| figure | unit | before samples | after samples |", "|---|---|---|---|"]
for key, f in figures.items():
    mb = statistics.median(f["before"]) if f["before"] else None
    ma = statistics.median(f["after"]) if f["after"] else None
    ratio = ma / mb if mb and ma is not None else None
    if ratio is not None and not f["baseline"] and f["unit"] != "MB":
        logs.append(math.log(ratio))
    r = "—" if ratio is None else f"{ratio:.2f}"
    if ratio is not None and ratio >= 1.10:
        r = f"**{r}**"
    unit = f["unit"]
    out.append(f"| {key} | {fmt(mb)} {unit} | {fmt(ma)} {unit} | {r} |")
    samples.append(f"| {key} | {unit} | {', '.join(fmt(v) for v in f['before'])} | "
                   f"{', '.join(fmt(v) for v in f['after'])} |")
if logs:
    out.append("")
    out.append(f"Geometric mean of after/before over the {len(logs)} timed guiaradio figures "
               f"(baselines and memory left out): {math.exp(sum(logs) / len(logs)):.3f}")
if failed:
    out.append("")
    out.append("Failed runs (their figures are left out):")
    out += [f"- {x}" for x in failed]
print("\n".join(out))
with open(samples_file, "w") as fh:
    fh.write("\n".join(samples) + "\n")
EOF

{
    echo "# guiaradio before/after ($(date '+%Y-%m-%d %H:%M'), $((ELAPSED / 60)) min $((ELAPSED % 60)) s)"
    echo
    echo "- before: \`$BEFORE\` ($(source_of "$BEFORE"))"
    echo "- after: \`$AFTER\` ($(source_of "$AFTER"))"
    echo "- medians of every repetition of $ROUNDS rounds (scale.sh: $SCALE_ROUNDS), alternating;" \
        "each build with its own data; load average $(awk -F'\t' 'NR > 1 && $8 != 0 { print $3 }' "$RUNS" |
            sort -n | sed -n '1p;$p' | paste -sd- -) during the runs"
    echo "- raw outputs: \`$OUT\`; ratio > 1: the after build is slower (bold: 1.10 or more)"
    echo
    cat "$OUT/table.md"
}
