#!/usr/bin/env bash
# Builds the libFuzzer targets under build-fuzz/ with clang and runs each of them.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   fuzz every target for that long (default 60)
#   scripts/fuzz.sh --replay               run every target once over its seed corpus (CI)
#
# The seed corpora under fuzz/corpus/ are copied to build-fuzz/corpus/ first (keeping what
# earlier runs found there), so the run grows the copies and never writes to the repository. A crashing input is kept in
# build-fuzz/crashes/; the script then exits non-zero. FUZZ_JOBS sets how many targets run at
# once (default 2), FUZZ_TARGETS limits the run to some of them (names separated by blanks).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
TARGETS=(fuzz_link_scan fuzz_page_content fuzz_engine_rules fuzz_listing fuzz_soap fuzz_import
         fuzz_cell_csv fuzz_droplist fuzz_rdap)
if [[ -n "${FUZZ_TARGETS:-}" ]]; then
    read -r -a TARGETS <<<"$FUZZ_TARGETS"
fi
JOBS="${FUZZ_JOBS:-2}"

REPLAY=0
SECONDS_PER_TARGET=60
case "${1:-}" in
    --replay) REPLAY=1 ;;
    "") ;;
    *[!0-9]* | 0)
        echo "usage: $0 [SECONDS_PER_TARGET | --replay]" >&2
        exit 2
        ;;
    *) SECONDS_PER_TARGET="$1" ;;
esac

# clang and its fuzzer and sanitizer runtimes (the runtimes are only a recommendation of clang).
"$ROOT/scripts/install-packages.sh" clang-14 libclang-rt-14-dev

CXX_BIN="${CXX:-}"
if [[ -z "$CXX_BIN" || "$CXX_BIN" != *clang* ]]; then
    CXX_BIN=""
    for candidate in clang++-14 clang++; do
        if command -v "$candidate" >/dev/null; then
            CXX_BIN="$candidate"
            break
        fi
    done
fi
if [[ -z "$CXX_BIN" ]]; then
    echo "fuzz.sh: clang++-14 (or clang++) is needed: apt-get install clang-14 libclang-rt-14-dev" >&2
    exit 2
fi

SANITIZE="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$CXX_BIN" \
    -DCMAKE_CXX_FLAGS="$SANITIZE -fno-omit-frame-pointer" \
    -DKESTROVA_FUZZ=ON -DKESTROVA_GUI=OFF -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target fuzz_all --parallel "$JOBS"

mkdir -p "$BUILD/crashes" "$BUILD/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Runs one target; its output goes to logs/<target>.log, its exit status to logs/<target>.rc.
run_target() {
    local target="$1"
    # A fuzzing run adds to the inputs earlier runs found; a replay reads the seeds alone.
    local corpus="$BUILD/corpus/$target"
    if ((REPLAY)); then
        corpus="$BUILD/replay/$target"
        rm -rf "$corpus"
    fi
    mkdir -p "$corpus"
    if [[ -d "$ROOT/fuzz/corpus/$target" ]]; then
        cp -R "$ROOT/fuzz/corpus/$target/." "$corpus/"
    fi
    local args=(-artifact_prefix="$BUILD/crashes/$target-" -timeout=10 -rss_limit_mb=2048
                -print_final_stats=1)
    if [[ -f "$ROOT/fuzz/$target.dict" ]]; then
        args+=(-dict="$ROOT/fuzz/$target.dict")
    fi
    if ((REPLAY)); then
        args+=(-runs=0)
    else
        args+=(-max_total_time="$SECONDS_PER_TARGET")
    fi
    local rc=0
    "$BUILD/fuzz/$target" "${args[@]}" "$corpus" >"$BUILD/logs/$target.log" 2>&1 || rc=$?
    echo "$rc" >"$BUILD/logs/$target.rc"
}

# At most JOBS targets at a time.
running=0
for target in "${TARGETS[@]}"; do
    if [[ ! -x "$BUILD/fuzz/$target" ]]; then
        echo "fuzz.sh: no such target: $target" >&2
        exit 2
    fi
    run_target "$target" &
    running=$((running + 1))
    if ((running >= JOBS)); then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
printf '%-18s %12s %8s %7s %7s %s\n' target executions exec/s cov ft crash
for target in "${TARGETS[@]}"; do
    log="$BUILD/logs/$target.log"
    rc="$(cat "$BUILD/logs/$target.rc")"
    # libFuzzer's last line: "#N DONE cov: C ft: F corp: ... exec/s: E rss: ..."
    done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)"
    execs="$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$done_line")"
    cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$done_line")"
    ft="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$done_line")"
    rate="$(sed -nE 's/.* exec\/s: ([0-9]+).*/\1/p' <<<"$done_line")"
    crash=no
    if [[ "$rc" != 0 ]]; then
        crash=yes
        failed=1
    fi
    printf '%-18s %12s %8s %7s %7s %s\n' "$target" "${execs:--}" "${rate:--}" "${cov:--}" \
        "${ft:--}" "$crash"
    if [[ "$crash" == yes ]]; then
        grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$log" | sed 's/^/    /' || true
        echo "    log: $log"
    fi
done
exit "$failed"
