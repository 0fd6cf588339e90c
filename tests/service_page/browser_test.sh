#!/bin/sh
# The look-up page in a real browser, headless Chromium: the real `guiaradio-data serve` on the
# demo guide, on a free port of the loopback. The page loads with its search box; a search for
# "nunez" shows the count and the first operators that `guiaradio-data find nunez` lists, in the
# same order; the next page goes on where the first ended; the page of the first operator found
# shows his QSL route. Screenshots of the pages as a phone shows them are left in OUT_DIR for a
# person to look at. Without Chromium the test fails: the page must be seen in a browser.
# Usage: browser_test.sh GUIARADIO_DATA OUT_DIR
set -eu
tool=$1 out=$2
fail() {
  echo "browser test: $*"
  exit 1
}
browser=$(command -v chromium || true)
[ -n "$browser" ] || fail "chromium is missing (scripts/deps.sh installs it): the page cannot be seen"
tmp=$(mktemp -d)
serve_pid=
cleanup() {
  if [ -n "$serve_pid" ]; then kill "$serve_pid" 2>/dev/null || true; wait "$serve_pid" || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$out"
rm -f "$out"/*.png

"$tool" demo --dir "$tmp/guide" >/dev/null
"$tool" serve --dir "$tmp/guide" --listen 127.0.0.1:0 2>"$tmp/serve.log" &
serve_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$tmp/serve.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "serve did not start: $(cat "$tmp/serve.log")"
site=http://127.0.0.1:$port

# Chromium with a profile of its own (runs of the test at once do not share one), as root
# without its sandbox, its messages kept aside; the DOM after the page has loaded.
chrome() {
  "$browser" --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$tmp/profile" \
    --hide-scrollbars --window-size=412,915 "$@" 2>>"$tmp/chromium.log"
}
dom() { # URL FILE
  chrome --dump-dom "$1" >"$2" || fail "chromium cannot show $1: $(tail -n 5 "$tmp/chromium.log")"
  [ -s "$2" ] || fail "chromium showed nothing of $1: $(tail -n 5 "$tmp/chromium.log")"
}
shot() { # URL NAME
  chrome --screenshot="$out/$2.png" "$1" >/dev/null || fail "chromium took no screenshot of $1"
  [ -s "$out/$2.png" ] || fail "no screenshot of $1"
}

# What the browser shows of a page, read back from its DOM: the title, the search box's name and
# value, the count, the table's rows (call, its link, and the cells), the page links and the
# operator page's labels and values, as lines of JSON.
read_dom() { # FILE
  python3 - "$1" <<'EOF'
import html.parser, json, sys

class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.seen = {"title": "", "inputs": [], "count": "", "rows": [], "links": {}, "fields": []}
        self.stack, self.text, self.row, self.cell = [], "", None, None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.stack.append((tag, a))
        self.text = ""
        if tag == "input":
            self.stack.pop()
            self.seen["inputs"].append(a)
        if tag == "tr" and any(t == "tbody" for t, _ in self.stack):
            self.row = {"cells": [], "href": None}
        if tag == "td":
            self.cell = ""
        if tag == "a":
            if self.row is not None:
                self.row["href"] = a.get("href")
            if a.get("rel") in ("prev", "next"):
                self.seen["links"][a["rel"]] = a.get("href")

    def handle_endtag(self, tag):
        while self.stack and self.stack[-1][0] != tag:
            self.stack.pop()
        if not self.stack:
            return
        _, a = self.stack.pop()
        text = self.text.strip()
        if tag == "title":
            self.seen["title"] = text
        elif tag == "p" and a.get("id") == "count":
            self.seen["count"] = text
        elif tag == "td" and self.row is not None:
            self.row["cells"].append(self.cell.strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.seen["rows"].append(self.row)
            self.row = None
        elif tag == "dt":
            self.seen["fields"].append([text, ""])
        elif tag == "dd" and self.seen["fields"]:
            self.seen["fields"][-1][1] = text
        self.text = ""

    def handle_data(self, data):
        self.text += data
        if self.cell is not None:
            self.cell += data

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

p = Page()
p.feed(open(sys.argv[1], encoding="utf-8").read())
print(json.dumps(p.seen, ensure_ascii=False))
EOF
}
get() { # JSON KEY...: one value of read_dom's answer
  json=$1
  shift
  printf '%s' "$json" | python3 -c '
import json, sys
v = json.load(sys.stdin)
for k in sys.argv[1:]:
    v = v[int(k)] if isinstance(v, list) else v[k]
print(v if isinstance(v, str) else json.dumps(v, ensure_ascii=False))' "$@"
}

# The page loads: the title, the search box named q, no table yet.
dom "$site/" "$tmp/home.html"
home=$(read_dom "$tmp/home.html")
[ "$(get "$home" title)" = "GUIA DE RADIO" ] || fail "the page's title: $home"
printf '%s' "$home" | grep -q '"name": "q"' || fail "no search box named q: $home"
[ "$(get "$home" rows)" = "[]" ] || fail "rows before any search: $home"
shot "$site/" home

# A search for "nunez": the count and the first page are find's.
dom "$site/?q=nunez" "$tmp/search.html"
search=$(read_dom "$tmp/search.html")
"$tool" find --dir "$tmp/guide" --format csv nunez |
  python3 -c 'import csv, sys; [print(r["SENAL"].strip()) for r in csv.DictReader(sys.stdin)]' >"$tmp/found"
total=$(wc -l <"$tmp/found")
[ "$total" -gt 20 ] || fail "the demo guide has only $total NÚÑEZ operators"
count=$(get "$search" count)
[ "$count" = "$total ENCONTRADOS" ] || fail "the page says '$count', find finds $total"
printf '%s' "$search" | python3 -c '
import json, sys
for row in json.load(sys.stdin)["rows"]:
    print(row["cells"][0].strip())' >"$tmp/shown"
shown=$(wc -l <"$tmp/shown")
[ "$shown" -gt 0 ] || fail "the search shows no rows: $search"
head -n "$shown" "$tmp/found" | cmp -s - "$tmp/shown" ||
  fail "the rows are not find's first $shown: $(paste -d' ' "$tmp/shown" "$tmp/found" | head -n "$shown")"
grep -qi 'n[uú][nñ]ez' "$tmp/search.html" || fail "no NÚÑEZ on the page"
value=$(printf '%s' "$search" | python3 -c '
import json, sys
print([i.get("value") for i in json.load(sys.stdin)["inputs"] if i.get("name") == "q"][0])')
[ "$value" = nunez ] || fail "the search box holds '$value' after the search"
shot "$site/?q=nunez" search

# The next page: the link the page gives, and the rows after the first page's.
next=$(get "$search" links next)
dom "$site$next" "$tmp/next.html"
printf '%s' "$(read_dom "$tmp/next.html")" | python3 -c '
import json, sys
for row in json.load(sys.stdin)["rows"]:
    print(row["cells"][0].strip())' >"$tmp/next"
[ -s "$tmp/next" ] || fail "the next page ($next) shows no rows"
tail -n +"$((shown + 1))" "$tmp/found" | head -n "$(wc -l <"$tmp/next")" | cmp -s - "$tmp/next" ||
  fail "the next page ($next) does not go on after the first"

# Operators' pages, through the links of their rows: the QSL route (the bureau of the club, or
# else the QSL address) as the service's own JSON gives it. The first operator found, and the
# first whose cards go through a bureau.
routes=
route_of_row() { # ROW
  call=$(get "$search" rows "$1" cells 0)
  href=$(get "$search" rows "$1" href)
  dom "$site$href" "$tmp/operator.html"
  operator=$(read_dom "$tmp/operator.html")
  route=$(python3 -c '
import json, sys, urllib.request
op = json.load(urllib.request.urlopen(sys.argv[1]))
print(op.get("qsl_via") or op.get("qsl_address") or "")' "$site/api/v1/operators/$call")
  [ -n "$route" ] || fail "the service gives $call no QSL route"
  printf '%s' "$operator" | python3 -c '
import json, sys
fields = json.load(sys.stdin)["fields"]
if not any(value == sys.argv[1] for _, value in fields):
    sys.exit("the operator page does not show the QSL route %r: %r" % (sys.argv[1], fields))' \
    "$route" || fail "$href"
  grep -q "<h1>$call</h1>" "$tmp/operator.html" || fail "the operator page does not name $call"
  routes="$routes $call ($route)"
}
route_of_row 0
shot "$site$href" operator
bureau=$(printf '%s' "$search" | python3 -c '
import json, sys
rows = json.load(sys.stdin)["rows"]
print(next(i for i, row in enumerate(rows) if row["cells"][3]))')
route_of_row "$bureau"
shot "$site$href" operator-bureau

echo "browser: $total found for nunez, $shown on the first page, the next page, and the pages of$routes"
