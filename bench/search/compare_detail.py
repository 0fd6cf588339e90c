#!/usr/bin/env python3
"""The two ways of storing the search index compared on one guide: FTS5 trigram with
detail=full (positions kept: a word is matched as a run of trigrams by the index alone) and
detail=none (smaller; every candidate is checked in its text), beside a scan of the folded text.

    build/guiaradio-data demo --dir /tmp/g --operators 100000
    python3 bench/search/compare_detail.py /tmp/g/GRADIO.DAT
"""
import os
import sqlite3
import sys
import tempfile
import time

PLAIN = {}
for letters, plain in (("ÁÀÂÄÃÅáàâäãå", "A"), ("ÉÈÊËéèêë", "E"), ("ÍÌÎÏíìîï", "I"),
                       ("ÓÒÔÖÕóòôöõ", "O"), ("ÚÙÛÜúùûü", "U"), ("Ññ", "N"), ("Çç", "C")):
    for c in letters:
        PLAIN[c] = plain

COLUMNS = ("senal,sufijo,zona,nombres,calle,ap_pat,ap_mat,poblacion,radioclub,casilla,ciudad,"
           "email1,email2,telefono,fax")
QUERIES = [["ALVAREZ"], ["SAN"], ["ALVAREZ", "MORENO"], ["PASAJE", "SAN", "LUIS"]]


def fold(s):
    return "".join(PLAIN.get(c, c.upper() if "a" <= c <= "z" else c) for c in s)


def ms(f):
    t = time.perf_counter()
    r = f()
    return r, (time.perf_counter() - t) * 1000


def build(src, path, detail):
    d = sqlite3.connect(path)
    d.executescript(
        "PRAGMA journal_mode=off; PRAGMA synchronous=off;"
        "CREATE TABLE docs(pos INTEGER PRIMARY KEY, k BLOB NOT NULL, folded TEXT NOT NULL);"
        "CREATE VIRTUAL TABLE fts USING fts5(folded, content='docs', content_rowid='pos',"
        f" tokenize='trigram case_sensitive 1', detail={detail});")
    rows = []
    for r in sqlite3.connect(src).execute(f"SELECT pos, senal, {COLUMNS} FROM records"):
        rows.append((r[0], r[1].upper().ljust(6).encode(), " ".join(fold(x) for x in r[2:] if x)))
    with d:
        d.executemany("INSERT INTO docs VALUES(?,?,?)", rows)
        d.execute("CREATE INDEX docs_order ON docs(k, pos)")
        d.execute("INSERT INTO fts(fts) VALUES('rebuild')")
    return d


def main():
    src = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        for detail in ("full", "none"):
            path = os.path.join(tmp, detail + ".db")
            d = build(src, path, detail)
            print(f"detail={detail}: {os.path.getsize(path) / 2**20:.1f} MiB")
            for words in QUERIES:
                if detail == "full":
                    q = " AND ".join(f'"{w}"' for w in words)
                    sql = "SELECT count(*) FROM fts WHERE fts MATCH ?"
                else:
                    # Only single trigrams can be asked for; the words are checked in the text.
                    q = " AND ".join(f'"{w[i:i + 3]}"' for w in words for i in range(len(w) - 2))
                    sql = ("SELECT count(*) FROM fts JOIN docs d ON d.pos = fts.rowid "
                           "WHERE fts MATCH ?" +
                           "".join(f" AND instr(d.folded, '{w}') > 0" for w in words))
                (n,), t = ms(lambda: d.execute(sql, (q,)).fetchone())
                print(f"  count {' '.join(words)}: {n} in {t:.1f} ms")
            if detail == "full":
                scan = ("SELECT count(*) FROM docs WHERE " +
                        " AND ".join(f"instr(folded, '{w}') > 0" for w in QUERIES[0]))
                (n,), t = ms(lambda: d.execute(scan).fetchone())
                print(f"  scan of the folded text, {QUERIES[0][0]}: {n} in {t:.1f} ms")
            d.close()


if __name__ == "__main__":
    main()
