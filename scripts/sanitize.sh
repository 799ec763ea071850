#!/usr/bin/env bash
# Builds the core and command-line tests with sanitizers, without the window, and runs them;
# any sanitizer report fails the run.
#   asan: AddressSanitizer + UndefinedBehaviorSanitizer over the core and CLI tests (build-asan)
#   tsan: ThreadSanitizer over the core tests: the jobs, the document and the string stack (build-tsan)
# Usage: scripts/sanitize.sh [asan|tsan|all]   (default: all)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WHICH="${1:-all}"

configure() {
    local dir="$1" flags="$2"
    if [[ ! -f "$dir/build.ninja" ]]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DKESTROVA_GUI=OFF -DKESTROVA_BENCH=OFF -DCMAKE_CXX_FLAGS="$flags"
    fi
}

# The tests serve everything on 127.0.0.1; a proxy of the machine's must not come between.
run_ctest() {
    local dir="$1"
    shift
    (cd "$dir" && env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY -u all_proxy \
        -u ALL_PROXY ctest --output-on-failure -j2 --timeout 600 "$@")
}

if [[ "$WHICH" == asan || "$WHICH" == all ]]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
    configure "$ROOT/build-asan" \
        "-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    cmake --build "$ROOT/build-asan" --target kestrova_core_tests kestrova_cli_tests
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_ctest "$ROOT/build-asan" -L '^(core|cli)$'
fi

if [[ "$WHICH" == tsan || "$WHICH" == all ]]; then
    echo "== ThreadSanitizer"
    configure "$ROOT/build-tsan" "-O1 -g -fsanitize=thread"
    cmake --build "$ROOT/build-tsan" --target kestrova_core_tests
    # The first report ends the test with a failure; lock cycles show both stacks.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/tsan.supp"
    run_ctest "$ROOT/build-tsan" -L '^core$'
fi
