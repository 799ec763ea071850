#!/bin/sh
# Memory and time of `kestrova-cli import-file` on a hostile text file: one line of SIZE_MIB
# MiB (default 256) with no line end, then a real domain. The yardstick is `wc -l` on the same
# file in the same script (a reader that holds one buffer); a memory ratio near 1 against the
# import of a two-line file says the import costs no memory for the line.
#   bench/importline.sh BUILD_DIR [SIZE_MIB]
set -eu
build=${1:?usage: bench/importline.sh BUILD_DIR [SIZE_MIB]}
mib=${2:-256}
cli=$build/cli/kestrova-cli
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-importline.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data

big=$scratch/one-line.txt
head -c $((mib * 1024 * 1024)) /dev/zero | tr '\0' 'a' > "$big"
printf '\nwww.after-the-line.com\n' >> "$big"
small=$scratch/two-lines.txt
printf 'www.small-one.com\nwww.small-two.com\n' > "$small"

# Peak resident memory (KiB) and wall time of a command.
measure() {
    /usr/bin/time -f '%M %e' -o "$scratch/time" "$@" > /dev/null 2> "$scratch/err" || {
        cat "$scratch/err" >&2
        exit 1
    }
    cat "$scratch/time"
}

"$cli" list > /dev/null  # lays out the install folder and its database
set -- $(measure "$cli" import-file "$small"); small_kib=$1 small_s=$2
set -- $(measure "$cli" import-file "$big"); big_kib=$1 big_s=$2
grep -q "1 line skipped" "$scratch/err" || { echo "the long line was not counted" >&2; exit 1; }
"$cli" list | grep -q www.after-the-line.com || { echo "the line after it is missing" >&2; exit 1; }
set -- $(measure wc -l "$big"); wc_kib=$1 wc_s=$2

echo "file: $(wc -c < "$big") bytes, one line of $mib MiB"
echo "import-file, two-line file: peak $small_kib KiB, $small_s s"
echo "import-file, $mib MiB line: peak $big_kib KiB, $big_s s"
echo "wc -l yardstick: peak $wc_kib KiB, $wc_s s"
echo "memory, long line / two lines: $(echo "scale=2; $big_kib / $small_kib" | bc)"
if [ "$(echo "$wc_s > 0" | bc)" = 1 ]; then
    echo "time, import-file / wc -l: $(echo "scale=2; $big_s / $wc_s" | bc)"
fi
