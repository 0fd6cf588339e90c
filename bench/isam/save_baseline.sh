#!/bin/sh
# Makes the plain-SQLite twin of save_bench from a guide: one file with the records, the seven
# keys as indexes, and the search index's tables (the same folded texts and trigram index).
#   bench/isam/save_baseline.sh GUIDE_FOLDER OUT.db
set -eu
guide=$1
out=$2
rm -f "$out"
cp "$guide/GRADIO.DAT" "$out"
sqlite3 "$out" <<SQL
DROP TRIGGER count_INSERT; DROP TRIGGER count_UPDATE; DROP TRIGGER count_DELETE;
CREATE INDEX i1 ON records(SENAL);
CREATE INDEX i2 ON records(RADIOCLUB, SENAL);
CREATE INDEX i3 ON records(NOMBRES);
CREATE INDEX i4 ON records(AP_PAT, AP_MAT);
CREATE INDEX i5 ON records(SUFIJO);
CREATE INDEX i6 ON records(POBLACION, NOMBRES);
CREATE INDEX i7 ON records(ZONA, SUFIJO);
ATTACH '$guide/GRADIO.S01' AS s;
CREATE TABLE docs(pos INTEGER PRIMARY KEY, k BLOB NOT NULL, folded TEXT NOT NULL);
INSERT INTO docs SELECT pos, k, folded FROM s.docs;
DETACH s;
CREATE VIEW indexed(pos, folded) AS SELECT pos, folded || '  ' FROM docs;
CREATE VIRTUAL TABLE fts USING fts5(folded, content='indexed', content_rowid='pos',
    tokenize='trigram case_sensitive 1', detail=full);
INSERT INTO fts(fts) VALUES('rebuild');
CREATE INDEX docs_order ON docs(k, pos, folded);
SQL
