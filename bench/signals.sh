#!/bin/sh
# Import of a web graph domain ranks file beside two yardsticks in the same run:
#   zcat FILE > /dev/null             (reading the file at all)
#   sqlite3's own .import of the rows (a plain table, no key)
# and 100,000 lookups against the store.
# Usage: bench/signals.sh BUILD_DIR ROWS [WORK_DIR]
set -eu
build=${1:?build directory}
rows=${2:?rows}
work=${3:-$(mktemp -d)}
mkdir -p "$work"
file="$work/bench-$rows-domain-ranks.txt.gz"
[ -s "$file" ] || "$build/bench/bench_signals" generate "$rows" "$file"
ls -l "$file"

now() { date +%s.%N; }
elapsed() { awk "BEGIN { printf \"%.2f\", $2 - $1 }"; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

t0=$(now); zcat "$file" > /dev/null; t1=$(now)
zcat_s=$(elapsed "$t0" "$t1")
echo "zcat	$zcat_s s"

rm -rf "$work/store"
t0=$(now); "$build/bench/bench_signals" import "$file" "$work/store"; t1=$(now)
import_s=$(elapsed "$t0" "$t1")
echo "import/zcat	$(ratio "$import_s" "$zcat_s")"

"$build/bench/bench_signals" lookup "$work/store" 100000

rm -f "$work/sqlite.db"
t0=$(now)
zcat "$file" | sqlite3 "$work/sqlite.db" ".mode tabs" ".import /dev/stdin ranks"
t1=$(now)
sqlite_s=$(elapsed "$t0" "$t1")
echo "sqlite3 .import	$sqlite_s s	($(ratio "$sqlite_s" "$zcat_s") x zcat)"
du -sh "$work/store/signals" "$work/sqlite.db"
rm -f "$work/sqlite.db"
