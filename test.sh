#!/usr/bin/env bash
# Sets Kestrova up (packages, build) and runs the whole test suite.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh" "$ROOT/build"
export QT_QPA_PLATFORM=offscreen
cd "$ROOT/build"
# The tests serve everything on 127.0.0.1; a proxy of the machine's must not come between.
env -u http_proxy -u HTTP_PROXY -u https_proxy -u HTTPS_PROXY -u all_proxy -u ALL_PROXY \
    ctest --output-on-failure -j2 --timeout 300
