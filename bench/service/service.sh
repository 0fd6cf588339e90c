#!/bin/sh
# The callbook service (guiaradio-data serve) on a large guide, beside nginx serving the same
# answers as static files, measured in the same run:
#
#   look-ups  HamQTH XML look-ups (/xml.php?id=ID&callsign=CALL) of call signs drawn at random
#             from the guide, as many as wrk gets answered: through the service, then through
#             nginx, each pinned to the same cores (taskset) with as many threads (workers) as
#             cores; nginx answers each look-up from a file that holds the service's answer
#   latency   the same look-ups through the service at half its throughput (each of wrk's
#             connections waits before each request): wrk's latency distribution
#   memory    the service's resident memory (VmRSS) before and during 10^6 look-ups
#   search    /api/v1/search?q=WORDS (first page, 20 rows): the time of each answer as curl sees
#             it, the median of 21 per words
#   start-up  from starting serve to its first answer (/api/v1/operators/CALL), median of 11
#
#   make bench && bench/service/service.sh [GUIDE_DIR]      # default /tmp/g/d6 (10^6 operators)
#
# The guide is copied once into the work folder ($GUIARADIO_BENCH_DIR/service, default
# build-bench/bench/bench-data/service), so that nothing is written into the one given. Settings:
# SERVER_CPUS (default 2,3), CLIENT_CPUS (4-7), SECONDS_RUN (10), CONNECTIONS (64), REPEAT (3: the
# look-ups run that many times, service and nginx taking turns; the median is shown). wrk and
# nginx come from Debian (scripts/deps.sh bench).
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
tool=${GUIARADIO_DATA:-$src/build-bench/guiaradio-data}
guide=${1:-/tmp/g/d6}
work=${GUIARADIO_BENCH_DIR:-$src/build-bench/bench/bench-data}/service
server_cpus=${SERVER_CPUS:-2,3}
client_cpus=${CLIENT_CPUS:-4-7}
seconds=${SECONDS_RUN:-10}
connections=${CONNECTIONS:-64}
repeat=${REPEAT:-3}
cores=$(echo "$server_cpus" | tr ',' '\n' | awk -F- '{ n += (NF == 2 ? $2 - $1 + 1 : 1) } END { print n }')
here=$(cd "$(dirname "$0")" && pwd)

for need in "$tool" wrk nginx curl python3 taskset; do
  command -v "$need" >/dev/null || { echo "service.sh: $need is missing (make bench; scripts/deps.sh bench)" >&2; exit 1; }
done
[ -f "$guide/GRADIO.DAT" ] || { echo "service.sh: no guide in $guide" >&2; exit 1; }
mkdir -p "$work"
copy=$work/guide
if [ ! -f "$copy/GRADIO.DAT" ] || [ "$guide/GRADIO.DAT" -nt "$copy/GRADIO.DAT" ]; then
  rm -rf "$copy"
  cp -a "$guide" "$copy"
fi

pids=
# The access logs of both servers grow by gigabytes over the runs: gone when the script ends.
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$work/serve.log" "$work/nginx-access.log"
}
trap cleanup EXIT INT TERM

# serve on a free port of the loopback, pinned to the server's cores; sets $serve_pid, $port.
start_service() {
  : >"$work/serve.log"
  taskset -c "$server_cpus" "$tool" serve --dir "$copy" --listen 127.0.0.1:0 --threads "$cores" \
    2>"$work/serve.log" &
  serve_pid=$!
  pids="$pids $serve_pid"
  port=
  for _ in $(seq 200); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/serve.log")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { cat "$work/serve.log" >&2; exit 1; }
}
stop_service() {
  kill "$serve_pid"
  wait "$serve_pid" || true
}

# The call signs looked up: 10000 drawn at random from the guide's CSV (the same each run).
calls=$work/calls.txt
if [ ! -s "$calls" ] || [ "$copy/GRADIO.DAT" -nt "$calls" ]; then
  "$tool" export --dir "$copy" --guide - | python3 -c '
import csv, random, sys
rows = csv.DictReader(sys.stdin)
calls = [row["SENAL"].strip() for row in rows]
random.seed(1)
print(len(calls), file=sys.stderr)
print("\n".join(random.sample(calls, min(10000, len(calls)))))' >"$calls" 2>"$work/operators.txt"
fi
operators=$(cat "$work/operators.txt")

start_service
id=$(curl -s "http://127.0.0.1:$port/xml.php?u=bench&p=bench" |
  sed -n 's|.*<session_id>\(.*\)</session_id>.*|\1|p')
[ -n "$id" ] || { echo "service.sh: no session id" >&2; exit 1; }

# The service's answers, once each, as nginx's static files.
answers=$work/answers
if [ ! -d "$answers" ] || [ "$calls" -nt "$answers" ]; then
  rm -rf "$answers"
  mkdir -p "$answers"
  awk -v port="$port" -v id="$id" -v dir="$answers" \
    '{ printf "url = \"http://127.0.0.1:%s/xml.php?id=%s&callsign=%s&prg=bench\"\noutput = \"%s/%s.xml\"\n", port, id, $1, dir, $1 }' \
    "$calls" >"$work/fetch.curl"
  curl -s -K "$work/fetch.curl"
