#!/usr/bin/env bash
# Sets Kestrova up (packages, build) and runs the whole test suite: the quick suite, the core
# and CLI tests under AddressSanitizer/UndefinedBehaviorSanitizer and ThreadSanitizer, a short
# fault-injection soak under AddressSanitizer, and every fuzz target over its seed corpus.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh" "$ROOT/build"
export QT_QPA_PLATFORM=offscreen
# The tests serve everything on 127.0.0.1; a proxy of the machine's must not come between.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

echo "== Layer plan (include arrows)"
"$ROOT/scripts/check-layers.sh"

echo "== Test suite"
(cd "$ROOT/build" && ctest --output-on-failure -j2 --timeout 300)

echo "== Debian package"
"$ROOT/scripts/package-check.sh" "$ROOT/build"

"$ROOT/scripts/sanitize.sh" all

echo "== Fault-injection soak (AddressSanitizer, ${KESTROVA_SOAK_SECONDS:-60} s)"
"$ROOT/scripts/soak.sh" "${KESTROVA_SOAK_SECONDS:-60}" "$ROOT/build-asan"

echo "== Fuzz targets over their seed corpora"
"$ROOT/scripts/fuzz.sh" --replay
