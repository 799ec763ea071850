#!/usr/bin/env bash
# Installs the Debian packages Kestrova needs (only those missing) and builds it.
# Usage: scripts/setup.sh [BUILD_DIR]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libsqlite3-dev libcurl4-openssl-dev libpugixml-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    ca-certificates
    libc-ares-dev libpsl-dev publicsuffix libidn2-dev zlib1g-dev nlohmann-json3-dev
    libminizip-dev qt6-charts-dev libqt6opengl6-dev
    python3-dnslib lintian appstream desktop-file-utils dpkg-dev file
    bash-completion librsvg2-bin dbus-daemon
)

"$ROOT/scripts/install-packages.sh" "${PACKAGES[@]}"

if [[ ! -f "$BUILD/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD"
