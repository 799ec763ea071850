#!/bin/sh
# The zone-file diff against its yardsticks on generated zones (kept out of the repository):
#   bench/zonediff.sh BUILD_DIR [NAMES] [DATA_DIR]
# NAMES delegated names per file (default 20000000), 1 % only in the older file, 1 % only in the
# newer. Prints the wall times of `zcat OLD NEW > /dev/null`, of the diff (merging pass and,
# on the same files, the hash comparison used for files out of order) and of
# `comm -23 <(zcat OLD | cut -f1 | sort -u) <(zcat NEW | cut -f1 | sort -u)`, the ratios, and
# checks that the diff names exactly what comm names. The comm pipeline runs as a user would
# type it: sort on the whole names in the caller's own locale (LC_ALL, else LANG; set
# BENCH_LOCALE to measure another one, e.g. en_US.UTF-8), not forced to the byte order of C.
set -eu
build=${1:?usage: bench/zonediff.sh BUILD_DIR [NAMES] [DATA_DIR]}
names=${2:-20000000}
data=${3:-${TMPDIR:-/tmp}/kestrova-zonediff-$names}
tool=$build/bench/bench_zonediff
mkdir -p "$data"
old=$data/old.zone.gz
new=$data/new.zone.gz
if [ ! -s "$old" ] || [ ! -s "$new" ]; then
    echo "generating $names names per file in $data ..."
    "$tool" generate "$old" "$new" "$names"
fi
ls -l "$old" "$new"

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }

t0=$(now); zcat "$old" "$new" > /dev/null; t1=$(now)
zcat_s=$(elapsed "$t0" "$t1")
echo "zcat OLD NEW: $zcat_s s"

t0=$(now); ZONEDIFF_REMOVED=$data/removed.txt "$tool" diff "$old" "$new"; t1=$(now)
diff_s=$(elapsed "$t0" "$t1")
echo "diff (merging pass): $diff_s s"

t0=$(now); "$tool" diff "$old" "$new" --hashes; t1=$(now)
hash_s=$(elapsed "$t0" "$t1")
echo "diff (hashes): $hash_s s"

user_locale=${BENCH_LOCALE:-${LC_ALL:-${LANG:-C}}}
t0=$(now)
LC_ALL=$user_locale bash -c "comm -23 <(zcat '$old' | cut -f1 | sort -u) <(zcat '$new' | cut -f1 | sort -u)" \
    > "$data/comm.txt"
t1=$(now)
comm_s=$(elapsed "$t0" "$t1")
echo "comm -23 yardstick (LC_ALL=$user_locale): $comm_s s"

sed 's/\.$//' "$data/comm.txt" | LC_ALL=C sort > "$data/comm-names.txt"
LC_ALL=C sort "$data/removed.txt" > "$data/removed-sorted.txt"
if cmp -s "$data/comm-names.txt" "$data/removed-sorted.txt"; then
    echo "the diff names exactly what comm -23 names ($(wc -l < "$data/removed.txt") names)"
else
    echo "MISMATCH between the diff and comm -23" >&2
    exit 1
fi
echo "diff / zcat: $(echo "scale=2; $diff_s / $zcat_s" | bc)"
echo "hashes / zcat: $(echo "scale=2; $hash_s / $zcat_s" | bc)"
echo "comm / diff: $(echo "scale=1; $comm_s / $diff_s" | bc)"