fi
found=$(grep -l '<search>' "$answers"/*.xml | wc -l)

cat >"$work/nginx.conf" <<EOF
worker_processes $cores;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx-access.log;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:0 reuseport;
    location = /xml.php {
      default_type "text/xml; charset=utf-8";
      root $answers;
      try_files /\$arg_callsign.xml =404;
    }
  }
}
EOF
# nginx cannot listen on port 0 and say which it took: a free port picked here.
nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -i "s|listen 127.0.0.1:0 reuseport;|listen 127.0.0.1:$nginx_port;|" "$work/nginx.conf"
taskset -c "$server_cpus" nginx -c "$work/nginx.conf" -e "$work/nginx-error.log" &
nginx_pid=$!
pids="$pids $nginx_pid"
sleep 0.5

# One wrk run against PORT; prints its RESULT line.
run_wrk() { # PORT CONNECTIONS SECONDS [DELAY_MS]
  CALLS=$calls ID=$id DELAY_MS=${4:-0} taskset -c "$client_cpus" \
    wrk -t4 -c"$2" -d"$3"s --timeout 5s -s "$here/lookups.lua" "http://127.0.0.1:$1" | grep '^RESULT'
}
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "guide: $guide ($operators operators), $(wc -l <"$calls") call signs ($found found), server cores $server_cpus ($cores), wrk on $client_cpus, $connections connections, ${seconds}s a run"
run_wrk "$port" "$connections" 2 >/dev/null    # warm: the pages the look-ups read
run_wrk "$nginx_port" "$connections" 2 >/dev/null
: >"$work/runs.txt"
for i in $(seq "$repeat"); do
  s=$(run_wrk "$port" "$connections" "$seconds")
  n=$(run_wrk "$nginx_port" "$connections" "$seconds")
  echo "run $i service: $s"
  echo "run $i nginx:   $n"
  echo "$(field "$s" rps) $(field "$n" rps) $(awk -v a="$(field "$s" rps)" -v b="$(field "$n" rps)" 'BEGIN { printf "%.3f", a / b }')" >>"$work/runs.txt"
done
svc=$(cut -d' ' -f1 "$work/runs.txt" | median)
ngx=$(cut -d' ' -f2 "$work/runs.txt" | median)
echo "look-ups: service $svc/s, nginx $ngx/s (medians of $repeat); service/nginx of each run: $(cut -d' ' -f3 "$work/runs.txt" | tr '\n' ' ')(median $(cut -d' ' -f3 "$work/runs.txt" | median))"

# Half the service's throughput: each connection waits so long that together they ask that much.
half=$((svc / 2))
lat_connections=100
delay=$(awk -v c="$lat_connections" -v r="$half" 'BEGIN { d = c * 1000 / r; printf "%d", (d < 1 ? 1 : d) }')
for i in $(seq "$repeat"); do
  l=$(run_wrk "$port" "$lat_connections" "$seconds" "$delay")
  echo "half load run $i (target $half/s, $lat_connections connections, ${delay} ms apart): $l"
  echo "$(field "$l" p99_ms)" >>"$work/p99.txt"
done
echo "p99 at half load: $(median <"$work/p99.txt") ms (median of $repeat)"
rm -f "$work/p99.txt"

# Resident memory over 10^6 look-ups: sampled every second while wrk runs until that many.
rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$serve_pid/status"; }
before=$(rss)
long=$((1300000 / svc + 2))  # a third more than 10^6 at the median rate: the rate varies
(
  for _ in $(seq "$long"); do sleep 1; rss; done
) >"$work/rss.txt" &
sampler=$!
m=$(run_wrk "$port" "$connections" "$long")
wait "$sampler" || true
echo "memory: $(field "$m" requests) look-ups in ${long}s; VmRSS before ${before} kB, then every second: $(tr '\n' ' ' <"$work/rss.txt")kB"
awk -v before="$before" 'NR == 1 { first = $1 } { last = $1; if ($1 > max) max = $1 }
  END { printf "memory: VmRSS %d kB before, %d kB after the first second, %d kB at the end, %d kB at most\n", before, first, last, max }' "$work/rss.txt"

# The search's first page.
for words in nunez "juan carlos" santiago "rc valparaiso" xq3; do
  q=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$words")
  for _ in $(seq 21); do
    curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/api/v1/search?q=$q&limit=20"
  done | median | awk -v w="$words" '{ printf "search \"%s\": %.1f ms (median of 21)\n", w, $1 * 1000 }'
done
total=$(curl -s "http://127.0.0.1:$port/api/v1/search?q=nunez&limit=20" | python3 -c 'import json, sys; print(json.load(sys.stdin).get("total"))')
echo "search \"nunez\" finds $total"
stop_service

# Start-up to the first answer: from the fork of serve to the first operator answered.
first=$(head -n 1 "$calls")
python3 - "$tool" "$copy" "$server_cpus" "$cores" "$first" <<'EOF'
import re, statistics, subprocess, sys, time, urllib.request
tool, guide, cpus, cores, call = sys.argv[1:]
times = []
for _ in range(11):
    t0 = time.monotonic()
    p = subprocess.Popen(["taskset", "-c", cpus, tool, "serve", "--dir", guide, "--listen",
                          "127.0.0.1:0", "--threads", cores], stderr=subprocess.PIPE, text=True)
    port = None
    for line in p.stderr:
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
        if m:
            port = m.group(1)
            break
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/v1/operators/{call}") as answer:
        answer.read()
    times.append((time.monotonic() - t0) * 1000)
    p.terminate()
    p.wait()
print("start-up to the first answer: %.1f ms (median of 11; %s)" %
      (statistics.median(times), " ".join("%.1f" % t for t in times)))
EOF
