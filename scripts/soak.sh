#!/usr/bin/env bash
# Builds the fault-injection soak and runs it: the real jobs against a hostile web on
# 127.0.0.1, with Stop pressed at random, checked after every batch.
#
# Usage: scripts/soak.sh [SECONDS] [BUILD_DIR] [-- extra options such as --seed N --quiet]
#   SECONDS    how long to run (default: 60)
#   BUILD_DIR  the build folder (default: build/; configured when missing)
#
# A sanitizer build is an ordinary build folder configured with the sanitizer flags, e.g.
#   cmake -S . -B build-soak -G Ninja -DKESTROVA_GUI=OFF -DKESTROVA_BENCH=OFF \
#       -DCMAKE_BUILD_TYPE=Debug \
#       -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
#   scripts/soak.sh 60 build-soak
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
BUILD="${2:-$ROOT/build}"
shift $(( $# < 2 ? $# : 2 ))
if [[ "${1:-}" == "--" ]]; then
    shift
fi

if [[ ! -f "$BUILD/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja
fi
cmake --build "$BUILD" --target kestrova_soak

# The soak's web answers for every host through http_proxy, which the program sets itself; a
# proxy of the machine's must not come between.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY -u all_proxy -u ALL_PROXY \
    -u no_proxy -u NO_PROXY "$BUILD/tests/soak/kestrova_soak" --seconds "$SECONDS_TO_RUN" "$@"
