#!/bin/sh
# Copies a guide into a new folder with its records stored in the zone key's order (the order of
# GRADIO.K07's entries; records without an entry after them), then builds the copy's key files
# and search index with guiaradio-data rebuild: the guide on which a listing in key order reads
# the data file in sequence.
#
#   bench/print/key_ordered_guide.sh /tmp/g/d6 /tmp/i22-listing/k6
#
# Needs sqlite3 (the shell). The source is only read.
set -eu

TOOL=${GUIARADIO_BUILD:-build-bench}/guiaradio-data
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR NEW_DIR" >&2; exit 2; }
src=$1
dst=$2
[ -x "$TOOL" ] || { echo "$0: $TOOL missing (make bench)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "$0: sqlite3 missing" >&2; exit 2; }
[ -f "$src/GRADIO.DAT" ] && [ -f "$src/GRADIO.K07" ] || { echo "$0: no guide in $src" >&2; exit 2; }
[ ! -e "$dst" ] || { echo "$0: $dst exists" >&2; exit 2; }

mkdir -p "$dst"
cp "$src"/FECHA.* "$src"/ESTADIST.* "$dst"/
tables=$(sqlite3 -readonly "$src/GRADIO.DAT" \
    "SELECT sql || ';' FROM sqlite_master WHERE type = 'table' AND name IN ('records', 'meta')")
triggers=$(sqlite3 -readonly "$src/GRADIO.DAT" \
    "SELECT sql || ';' FROM sqlite_master WHERE type = 'trigger'")
cols=$(sqlite3 -readonly "$src/GRADIO.DAT" \
    "SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('records') WHERE name <> 'pos'")
sqlite3 "$dst/GRADIO.DAT" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
ATTACH '$src/GRADIO.DAT' AS s;
ATTACH '$src/GRADIO.K07' AS k;
$tables
INSERT INTO records($cols) SELECT $cols FROM k.entries e JOIN s.records r ON r.pos = e.pos
    ORDER BY e.k, e.pos;
INSERT INTO records($cols) SELECT $cols FROM s.records WHERE pos NOT IN (SELECT pos FROM k.entries)
    ORDER BY pos;
INSERT INTO meta SELECT * FROM s.meta;
$triggers
PRAGMA journal_mode = DELETE;
SQL
"$TOOL" rebuild --dir "$dst"
