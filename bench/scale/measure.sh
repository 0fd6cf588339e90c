# The scale scripts' measurements, sourced by them (ROOT is the folder of their files).
#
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

# ratio A B: A / B to two places (0 when B is 0).
ratio() { awk -v a="${1% failed}" -v b="${2% failed}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
